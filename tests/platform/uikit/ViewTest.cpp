// View geometry and tree: bounds keep the centre, layout on size changes, subview order, layers made
// by the subclass's layer class, the animation block, and the application's settings.
#include "platform/foundation/NSURL.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// A CALayer subclass with nothing added, so that a dynamic cast can show that the view's layer
// came from LayerClass and not from the default.
class SpecialLayer : public CALayer {};

class LayoutView : public UIView {
public:
    using UIView::UIView;
    // Returns a new SpecialLayer; the first test checks that the view's layer has this type.
    std::shared_ptr<CALayer> LayerClass() const override { return std::make_shared<SpecialLayer>(); }
    // Counts the calls, so the test can tell when a frame or bounds change triggered layout and
    // when it did not.
    void LayoutSubviews() override { ++layouts; }
    int layouts = 0;
};

TEST(ViewTest, SetBoundsKeepsTheCentreAndLaysOutOnlyOnSizeChanges) {
    auto view = std::make_shared<LayoutView>(CGRect(280, 440, 20, 20));
    CGRect bounds = view->Bounds();
    // The frame 280,440,20,20 has its centre at 290,450. Doubling the size to 40 by 40 keeps that
    // centre, so the frame becomes 270,430,40,40 (290−20, 450−20), while the bounds origin stays
    // 0,0.
    view->SetBounds(CGRect(bounds.origin, {bounds.Width() * 2, bounds.Height() * 2}));
    EXPECT_EQ(view->Bounds(), CGRect(0, 0, 40, 40));
    EXPECT_EQ(view->Frame(), CGRect(270, 430, 40, 40));
    EXPECT_EQ(view->layouts, 1);
    // This moves the view but keeps its 40 by 40 size, so the layout count stays at 1; only the
    // one-point height change below adds a layout.
    view->SetFrame(CGRect(0, 0, 40, 40));
    EXPECT_EQ(view->layouts, 1);
    view->SetFrame(CGRect(0, 0, 40, 41));
    EXPECT_EQ(view->layouts, 2);
    ASSERT_TRUE(std::dynamic_pointer_cast<SpecialLayer>(view->Layer()));
    // The layer's bounds follow the view's latest size, 40 by 41.
    EXPECT_EQ(view->Layer()->Bounds(), CGRect(0, 0, 40, 41));
}

TEST(ViewTest, SubviewOrderRemovalAndCycles) {
    auto root = std::make_shared<UIView>(CGRect(0, 0, 320, 480));
    auto a = std::make_shared<UIView>(CGRect(10, 10, 10, 10));
    auto b = std::make_shared<UIView>();
    root->AddSubview(a);
    root->AddSubview(b);
    // a was added first, so it sits behind b. Bringing it to the front makes it the last entry in
    // Subviews.
    root->BringSubviewToFront(a);
    EXPECT_EQ(root->Subviews().back(), a);
    root->BringSubviewToFront(std::make_shared<UIView>()); // not a subview: ignored
    EXPECT_EQ(root->Subviews().size(), 2u);
    // a is already root's subview, so adding root under a would make a cycle.
    EXPECT_THROW(a->AddSubview(root), ArgumentException);
    EXPECT_THROW(root->AddSubview(nullptr), ArgumentNullException);
    // a moves from root to b, so root keeps only b.
    b->AddSubview(a); // moves it
    EXPECT_EQ(root->Subviews().size(), 1u);
    // The expected 11,12 is a's origin 10,10 plus the point, with b and root adding no offset.
    EXPECT_EQ(a->ConvertPointToScreen({1, 2}), (CGPoint{11, 12}));
    a->RemoveFromSuperview();
    EXPECT_EQ(a->Superview(), nullptr);
    EXPECT_TRUE(b->Subviews().empty());
}

TEST(ViewTest, AnimationBlockRecordsTheFlipAndChangesTakeEffectAtOnce) {
    testsupport::HeadlessApp app;
    auto page = std::make_shared<UIView>();
    auto front = std::make_shared<UIView>();
    auto back = std::make_shared<UIView>();
    page->AddSubview(front);
    UIView::SetAnimationDuration(5); // outside a block: ignored
    UIView::BeginAnimations();
    UIView::SetAnimationDuration(0.75);
    // A raw pointer is passed here, but the committed record keeps a weak reference, which the
    // test locks back into page.
    UIView::SetAnimationTransition(UIViewAnimationTransition::FlipFromRight, page.get(), true);
    front->RemoveFromSuperview();
    page->AddSubview(back);
    // Changes made inside the block take effect at once: front is gone and back is the first
    // subview before the commit.
    EXPECT_EQ(page->Subviews().front(), back);
    UIView::CommitAnimations();
    UIView::CommitAnimations(); // unbalanced: ignored
    auto done = UIView::CommittedAnimations();
    // There is exactly one record, and it has the 0.75 set inside the block rather than the 5 set
    // before it.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].transition, UIViewAnimationTransition::FlipFromRight);
    EXPECT_DOUBLE_EQ(done[0].duration, 0.75);
    EXPECT_EQ(done[0].view.lock(), page);
    EXPECT_TRUE(done[0].cache);
}

TEST(ApplicationTest, SettingsAndOpenedURLs) {
    testsupport::HeadlessApp app;
    UIApplication& application = app.Application();
    application.SetApplicationSupportsShakeToEdit(true);
    application.SetStatusBarHidden(true, false);
    application.SetStatusBarOrientation(UIInterfaceOrientation::LandscapeRight, false);
    EXPECT_TRUE(application.ApplicationSupportsShakeToEdit());
    EXPECT_TRUE(application.IsStatusBarHidden());
    EXPECT_EQ(application.StatusBarOrientation(), UIInterfaceOrientation::LandscapeRight);
    // OpenURL accepts a URL and returns false for null. Only the accepted URL is recorded in
    // OpenedURLs.
    EXPECT_TRUE(application.OpenURL(std::make_shared<NSURL>("https://example.org/gadget")));
    EXPECT_FALSE(application.OpenURL(nullptr));
    EXPECT_EQ(application.OpenedURLs(), std::vector<std::string>{"https://example.org/gadget"});
    EXPECT_THROW(NSURL("not a url"), ArgumentException);
}

} // namespace
