// The interface-file loader: a complete file builds and connects; outlets read by type; every kind of
// malformed file ends in an error that names the file and the fault, and so does a path that holds no
// regular file or too large a one.
#include "platform/uikit/InterfaceFile.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/host/Compositor.h"
#include "platform/host/Host.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/CaseName.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <typeinfo>

namespace {

using namespace platform;

// An empty NSObject subclass that serves as the file's owner; the tests read its outlets after a
// parse.
class Owner : public NSObject {};
// Inherits UIViewController's constructors so it can be built exactly like one. The complete file
// names it by "class", and SetUp registers it under that name.
class CustomController : public UIViewController {
public:
    using UIViewController::UIViewController;
};

// A window holding an image view, a CustomController whose view holds a hidden button with two
// images, and a controller whose view comes from the "Page" file. The owner's four outlets name
// ids among these objects.
const char* const completeFile = R"({
  "objects": [
    { "type": "window", "id": "window", "frame": [0, 0, 320, 480], "backgroundColor": "black",
      "multipleTouch": false,
      "subviews": [ { "type": "imageView", "id": "loading", "frame": [0, 0, 320, 480], "image": "Default.png" } ] },
    { "type": "controller", "id": "root", "class": "CustomController",
      "view": { "type": "view", "frame": [0, 0, 320, 480],
                "subviews": [ { "type": "button", "id": "info", "frame": [280, 440, 20, 20], "hidden": true,
                                "images": { "normal": "info.png", "highlighted": "info-down.png" },
                                "title": "Info" } ] },
      "outlets": { "infoButton": "info" } },
    { "type": "controller", "id": "page", "interfaceFile": "Page" }
  ],
  "owner": { "outlets": { "window": "window", "viewController": "root", "btnInfo": "info", "page": "page" } }
})";

class InterfaceFileTest : public ::testing::Test {
protected:
    // Runs before each test. It registers the custom class and installs an image loader that
    // records every requested name. The loader returns a 1×1 image for any name except
    // "missing.png", which yields null.
    void SetUp() override {
        ClassRegistry::Register<CustomController>("CustomController");
        InterfaceFile::SetImageLoader([this](const std::string& name) -> std::shared_ptr<UIImage> {
            looked.push_back(name);
            return name == "missing.png" ? nullptr
                                         : UIImage::ImageWithCGImage(testsupport::SolidImage(
                                               1, 1, kCGImageAlphaPremultipliedLast, {1, 2, 3, 255}));
        });
    }
    // Clearing the loader and shutting the application down keeps one test's loader and windows
    // from reaching the next.
    void TearDown() override {
        InterfaceFile::SetImageLoader(nullptr);
        UIApplication::Shutdown();
    }
    std::vector<std::string> looked;
    Owner owner;
};

TEST_F(InterfaceFileTest, CompleteFileBuildsObjectsAndConnectsOutlets) {
    // Parse takes the text, a file name used in messages, and the owner whose outlets it connects.
    InterfaceFile::Contents contents = InterfaceFile::Parse(completeFile, "Main.json", &owner);
    // Three top-level objects: the window and the two controllers. Nested subviews and views are
    // not counted in objects.
    ASSERT_EQ(contents.objects.size(), 3u);

    auto window = owner.Outlet<UIWindow>("window");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Frame(), CGRect(0, 0, 320, 480));
    EXPECT_EQ(window->BackgroundColor(), UIColor::BlackColor());
    ASSERT_EQ(window->Subviews().size(), 1u);
    // The image view is reached through the window's subviews, since no outlet names it.
    auto loading = std::dynamic_pointer_cast<UIImageView>(window->Subviews()[0]);
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->ImageName(), "Default.png");
    EXPECT_TRUE(loading->Image());

    auto root = owner.Outlet<CustomController>("viewController");
    ASSERT_TRUE(root);
    auto info = owner.Outlet<UIButton>("btnInfo");
    ASSERT_TRUE(info);
    // The button sits in the controller's view, and that view points back at the controller that
    // owns it.
    EXPECT_EQ(info->Superview(), root->View().get());
    EXPECT_EQ(root->View()->ViewController(), root.get());
    EXPECT_TRUE(info->IsHidden());
    EXPECT_EQ(info->CurrentTitle(), "Info");
    EXPECT_EQ(info->ImageNameForState(UIControlState::Highlighted), "info-down.png");
    // The controller's own outlet "infoButton" reads the very button the owner reads as "btnInfo".
    EXPECT_EQ(root->Outlet<UIButton>("infoButton"), info);
    // Images are requested in file order: the image view's image, then the button's normal and
    // highlighted ones.
    EXPECT_EQ(looked, (std::vector<std::string>{"Default.png", "info.png", "info-down.png"}));

    // A base-class read of a derived object works; the page's view is not loaded yet.
    EXPECT_EQ(owner.Outlet<UIViewController>("viewController"), root);
    // A controller given "interfaceFile" keeps that name as its NibName and loads no view during
    // the parse.
    EXPECT_FALSE(owner.Outlet<UIViewController>("page")->IsViewLoaded());
    EXPECT_EQ(owner.Outlet<UIViewController>("page")->NibName(), "Page");
}

// Reading an outlet as a type its object does not have raises InvalidCastException, in either
// direction between window and controller. A name that was never connected reads null rather than
// raising.
TEST_F(InterfaceFileTest, WrongTypedOutletRaisesInvalidCastAndAnUnconnectedOneReadsNull) {
    InterfaceFile::Parse(completeFile, "Main.json", &owner);
    EXPECT_THROW(owner.Outlet<UIButton>("window"), InvalidCastException);
    EXPECT_THROW(owner.Outlet<UIWindow>("viewController"), InvalidCastException);
    EXPECT_EQ(owner.Outlet<UIButton>("btnNothing"), nullptr);
}

TEST_F(InterfaceFileTest, ControllerLoadsItsViewFromAnotherFileByName) {
    testsupport::TempFolder folder;
    folder.Write(
        "Page.json",
        R"({"objects": [{"type": "view", "id": "v", "frame": [0, 0, 320, 480]}], "owner": {"outlets": {"view": "v"}}})");
    // A file with no objects, so it connects no view for its controller.
    folder.Write("Empty.json", R"({"objects": []})");
    // Controllers built with a name find "<name>.json" in the main bundle's folder, here the
    // temporary one.
    NSBundle::SetMainBundlePath(folder.Path().string());

    auto page = std::make_shared<UIViewController>("Page");
    // The first View() call loads Page.json and returns the object the file's owner outlet "view"
    // names.
    EXPECT_EQ(page->View()->Frame(), CGRect(0, 0, 320, 480));
    auto empty = std::make_shared<UIViewController>("Empty");
    // A file that connects no view raises InterfaceFileException. A name with no file raises
    // FileNotFoundException instead.
    EXPECT_THROW(empty->View(), InterfaceFileException);
    auto absent = std::make_shared<UIViewController>("Absent");
    EXPECT_THROW(absent->View(), FileNotFoundException);
    // Cleared so later tests do not look in a folder that is about to be deleted.
    NSBundle::SetMainBundlePath({});
}

// One malformed-file case: its test name, the file text, and text the error message must contain.
struct Malformed {
    const char* name;
    const char* text;
    const char* expected; // part of the message
};

void PrintTo(const Malformed& row, std::ostream* out) {
    *out << row.name;
}

class MalformedInterfaceFileTest : public InterfaceFileTest,
                                   public ::testing::WithParamInterface<Malformed> {};

// Each case must throw InterfaceFileException. Its Path() must be the name given to Parse, and its
// message must contain both that name and the case's expected text. A parse that returns normally
// fails the test.
TEST_P(MalformedInterfaceFileTest, RaisesAClearError) {
    try {
        InterfaceFile::Parse(GetParam().text, "Broken.json", &owner);
        FAIL() << "no error";
    } catch (const InterfaceFileException& error) {
        EXPECT_EQ(error.Path(), "Broken.json");
        EXPECT_NE(std::string(error.what()).find("Broken.json"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(GetParam().expected), std::string::npos) << error.what();
    }
}

// The cases cover JSON syntax, top-level shape, per-object keys and values, ids and outlets,
// nesting rules, image lookup and numbers out of range. Positions are spelled as paths such as
// objects[0].subviews[0]. 1e400 exceeds a double and is quoted back. -1e300 fits a double but not
// a float, so it is reported as too large. A bare over-range number with no object around it
// counts as invalid JSON.
const Malformed malformed[] = {
    {"NotJson", R"({"objects": [)", "not valid JSON"},
    {"NotAnObject", R"([1, 2])", "must hold a JSON object"},
    {"NoObjects", R"({})", "\"objects\" array"},
    {"UnknownTopKey", R"({"objects": [], "extra": 1})", "unknown key \"extra\""},
    {"ObjectWithoutType", R"({"objects": [{"id": "a"}]})", "objects[0] has no \"type\""},
    {"UnknownType", R"({"objects": [{"type": "slider"}]})", "unknown type \"slider\""},
    {"UnknownKey", R"({"objects": [{"type": "view", "colour": "red"}]})", "unknown key \"colour\""},
    {"UnregisteredClass", R"({"objects": [{"type": "view", "class": "NoSuchView"}]})", "not registered"},
    {"ClassOfWrongKind", R"({"objects": [{"type": "button", "class": "UIView"}]})", "not a UIButton"},
    {"ShortFrame", R"({"objects": [{"type": "view", "frame": [0, 0, 10]}]})", "[x, y, width, height]"},
    {"TextInFrame", R"({"objects": [{"type": "view", "frame": [0, "a", 1, 1]}]})", "frame y"},
    {"NegativeFrame", R"({"objects": [{"type": "view", "frame": [0, 0, -1, 1]}]})", "negative size"},
    {"HiddenNotBool", R"({"objects": [{"type": "view", "hidden": "yes"}]})",
     "\"hidden\" that is not true or false"},
    {"UnknownColour", R"({"objects": [{"type": "view", "backgroundColor": "mauve"}]})", "unknown colour"},
    {"DuplicateId", R"({"objects": [{"type": "view", "id": "a"}, {"type": "view", "id": "a"}]})",
     "used twice"},
    {"OutletToUnknownId", R"({"objects": [], "owner": {"outlets": {"window": "w"}}})", "which no object has"},
    {"OutletNotText", R"({"objects": [], "owner": {"outlets": {"window": 3}}})", "target is not an id"},
    {"NestedWindow", R"({"objects": [{"type": "view", "subviews": [{"type": "window"}]}]})",
     "objects[0].subviews[0] is a window"},
    {"ControllerWithViewAndFile",
     R"({"objects": [{"type": "controller", "view": {"type": "view"}, "interfaceFile": "X"}]})", "both"},
    {"ControllerViewIsController", R"({"objects": [{"type": "controller", "view": {"type": "controller"}}]})",
     "objects[0].view is a controller"},
    {"ViewOutletNotAView", R"({"objects": [{"type": "controller", "id": "c", "outlets": {"view": "c"}}]})",
     "outlet \"view\" wrongly"},
    {"MissingImage", R"({"objects": [{"type": "imageView", "image": "missing.png"}]})", "\"missing.png\""},
    {"UnknownButtonState", R"({"objects": [{"type": "button", "images": {"pressed": "a.png"}}]})",
     "unknown key \"pressed\""},
    {"NumberBeyondDouble", R"({"objects": [{"type": "view", "frame": [0, 0, 320, 1e400]}]})", "1e400"},
    {"BareNumberBeyondDouble", "6e565", "not valid JSON"},
    {"NumberBeyondFloat", R"({"objects": [{"type": "view", "frame": [0, 0, 320, -1e300]}]})",
     "frame height too large"},
};

// Each row runs as its own test, named by CaseName from the row's name.
INSTANTIATE_TEST_SUITE_P(Files, MalformedInterfaceFileTest, ::testing::ValuesIn(malformed),
                         testsupport::CaseName());

// Views nested `levels` deep, the innermost at objects[0].subviews[0]...; under a controller the
// outermost view is the controller's view.
std::string NestedViews(int levels, bool underController) {
    // Example: NestedViews(2, false) yields {"objects": [{"type": "view", "subviews": [{"type":
    // "view"}]}]}. NestedViews(1, true) yields {"objects": [{"type": "controller", "view":
    // {"type": "view"}}]}.
    std::string text = R"({"objects": [)";
    text += underController ? R"({"type": "controller", "view": )" : "";
    for (int level = 0; level < levels; ++level) {
        // Each level after the first opens a subviews array inside the previous view and leaves it
        // open for the closing loop.
        text += level == 0 ? R"({"type": "view")" : R"(, "subviews": [{"type": "view")";
    }
    // Closes the levels-1 open subview objects and their arrays, innermost first.
    for (int level = 1; level < levels; ++level) {
        text += "}]";
    }
    // Closes the outermost view, and under a controller the controller's object as well.
    text += underController ? "}}" : "}";
    return text + "]}";
}

struct Nesting {
    const char* name;
    // The controller counts as one of the levels, so levels views are built without one and
    // levels-1 under one.
    int levels; // of views, the controller counting as one
    bool underController;
    bool accepted;
};

void PrintTo(const Nesting& row, std::ostream* out) {
    *out << row.name;
}

class InterfaceFileNestingTest : public InterfaceFileTest, public ::testing::WithParamInterface<Nesting> {};

TEST_P(InterfaceFileNestingTest, AcceptsUpToTheLimitAndNamesTheFirstEntryBeyondIt) {
    const Nesting& row = GetParam();
    // Subtracting one under a controller keeps the total level count, controller included, equal
    // to row.levels.
    const std::string text =
        NestedViews(row.underController ? row.levels - 1 : row.levels, row.underController);
    if (row.accepted) {
        EXPECT_EQ(InterfaceFile::Parse(text, "Deep.json", nullptr).objects.size(), 1u);
        return;
    }
    // Builds the path of the 257th level. Without a controller, objects[0] plus 256 ".subviews[0]"
    // steps is the 257th view. Under a controller, objects[0].view is the second level, so 255
    // steps reach the 257th.
    std::string where = row.underController ? "objects[0].view" : "objects[0]";
    for (int level = row.underController ? 2 : 1; level < 257; ++level) {
        where += ".subviews[0]";
    }
    try {
        InterfaceFile::Parse(text, "Deep.json", nullptr);
        FAIL() << "no error";
    } catch (const InterfaceFileException& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Interface file Deep.json: " + where + " lies deeper than 256 levels of views");
    }
}

// AtTheLimitUnderAController builds 255 views under the controller, 256 levels in all, and is
// accepted. TenThousandDeep must report the same 257th-level path as OneBeyond, so the error names
// the first entry past the limit, not the deepest one.
const Nesting nestings[] = {
    {"AtTheLimit", 256, false, true},         {"AtTheLimitUnderAController", 256, true, true},
    {"OneBeyond", 257, false, false},         {"OneBeyondUnderAController", 257, true, false},
    {"TenThousandDeep", 10000, false, false},
};

INSTANTIATE_TEST_SUITE_P(Files, InterfaceFileNestingTest, ::testing::ValuesIn(nestings),
                         testsupport::CaseName());

// Outlets between the file's objects, however they point, leave nothing alive once the load's result
// is dropped; while it is kept they read the objects they name.
struct OutletShape {
    const char* name;
    const char* text;
    // from is the id holding the outlet, outlet is its name, and to is the id it must read.
    const char* from;
    const char* outlet;
    const char* to;
};

void PrintTo(const OutletShape& row, std::ostream* out) {
    *out << row.name;
}

class InterfaceFileOutletOwnershipTest : public InterfaceFileTest,
                                         public ::testing::WithParamInterface<OutletShape> {};

// Weak pointers to every object in byId are taken while the load's Contents is alive. After
// Contents goes out of scope, each pointer must have expired. So no outlet between the file's
// objects, even in a cycle, keeps its target alive.
TEST_P(InterfaceFileOutletOwnershipTest, DroppingTheLoadFreesEveryObject) {
    const OutletShape& row = GetParam();
    std::vector<std::weak_ptr<NSObject>> built;
    {
        InterfaceFile::Contents contents = InterfaceFile::Parse(row.text, "Outlets.json", nullptr);
        for (const auto& [id, object] : contents.byId) {
            built.push_back(object);
        }
        // While Contents is kept, the outlet reads the very object registered under the target id.
        EXPECT_EQ(contents.byId.at(row.from)->OutletObject(row.outlet), contents.byId.at(row.to));
    }
    // Without this, an empty byId would let the expiry loop pass vacuously.
    ASSERT_FALSE(built.empty());
    for (const auto& object : built) {
        EXPECT_TRUE(object.expired());
    }
}

// The shapes are self-reference, child-to-parent, parent-to-child, a cycle between two top-level
// views, and a button pointing at its controller. The last row points a controller's "view" outlet
// at a separate top-level view that points back.
const OutletShape outletShapes[] = {
    {"ToItself", R"({"objects": [{"type": "view", "id": "a", "outlets": {"me": "a"}}]})", "a", "me", "a"},
    {"ToItsSuperview",
     R"({"objects": [{"type": "view", "id": "a", "subviews": [{"type": "view", "id": "b", "outlets": {"up": "a"}}]}]})",
     "b", "up", "a"},
    {"ToItsSubview",
     R"({"objects": [{"type": "view", "id": "a", "outlets": {"down": "b"}, "subviews": [{"type": "view", "id": "b"}]}]})",
     "a", "down", "b"},
    {"CycleOfTwo",
     R"({"objects": [{"type": "view", "id": "a", "outlets": {"b": "b"}}, {"type": "view", "id": "b", "outlets": {"a": "a"}}]})",
     "b", "a", "a"},
    {"ButtonToItsController",
     R"({"objects": [{"type": "controller", "id": "c", "outlets": {"button": "b"},
                      "view": {"type": "view", "subviews": [{"type": "button", "id": "b", "outlets": {"c": "c"}}]}}]})",
     "b", "c", "c"},
    {"ControllerViewOutletToAView",
     R"({"objects": [{"type": "controller", "id": "c", "outlets": {"view": "v"}},
                     {"type": "view", "id": "v", "outlets": {"controller": "c"}}]})",
     "c", "view", "v"},
};

INSTANTIATE_TEST_SUITE_P(Files, InterfaceFileOutletOwnershipTest, ::testing::ValuesIn(outletShapes),
                         testsupport::CaseName());

// Owner outlets behave unlike those between objects. With Parse's result discarded at once, the
// window and its subview are still reachable through the owner.
TEST_F(InterfaceFileTest, OwnerOutletsKeepTheirObjectsWhenTheLoadIsDropped) {
    InterfaceFile::Parse(completeFile, "Main.json", &owner);
    auto window = owner.Outlet<UIWindow>("window");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Subviews().size(), 1u);
}

// An image named by the file, looked up by the loader the host installs: a missing file and one that
// is there but does not decode are told apart, the latter with libpng's reason.
struct NamedImage {
    const char* name;
    std::vector<std::uint8_t> bytes; // none: no file
    const char* expected;
};

void PrintTo(const NamedImage& row, std::ostream* out) {
    *out << row.name;
}

// Builds a valid 2×2 PNG and flips one byte so that decoding fails on a checksum rather than on
// the signature.
std::vector<std::uint8_t> PngWithBadChecksum() {
    auto bytes =
        testsupport::EncodePng(2, 2, std::vector<std::array<std::uint8_t, 4>>(4, {9, 9, 9, 9}), true);
    // 8 signature bytes, 4 length bytes, 4 type bytes and 13 data bytes come first, so offset 29
    // starts the CRC.
    bytes[29] ^= 0xFF; // the IHDR chunk's CRC
    return bytes;
}

class InterfaceFileImageTest : public InterfaceFileTest, public ::testing::WithParamInterface<NamedImage> {};

TEST_P(InterfaceFileImageTest, SaysWhetherTheImageIsMissingOrUndecodable) {
    const NamedImage& row = GetParam();
    testsupport::TempFolder bundle;
    NSBundle::SetMainBundlePath(bundle.Path().string());
    const std::string image = std::string("loading-") + row.name + ".png";
    // A row with no bytes writes no file, so the image is absent from the bundle.
    if (!row.bytes.empty()) {
        bundle.Write(image, row.bytes);
    }
    host::ScreenSurface screen;
    host::Compositor compositor(screen);
    const std::string text = R"({"objects": [{"type": "imageView", "image": ")" + image + R"("}]})";
    try {
        InterfaceFile::Parse(text, "Main.json", nullptr);
        FAIL() << "no error";
    } catch (const InterfaceFileException& error) {
        // A missing image gets the short form. An image that is there gets the long form, which
        // names its full path and the decoder's reason.
        std::string expected =
            std::string("objects[0] names the image \"") + image + "\", which " + row.expected;
        if (!row.bytes.empty()) {
            std::string path = (bundle.Path() / image).string();
            expected = std::string("objects[0] names the image \"") + image +
                       "\", which cannot be used: UIImage: " + path +
                       " is there but cannot be decoded: " + row.expected;
        }
        // Only a substring is checked, so whatever the message puts before the object's position
        // is allowed.
        EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
    NSBundle::SetMainBundlePath({});
}

const NamedImage namedImages[] = {
    {"Missing", {}, "is not in the bundle"},
    {"NotAPng", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "Not a PNG file"},
    {"BadChecksum", PngWithBadChecksum(), "IHDR: CRC error"},
};

INSTANTIATE_TEST_SUITE_P(Files, InterfaceFileImageTest, ::testing::ValuesIn(namedImages),
                         testsupport::CaseName());

// Load with a path that does not exist raises FileNotFoundException, not InterfaceFileException.
TEST(InterfaceFileLoadTest, MissingFileRaisesFileNotFound) {
    EXPECT_THROW(InterfaceFile::Load("/nonexistent/Main.json", nullptr), FileNotFoundException);
}

// What stands at the interface file's path but cannot be read as one: refused at once, naming the file. A
// FIFO must not be waited on, nor /dev/zero read for ever.
struct UnreadableInterface {
    const char* name;
    // make puts something at the path. tooLarge selects OverflowException as the expected exact
    // type. says is the reason that follows the path in the message.
    void (*make)(const std::filesystem::path& file);
    bool tooLarge;
    const char* says;
};

void PrintTo(const UnreadableInterface& row, std::ostream* out) {
    *out << row.name;
}

// 1024 * 1024 + 1 = 1048577 bytes, one past the 1048576-byte cap.
const UnreadableInterface unreadableInterfaces[] = {
    {"Fifo", [](const std::filesystem::path& file) { testsupport::MakeFifo(file); }, false,
     "is a FIFO, not a regular file"},
    {"LinkToDevZero",
     [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); }, false,
     "is a character device, not a regular file"},
    {"OneByteOverTheCap",
     [](const std::filesystem::path& file) {
         // The file starts as valid JSON, and resize_file pads it with zero bytes to one past the
         // cap, so its size is the only fault.
         std::ofstream(file) << R"({"objects": []})";
         std::filesystem::resize_file(file, 1024 * 1024 + 1);
     },
     true, "is 1048577 bytes, over the cap of 1048576 bytes"},
};

class InterfaceFileUnreadableTest : public ::testing::TestWithParam<UnreadableInterface> {};

TEST_P(InterfaceFileUnreadableTest, LoadRaisesNamingTheFileAndWhatIsWrong) {
    testsupport::TempFolder bundle;
    const std::filesystem::path file = bundle.File("MainWindow.json");
    GetParam().make(file);
    try {
        testsupport::CallGuardedAgainstFifo(file,
                                            [&] { return InterfaceFile::Load(file.string(), nullptr); });
        FAIL() << "the file was loaded";
    } catch (const Exception& error) {
        // typeid compares dynamic types exactly. The non-size cases must be a plain Exception, and
        // the size case must be exactly OverflowException.
        EXPECT_EQ(typeid(error), GetParam().tooLarge ? typeid(OverflowException) : typeid(Exception))
            << error.what();
        // Message() is compared whole: "Interface file ", the path, ": " and the reason.
        EXPECT_EQ(error.Message(), "Interface file " + file.string() + ": " + GetParam().says);
    }
    // This suite does not derive from InterfaceFileTest and has no TearDown, so it shuts the
    // application down itself.
    UIApplication::Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Files, InterfaceFileUnreadableTest, ::testing::ValuesIn(unreadableInterfaces),
                         testsupport::CaseName());

} // namespace
