// For tests that need an X display: without one, the test runs itself again in an X server of its own
// (Xvfb) and this run ends there; where Xvfb is not installed the test is skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

bool HasDisplay();
// The program's path as the PATH search finds it, or empty.
std::string FindOnPath(const std::string& program);
inline bool OnPath(const std::string& program) {
    return !FindOnPath(program).empty();
}
// The arguments of Xvfb's screen when a test asks for none: one of 24 bits, as xvfb-run's default.
inline constexpr const char* DefaultServerArgs = "-screen 0 1280x1024x24";
// Runs the current test again in an X server of its own.
void RerunUnderXvfb();
// For tests that need an X screen of a kind (a depth, the extensions it offers): whether this run is in
// an X server that RerunUnderXvfb(serverArgs) started with these arguments.
bool InXvfbWith(const std::string& serverArgs);
// Runs the current test again in an X server of its own started with Xvfb's `serverArgs`.
void RerunUnderXvfb(const std::string& serverArgs);

} // namespace testsupport

#define NEEDS_A_DISPLAY()                                                                                    \
    if (!::testsupport::HasDisplay()) {                                                                      \
        if (!::testsupport::OnPath("Xvfb")) {                                                                \
            GTEST_SKIP() << "no display, and Xvfb is not installed to make one";                             \
        }                                                                                                    \
        ::testsupport::RerunUnderXvfb();                                                                     \
        return;                                                                                              \
    }

// The test runs only in an X server started with `serverArgs`: elsewhere it runs itself again in one and
// this run ends there; where Xvfb is not installed the test is skipped.
#define NEEDS_AN_X_SERVER_WITH(serverArgs)                                                                   \
    if (!::testsupport::InXvfbWith(serverArgs)) {                                                            \
        if (!::testsupport::OnPath("Xvfb")) {                                                                \
            GTEST_SKIP() << "Xvfb is not installed to start an X server with " << (serverArgs);              \
        }                                                                                                    \
        ::testsupport::RerunUnderXvfb(serverArgs);                                                           \
        return;                                                                                              \
    }
