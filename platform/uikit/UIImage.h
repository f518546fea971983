// Images of the user interface, looked up by name in the application bundle (PNG files) or made from a
// Core Graphics image. The texture loader draws an image's CGImage; the views show it.
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/NSObject.h"

#include <memory>
#include <string>

namespace platform {

class UIImage : public NSObject {
public:
    // An image without pixels: its CGImage is null.
    UIImage() = default;
    explicit UIImage(CGImageRef image)
        : cgImage(std::move(image)) {}

    // `imageNamed:`: the PNG file `name` in the main bundle, decoded once and kept for the rest of the
    // process under that name. Null when there is no such file or it is not a PNG that decodes; a
    // failure is not kept, so a later call looks again. Safe from any thread.
    static std::shared_ptr<UIImage> ImageNamed(const std::string& name);
    // The same, but a file that is there and does not decode raises platform::Exception saying why (in
    // libpng's words where libpng refused it), as does one that cannot be read (see ReadBundleFile: not a
    // regular file, or more than 4 MB); null only when there is no such file.
    static std::shared_ptr<UIImage> LoadNamed(const std::string& name);

    // `imageWithCGImage:`.
    static std::shared_ptr<UIImage> ImageWithCGImage(CGImageRef image);

    // The pixels, premultiplied: kCGImageAlphaPremultipliedLast when the file has alpha,
    // kCGImageAlphaNoneSkipLast when it has not; 8 bits per component, device RGB.
    const CGImageRef& CGImage() const { return cgImage; }
    // Width and height in pixels; 0 x 0 without a CGImage.
    CGSize Size() const;

private:
    CGImageRef cgImage;
};

// How a decoded image with an alpha channel holds its colours: premultiplied, as the views and textures
// draw them, or straight (kCGImageAlphaLast), as window systems take a window's icon.
enum class PngAlpha { Premultiplied, Straight };

// The pixels of the PNG file at `path`, as ImageNamed keeps them (see CGImage above) unless `alpha` asks
// for straight colours, without the cache. Null when the file is missing; platform::Exception when it
// cannot be read (see ReadBundleFile), and, with libpng's reason, when it is there but does not decode,
// claims more pixels than its data can hold or than 2048 x 2048, or is larger than 16384 pixels on a side.
CGImageRef DecodePngFile(const std::string& path, PngAlpha alpha = PngAlpha::Premultiplied);

} // namespace platform
