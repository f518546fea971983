// posix_spawnp with an argv array; a background thread waits for the opener so it leaves no zombie.
#include "platform/host/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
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
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return std::nullopt;
    }
    return child;
}

bool OpenOnDesktop(const std::string& url) {
    std::optional<pid_t> child = SpawnOpener(url);
    if (!child) {
        return false;
    }
    std::thread([pid = *child] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace platform::host
