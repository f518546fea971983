// One finger on the screen: the same object through all the phases of that finger, from the touch
// that began it to the one that ended or cancelled it. It stays with the view it first hit.
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

#include <memory>

namespace platform {

class UIView;
class UIWindow;

enum class UITouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class UITouch : public NSObject {
public:
    UITouch(std::shared_ptr<UIView> view, CGPoint screenPoint, double timestamp);

    UITouchPhase Phase() const { return phase; }
    // The view the touch began in (the hit view); null for a touch that hit nothing.
    const std::shared_ptr<UIView>& View() const { return view; }
    // The location in `inView`'s coordinates; in screen coordinates when `inView` is null.
    CGPoint LocationInView(const UIView* inView) const;
    CGPoint PreviousLocationInView(const UIView* inView) const;
    int TapCount() const { return 1; }
    double Timestamp() const { return timestamp; }

    // Moves the touch on (the touch router only).
    void Update(UITouchPhase phase, CGPoint screenPoint, double timestamp);

private:
    std::shared_ptr<UIView> view;
    UITouchPhase phase = UITouchPhase::Began;
    CGPoint location;
    CGPoint previous;
    double timestamp;
};

} // namespace platform
