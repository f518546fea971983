// The layer of a GL drawing view: it carries the drawable properties the view asks for and, once the
// context presents a renderbuffer made from it, the picture that the compositor puts on the screen.
#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/quartz/CALayer.h"
#include "platform/system/Event.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Keys and values of a drawable's properties.
extern const std::string kEAGLDrawablePropertyRetainedBacking;
extern const std::string kEAGLDrawablePropertyColorFormat;
extern const std::string kEAGLColorFormatRGBA8;

class CAEAGLLayer : public CALayer {
public:
    // The last presented picture, as GL wrote it (alpha not premultiplied by the layer; a drawing view
    // draws opaque pictures), in the layout the compositor paints: one 0xAARRGGBB word per pixel in
    // native byte order, rows bottom row first as GL reads them. Empty before the first present.
    struct Contents {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
        // Counts presents, so a reader can tell a new picture from the one it already has.
        std::uint64_t generation = 0;

        // The pixel `x` across and `y` down from the top-left corner, as R, G, B, A bytes.
        // IndexOutOfRangeException outside the picture.
        std::array<std::uint8_t, 4> Rgba(int x, int y) const;
    };

    CAEAGLLayer() = default;

    std::shared_ptr<NSDictionary> DrawableProperties() const;
    void SetDrawableProperties(std::shared_ptr<NSDictionary> value);

    // Replaces the contents with a `width` x `height` picture that `writer` puts straight into the
    // pixel words (given as `std::uint32_t*`, in the layout of Contents) under the layer's lock, then
    // raises ContentsPresented. Reuses the buffer when the size stays.
    template <typename Writer> void WriteContents(int width, int height, Writer&& writer);
    // Calls `reader` with the contents under the layer's lock; keep it short.
    template <typename Reader> void ReadContents(Reader&& reader) const {
        std::lock_guard guard(lock);
        reader(static_cast<const Contents&>(contents));
    }
    bool HasContents() const;

    // Raised after every present into any layer (the compositor listens, to know the screen is stale).
    static Event<const CAEAGLLayer&>& ContentsPresented();

private:
    mutable std::mutex lock;
    std::shared_ptr<NSDictionary> drawableProperties;
    Contents contents;
};

template <typename Writer> void CAEAGLLayer::WriteContents(int width, int height, Writer&& writer) {
    {
        std::lock_guard guard(lock);
        contents.width = width;
        contents.height = height;
        contents.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        writer(contents.pixels.data());
        ++contents.generation;
    }
    ContentsPresented().Raise(*this);
}

} // namespace platform
