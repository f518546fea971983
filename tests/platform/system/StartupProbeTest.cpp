// The start-up probe: the process's age against a clock read when the test program was loaded and the
// boot clock read around the process's life, and the reveal line that the environment asks for, printed once
// after the host's next present.
#include "platform/system/StartupProbe.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <iostream>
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

// The clock the kernel keeps process start times on.
double BootMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

constexpr const char* AgeLine = "startup probe child: age ";

// In a child, whose start lies between two readings of the boot clock here: its age is at least the time
// since its statics were set up, and at most the time from before its fork to after its end, plus the one
// clock tick by which the kernel's start time may fall short.
TEST(StartupProbeTest, ProcessAgeCountsFromTheProcessStart) {
    const double before = BootMilliseconds();
    const auto child = testsupport::RunChildTest("StartupProbeChild.SaysItsAge", {});
    const double after = BootMilliseconds();
    ASSERT_EQ(child.status, 0) << child.output;
    ASSERT_TRUE(child.Done()) << child.output;
    const auto at = child.output.find(AgeLine);
    ASSERT_NE(at, std::string::npos) << child.output;
    const double age = std::stod(child.output.substr(at + std::strlen(AgeLine)));
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    EXPECT_LE(age, after - before + tick) << "the age counts from before the process was made";
}

TEST(StartupProbeChild, SaysItsAge) {
    ONLY_IN_A_CHILD_PROCESS();
    const double sinceLoaded = MillisecondsSinceLoaded();
    const double age = StartupProbe::MillisecondsSinceProcessStart();
    EXPECT_GE(age, sinceLoaded) << "the process started before its statics were set up";
    std::cout << AgeLine << std::setprecision(17) << age << std::endl;
    testsupport::ChildTestDone(false);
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
