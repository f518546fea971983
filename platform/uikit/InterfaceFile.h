// The interface file: our own JSON description of windows, views, image views, buttons and view
// controllers, and of the outlets that connect them to the file's owner and to each other.
//
//   {
//     "objects": [ <object>, ... ],                       top-level objects, built in order
//     "owner": { "outlets": { "<outlet>": "<id>", ... } } optional: the owner's outlets
//   }
//
// Every object has "type" (one of "window", "view", "imageView", "button", "controller") and may have
// "id" (unique in the file), "class" (a registered class name; the class must be, or derive from, the
// type's class: UIWindow, UIView, UIImageView, UIButton, UIViewController) and "outlets" (its own
// outlets, name to id). Windows and controllers stand only at the top level.
// Views (all but controllers) may have:
//   "frame": [x, y, width, height]   in the superview's coordinates (for a window: the screen's)
//   "hidden", "userInteraction", "multipleTouch": booleans (defaults as the class has them)
//   "backgroundColor": a preset name ("black", "white", "clear", "gray", "darkGray", "lightGray",
//                      "red", "green", "blue") or [red, green, blue, alpha] in 0..1
//   "subviews": [ <view object>, ... ]   back to front
// "imageView": "image": a name; "button": "images": {"normal": name, "highlighted": name}, "title": text.
// "controller": "view": a view object, or "interfaceFile": the name of another interface file whose
// owner outlet "view" gives the view (loaded when the view is first needed); not both.
//
// Images are looked up by name through the image loader that the image code installs
// (SetImageLoader); a name it cannot find is an error. Without a loader only the names are kept
// (UIImageView::ImageName, UIButton::ImageNameForState) for whoever draws them to resolve.
// Anything malformed or unknown, views nested more than 256 deep among them, raises
// InterfaceFileException naming the file and the place in it; so does an image the loader finds but
// cannot use (the loader raises platform::Exception saying why; it returns null for a missing one).
// Outlets are connected once every object is built, so an outlet may name an object defined later.
// The owner's outlets own their objects; the outlets of the file's objects do not, so the objects
// stay alive as long as the top-level objects (Contents::objects) or the owner's outlets hold them.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/system/Errors.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class UIImage;

class InterfaceFileException : public Exception {
public:
    InterfaceFileException(std::string path, const std::string& problem);
    const std::string& Path() const noexcept { return path; }

private:
    std::string path;
};

namespace InterfaceFile {

using ImageLoader = std::function<std::shared_ptr<UIImage>(const std::string& name)>;
void SetImageLoader(ImageLoader loader);

struct Contents {
    std::string path;
    std::vector<std::shared_ptr<NSObject>> objects;
    std::map<std::string, std::shared_ptr<NSObject>> byId;
};

// The path of an interface file: a rooted path as it stands, else a name in the main bundle, with
// ".json" added when the name has no extension.
std::string PathFor(const std::string& name);
// Loads the file and connects the owner's outlets to `owner` (may be null: then none may be given).
// A missing file raises FileNotFoundException; one that cannot be read (not a regular file, or over 1 MB)
// raises the errors of ReadBundleFile.
Contents Load(const std::string& name, NSObject* owner);
// The same from text; `path` only names the file in messages.
Contents Parse(const std::string& text, const std::string& path, NSObject* owner);

} // namespace InterfaceFile

} // namespace platform
