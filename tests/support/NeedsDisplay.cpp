// The display helpers for tests that need an X server; see NeedsDisplay.h.
#include "tests/support/NeedsDisplay.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find(':', start);
        std::string folder = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

int RunCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Set, in the run RerunUnderXvfb(serverArgs) starts, to the server's arguments.
constexpr const char* ServerArgsVariable = "GADGET_TEST_XVFB_ARGS";

std::string CurrentTestFilter() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
}

std::string Self() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace

void RerunUnderXvfb() {
    EXPECT_EQ(RunCommand({"xvfb-run", "-a", Self(), CurrentTestFilter()}), 0)
        << "the test failed in its X server (see its output above)";
}

bool InXvfbWith(const std::string& serverArgs) {
    const char* value = std::getenv(ServerArgsVariable);
    return value != nullptr && value == serverArgs && HasDisplay();
}

void RerunUnderXvfb(const std::string& serverArgs) {
    EXPECT_EQ(RunCommand({"env", std::string(ServerArgsVariable) + "=" + serverArgs, "xvfb-run", "-a", "-s",
                          serverArgs, Self(), CurrentTestFilter()}),
              0)
        << "the test failed in its X server started with " << serverArgs << " (see its output above)";
}

} // namespace testsupport
