// The child-test helper's deadline: a child that never finishes fails its parent at the deadline, with what
// it wrote so far and what was still awaited, and it is killed with every process of its group, so that
// no stuck child outlives its test or holds its output open.
#include "tests/support/ChildTest.h"

#include "tests/support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

struct StuckCase {
    const char* name;
    const char* awaited; // what the failure says was still awaited; null when that depends on the timing
};

void PrintTo(const StuckCase& c, std::ostream* os) {
    *os << c.name;
}

const StuckCase StuckCases[] = {
    {"HangsWithItsOutputOpen", "waiting for its output to end"},
    // Its own end comes at once, but what it started holds the output open.
    {"LeavesAProcessHoldingItsOutput", "waiting for its output to end"},
    // Before it closes its output the helper waits for the output's end, after it for the exit.
    {"ClosesItsOutputAndHangs", nullptr},
};

// Processes of the group `group` that have not ended (a zombie has).
int LiveProcessesOfGroup(pid_t group) {
    int live = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream file(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) {
            continue; // it ended while being read
        }
        // After the command name: the state, the parent, the process group.
        std::istringstream fields(text.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        pid_t processGroup = 0;
        if (fields >> state >> parent >> processGroup && processGroup == group && state != 'Z' &&
            state != 'X') {
            ++live;
        }
    }
    return live;
}

class ChildTestDeadlineTest : public ::testing::TestWithParam<StuckCase> {};

TEST_P(ChildTestDeadlineTest, AStuckChildFailsAtTheDeadlineWithItsOutputAndIsKilledWithItsGroup) {
    const std::string test = std::string("StuckChild.") + GetParam().name;
    const std::chrono::milliseconds deadline(1000);
    ::testing::TestPartResultArray failures;
    testsupport::ChildResult child;
    const auto start = std::chrono::steady_clock::now();
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        child = testsupport::RunChildTest(test, {}, deadline);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, deadline);
    EXPECT_TRUE(child.killed);
    EXPECT_FALSE(child.Done()) << child.output;
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_THAT(message,
                HasSubstr("RunChildTest: " + test + " was still running after 1000 ms, waiting for "));
    if (GetParam().awaited != nullptr) {
        EXPECT_THAT(message, HasSubstr(GetParam().awaited));
    }
    EXPECT_THAT(message, EndsWith("; killed it and its process group. Its output so far:\n" + child.output));
    // SIGKILL takes a moment to end a process; none of the group may be left running.
    int live = 0;
    for (const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         (live = LiveProcessesOfGroup(child.pid)) > 0 && std::chrono::steady_clock::now() < bound;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(live, 0) << "processes of the child's group still run";
}

INSTANTIATE_TEST_SUITE_P(Children, ChildTestDeadlineTest, ::testing::ValuesIn(StuckCases),
                         testsupport::CaseName());

TEST(StuckChild, HangsWithItsOutputOpen) {
    ONLY_IN_A_CHILD_PROCESS();
    std::cout << "stuck child: started" << std::endl;
    for (;;) {
        pause();
    }
}

TEST(StuckChild, LeavesAProcessHoldingItsOutput) {
    ONLY_IN_A_CHILD_PROCESS();
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        for (;;) {
            pause();
        }
    }
    std::cout << "stuck child: left " << holder << " holding the output" << std::endl;
}

TEST(StuckChild, ClosesItsOutputAndHangs) {
    ONLY_IN_A_CHILD_PROCESS();
    std::cout << "stuck child: closing the output" << std::endl;
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    for (;;) {
        pause();
    }
}

} // namespace
