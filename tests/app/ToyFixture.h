// The whole toy in-process: the built bundle (or a copy of it) as the working directory and main
// bundle, OpenAL Soft's null backend, and kelvane::Main on the headless host with the manual clock. A
// test hands RunToy the steps that make up the toy's main loop.
#pragma once

#include "app/AppDelegate.h"
#include "app/Mark7Layer.h"
#include "app/OpenALSound.h"
#include "tests/support/HeadlessApp.h"
#include "tests/support/ImageFixtures.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace apptest {

// The bundle the build made: GADGET_BUNDLE, or ../Gadget.app from the build's tests folder.
std::filesystem::path BuiltBundle();

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A GL point (origin bottom left) as the screen point (origin top left) under it.
constexpr platform::CGPoint ScreenPoint(platform::CGPoint gl) {
    return {gl.x, 480 - gl.y};
}

// The OpenAL state of the sound's source (AL_PLAYING, AL_STOPPED, ...).
ALint SourceState(const kelvane::OpenALSound& sound);
inline bool Playing(const kelvane::OpenALSound& sound) {
    return SourceState(sound) == AL_PLAYING;
}

class ToyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the built bundle into a temporary folder without the files named, and runs from there.
    void UseBundleWithout(const std::vector<std::string>& names);
    // Main on the headless host: launch, then `steps` as the main loop; the engine's shared instances
    // are reset afterwards while the toy's GL context is still current.
    void RunToy(const std::function<void()>& steps);

    kelvane::AppDelegate& Delegate();
    // The Mark7 layer the root controller holds.
    std::shared_ptr<kelvane::Mark7Layer> Layer();
    bool Revealed();

    Rgb ScreenAt(int x, int y);
    // Screen pixels within `radius` of the screen point whose green exceeds red and blue by `margin`.
    int GreenPixelsAround(platform::CGPoint screen, int radius, int margin = 40);
    // The screen pixels of the square of half-width `radius` around a screen point, rows top first.
    std::vector<Rgb> Patch(platform::CGPoint screen, int radius);
    // Frames the director runs over `seconds` of the manual clock, counted by a timer of the scheduler.
    int FramesOver(double seconds);
    // For a person to look at: writes the screen as the PNG file `name` into the folder that the
    // variable GADGET_TEST_SCREENS names, and does nothing when it is unset.
    void WriteScreen(const std::string& name);

    testsupport::HeadlessApp app;
    std::filesystem::path bundle;

private:
    std::filesystem::path previousDirectory;
    std::optional<testsupport::TempFolder> copy;
};

// Differences between two patches: the largest channel difference.
int MaxDifference(const std::vector<Rgb>& a, const std::vector<Rgb>& b);

} // namespace apptest
