// Fork and exec of the test program with a filter and a changed environment; the output comes back
// through a pipe, read until the child's deadline at the latest.
#include "tests/support/ChildTest.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* DoneLine = "child test: done";

// For poll: the whole milliseconds left until `end`, rounded up, and never less than none.
int MillisecondsUntil(Clock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

// Appends what `fd` has to give; false at its end (or on an error other than an interruption).
bool ReadSome(int fd, std::string& to) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
        return errno == EINTR;
    }
    to.append(buffer, static_cast<std::size_t>(got));
    return got > 0;
}

} // namespace

bool ChildResult::Done() const {
    return output.find(DoneLine) != std::string::npos;
}

std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) {
        texts.push_back(name + "=" + value);
    }
    return texts;
}

std::vector<char*> ExecPointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

ChildResult RunChildTest(const std::string& test, const EnvironmentChanges& changes,
                         std::chrono::milliseconds deadline) {
    EnvironmentChanges all = changes;
    all.emplace_back("GADGET_CHILD_TEST", "1");
    return RunWithDeadline("RunChildTest: " + test, {"/proc/self/exe", "--gtest_filter=" + test},
                           ChangedEnvironment(all), deadline);
}

ChildResult RunWithDeadline(const std::string& name, std::vector<std::string> args,
                            std::vector<std::string> environmentTexts, std::chrono::milliseconds deadline) {
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<char*> environment = ExecPointers(environmentTexts);
    std::vector<char*> argv = ExecPointers(args);

    // Close-on-exec, so that no other process this program starts meanwhile holds the child's output open;
    // the child's own copies on its standard streams are made by dup2, which clears the flag.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error(name + ": no pipe: " + std::string(std::strerror(errno)));
    }
    std::cout.flush();
    std::cerr.flush();
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const std::string reason = std::strerror(errno);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        throw std::runtime_error(name + ": no fork: " + reason);
    }
    if (child == 0) {
        // A group of its own, so that what the child starts is killed with it; and it goes when the
        // parent does (ctest ending it at its own timeout, say), rather than living on.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        execve(argv[0], argv.data(), environment.data());
        _exit(127);
    }
    // Also here, so that the group exists whichever of the two runs first (it fails harmlessly once the
    // child has made it, or has exec'd).
    setpgid(child, child);
    close(pipeEnds[1]);
    const int output = pipeEnds[0];

    ChildResult result;
    result.pid = child;
    const auto end = Clock::now() + deadline;
    const char* awaited = nullptr; // what was still awaited when the deadline came
    for (bool open = true; open;) {
        pollfd ready{output, POLLIN, 0};
        const int polled = poll(&ready, 1, MillisecondsUntil(end));
        if (polled == 0) {
            awaited = "its output to end";
            break;
        }
        if (polled < 0) {
            if (errno == EINTR) {
                continue;
            }
            const std::string reason = std::strerror(errno);
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
            close(output);
            throw std::runtime_error(name + ": poll: " + reason);
        }
        open = ReadSome(output, result.output);
    }
    int status = 0;
    while (awaited == nullptr) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) {
            break;
        }
        if (Clock::now() >= end) {
            awaited = "it to exit (its output had ended)";
            break;
        }
        // Its output has ended, so it is exiting: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (awaited != nullptr) {
        result.killed = true;
        kill(-child, SIGKILL);
        // What the killed group wrote last; a process that left the group may hold the pipe open still, so
        // this reads only for a moment.
        const auto drained = Clock::now() + std::chrono::seconds(1);
        for (bool open = true; open;) {
            pollfd ready{output, POLLIN, 0};
            const int polled = poll(&ready, 1, MillisecondsUntil(drained));
            if (polled == 0 || (polled < 0 && errno != EINTR)) {
                break;
            }
            open = polled < 0 || ReadSome(output, result.output);
        }
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ADD_FAILURE() << name << " was still running after " << deadline.count() << " ms, waiting for "
                      << awaited << "; killed it and its process group. Its output so far:\n"
                      << result.output;
    }
    close(output);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string ChildSetting(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

void ChildTestDone(bool endAtOnce) {
    std::cout << DoneLine << std::endl;
    if (endAtOnce) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
}

SilentServer::SilentServer(std::string socketPath)
    : path(std::move(socketPath)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("SilentServer: " + path + ": the path is too long for a socket");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        const std::string reason = std::strerror(errno);
        if (listener >= 0) {
            close(listener);
        }
        throw std::runtime_error("SilentServer: " + path + ": " + reason);
    }
    // A client whose connection is merely queued gives up at once; one that is accepted waits for an answer.
    acceptor = std::thread([fd = listener] {
        std::vector<int> connections;
        for (int connection;
             (connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0 || errno == EINTR;) {
            if (connection >= 0) {
                connections.push_back(connection);
            }
        }
        for (int connection : connections) {
            close(connection);
        }
    });
}

SilentServer::~SilentServer() {
    // Shutting a listening socket down ends the accept that waits on it.
    shutdown(listener, SHUT_RDWR);
    acceptor.join();
    close(listener);
    unlink(path.c_str());
}

} // namespace testsupport
