// The whole-toy fixture: bundle, sound backend, Main on the headless host and screen helpers.
#include "tests/app/ToyFixture.h"

#include "app/Main.h"
#include "app/ShakeController.h"
#include "engine/ActionManager.h"
#include "engine/TextureCache.h"
#include "engine/TickScheduler.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/DirectorGLTest.h"

#include <algorithm>
#include <cstdlib>

namespace apptest {

// Starts at 0, which is no AL state, so a read that writes nothing shows up as a mismatch in any
// state check.
ALint SourceState(const kelvane::OpenALSound& sound) {
    ALint state = 0;
    alGetSourcei(sound.Source(), AL_SOURCE_STATE, &state);
    return state;
}

// Made absolute now because RunToy later changes the current directory, which would move a
// relative "../Gadget.app".
std::filesystem::path BuiltBundle() {
    const char* path = std::getenv("GADGET_BUNDLE");
    return std::filesystem::absolute(path ? path : "../Gadget.app");
}

// Fails the test before any run when the bundle lacks Tone.caf; the current directory is saved
// here so TearDown can restore it after RunToy changes it.
void ToyTest::SetUp() {
    // Never a sound card: OpenAL Soft's null backend plays nothing but keeps every source state.
    setenv("ALSOFT_DRIVERS", "null", 1);
    bundle = BuiltBundle();
    ASSERT_TRUE(std::filesystem::exists(bundle / "Tone.caf")) << "no bundle at " << bundle;
    previousDirectory = std::filesystem::current_path();
}

// Undoes what RunToy set: the working directory and the main bundle path.
void ToyTest::TearDown() {
    std::filesystem::current_path(previousDirectory);
    platform::NSBundle::SetMainBundlePath({});
}

// Must come before RunToy, which reads `bundle`; removing a name that is not in the bundle is no
// error, as std::filesystem::remove then returns false.
void ToyTest::UseBundleWithout(const std::vector<std::string>& names) {
    copy.emplace();
    const std::filesystem::path target = copy->Path() / "Gadget.app";
    std::filesystem::copy(bundle, target, std::filesystem::copy_options::recursive);
    for (const auto& name : names) {
        std::filesystem::remove(target / name);
    }
    bundle = target;
}

// The ready flag and engine singletons are cleared before Main starts, so each run begins fresh;
// `steps` runs inside Main's loop through RunMain's second callback.
void ToyTest::RunToy(const std::function<void()>& steps) {
    std::filesystem::current_path(bundle);
    platform::NSBundle::SetMainBundlePath(bundle.string());
    kelvane::AppDelegate::ready.store(false);
    testsupport::ResetEngineSingletons();
    app.RunMain([] { kelvane::Main({}); },
                [&] {
                    // The destructor runs whether `steps` returns or a fatal assertion leaves
                    // early, so the shared action manager, texture cache and singletons are
                    // cleared before Main ends.
                    struct Reset {
                        ~Reset() {
                            Limelight::ActionManager::Shared().ResetForTesting();
                            Limelight::TextureCache::Shared().ResetForTesting();
                            testsupport::ResetEngineSingletons();
                        }
                    } reset;
                    steps();
                });
}

// A delegate that is not an AppDelegate makes the reference cast throw std::bad_cast.
kelvane::AppDelegate& AppDelegateOf(platform::UIApplication& application) {
    return dynamic_cast<kelvane::AppDelegate&>(*application.Delegate());
}

kelvane::AppDelegate& ToyTest::Delegate() {
    return AppDelegateOf(app.Application());
}

std::shared_ptr<kelvane::Mark7Layer> ToyTest::Layer() {
    return Delegate().ViewController()->mark7Layer;
}

bool ToyTest::Revealed() {
    auto& delegate = Delegate();
    return delegate.ViewController()->View()->Superview() == delegate.Window().get() &&
           delegate.ImgLoading()->Superview() == nullptr;
}

Rgb ToyTest::ScreenAt(int x, int y) {
    const auto [r, g, b] = app.ScreenPixel(x, y);
    return {r, g, b};
}

// Reads the square row by row with coordinates clamped to 0..319 and 0..479, so radius 30 always
// gives 61 × 61 = 3721 pixels, repeating edge pixels near the border.
std::vector<Rgb> ToyTest::Patch(platform::CGPoint screen, int radius) {
    std::vector<Rgb> patch;
    for (int y = int(screen.y) - radius; y <= int(screen.y) + radius; ++y) {
        for (int x = int(screen.x) - radius; x <= int(screen.x) + radius; ++x) {
            patch.push_back(ScreenAt(std::clamp(x, 0, 319), std::clamp(y, 0, 479)));
        }
    }
    return patch;
}

// With margin 50, (10, 80, 20) counts, since 80 > 60 and 80 > 70; (40, 80, 20) does not, since 80
// > 90 fails.
int ToyTest::GreenPixelsAround(platform::CGPoint screen, int radius, int margin) {
    int count = 0;
    for (const Rgb& p : Patch(screen, radius)) {
        if (p.g > p.r + margin && p.g > p.b + margin) {
            ++count;
        }
    }
    return count;
}

// One tick is advanced first and the count reset, so only ticks inside `seconds` count: one second
// at 60 frames per second gives about 60. The timer is unscheduled before returning because its
// handler holds `frames` by reference.
int ToyTest::FramesOver(double seconds) {
    auto timer = std::make_shared<Limelight::TickScheduler::TickTimer>();
    int frames = 0;
    timer->Tick.Subscribe([&](auto&, const auto&) { ++frames; });
    Limelight::TickScheduler::Shared().Schedule(timer);
    app.Advance(1.0 / 60); // the timer counts from the next tick on
    frames = 0;
    app.Advance(seconds);
    Limelight::TickScheduler::Shared().Unschedule(timer);
    return frames;
}

void ToyTest::WriteScreen(const std::string& name) {
    const char* folder = std::getenv("GADGET_TEST_SCREENS");
    if (folder != nullptr && *folder != '\0') {
        app.WriteScreenPng((std::filesystem::path(folder) / name).string());
    }
}

// Only the shorter length is compared, and empty input gives 0.
int MaxDifference(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(
            {worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
    }
    return worst;
}

} // namespace apptest
