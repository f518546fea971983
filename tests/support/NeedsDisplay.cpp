// The display helpers for tests that need an X server; see NeedsDisplay.h. The X server is Xvfb started
// directly: it picks a free display itself and says its number on a pipe once it takes connections
// (-displayfd), so nothing guesses a free number, writes an authority file or waits a fixed time.
#include "tests/support/NeedsDisplay.h"

#include "tests/support/ChildTest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

extern char** environ;

namespace testsupport {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find(':', start);
        std::string folder = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) {
            return folder + "/" + program;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

namespace {

int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Set, in the run RerunUnderXvfb(serverArgs) starts, to the server's arguments.
constexpr const char* ServerArgsVariable = "GADGET_TEST_XVFB_ARGS";

std::string CurrentTestName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

std::string Self() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// An Xvfb of the test's own, ended (SIGTERM, and waited for) when the object goes; it also ends should
// the test's process die first.
class XServer {
public:
    // Its start takes well under a second: far more is a server that is stuck.
    static constexpr std::chrono::seconds StartBound{60};

    explicit XServer(const std::string& serverArgs) {
        // Without GLX, which nothing of ours draws through (GL is EGL's surfaceless platform, the window
        // SDL's software surface): loading the server's GL driver would be a good part of its start.
        std::vector<std::string> args = {FindOnPath("Xvfb"), "-displayfd", "3", "-nolisten", "tcp",
                                         "-extension",       "GLX"};
        std::istringstream words(serverArgs);
        for (std::string word; words >> word;) {
            args.push_back(word);
        }
        auto argv = ExecPointers(args);
        // Its output goes to a file, shown only when it does not start: the test's output is the test's.
        char log[] = "/tmp/gadget-xvfb-XXXXXX";
        const int logFd = mkostemp(log, O_CLOEXEC);
        if (logFd < 0) {
            failure = std::string("no file for its output: ") + std::strerror(errno);
            return;
        }
        unlink(log);
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            failure = std::string("no pipe: ") + std::strerror(errno);
            close(logFd);
            return;
        }
        const pid_t parent = getpid();
        // Everything is made before the fork: after it, only calls that are safe there.
        server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) {
                _exit(127);
            }
            const int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, STDIN_FILENO);
            dup2(logFd, STDOUT_FILENO);
            dup2(logFd, STDERR_FILENO);
            if (ready[1] == 3) {
                fcntl(3, F_SETFD, 0);
            } else {
                dup2(ready[1], 3);
            }
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        close(ready[1]);
        if (server < 0) {
            failure = std::string("no fork: ") + std::strerror(errno);
        } else {
            // The number and a newline, once it takes connections; end of file when it failed.
            std::string said;
            char buffer[32];
            const auto end = std::chrono::steady_clock::now() + StartBound;
            bool late = false;
            bool ended = false; // it closed its end: it has failed, and exits
            for (;;) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
                pollfd readable{ready[0], POLLIN, 0};
                const int polled = poll(&readable, 1, int(std::max<long long>(left.count(), 0)));
                if (polled == 0) {
                    late = true;
                    break;
                }
                if (polled < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    break;
                }
                const ssize_t got = read(ready[0], buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    ended = got == 0;
                    break;
                }
                said.append(buffer, std::size_t(got));
                if (said.find('\n') != std::string::npos) {
                    break;
                }
            }
            const std::string number = said.substr(0, said.find('\n'));
            if (said.ends_with('\n') && !number.empty() &&
                number.find_first_not_of("0123456789") == std::string::npos) {
                display = ":" + number;
            } else {
                // One that is not exiting of itself is stopped: its wait below has no other end.
                if (!ended) {
                    kill(server, SIGKILL);
                }
                const int status = WaitFor(server);
                server = -1;
                std::string output(4096, '\0');
                const ssize_t got = pread(logFd, output.data(), output.size(), 0);
                output.resize(got > 0 ? std::size_t(got) : 0);
                failure = (late ? "it named no display within " + std::to_string(StartBound.count()) +
                                      " s and was killed"
                                : "it ended (status " + std::to_string(status) + ") without a display") +
                          "; it said:\n" + output;
            }
        }
        close(ready[0]);
        close(logFd);
    }
    ~XServer() {
        if (server > 0) {
            kill(server, SIGTERM);
            WaitFor(server);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N" once it takes connections; empty when it did not start, and `failure` says why.
    std::string display;
    std::string failure;

private:
    pid_t server = -1;
};

// The current test, in a fresh process of this program, in an X server of its own; the environment also
// gets `extra` ("NAME=value").
int RerunInXServer(const std::string& serverArgs, const std::vector<std::string>& extra) {
    XServer x(serverArgs);
    if (x.display.empty()) {
        ADD_FAILURE() << "Xvfb " << serverArgs << " did not start: " << x.failure;
        return -1;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The server takes every local client: an authority file of the desktop's has no entry for it.
        if (!text.starts_with("DISPLAY=") && !text.starts_with("XAUTHORITY=")) {
            environment.push_back(text);
        }
    }
    environment.push_back("DISPLAY=" + x.display);
    environment.insert(environment.end(), extra.begin(), extra.end());
    const ChildResult run =
        RunWithDeadline("RerunUnderXvfb: " + CurrentTestName() + " in Xvfb " + serverArgs,
                        {Self(), "--gtest_filter=" + CurrentTestName()}, environment, ChildTestDeadline);
    // A run killed at its deadline has failed the test with its output already.
    if (!run.killed) {
        std::cout << run.output << std::flush;
    }
    return run.status;
}

} // namespace

void RerunUnderXvfb() {
    EXPECT_EQ(RerunInXServer(DefaultServerArgs, {}), 0)
        << "the test failed in its X server (see its output above)";
}

bool InXvfbWith(const std::string& serverArgs) {
    const char* value = std::getenv(ServerArgsVariable);
    return value != nullptr && value == serverArgs && HasDisplay();
}

void RerunUnderXvfb(const std::string& serverArgs) {
    EXPECT_EQ(RerunInXServer(serverArgs, {std::string(ServerArgsVariable) + "=" + serverArgs}), 0)
        << "the test failed in its X server started with " << serverArgs << " (see its output above)";
}

} // namespace testsupport
