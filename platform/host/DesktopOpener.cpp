// posix_spawnp with an argv array; a background thread waits for the opener so it leaves no zombie. The
// opener starts as a program of its own would: SIGPIPE's default action, nothing blocked, and none of the
// toy's descriptors (its X connection, the sound output's files) but the standard streams.
#include "platform/host/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace platform::host {

std::optional<pid_t> SpawnOpener(const std::string& url, const std::string& program) {
    if (url.empty() || url.front() == '-' || program.empty()) {
        return std::nullopt;
    }
    std::string programArgument = program;
    std::string urlArgument = url;
    std::vector<char*> argv{programArgument.data(), urlArgument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Libraries open files without close-on-exec (OpenAL Soft's wave writer, for one).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t pipe;
    sigset_t none;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigemptyset(&none);
    // The toy ignores SIGPIPE, and an ignored signal would stay ignored in the opener.
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return std::nullopt;
    }
    return child;
}

bool OpenOnDesktop(const std::string& url) {
    std::optional<pid_t> child = SpawnOpener(url);
    if (!child) {
        return false;
    }
    try {
        std::thread([pid = *child] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (a limit on threads): the opener has started all the same, and stays a
        // zombie until the toy ends.
    }
    return true;
}

} // namespace platform::host
