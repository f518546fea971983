// The URL's syntax check: an RFC 3986 scheme followed by ':' and only characters a URL may hold.
#include "platform/foundation/NSURL.h"

#include "platform/system/Errors.h"

#include <cctype>
#include <string_view>

namespace platform {

namespace {

// Letters and digits, plus the punctuation listed here; a percent sign passes as a single
// character.
bool AllowedInUrl(unsigned char c) {
    static constexpr std::string_view extra = "-._~:/?#[]@!$&'()*+,;=%";
    return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

NSURL::NSURL(std::string value)
    : text(std::move(value)) {
    // The scheme is everything before the first colon. It must be non-empty, start with a letter
    // and hold only letters, digits, '+', '-' or '.'. So "mailto:x" passes, while ":x" (colon at
    // 0) and "1a:b" (starts with a digit) raise.
    std::size_t colon = text.find(':');
    bool schemeOk =
        colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0]));
    for (std::size_t i = 0; schemeOk && i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        schemeOk = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    if (!schemeOk) {
        throw ArgumentException("NSURL: '" + text + "' has no scheme", "text");
    }
    // The whole text is checked, scheme included, so a space anywhere raises.
    for (unsigned char c : text) {
        if (!AllowedInUrl(c)) {
            throw ArgumentException("NSURL: '" + text + "' holds a character a URL cannot hold", "text");
        }
    }
}

std::string NSURL::Scheme() const {
    return text.substr(0, text.find(':'));
}

} // namespace platform
