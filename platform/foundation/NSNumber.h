// A number as a reference object, for dictionary values (a drawable's flags).
#pragma once

#include "platform/foundation/NSObject.h"

#include <memory>

namespace platform {

class NSNumber : public NSObject {
public:
    static std::shared_ptr<NSNumber> NumberWithBool(bool value) { return std::make_shared<NSNumber>(value); }
    explicit NSNumber(bool value)
        : value(value) {}
    bool BoolValue() const { return value; }

private:
    bool value;
};

} // namespace platform
