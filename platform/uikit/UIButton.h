// A button: a control with an image and a title per state (normal, highlighted). A state without an
// image of its own shows the normal one, as on the phone. Images are the image type of this platform,
// held as opaque shared references here; the interface file keeps the names it resolved them from.
#pragma once

#include "platform/uikit/UIControl.h"

#include <memory>
#include <string>

namespace platform {

class UIImage;

enum class UIControlState { Normal = 0, Highlighted = 1 };

class UIButton : public UIControl {
public:
    UIButton();
    explicit UIButton(CGRect frame);

    // The image shown in `state`, falling back to the normal image.
    std::shared_ptr<UIImage> ImageForState(UIControlState state) const;
    // The name the image of `state` was loaded by (empty when set from code or not set); no fall-back.
    const std::string& ImageNameForState(UIControlState state) const;
    void SetImage(std::shared_ptr<UIImage> image, UIControlState state, std::string name = {});
    // The title shown in `state`, falling back to the normal title.
    const std::string& TitleForState(UIControlState state) const;
    void SetTitle(std::string title, UIControlState state);

    UIControlState State() const {
        return IsHighlighted() ? UIControlState::Highlighted : UIControlState::Normal;
    }
    std::shared_ptr<UIImage> CurrentImage() const { return ImageForState(State()); }
    const std::string& CurrentTitle() const { return TitleForState(State()); }

private:
    struct Look {
        std::shared_ptr<UIImage> image;
        std::string imageName;
        std::string title;
        bool hasTitle = false;
    };
    Look looks[2];
};

} // namespace platform
