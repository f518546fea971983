// The end of UIApplicationMain on the headless host: the termination event comes after the main loop,
// while the application is still launched, and also when the loop ends with an error.
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/CaseName.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Does nothing on launch; SetUp registers it by name so UIApplicationMain can build it from the
// string QuietDelegate.
class QuietDelegate : public UIApplicationDelegate {
public:
    void FinishedLaunching(UIApplication&) override {}
};

struct EndCase {
    const char* name;
    bool loopFails;
};

class UIApplicationMainEndTest : public ::testing::TestWithParam<EndCase> {
protected:
    // The main interface file written here lists no objects, giving UIApplicationMain an empty
    // interface in the temporary bundle. The WillTerminate handler records whether the shared
    // application still has its delegate when the event fires.
    void SetUp() override {
        ClassRegistry::Register<QuietDelegate>("QuietDelegate");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / UIApplication::MainInterfaceFile) << R"({ "objects": [] })";
        NSBundle::SetMainBundlePath(folder.string());
        token = UIApplication::WillTerminate().Subscribe([this] {
            log.push_back(UIApplication::SharedApplication()->Delegate() ? "terminate while launched"
                                                                         : "terminate after the shut-down");
        });
    }
    // The handler captures this, so it is unsubscribed before the fixture goes; the bundle path is
    // cleared and the folder removed for the next test.
    void TearDown() override {
        UIApplication::WillTerminate().Unsubscribe(token);
        NSBundle::SetMainBundlePath({});
        std::filesystem::remove_all(folder);
    }

    // The process id in the name keeps test processes running at once from sharing a folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("application-end-" + std::to_string(::getpid()));
    std::vector<std::string> log;
    Event<>::Token token = 0;
};

TEST_P(UIApplicationMainEndTest, TheTerminationEventFollowsTheLoopBeforeTheShutDown) {
    testsupport::HeadlessApp app;
    const bool fails = GetParam().loopFails;
    // The second callable is run as the main loop, as the log's first entry shows; in LoopRaises
    // it throws.
    const auto run = [&] {
        app.RunMain([] { UIApplicationMain({}, "", "QuietDelegate"); },
                    [&] {
                        log.push_back("loop");
                        if (fails) {
                            throw InvalidOperationException("the loop failed");
                        }
                    });
    };
    if (fails) {
        EXPECT_THROW(run(), InvalidOperationException);
    } else {
        EXPECT_NO_THROW(run());
    }
    // Either way the loop runs first and the termination event fires while the delegate is still
    // set; only afterwards is the delegate cleared, even when the loop's error passes out.
    EXPECT_EQ(log, (std::vector<std::string>{"loop", "terminate while launched"}));
    EXPECT_EQ(UIApplication::SharedApplication()->Delegate(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ends, UIApplicationMainEndTest,
                         ::testing::Values(EndCase{"LoopReturns", false}, EndCase{"LoopRaises", true}),
                         testsupport::CaseName());

} // namespace
