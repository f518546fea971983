// Fork and exec of the test program with a filter and a changed environment; the output comes back
// through a pipe.
#include "tests/support/ChildTest.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

constexpr const char* DoneLine = "child test: done";

} // namespace

bool ChildResult::Done() const {
    return output.find(DoneLine) != std::string::npos;
}

ChildResult RunChildTest(const std::string& test, const EnvironmentChanges& changes) {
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
    variables["GADGET_CHILD_TEST"] = "1";
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) {
        texts.push_back(name + "=" + value);
    }
    std::vector<char*> environment;
    for (std::string& text : texts) {
        environment.push_back(text.data());
    }
    environment.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {program.data(), filter.data(), nullptr};

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("RunChildTest: no pipe: " + std::string(std::strerror(errno)));
    }
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("RunChildTest: no fork: " + std::string(std::strerror(errno)));
    }
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execve(program.c_str(), argv, environment.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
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
