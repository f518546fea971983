// The view tree and its geometry. Appearance calls go to a controller only when its view is added
// directly to a visible window or removed from one, as the phone does.
#include "platform/uikit/UIView.h"

#include "platform/system/Errors.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// One counter for every view; relaxed ordering suffices because it is only incremented and read,
// and no other data is published through it.
std::atomic<std::uint64_t> displayGeneration{0};

// False for any view that is not a window, and for a hidden window, so adding to or removing from
// one notifies no controller.
bool IsVisibleWindow(const UIView* view) {
    auto* window = dynamic_cast<const UIWindow*>(view);
    return window && window->IsVisible();
}

// The first responder, when it lies in `view`'s tree (the view itself, a descendant, or the
// controller of one of them).
UIResponder* FirstResponderIn(const UIView& view) {
    UIResponder* first = UIResponder::FirstResponder();
    if (!first) {
        return nullptr;
    }
    // A view counts when `view` is itself or one of its ancestors; a controller counts only
    // through a view it already has.
    if (auto* asView = dynamic_cast<UIView*>(first)) {
        return asView->IsDescendantOf(&view) ? first : nullptr;
    }
    if (auto* asController = dynamic_cast<UIViewController*>(first)) {
        const std::shared_ptr<UIView>& owned = asController->ViewIfLoaded();
        return owned && owned->IsDescendantOf(&view) ? first : nullptr;
    }
    return nullptr;
}

} // namespace

UIView::UIView() = default;

UIView::UIView(CGRect frame)
    : frame(frame) {}

// Subviews may outlive this view through other shared owners, so their back pointers are cleared
// rather than left pointing at freed memory.
UIView::~UIView() {
    for (auto& child : subviews) {
        child->superview = nullptr;
    }
}

void UIView::SetFrame(CGRect value) {
    CGSize old = frame.size;
    frame = value;
    ResizedFrom(old);
}

// Example: frame (10,10,100,50) has centre (60,35); bounds of size 40 x 20 give frame
// (40,25,40,20), the same centre.
void UIView::SetBounds(CGRect value) {
    CGSize old = frame.size;
    CGPoint centre = Center();
    boundsOrigin = value.origin;
    frame = CGRect(centre.x - value.size.width / 2, centre.y - value.size.height / 2, value.size.width,
                   value.size.height);
    ResizedFrom(old);
}

CGPoint UIView::Center() const {
    return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

void UIView::SetCenter(CGPoint value) {
    frame.origin = {value.x - frame.size.width / 2, value.y - frame.size.height / 2};
    InvalidateDisplay();
}

std::uint64_t UIView::DisplayGeneration() {
    return displayGeneration.load(std::memory_order_relaxed);
}

void UIView::InvalidateDisplay() {
    displayGeneration.fetch_add(1, std::memory_order_relaxed);
}

// A pure move still redraws and resyncs the layer's bounds, but LayoutSubviews runs only when the
// width or height actually changed.
void UIView::ResizedFrom(CGSize old) {
    InvalidateDisplay();
    if (layer) {
        layer->SetBounds(Bounds());
    }
    if (!(old == frame.size)) {
        LayoutSubviews();
    }
}

std::vector<std::shared_ptr<UIView>>::iterator UIView::Find(const UIView* view) {
    return std::find_if(subviews.begin(), subviews.end(),
                        [view](const auto& child) { return child.get() == view; });
}

// Walks up from this view itself, so a view is its own descendant; a null `view` gives false.
bool UIView::IsDescendantOf(const UIView* view) const {
    for (const UIView* at = this; at; at = at->superview) {
        if (at == view) {
            return true;
        }
    }
    return false;
}

void UIView::AddSubview(const std::shared_ptr<UIView>& view) {
    if (!view) {
        throw ArgumentNullException("view", "UIView::AddSubview: the view is null");
    }
    // Adding this view or one of its ancestors would make the tree loop.
    if (IsDescendantOf(view.get())) {
        throw ArgumentException(
            "UIView::AddSubview: a view cannot be added to itself or to one of its subviews", "view");
    }
    if (view->superview == this) {
        BringSubviewToFront(view);
        return;
    }
    // `view` may refer to the old parent's own vector entry, which removal erases; this copy keeps
    // the view alive until push_back.
    std::shared_ptr<UIView> keep = view;
    if (view->superview) {
        view->RemoveFromSuperview();
    }
    subviews.push_back(view);
    view->superview = this;
    InvalidateDisplay();
    // Only a controller's view added straight to a visible window gets ViewDidAppear; views added
    // deeper in the tree notify nobody.
    if (view->controller && IsVisibleWindow(this)) {
        view->controller->ViewDidAppear(false);
    }
}

void UIView::RemoveFromSuperview() {
    if (!superview) {
        return;
    }
    // Keeps this view alive while the parent's vector entry, possibly its last owner, is erased
    // below.
    std::shared_ptr<UIView> keep = SharedAs<UIView>();
    if (controller && IsVisibleWindow(superview)) {
        controller->ViewWillDisappear(false);
    }
    // The controller's call may have moved the view already.
    if (!superview) {
        return;
    }
    // Any first responder inside the departing subtree resigns before the subtree is detached.
    if (UIResponder* first = FirstResponderIn(*this)) {
        first->ResignFirstResponder();
    }
    UIView* parent = superview;
    auto it = parent->Find(this);
    superview = nullptr;
    // Tolerates a parent whose list no longer holds this view; the back pointer is cleared either
    // way.
    if (it != parent->subviews.end()) {
        parent->subviews.erase(it);
    }
    InvalidateDisplay();
}

void UIView::BringSubviewToFront(const std::shared_ptr<UIView>& view) {
    if (!view) {
        return;
    }
    auto it = Find(view.get());
    if (it == subviews.end()) {
        return;
    }
    // Copied out before erase so the view survives; the back of the vector is the front in drawing
    // order.
    std::shared_ptr<UIView> moved = *it;
    subviews.erase(it);
    subviews.push_back(std::move(moved));
    InvalidateDisplay();
}

void UIView::SetHidden(bool value) {
    hidden = value;
    InvalidateDisplay();
    if (layer) {
        layer->SetHidden(value);
    }
}

const std::shared_ptr<CALayer>& UIView::Layer() {
    if (!layer) {
        // A new layer takes the current bounds and hidden flag; later changes reach it through
        // ResizedFrom and SetHidden.
        layer = LayerClass();
        if (!layer) {
            throw InvalidOperationException("UIView::Layer: " + TypeNameOf(*this) +
                                            "::LayerClass made no layer");
        }
        layer->SetBounds(Bounds());
        layer->SetHidden(hidden);
    }
    return layer;
}

std::shared_ptr<CALayer> UIView::LayerClass() const {
    return std::make_shared<CALayer>();
}

std::shared_ptr<UIView> UIView::HitTest(CGPoint point, UIEvent* event) {
    if (hidden || !userInteractionEnabled || !PointInside(point, event)) {
        return nullptr;
    }
    // Walk a copy: a subclass's hit test could change the tree.
    std::vector<std::shared_ptr<UIView>> children = subviews;
    // Reverse order, so the frontmost subview, last in the vector, claims the point first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const UIView& child = **it;
        // Example: point (50,50), child frame origin (20,10), bounds origin (0,5) gives (30,45) in
        // the child.
        CGPoint inChild{point.x - child.frame.origin.x + child.boundsOrigin.x,
                        point.y - child.frame.origin.y + child.boundsOrigin.y};
        if (auto hit = (*it)->HitTest(inChild, event)) {
            return hit;
        }
    }
    // No subview claimed the point, so this view is the hit.
    return SharedAs<UIView>();
}

bool UIView::PointInside(CGPoint point, UIEvent*) const {
    return Bounds().Contains(point);
}

CGPoint UIView::ConvertPointToScreen(CGPoint point) const {
    // Each level adds its frame origin and subtracts its bounds origin, up to the root, whose
    // frame is in screen coordinates.
    for (const UIView* at = this; at; at = at->superview) {
        point = {at->frame.origin.x + point.x - at->boundsOrigin.x,
                 at->frame.origin.y + point.y - at->boundsOrigin.y};
    }
    return point;
}

CGPoint UIView::ConvertPointFromScreen(CGPoint point) const {
    // Ancestors are collected innermost first, then applied root first, undoing
    // ConvertPointToScreen level by level.
    std::vector<const UIView*> chain;
    for (const UIView* at = this; at; at = at->superview) {
        chain.push_back(at);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const UIView* at = *it;
        point = {point.x - at->frame.origin.x + at->boundsOrigin.x,
                 point.y - at->frame.origin.y + at->boundsOrigin.y};
    }
    return point;
}

UIWindow* UIView::Window() const {
    const UIView* root = this;
    while (root->superview) {
        root = root->superview;
    }
    // Null when the root is not a UIWindow, as for a view detached from any window.
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(root));
}

UIResponder* UIView::NextResponder() const {
    // A controller comes before the superview, so a controller's view hands unhandled touches to
    // its controller first.
    if (controller) {
        return controller;
    }
    return superview;
}

} // namespace platform
