// The view tree: frames and bounds, visibility and touch flags, subviews in back-to-front order, hit
// testing, a layer whose class a subclass chooses, layout when the size changes, and the phone's view
// animation block. All of it is main-thread only, as on the phone.
//
// Choices where the phone leaves room: setting the bounds keeps the view's centre (the frame grows or
// shrinks around it) and takes the bounds origin as given; layout (LayoutSubviews) runs at once when a
// frame or bounds change alters the size, not at a later display pass; adding a view that is already a
// subview of the same view moves it to the front.
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/quartz/CALayer.h"
#include "platform/system/Event.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIResponder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class UIViewController;
class UIWindow;

enum class UIViewAnimationTransition {
    None = 0,
    FlipFromLeft = 1,
    FlipFromRight = 2,
    CurlUp = 3,
    CurlDown = 4
};

// One committed animation block, for the compositor to play: the view changes of the block have
// already taken effect; the compositor shows them as `transition` of `view` over `duration` from `start`.
struct UIViewAnimation {
    std::string name;
    double duration = 0.2;
    UIViewAnimationTransition transition = UIViewAnimationTransition::None;
    std::weak_ptr<UIView> view;
    bool cache = false;
    std::int64_t start = 0;
};

class UIView : public UIResponder {
public:
    UIView();
    explicit UIView(CGRect frame);
    ~UIView() override;

    CGRect Frame() const { return frame; }
    void SetFrame(CGRect value);
    CGRect Bounds() const { return {boundsOrigin, frame.size}; }
    void SetBounds(CGRect value);
    CGPoint Center() const;
    void SetCenter(CGPoint value);

    UIView* Superview() const { return superview; }
    const std::vector<std::shared_ptr<UIView>>& Subviews() const { return subviews; }
    // Adds `view` on top of the subviews, taking it from its old superview first. A null view raises
    // ArgumentNullException; this view or one of its ancestors raises ArgumentException.
    void AddSubview(const std::shared_ptr<UIView>& view);
    void RemoveFromSuperview();
    // Moves a subview to the front; a view that is not a subview is ignored, as on the phone.
    void BringSubviewToFront(const std::shared_ptr<UIView>& view);
    bool IsDescendantOf(const UIView* view) const;

    bool IsHidden() const { return hidden; }
    void SetHidden(bool value);
    bool IsUserInteractionEnabled() const { return userInteractionEnabled; }
    void SetUserInteractionEnabled(bool value) { userInteractionEnabled = value; }
    bool IsMultipleTouchEnabled() const { return multipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool value) { multipleTouchEnabled = value; }
    UIColor BackgroundColor() const { return backgroundColor; }
    void SetBackgroundColor(UIColor value) {
        backgroundColor = value;
        InvalidateDisplay();
    }

    // The layer, made on first use by LayerClass.
    const std::shared_ptr<CALayer>& Layer();
    // The phone's class method layerClass, as a factory: a new layer of the class this view wants.
    virtual std::shared_ptr<CALayer> LayerClass() const;

    // Called when the size of the view changed.
    virtual void LayoutSubviews() {}

    // The deepest visible, interactive view under `point` (this view's coordinates), front first;
    // null when the point is outside, or this view is hidden or ignores user interaction.
    virtual std::shared_ptr<UIView> HitTest(CGPoint point, UIEvent* event);
    virtual bool PointInside(CGPoint point, UIEvent* event) const;

    // Between this view's coordinates and the screen's (the root view's frame is in screen coordinates).
    CGPoint ConvertPointToScreen(CGPoint point) const;
    CGPoint ConvertPointFromScreen(CGPoint point) const;

    // The window at the root of this view's tree, or null.
    UIWindow* Window() const;
    // The controller whose view this is, or null.
    UIViewController* ViewController() const { return controller; }

    // A controller's view hands touches and motions on to its controller first.
    UIResponder* NextResponder() const override;

    // A count that moves whenever something the screen shows may have changed (geometry, visibility,
    // the tree, colours, images, titles, pressed looks, alerts): the compositor redraws when it moved.
    static std::uint64_t DisplayGeneration();
    static void InvalidateDisplay();

    // The view animation block. The changes made between Begin and Commit take effect at once; the
    // commit records them as one animation. Blocks may nest (each commit closes the innermost); calls
    // outside a block are ignored, as on the phone.
    static void BeginAnimations(const std::string& name = {}, void* context = nullptr);
    static void SetAnimationDuration(double seconds);
    static void SetAnimationTransition(UIViewAnimationTransition transition, UIView* view, bool cache);
    static void CommitAnimations();
    static std::vector<UIViewAnimation> CommittedAnimations();
    static void ClearCommittedAnimations();
    // Raised at every commit (the compositor listens).
    static Event<const UIViewAnimation&>& AnimationCommitted();

private:
    friend class UIViewController;
    void ResizedFrom(CGSize old);
    std::vector<std::shared_ptr<UIView>>::iterator Find(const UIView* view);

    CGRect frame;
    CGPoint boundsOrigin;
    bool hidden = false;
    bool userInteractionEnabled = true;
    bool multipleTouchEnabled = false;
    UIColor backgroundColor = UIColor::ClearColor();
    std::vector<std::shared_ptr<UIView>> subviews;
    UIView* superview = nullptr;
    UIViewController* controller = nullptr;
    std::shared_ptr<CALayer> layer;
};

} // namespace platform
