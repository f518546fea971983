// One test of the running test program, run in a child process of its own with an environment of its own:
// for behaviour that a library fixes once per process (OpenAL Soft reads its configuration on its first
// call). The child test skips unless its parent started it, so a whole run of the program runs it only
// through the parent.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// Variables to set (or, with nullopt, to unset) in the child.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ChildResult {
    int status = -1;    // the exit status, or 128 + the signal that ended it
    std::string output; // standard output and standard error, interleaved
    // The child reached its end and said so (ChildTestDone), which a skipped or crashed one does not.
    bool Done() const;
};

// Runs `test` ("Suite.Name") alone in a fresh process of this program.
ChildResult RunChildTest(const std::string& test, const EnvironmentChanges& changes);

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

// First in a child test's body: skips it unless its parent started it.
#define ONLY_IN_A_CHILD_PROCESS()                                                                            \
    if (std::getenv("GADGET_CHILD_TEST") == nullptr)                                                         \
    GTEST_SKIP() << "runs in a child process of its parent test"
