// A URL made from its text. Only the form is checked (a scheme, no characters a URL may not hold);
// nothing is looked up.
#pragma once

#include "platform/foundation/NSObject.h"

#include <string>

namespace platform {

class NSURL : public NSObject {
public:
    // The phone's initWithString:. A text that is not a URL raises ArgumentException.
    explicit NSURL(std::string text);

    const std::string& AbsoluteString() const { return text; }
    // The part before the first ':' ("https").
    std::string Scheme() const;

private:
    std::string text;
};

} // namespace platform
