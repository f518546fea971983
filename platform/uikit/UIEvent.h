// An event as the phone passes it along with touches and motions: its type, subtype and time stamp.
#pragma once

#include "platform/foundation/NSObject.h"

namespace platform {

enum class UIEventType { Touches = 0, Motion = 1 };
enum class UIEventSubtype { None = 0, MotionShake = 1 };

class UIEvent : public NSObject {
public:
    UIEvent(UIEventType type, UIEventSubtype subtype, double timestamp)
        : type(type)
        , subtype(subtype)
        , timestamp(timestamp) {}

    UIEventType Type() const { return type; }
    UIEventSubtype Subtype() const { return subtype; }
    // Seconds on the platform clock.
    double Timestamp() const { return timestamp; }

private:
    UIEventType type;
    UIEventSubtype subtype;
    double timestamp;
};

} // namespace platform
