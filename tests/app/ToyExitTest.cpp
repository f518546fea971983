// The end of the toy's run: when its main loop returns, the running gadget exits and its sound's device
// and context are closed, before Main lets the GL context go.
#include "tests/app/ToyFixture.h"

#include "app/Main.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/DirectorGLTest.h"

#include <AL/alc.h>

namespace apptest {
namespace {

TEST_F(ToyTest, TheEndOfTheRunClosesTheRunningGadgetsSound) {
    std::filesystem::current_path(bundle);
    platform::NSBundle::SetMainBundlePath(bundle.string());
    kelvane::AppDelegate::ready.store(false);
    testsupport::ResetEngineSingletons();
    int openDuringTheRun = 0;
    app.RunMain([] { kelvane::Main({}); },
                [&] {
                    app.Advance(0.5);
                    ASSERT_TRUE(Layer() && Layer()->IsRunning());
                    openDuringTheRun = kelvane::OpenALContext::OpenCount();
                });
    EXPECT_EQ(openDuringTheRun, 1);
    EXPECT_EQ(kelvane::OpenALContext::OpenCount(), 0);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    testsupport::ResetEngineSingletons();
}

} // namespace
} // namespace apptest
