// The start-up probe: the process's age against a clock read when the test program was loaded, and the
// reveal line that the environment asks for, printed once after the host's next present.
#include "platform/system/StartupProbe.h"
#include "tests/support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace platform;
using Steady = std::chrono::steady_clock;

// Read while the program's statics are set up, after the kernel started the process.
const Steady::time_point loaded = Steady::now();

double MillisecondsSinceLoaded() {
    return std::chrono::duration<double, std::milli>(Steady::now() - loaded).count();
}

TEST(StartupProbeTest, ProcessAgeCountsFromBeforeTheProgramWasLoaded) {
    const double sinceLoaded = MillisecondsSinceLoaded();
    const double age = StartupProbe::MillisecondsSinceProcessStart();
    const double sinceLoadedAfter = MillisecondsSinceLoaded();
    EXPECT_GE(age, sinceLoaded) << "the process started before its statics were set up";
    // Loading a program takes well under two seconds, even under the sanitizers.
    EXPECT_LT(age, sinceLoadedAfter + 2000);
}

// The environment variable's value (none: unset) and whether the reveal is reported.
struct ReportCase {
    const char* name;
    std::optional<std::string> value;
    bool reported;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupProbeReportTest : public ::testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override {
        if (const char* previous = std::getenv(StartupProbe::Variable)) {
            saved = previous;
        }
        if (GetParam().value) {
            setenv(StartupProbe::Variable, GetParam().value->c_str(), 1);
        } else {
            unsetenv(StartupProbe::Variable);
        }
    }
    void TearDown() override {
        if (saved) {
            setenv(StartupProbe::Variable, saved->c_str(), 1);
        } else {
            unsetenv(StartupProbe::Variable);
        }
    }
    std::optional<std::string> saved;
};

TEST_P(StartupProbeReportTest, PrintsOneLineAtTheNextReportWhenAsked) {
    ::testing::internal::CaptureStdout();
    StartupProbe::ReportIfPending();
    const std::string beforeReveal = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(beforeReveal, "") << "nothing is reported before the reveal";

    ::testing::internal::CaptureStdout();
    StartupProbe::MarkRevealed();
    StartupProbe::ReportIfPending();
    StartupProbe::ReportIfPending();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (GetParam().reported) {
        EXPECT_THAT(printed,
                    ::testing::MatchesRegex("reveal: [0-9]+\\.[0-9] ms after the process started\n"));
    } else {
        EXPECT_EQ(printed, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Environment, StartupProbeReportTest,
                         ::testing::Values(ReportCase{"Asked", "1", true}, ReportCase{"Unset", {}, false},
                                           ReportCase{"Empty", "", false}, ReportCase{"Zero", "0", false}),
                         testsupport::CaseName());

} // namespace
