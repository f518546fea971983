// For tests that need an X display: without one, the test runs itself again under xvfb-run (in an X
// server of its own) and this run ends there; where xvfb-run is not installed the test is skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

bool HasDisplay();
bool OnPath(const std::string& program);
// Runs argv and returns its exit status (-1 when it did not start or did not exit normally).
int RunCommand(std::vector<std::string> args);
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
        if (!::testsupport::OnPath("xvfb-run")) {                                                            \
            GTEST_SKIP() << "no display, and xvfb-run is not installed to make one";                         \
        }                                                                                                    \
        ::testsupport::RerunUnderXvfb();                                                                     \
        return;                                                                                              \
    }

// The test runs only in an X server started with `serverArgs`: elsewhere it runs itself again in one and
// this run ends there; where xvfb-run is not installed the test is skipped.
#define NEEDS_AN_X_SERVER_WITH(serverArgs)                                                                   \
    if (!::testsupport::InXvfbWith(serverArgs)) {                                                            \
        if (!::testsupport::OnPath("xvfb-run")) {                                                            \
            GTEST_SKIP() << "xvfb-run is not installed to start an X server with " << (serverArgs);          \
        }                                                                                                    \
        ::testsupport::RerunUnderXvfb(serverArgs);                                                           \
        return;                                                                                              \
    }
