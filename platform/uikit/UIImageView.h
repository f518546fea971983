// A view that shows one image. It ignores user interaction unless switched on, as on the phone, so
// touches pass through to what lies beneath.
#pragma once

#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

namespace platform {

class UIImage;

class UIImageView : public UIView {
public:
    UIImageView();
    explicit UIImageView(CGRect frame);

    const std::shared_ptr<UIImage>& Image() const { return image; }
    // `name` is what the image was looked up by (the interface file records it; empty from code).
    void SetImage(std::shared_ptr<UIImage> value, std::string name = {});
    const std::string& ImageName() const { return imageName; }

private:
    std::shared_ptr<UIImage> image;
    std::string imageName;
};

} // namespace platform
