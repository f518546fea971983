// A text as a reference object, for the places that hold objects of any kind (dictionary values).
#pragma once

#include "platform/foundation/NSObject.h"

#include <memory>
#include <string>

namespace platform {

class NSString : public NSObject {
public:
    explicit NSString(std::string text)
        : text(std::move(text)) {}
    static std::shared_ptr<NSString> From(std::string text) {
        return std::make_shared<NSString>(std::move(text));
    }
    const std::string& Text() const { return text; }

private:
    std::string text;
};

} // namespace platform
