// Drawable properties and the presented picture of a GL drawing view's layer.
#include "platform/quartz/CAEAGLLayer.h"

#include <cstring>

namespace platform {

const std::string kEAGLDrawablePropertyRetainedBacking = "kEAGLDrawablePropertyRetainedBacking";
const std::string kEAGLDrawablePropertyColorFormat = "kEAGLDrawablePropertyColorFormat";
const std::string kEAGLColorFormatRGBA8 = "kEAGLColorFormatRGBA8";

std::shared_ptr<NSDictionary> CAEAGLLayer::DrawableProperties() const {
    std::lock_guard guard(lock);
    return drawableProperties;
}

void CAEAGLLayer::SetDrawableProperties(std::shared_ptr<NSDictionary> value) {
    std::lock_guard guard(lock);
    drawableProperties = std::move(value);
}

void CAEAGLLayer::StoreBottomUpContents(int width, int height, const std::uint8_t* rows) {
    {
        std::lock_guard guard(lock);
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        contents.width = width;
        contents.height = height;
        contents.rgba.resize(stride * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            std::memcpy(contents.rgba.data() + stride * static_cast<std::size_t>(y),
                        rows + stride * static_cast<std::size_t>(height - 1 - y), stride);
        }
        ++contents.generation;
    }
    ContentsPresented().Raise(*this);
}

void CAEAGLLayer::ReadContents(const std::function<void(const Contents&)>& reader) const {
    std::lock_guard guard(lock);
    reader(contents);
}

bool CAEAGLLayer::HasContents() const {
    std::lock_guard guard(lock);
    return contents.generation != 0;
}

Event<const CAEAGLLayer&>& CAEAGLLayer::ContentsPresented() {
    static Event<const CAEAGLLayer&> event;
    return event;
}

} // namespace platform
