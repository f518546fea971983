// The interface-file loader: parse, build every object (checking each key), then connect the outlets.
#include "platform/uikit/InterfaceFile.h"

#include "platform/foundation/BundleFile.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKitClasses.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

namespace platform {

// The base message is built from `path` before the member initializer moves it, because base
// classes are initialized before members; Path() then returns the bare path without the prefix.
InterfaceFileException::InterfaceFileException(std::string path, const std::string& problem)
    : Exception("Interface file " + path + ": " + problem)
    , path(std::move(path)) {}

namespace InterfaceFile {

namespace {

using nlohmann::json;

// One loader is shared by every load. It stays empty until SetImageLoader is called, and while it
// is empty Image returns null, so only image names are recorded.
ImageLoader& Loader() {
    static ImageLoader loader;
    return loader;
}

// Each entry maps a "type" to the class made when "class" is absent, the base name used in
// messages, and a test that the made object derives from that base.
struct Kind {
    const char* type;
    const char* defaultClass;
    const char* baseName;
    bool (*isBase)(const NSObject&);
};

// dynamic_cast succeeds for T and any class derived from it, so a registered subclass passes its
// kind's test.
template <typename T> bool Is(const NSObject& object) {
    return dynamic_cast<const T*>(&object) != nullptr;
}

// Build scans every row and keeps the last match; the type strings are distinct, so at most one
// row matches.
const Kind kinds[] = {
    {"window", "UIWindow", "UIWindow", Is<UIWindow>},
    {"view", "UIView", "UIView", Is<UIView>},
    {"imageView", "UIImageView", "UIImageView", Is<UIImageView>},
    {"button", "UIButton", "UIButton", Is<UIButton>},
    {"controller", "UIViewController", "UIViewController", Is<UIViewController>},
};

// The bundle's interface files are a few KB of hand-written JSON; 1 MB is far more than any interface
// needs, and little enough to parse and build at once.
constexpr BundleFileReader InterfaceFiles{"Interface file", 1024 * 1024};

// Views nested deeper than this are refused: building and drawing walk the tree recursively, and no
// real interface comes near it.
constexpr int MaxNesting = 256;

// Keys allowed on every entry; Build adds viewKeys for every non-controller and the type's own
// keys, so anything else is refused as unknown.
const std::set<std::string> commonKeys = {"type", "id", "class", "outlets"};
const std::set<std::string> viewKeys = {"frame",         "hidden",          "userInteraction",
                                        "multipleTouch", "backgroundColor", "subviews"};

// `outlets` points into the parsed JSON tree, which Parse keeps alive for the whole of Run.
struct PendingOutlets {
    std::shared_ptr<NSObject> object;
    const json* outlets;
    std::string where;
};

// One Builder serves one Parse: Build fills `contents` and queues outlets, then Run connects them
// and moves `contents` out, so Run is used once.
class Builder {
public:
    Builder(std::string path) { contents.path = std::move(path); }

    // The order matters: every object is built and given its id first, and outlets are connected
    // only afterwards, so an outlet may name an object defined later in the file.
    Contents Run(const json& root, NSObject* owner) {
        if (!root.is_object()) {
            Fail("the file", "must hold a JSON object");
        }
        // Only "objects" and "owner" may stand at the top level; a misspelt key fails here instead
        // of being ignored.
        CheckKeys(root, "the file", {"objects", "owner"});
        auto objects = root.find("objects");
        if (objects == root.end() || !objects->is_array()) {
            Fail("the file", "needs an \"objects\" array");
        }
        for (std::size_t i = 0; i < objects->size(); ++i) {
            contents.objects.push_back(Build((*objects)[i], "objects[" + std::to_string(i) + "]", true, 1));
        }
        // An "owner" without "outlets" is accepted even when no owner object was given; only
        // outlets need one.
        if (auto ownerEntry = root.find("owner"); ownerEntry != root.end()) {
            if (!ownerEntry->is_object()) {
                Fail("owner", "must be an object");
            }
            CheckKeys(*ownerEntry, "owner", {"outlets"});
            if (auto outlets = ownerEntry->find("outlets"); outlets != ownerEntry->end()) {
                if (!owner) {
                    Fail("owner", "has outlets, but the file is loaded without an owner");
                }
                Connect(*owner, *outlets, "owner", true);
            }
        }
        for (const PendingOutlets& pending : pendingOutlets) {
            Connect(*pending.object, *pending.outlets, pending.where, false);
        }
        // Moving out leaves the Builder without its contents, which is why it is not run twice.
        return std::move(contents);
    }

private:
    // Every error passes through here, giving messages such as "Interface file Main.json:
    // objects[2].subviews[0] has no "type"".
    [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
        throw InterfaceFileException(contents.path, where + " " + problem);
    }

    void CheckKeys(const json& object, const std::string& where, const std::set<std::string>& allowed) const {
        for (const auto& item : object.items()) {
            if (!allowed.count(item.key())) {
                Fail(where, "has an unknown key \"" + item.key() + "\"");
            }
        }
    }

    // `at` throws json::out_of_range for a missing key, so callers check `contains` first; if one
    // does not, Parse still turns that throw into an InterfaceFileException.
    std::string Text(const json& object, const char* key, const std::string& where) const {
        const json& value = object.at(key);
        if (!value.is_string()) {
            Fail(where, std::string("has a \"") + key + "\" that is not a text");
        }
        return value.get<std::string>();
    }

    bool Flag(const json& value, const std::string& where, const char* key) const {
        if (!value.is_boolean()) {
            Fail(where, std::string("has a \"") + key + "\" that is not true or false");
        }
        return value.get<bool>();
    }

    // The negated test also refuses NaN and infinities, which a plain "greater than" would let
    // through; 1e39, beyond the float maximum of about 3.4e38, fails instead of turning into
    // infinity.
    float Number(const json& value, const std::string& where, const char* what) const {
        if (!value.is_number()) {
            Fail(where, std::string("has a ") + what + " that is not a number");
        }
        const double number = value.get<double>();
        if (!(std::fabs(number) <= std::numeric_limits<float>::max())) {
            Fail(where, std::string("has a ") + what + " too large to use");
        }
        return float(number);
    }

    // `depth` counts the views from the top level down to this entry (1 for a top-level object).
    std::shared_ptr<NSObject> Build(const json& entry, const std::string& where, bool topLevel, int depth) {
        // Top-level objects have depth 1 and each controller view or subview adds one, so an entry
        // at depth 257 fails before anything is made for it.
        if (depth > MaxNesting) {
            Fail(where, "lies deeper than " + std::to_string(MaxNesting) + " levels of views");
        }
        if (!entry.is_object()) {
            Fail(where, "is not an object");
        }
        if (!entry.contains("type")) {
            Fail(where, "has no \"type\"");
        }
        std::string type = Text(entry, "type", where);
        const Kind* kind = nullptr;
        for (const Kind& candidate : kinds) {
            if (type == candidate.type) {
                kind = &candidate;
            }
        }
        if (!kind) {
            Fail(where, "has the unknown type \"" + type +
                            "\" (known: window, view, imageView, button, controller)");
        }
        // The type, not the class, decides this; a nested window or controller is refused even
        // inside a controller's "view".
        bool isController = type == "controller";
        if (!topLevel && (isController || type == "window")) {
            Fail(where, "is a " + type + ", which can only stand among the top-level objects");
        }
        // Controllers get "view" and "interfaceFile" but none of the view keys, so a "frame" on a
        // controller fails as an unknown key; only imageView and button add keys of their own.
        std::set<std::string> allowed = commonKeys;
        if (isController) {
            allowed.insert({"view", "interfaceFile"});
        } else {
            allowed.insert(viewKeys.begin(), viewKeys.end());
        }
        if (type == "imageView") {
            allowed.insert("image");
        }
        if (type == "button") {
            allowed.insert({"images", "title"});
        }
        CheckKeys(entry, where, allowed);

        // Registration is checked before Create, so an unknown class name gets its own message
        // rather than whatever Create would raise.
        std::string className = entry.contains("class") ? Text(entry, "class", where) : kind->defaultClass;
        if (!ClassRegistry::IsRegistered(className)) {
            Fail(where, "names the class \"" + className + "\", which is not registered");
        }
        std::shared_ptr<NSObject> object;
        // An error thrown while making the object is reported with the place in the file that
        // asked for it.
        try {
            object = ClassRegistry::Create(className);
        } catch (const std::exception& error) {
            Fail(where, "could not make a \"" + className + "\": " + error.what());
        }
        // A null result or a class outside the kind's base is refused here; this check is what
        // lets the static_casts below treat the object as a UIViewController or UIView.
        if (!object || !kind->isBase(*object)) {
            Fail(where, "names the class \"" + className + "\", which is not a " + kind->baseName);
        }

        // Ids are unique across the whole file, nested objects included, and are entered into byId
        // as soon as the object exists, before its children are built.
        if (entry.contains("id")) {
            std::string id = Text(entry, "id", where);
            if (id.empty() || contents.byId.count(id)) {
                Fail(where, "has the id \"" + id + "\", which is " + (id.empty() ? "empty" : "used twice"));
            }
            contents.byId[id] = object;
        }
        // Outlets are only queued here; their form and targets are checked in Connect, once every
        // object exists.
        if (auto outlets = entry.find("outlets"); outlets != entry.end()) {
            pendingOutlets.push_back({object, &*outlets, where});
        }

        // Controllers return without ApplyView; a nested view is built at depth + 1 and may not be
        // a window or controller, while an interface file is only recorded by name.
        if (isController) {
            auto& controller = static_cast<UIViewController&>(*object);
            bool hasView = entry.contains("view");
            bool hasFile = entry.contains("interfaceFile");
            if (hasView && hasFile) {
                Fail(where, "has both a \"view\" and an \"interfaceFile\"; a controller takes one of them");
            }
            if (hasView) {
                // Places inside a controller's view read, for example,
                // "objects[0].view.subviews[1]".
                std::shared_ptr<NSObject> view = Build(entry.at("view"), where + ".view", false, depth + 1);
                controller.SetView(std::static_pointer_cast<UIView>(view));
            }
            if (hasFile) {
                std::string file = Text(entry, "interfaceFile", where);
                if (file.empty()) {
                    Fail(where, "has an empty \"interfaceFile\"");
                }
                controller.SetNibName(file);
            }
            return object;
        }
        // Controllers returned above, so only the view kinds reach this point.
        ApplyView(static_cast<UIView&>(*object), entry, where, depth);
        return object;
    }

    void ApplyView(UIView& view, const json& entry, const std::string& where, int depth) {
        if (auto frame = entry.find("frame"); frame != entry.end()) {
            // The frame must be exactly four numbers; a negative origin is allowed but a negative
            // width or height is refused.
            if (!frame->is_array() || frame->size() != 4) {
                Fail(where, "has a \"frame\" that is not [x, y, width, height]");
            }
            float x = Number((*frame)[0], where, "frame x"), y = Number((*frame)[1], where, "frame y");
            float w = Number((*frame)[2], where, "frame width"),
                  h = Number((*frame)[3], where, "frame height");
            if (w < 0 || h < 0) {
                Fail(where, "has a \"frame\" with a negative size");
            }
            view.SetFrame(CGRect(x, y, w, h));
        }
        // Each flag is set only when present, so an absent key keeps the class's own default.
        if (auto value = entry.find("hidden"); value != entry.end()) {
            view.SetHidden(Flag(*value, where, "hidden"));
        }
        if (auto value = entry.find("userInteraction"); value != entry.end()) {
            view.SetUserInteractionEnabled(Flag(*value, where, "userInteraction"));
        }
        if (auto value = entry.find("multipleTouch"); value != entry.end()) {
            view.SetMultipleTouchEnabled(Flag(*value, where, "multipleTouch"));
        }
        if (auto value = entry.find("backgroundColor"); value != entry.end()) {
            view.SetBackgroundColor(Color(*value, where));
        }
        // CheckKeys has let "image" through only for the imageView type; the cast gives typed
        // access. The name is passed along even when Image returns null for lack of a loader.
        if (auto* imageView = dynamic_cast<UIImageView*>(&view); imageView && entry.contains("image")) {
            std::string name = Text(entry, "image", where);
            imageView->SetImage(Image(name, where), name);
        }
        if (auto* button = dynamic_cast<UIButton*>(&view)) {
            if (auto images = entry.find("images"); images != entry.end()) {
                if (!images->is_object()) {
                    Fail(where, "has \"images\" that is not an object");
                }
                CheckKeys(*images, where + ".images", {"normal", "highlighted"});
                // Both states are looked up in a fixed order; errors from the lookup itself name
                // the entry, while a non-text name is reported at "<where>.images".
                for (const char* state : {"normal", "highlighted"}) {
                    if (images->contains(state)) {
                        std::string name = Text(*images, state, where + ".images");
                        UIControlState which = std::string(state) == "normal" ? UIControlState::Normal
                                                                              : UIControlState::Highlighted;
                        button->SetImage(Image(name, where), which, name);
                    }
                }
            }
            // A title is set only for the normal state.
            if (entry.contains("title")) {
                button->SetTitle(Text(entry, "title", where), UIControlState::Normal);
            }
        }
        // Subviews are built and added in array order, each one level deeper, so the first entry
        // ends up at the back.
        if (auto subviews = entry.find("subviews"); subviews != entry.end()) {
            if (!subviews->is_array()) {
                Fail(where, "has \"subviews\" that is not an array");
            }
            for (std::size_t i = 0; i < subviews->size(); ++i) {
                auto child =
                    Build((*subviews)[i], where + ".subviews[" + std::to_string(i) + "]", false, depth + 1);
                view.AddSubview(std::static_pointer_cast<UIView>(child));
            }
        }
    }

    // A colour is either a preset name or four numbers, for example [1, 0.5, 0, 1] for opaque
    // orange.
    UIColor Color(const json& value, const std::string& where) const {
        static const std::map<std::string, UIColor> presets = {
            {"black", UIColor::BlackColor()},       {"white", UIColor::WhiteColor()},
            {"clear", UIColor::ClearColor()},       {"gray", UIColor::GrayColor()},
            {"darkGray", UIColor::DarkGrayColor()}, {"lightGray", UIColor::LightGrayColor()},
            {"red", UIColor::RedColor()},           {"green", UIColor::GreenColor()},
            {"blue", UIColor::BlueColor()},
        };
        if (value.is_string()) {
            auto it = presets.find(value.get<std::string>());
            if (it == presets.end()) {
                Fail(where, "has the unknown colour \"" + value.get<std::string>() + "\"");
            }
            return it->second;
        }
        if (!value.is_array() || value.size() != 4) {
            Fail(where,
                 "has a \"backgroundColor\" that is neither a preset name nor [red, green, blue, alpha]");
        }
        // Each component is first checked as a finite number and then range-checked, so 1.2 or
        // -0.1 fails.
        float c[4];
        for (int i = 0; i < 4; ++i) {
            c[i] = Number(value[i], where, "colour component");
            if (c[i] < 0 || c[i] > 1) {
                Fail(where, "has a colour component outside 0 to 1");
            }
        }
        return {c[0], c[1], c[2], c[3]};
    }

    // An empty name is refused even without a loader. An Exception from the loader means the image
    // cannot be used, and null means it is missing; both become errors naming the place.
    std::shared_ptr<UIImage> Image(const std::string& name, const std::string& where) const {
        if (name.empty()) {
            Fail(where, "names an empty image");
        }
        if (!Loader()) {
            return nullptr;
        }
        std::shared_ptr<UIImage> image;
        try {
            image = Loader()(name);
        } catch (const Exception& error) {
            Fail(where, "names the image \"" + name + "\", which cannot be used: " + error.what());
        }
        if (!image) {
            Fail(where, "names the image \"" + name + "\", which is not in the bundle");
        }
        return image;
    }

    // The owner's outlets own their objects. Those of the file's own objects do not: every object is
    // owned through the top-level objects already, and an outlet to itself, to a view above it or to
    // an object with an outlet back would otherwise keep the whole group alive for ever.
    void Connect(NSObject& target, const json& outlets, const std::string& where, bool owning) {
        // Each value must be a text naming an id in byId; a type mismatch raised by SetOutlet is
        // reported with the outlet's name.
        if (!outlets.is_object()) {
            Fail(where, "has \"outlets\" that is not an object");
        }
        for (const auto& item : outlets.items()) {
            if (!item.value().is_string()) {
                Fail(where, "has the outlet \"" + item.key() + "\" whose target is not an id");
            }
            std::string id = item.value().get<std::string>();
            auto found = contents.byId.find(id);
            if (found == contents.byId.end()) {
                Fail(where, "connects the outlet \"" + item.key() + "\" to \"" + id +
                                "\", which no object has as id");
            }
            try {
                target.SetOutlet(item.key(), found->second);
            } catch (const InvalidCastException& error) {
                Fail(where, "connects the outlet \"" + item.key() + "\" wrongly: " + error.what());
            }
            // The non-owning mark applies only to outlets of the file's own objects and is set
            // after SetOutlet has stored the target.
            if (!owning) {
                target.KeepOutletUnowned(item.key());
            }
        }
    }

    // byId holds every object given an id, at any depth; `objects` holds only the top-level ones.
    Contents contents;
    std::vector<PendingOutlets> pendingOutlets;
};

} // namespace

// Affects every later load; passing an empty function returns to keeping image names only.
void SetImageLoader(ImageLoader loader) {
    Loader() = std::move(loader);
}

// Only a missing extension adds ".json": "Main" becomes "Main.json", while "Main.nib" is left as
// it is.
std::string PathFor(const std::string& name) {
    std::filesystem::path path = name;
    if (!path.has_extension()) {
        path += ".json";
    }
    return NSBundle::PathForResource(path.string());
}

// The whole file is read under the 1 MB cap before parsing, and the resolved path names it in
// every error.
Contents Load(const std::string& name, NSObject* owner) {
    std::string path = PathFor(name);
    const std::vector<std::uint8_t> bytes = ReadBundleFile(path, InterfaceFiles);
    return Parse(std::string(bytes.begin(), bytes.end()), path, owner);
}

Contents Parse(const std::string& text, const std::string& path, NSObject* owner) {
    // The UIKit classes are registered on every parse, before any "class" lookup in Build.
    RegisterUIKitClasses();
    json root;
    try {
        // Syntax errors are reported with the file's path before any object is built.
        root = json::parse(text);
    } catch (const json::exception& error) {
        throw InterfaceFileException(path, std::string("is not valid JSON: ") + error.what());
    }
    // Every value is checked before it is read, so the library raising here is a gap in those checks;
    // it is still the file that is at fault.
    try {
        // A value the checks missed makes the library throw here, and that is still reported as
        // the file's fault.
        return Builder(path).Run(root, owner);
    } catch (const json::exception& error) {
        throw InterfaceFileException(path, std::string("holds a value that cannot be read: ") + error.what());
    }
}

} // namespace InterfaceFile

} // namespace platform
