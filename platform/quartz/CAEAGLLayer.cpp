// Drawable properties and the presented picture of a GL drawing view's layer.
#include "platform/quartz/CAEAGLLayer.h"

#include "platform/system/Errors.h"

namespace platform {

const std::string kEAGLDrawablePropertyRetainedBacking = "kEAGLDrawablePropertyRetainedBacking";
const std::string kEAGLDrawablePropertyColorFormat = "kEAGLDrawablePropertyColorFormat";
const std::string kEAGLColorFormatRGBA8 = "kEAGLColorFormatRGBA8";

std::shared_ptr<NSDictionary> CAEAGLLayer::DrawableProperties() const {
    // The pointer is copied under the lock, so a concurrent SetDrawableProperties cannot tear it,
    // and the caller holds its own reference.
    std::lock_guard guard(lock);
    return drawableProperties;
}

void CAEAGLLayer::SetDrawableProperties(std::shared_ptr<NSDictionary> value) {
    std::lock_guard guard(lock);
    drawableProperties = std::move(value);
}

std::array<std::uint8_t, 4> CAEAGLLayer::Contents::Rgba(int x, int y) const {
    if (x < 0 || x >= width) {
        throw IndexOutOfRangeException("CAEAGLLayer::Contents::Rgba: x outside the picture", x);
    }
    if (y < 0 || y >= height) {
        throw IndexOutOfRangeException("CAEAGLLayer::Contents::Rgba: y outside the picture", y);
    }
    // Pixels are stored bottom row first, so row y from the top is row height-1-y: with height 4,
    // y 0 reads the last stored row.
    const std::uint32_t argb =
        pixels[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
    // The casts keep the low byte of each shift: R from bits 16 to 23, G from 8 to 15, B from 0 to
    // 7, A from 24 to 31.
    return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
}

bool CAEAGLLayer::HasContents() const {
    std::lock_guard guard(lock);
    // Every WriteContents raises the generation, so it stays zero only before the first present.
    return contents.generation != 0;
}

Event<const CAEAGLLayer&>& CAEAGLLayer::ContentsPresented() {
    // One event is shared by every layer and is built on the first call.
    static Event<const CAEAGLLayer&> event;
    return event;
}

} // namespace platform
