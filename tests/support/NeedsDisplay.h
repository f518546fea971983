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

} // namespace testsupport

#define NEEDS_A_DISPLAY()                                                                                    \
    if (!::testsupport::HasDisplay()) {                                                                      \
        if (!::testsupport::OnPath("xvfb-run")) {                                                            \
            GTEST_SKIP() << "no display, and xvfb-run is not installed to make one";                         \
        }                                                                                                    \
        ::testsupport::RerunUnderXvfb();                                                                     \
        return;                                                                                              \
    }
