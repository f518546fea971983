// Per-state looks of a button.
#include "platform/uikit/UIButton.h"

namespace platform {

namespace {

// Only Highlighted maps to slot 1, and every other state uses slot 0, which is why looks has two
// entries.
int Index(UIControlState state) {
    return state == UIControlState::Highlighted ? 1 : 0;
}

} // namespace

UIButton::UIButton() = default;

UIButton::UIButton(CGRect frame)
    : UIControl(frame) {}

std::shared_ptr<UIImage> UIButton::ImageForState(UIControlState state) const {
    const Look& look = looks[Index(state)];
    // A null image falls back to the normal one; image names never fall back.
    return look.image ? look.image : looks[0].image;
}

const std::string& UIButton::ImageNameForState(UIControlState state) const {
    return looks[Index(state)].imageName;
}

void UIButton::SetImage(std::shared_ptr<UIImage> image, UIControlState state, std::string name) {
    Look& look = looks[Index(state)];
    look.image = std::move(image);
    look.imageName = std::move(name);
    InvalidateDisplay();
}

const std::string& UIButton::TitleForState(UIControlState state) const {
    const Look& look = looks[Index(state)];
    // hasTitle tells a title set to empty apart from none. A highlighted title set to "" shows
    // empty, not the normal title.
    return look.hasTitle ? look.title : looks[0].title;
}

void UIButton::SetTitle(std::string title, UIControlState state) {
    Look& look = looks[Index(state)];
    look.title = std::move(title);
    look.hasTitle = true;
    InvalidateDisplay();
}

} // namespace platform
