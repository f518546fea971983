// One test of the running test program, run in a child process of its own with an environment of its own:
// for behaviour that a library fixes once per process (OpenAL Soft reads its configuration on its first
// call). The child test skips unless its parent started it, so a whole run of the program runs it only
// through the parent.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// Variables to set (or, with nullopt, to unset) in the child.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ChildResult {
    int status = -1;     // the exit status, or 128 + the signal that ended it
    std::string output;  // standard output and standard error, interleaved
    pid_t pid = -1;      // the child's process id, which is also its process group's
    bool killed = false; // it ran past its deadline, and was killed with its process group
    // The child reached its end and said so (ChildTestDone), which a skipped or crashed one does not.
    bool Done() const;
};

// How long a child test may take before it is taken to be stuck: many times what the slowest one needs
// under the sanitizers on a loaded machine, and well inside ctest's own timeout, so that a stuck child
// fails its parent with its output instead of ending the whole test program unheard.
constexpr std::chrono::milliseconds ChildTestDeadline{std::chrono::seconds(120)};

// Runs `test` ("Suite.Name") alone in a fresh process of this program, in a process group of its own. A
// child whose output is still open, or that has not exited, at `deadline` is killed with its group, and the
// calling test fails with what the child wrote so far and what was still awaited.
ChildResult RunChildTest(const std::string& test, const EnvironmentChanges& changes,
                         std::chrono::milliseconds deadline = ChildTestDeadline);

// What RunChildTest does for any program: runs `args` (the first a path) with exactly `environment` (each
// "NAME=value"), in a process group of its own, and reads its standard output and error. Past `deadline` it
// is killed with its group, and the calling test fails naming it (`name`), with what it wrote so far.
ChildResult RunWithDeadline(const std::string& name, std::vector<std::string> args,
                            std::vector<std::string> environment, std::chrono::milliseconds deadline);

// This process's environment with `changes` made, as "NAME=value" texts for a child to start with.
std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes);

// Pointers to `texts` for exec's argv or envp, ending in null; valid while `texts` is untouched.
std::vector<char*> ExecPointers(std::vector<std::string>& texts);

// Inside the child: the value of a variable the parent set (empty when unset).
std::string ChildSetting(const std::string& name);

// Inside the child, last: says the child is done, and ends the process at once (flushing the standard
// streams, skipping static destructors) when `endAtOnce`, for a child that leaves a worker stuck inside a
// library. The status is 1 when a check of the test has failed.
void ChildTestDone(bool endAtOnce);

// A Unix socket, listening in the parent, that accepts every connection and never answers: a sound server
// that hangs its clients. Removed, with its connections, when the object goes.
class SilentServer {
public:
    explicit SilentServer(std::string path);
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

private:
    std::string path;
    int listener = -1;
    std::thread acceptor; // holds every accepted connection open until the listener is shut
};

} // namespace testsupport

namespace testsupport {

// A child test's suite name ends in "Child": ctest leaves such tests out of its list, where they would
// only skip, and the parent runs them by name.
inline bool InAChildTestSuite() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test != nullptr && std::string_view(test->test_suite_name()).ends_with("Child");
}

} // namespace testsupport

// First in a child test's body: skips it unless its parent started it; fails in a suite not named as a
// child test's, which ctest would list.
#define ONLY_IN_A_CHILD_PROCESS()                                                                            \
    if (!::testsupport::InAChildTestSuite()) {                                                               \
        GTEST_FAIL()                                                                                         \
            << "a child test's suite name must end in \"Child\", which keeps it out of ctest's list";        \
    }                                                                                                        \
    if (std::getenv("GADGET_CHILD_TEST") == nullptr)                                                         \
    GTEST_SKIP() << "runs in a child process of its parent test"
