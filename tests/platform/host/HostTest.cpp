// What every host shares: a screen that changed is presented, a failed present is tried again at the
// next compose, and the start-up probe's reveal line waits for a present that worked.
#include "platform/host/HeadlessHost.h"
#include "platform/system/StartupProbe.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace platform;

// A headless host whose presents report the outcomes it is given, in turn; past them (or with none) it
// presents as the headless host does.
class ScriptedPresentHost : public host::HeadlessHost {
public:
    explicit ScriptedPresentHost(std::vector<bool> outcomes)
        : outcomes(std::move(outcomes)) {}
    int presents = 0;

protected:
    bool Present() override {
        const std::size_t index = static_cast<std::size_t>(presents++);
        return index < outcomes.size() ? outcomes[index] : HeadlessHost::Present();
    }

private:
    std::vector<bool> outcomes;
};

struct RevealCase {
    const char* name;
    std::vector<bool> outcomes;
    // Composes run; the 1-based compose after which the line is printed (0: not within them); presents.
    int composes;
    int reportedAfter;
    int presents;
};

void PrintTo(const RevealCase& c, std::ostream* os) {
    *os << c.name;
}

class HostRevealTest : public ::testing::TestWithParam<RevealCase> {
protected:
    void SetUp() override {
        if (const char* previous = std::getenv(StartupProbe::Variable)) {
            saved = previous;
        }
        setenv(StartupProbe::Variable, "1", 1);
    }
    void TearDown() override {
        // A report still pending must not reach another test's output.
        ::testing::internal::CaptureStdout();
        StartupProbe::ReportIfPending();
        ::testing::internal::GetCapturedStdout();
        if (saved) {
            setenv(StartupProbe::Variable, saved->c_str(), 1);
        } else {
            unsetenv(StartupProbe::Variable);
        }
    }
    std::optional<std::string> saved;
};

// The screen never changes after the first compose, so every present after the first is a retry.
TEST_P(HostRevealTest, ReportsTheRevealAfterThePresentThatWorked) {
    const RevealCase& row = GetParam();
    ScriptedPresentHost host(row.outcomes);
    host.SetCompose([](host::ScreenSurface&) {});
    StartupProbe::MarkRevealed();
    int reportedAfter = 0;
    for (int compose = 1; compose <= row.composes; ++compose) {
        ::testing::internal::CaptureStdout();
        host.ComposeAndPresent();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (!printed.empty()) {
            EXPECT_EQ(reportedAfter, 0) << "a second line at compose " << compose << ": " << printed;
            EXPECT_EQ(printed.rfind("reveal: ", 0), 0u) << printed;
            reportedAfter = compose;
        }
    }
    EXPECT_EQ(reportedAfter, row.reportedAfter);
    EXPECT_EQ(host.presents, row.presents);
}

INSTANTIATE_TEST_SUITE_P(Presents, HostRevealTest,
                         ::testing::Values(RevealCase{"HeadlessPresentWorks", {}, 3, 1, 1},
                                           RevealCase{"FirstPresentWorks", {true}, 3, 1, 1},
                                           RevealCase{"FailedTwiceThenWorks", {false, false, true}, 5, 3, 3},
                                           RevealCase{"NeverWorks", {false, false, false, false}, 4, 0, 4}),
                         testsupport::CaseName());

} // namespace
