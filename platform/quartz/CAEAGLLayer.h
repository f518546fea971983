// The layer of a GL drawing view: it carries the drawable properties the view asks for and, once the
// context presents a renderbuffer made from it, the picture that the compositor puts on the screen.
#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/quartz/CALayer.h"
#include "platform/system/Event.h"

#include <cstdint>
#include <functional>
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
    // The last presented picture: RGBA8 rows, top row first, as GL wrote them (alpha not premultiplied
    // by the layer; a drawing view draws opaque pictures). Empty before the first present.
    struct Contents {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
        // Counts presents, so a reader can tell a new picture from the one it already has.
        std::uint64_t generation = 0;
    };

    CAEAGLLayer() = default;

    std::shared_ptr<NSDictionary> DrawableProperties() const;
    void SetDrawableProperties(std::shared_ptr<NSDictionary> value);

    // Replaces the contents with `width` x `height` RGBA8 pixels whose rows run bottom row first (as
    // glReadPixels gives them); the rows are turned upright here. Reuses the buffer when the size stays.
    void StoreBottomUpContents(int width, int height, const std::uint8_t* rows);
    // Calls `reader` with the contents under the layer's lock; keep it short.
    void ReadContents(const std::function<void(const Contents&)>& reader) const;
    bool HasContents() const;

    // Raised after every present into any layer (the compositor listens, to know the screen is stale).
    static Event<const CAEAGLLayer&>& ContentsPresented();

private:
    mutable std::mutex lock;
    std::shared_ptr<NSDictionary> drawableProperties;
    Contents contents;
};

} // namespace platform
