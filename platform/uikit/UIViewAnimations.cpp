// The view animation block: settings collect on a stack of open blocks; a commit records the
// innermost block for the compositor. Nothing is delayed: the block's view changes already happened.
#include "platform/uikit/UIView.h"

#include "platform/system/Clock.h"

namespace platform {

namespace {

std::vector<UIViewAnimation>& Open() {
    static std::vector<UIViewAnimation> open;
    return open;
}

std::vector<UIViewAnimation>& Committed() {
    static std::vector<UIViewAnimation> committed;
    return committed;
}

} // namespace

void UIView::BeginAnimations(const std::string& name, void*) {
    UIViewAnimation block;
    block.name = name;
    Open().push_back(block);
}

void UIView::SetAnimationDuration(double seconds) {
    if (!Open().empty()) {
        Open().back().duration = seconds > 0 ? seconds : 0;
    }
}

void UIView::SetAnimationTransition(UIViewAnimationTransition transition, UIView* view, bool cache) {
    if (Open().empty()) {
        return;
    }
    UIViewAnimation& block = Open().back();
    block.transition = view ? transition : UIViewAnimationTransition::None;
    block.view = view ? view->SharedAs<UIView>() : std::weak_ptr<UIView>();
    block.cache = cache;
}

void UIView::CommitAnimations() {
    if (Open().empty()) {
        return;
    }
    UIViewAnimation block = Open().back();
    Open().pop_back();
    block.start = Clock::Now();
    Committed().push_back(block);
    AnimationCommitted().Raise(block);
}

std::vector<UIViewAnimation> UIView::CommittedAnimations() {
    return Committed();
}

void UIView::ClearCommittedAnimations() {
    Committed().clear();
    Open().clear();
}

Event<const UIViewAnimation&>& UIView::AnimationCommitted() {
    static Event<const UIViewAnimation&> committed;
    return committed;
}

} // namespace platform
