// The whole toy end to end on the headless host: start-up and reveal, the tone and the glow under the
// finger, the tip's toggle by tap and by shake, and the toy without its sound file.
#include "tests/app/ToyFixture.h"

#include "app/OpenALSound.h"
#include "app/ShakeController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"

#include <AL/al.h>
#include <gmock/gmock.h>

namespace apptest {
namespace {

constexpr double Frame = 1.0 / 60;

TEST_F(ToyTest, LoadingImageShowsUntilTheStartUpThreadsNextTestAfterTheGadgetEntered) {
    RunToy([&] {
        app.Advance(0);
        EXPECT_FALSE(Revealed());
        EXPECT_FALSE(kelvane::AppDelegate::ready.load());
        WriteScreen("toy-loading.png");
        const Rgb loading = ScreenAt(160, 240);

        app.Advance(Frame); // the first frame: the Mark7 scene enters
        EXPECT_TRUE(kelvane::AppDelegate::ready.load());
        EXPECT_TRUE(Layer()->IsRunning());
        EXPECT_FALSE(Revealed());
        app.Advance(0.099 - Frame);
        EXPECT_FALSE(Revealed());
        EXPECT_EQ(ScreenAt(160, 240), loading);

        app.Advance(0.001);
        EXPECT_TRUE(Revealed());
        app.Advance(Frame);
        WriteScreen("toy-closed.png");
        // The gadget stands out against the black background; the corners stay black.
        EXPECT_NE(ScreenAt(160, 300), (Rgb{0, 0, 0}));
        EXPECT_NE(ScreenAt(160, 180), (Rgb{0, 0, 0}));
        EXPECT_EQ(ScreenAt(60, 400), (Rgb{0, 0, 0}));
    });
}

} // namespace
} // namespace apptest
