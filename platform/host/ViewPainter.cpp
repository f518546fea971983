// Drawing of the ordinary views. Buttons show their image at its own size, centred (shrunk to fit
// when larger), so a button whose bounds grew keeps its picture; a pressed button without a pressed
// image of its own shows its image darkened, as the phone does.
#include "platform/host/ViewPainter.h"

#include "platform/host/TextLayout.h"
#include "platform/quartz/CAEAGLLayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

#include <algorithm>

namespace platform::host {

namespace {

CairoSurface NewSurface(int width, int height) {
    return CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

// Paints `surface` scaled into `box`.
void PaintInto(cairo_t* cairo, cairo_surface_t* surface, CGRect box) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (width <= 0 || height <= 0 || box.Width() <= 0 || box.Height() <= 0) {
        return;
    }
    cairo_save(cairo);
    cairo_translate(cairo, box.X(), box.Y());
    cairo_scale(cairo, box.Width() / width, box.Height() / height);
    cairo_set_source_surface(cairo, surface, 0, 0);
    // Whole-pixel scales stay sharp; anything else is smoothed.
    const bool exact = box.Width() == static_cast<float>(width) && box.Height() == static_cast<float>(height);
    cairo_pattern_set_filter(cairo_get_source(cairo), exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // Without padding a scaled picture's edge pixels would fade into the transparency beyond them.
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_rectangle(cairo, 0, 0, width, height);
    cairo_fill(cairo);
    cairo_restore(cairo);
}

// Whether `box`, in user space, lands exactly on the whole of `area` from the device origin, so that an
// opaque picture painted into it leaves nothing of what was there before.
bool CoversArea(cairo_t* cairo, CGRect box, CGSize area) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cairo, &matrix);
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0) {
        return false;
    }
    double left = box.X(), top = box.Y();
    double right = box.X() + box.Width(), bottom = box.Y() + box.Height();
    cairo_user_to_device(cairo, &left, &top);
    cairo_user_to_device(cairo, &right, &bottom);
    return left == 0 && top == 0 && right == area.width && bottom == area.height;
}

} // namespace

void ViewPainter::DrawTree(cairo_t* cairo, UIView& view) {
    if (view.IsHidden()) {
        return;
    }
    if (interceptor && interceptor(cairo, view)) {
        return;
    }
    cairo_save(cairo);
    cairo_translate(cairo, view.Frame().X(), view.Frame().Y());
    DrawContents(cairo, view);
    cairo_restore(cairo);
}

void ViewPainter::DrawContents(cairo_t* cairo, UIView& view) {
    const CGRect bounds = view.Bounds();
    cairo_save(cairo);
    cairo_translate(cairo, -bounds.X(), -bounds.Y());
    // What is drawn before the cover, and the cover's own background, would be painted over at once.
    const bool isCover = &view == cover;
    const bool covered = beneathCover && !isCover;
    if (isCover) {
        beneathCover = false;
    }
    const UIColor background = view.BackgroundColor();
    if (background.alpha > 0 && !covered && !isCover) {
        SetSource(cairo, background);
        cairo_rectangle(cairo, bounds.X(), bounds.Y(), bounds.Width(), bounds.Height());
        cairo_fill(cairo);
    }
    if (auto* layer = dynamic_cast<CAEAGLLayer*>(view.Layer().get()); layer && !covered) {
        const bool drawn = DrawLayerContents(cairo, view, *layer);
        if (isCover) {
            coverDrawn = drawn && CoversArea(cairo, bounds, coverArea);
        }
    }
    if (auto* imageView = dynamic_cast<UIImageView*>(&view); imageView && !covered) {
        DrawImageView(cairo, *imageView);
    }
    if (auto* button = dynamic_cast<UIButton*>(&view); button && !covered) {
        DrawButton(cairo, *button);
    }
    // A copy: nothing here changes the tree, but the interceptor runs foreign code.
    if (childLists.size() == depth) {
        childLists.emplace_back();
    }
    std::vector<std::shared_ptr<UIView>>& children = childLists[depth];
    children.assign(view.Subviews().begin(), view.Subviews().end());
    struct Level {
        std::vector<std::shared_ptr<UIView>>& children;
        std::size_t& depth;
        ~Level() {
            children.clear();
            --depth;
        }
    } level{children, ++depth};
    for (const auto& child : children) {
        DrawTree(cairo, *child);
    }
    cairo_restore(cairo);
}

UIView* ViewPainter::OpaqueCover(UIView& root, CGSize area) {
    UIView* found = nullptr;
    FindCover(root, CGPoint{0, 0}, area, found);
    return found;
}

// `offset` is where the origin of the coordinates of `view`'s frame lies on the screen. Walked by index
// over the live list: nothing here runs foreign code but a view's first making of its layer.
void ViewPainter::FindCover(UIView& view, CGPoint offset, CGSize area, UIView*& found) {
    if (view.IsHidden()) {
        return;
    }
    const CGRect frame = view.Frame();
    const CGRect bounds = view.Bounds();
    const CGPoint at{offset.x + frame.X(), offset.y + frame.Y()};
    auto* layer = dynamic_cast<CAEAGLLayer*>(view.Layer().get());
    if (layer && layer->HasContents() && at.x == 0 && at.y == 0 && bounds.Width() == area.width &&
        bounds.Height() == area.height) {
        found = &view;
    }
    for (std::size_t i = 0; i < view.Subviews().size(); ++i) {
        const std::shared_ptr<UIView> child = view.Subviews()[i];
        FindCover(*child, {at.x - bounds.X(), at.y - bounds.Y()}, area, found);
    }
}

void ViewPainter::SetCover(UIView* view, CGSize area) {
    cover = view;
    coverArea = area;
    beneathCover = view != nullptr;
    coverDrawn = false;
}

bool ViewPainter::DrawLayerContents(cairo_t* cairo, UIView& view, CAEAGLLayer& layer) {
    LayerView& shown = layers[&layer];
    if (shown.layer.lock().get() != &layer) {
        shown = LayerView{};
        shown.layer = layer.SharedAs<CAEAGLLayer>();
    }
    bool drawn = false;
    layer.ReadContents([&](const CAEAGLLayer::Contents& contents) {
        if (contents.generation == 0 || contents.pixels.empty()) {
            return;
        }
        const std::uint32_t* pixels = contents.pixels.data();
        if (!shown.surface || shown.pixels != pixels || shown.width != contents.width ||
            shown.height != contents.height) {
            // The top row is the last; a negative stride runs up through the rows. RGB24: the GL picture
            // is opaque, as the phone's GL layers are, whatever alpha it holds. Cairo only reads the words.
            const std::size_t lastRow =
                static_cast<std::size_t>(contents.height - 1) * static_cast<std::size_t>(contents.width);
            auto* top = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels + lastRow));
            shown.surface = CairoSurface(cairo_image_surface_create_for_data(
                top, CAIRO_FORMAT_RGB24, contents.width, contents.height, -contents.width * 4));
            shown.pixels = pixels;
            shown.width = contents.width;
            shown.height = contents.height;
        }
        if (cairo_surface_status(shown.surface.get()) != CAIRO_STATUS_SUCCESS) {
            return;
        }
        // The words may have changed since Cairo last read them.
        cairo_surface_mark_dirty(shown.surface.get());
        PaintInto(cairo, shown.surface.get(), view.Bounds());
        drawn = true;
    });
    return drawn;
}

cairo_surface_t* ViewPainter::SurfaceFor(const CGImageRef& image) {
    if (!image || image->Width() == 0 || image->Height() == 0) {
        return nullptr;
    }
    auto found = images.find(image.get());
    if (found != images.end() && found->second.image.lock() == image) {
        return found->second.surface.get();
    }
    const int width = static_cast<int>(image->Width());
    const int height = static_cast<int>(image->Height());
    CairoSurface surface = NewSurface(width, height);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const auto p =
                image->PremultipliedPixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            row[x] =
                (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
    }
    cairo_surface_mark_dirty(surface.get());
    cairo_surface_t* raw = surface.get();
    images[image.get()] = ImageCopy{image, std::move(surface)};
    return raw;
}

void ViewPainter::Prune() {
    std::erase_if(images, [](const auto& entry) { return entry.second.image.expired(); });
    std::erase_if(layers, [](const auto& entry) { return entry.second.layer.expired(); });
}

void ViewPainter::DrawImageView(cairo_t* cairo, UIImageView& view) {
    if (!view.Image()) {
        return;
    }
    if (cairo_surface_t* surface = SurfaceFor(view.Image()->CGImage())) {
        PaintInto(cairo, surface, view.Bounds());
    }
}

void ViewPainter::DrawButton(cairo_t* cairo, UIButton& button) {
    const CGRect bounds = button.Bounds();
    const bool pressed = button.State() == UIControlState::Highlighted;
    const std::shared_ptr<UIImage> image = button.CurrentImage();
    cairo_surface_t* surface = image ? SurfaceFor(image->CGImage()) : nullptr;
    if (surface) {
        const float width = static_cast<float>(cairo_image_surface_get_width(surface));
        const float height = static_cast<float>(cairo_image_surface_get_height(surface));
        const float scale = std::min({1.0f, bounds.Width() / width, bounds.Height() / height});
        const CGRect box(bounds.X() + (bounds.Width() - width * scale) / 2,
                         bounds.Y() + (bounds.Height() - height * scale) / 2, width * scale, height * scale);
        PaintInto(cairo, surface, box);
        const bool ownPressedImage = pressed && button.ImageForState(UIControlState::Highlighted) !=
                                                    button.ImageForState(UIControlState::Normal);
        if (pressed && !ownPressedImage) {
            cairo_save(cairo);
            cairo_translate(cairo, box.X(), box.Y());
            cairo_scale(cairo, scale, scale);
            cairo_set_source_rgba(cairo, 0, 0, 0, 0.4);
            cairo_mask_surface(cairo, surface, 0, 0);
            cairo_restore(cairo);
        }
        return;
    }
    const std::string& title = button.CurrentTitle();
    if (title.empty()) {
        return;
    }
    constexpr float fontSize = 15;
    const float height = TextLayout::Measure(title, bounds.Width(), fontSize, TextLayout::Weight::Bold);
    const CGRect box(bounds.X(), bounds.Y() + (bounds.Height() - height) / 2, bounds.Width(), height);
    const UIColor colour = pressed ? UIColor{0.7f, 0.7f, 0.7f, 1} : UIColor::WhiteColor();
    TextLayout::Draw(cairo, title, box, fontSize, TextLayout::Weight::Bold, colour);
}

} // namespace platform::host
