// Image views: interaction off by default.
#include "platform/uikit/UIImageView.h"

namespace platform {

UIImageView::UIImageView() {
    SetUserInteractionEnabled(false);
}

UIImageView::UIImageView(CGRect frame)
    : UIView(frame) {
    SetUserInteractionEnabled(false);
}

// Every image change, even setting the same image again, bumps the display generation so the
// compositor redraws; an empty name means it was set from code.
void UIImageView::SetImage(std::shared_ptr<UIImage> value, std::string name) {
    image = std::move(value);
    imageName = std::move(name);
    InvalidateDisplay();
}

} // namespace platform
