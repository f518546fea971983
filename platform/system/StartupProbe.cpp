// The start-up probe: the process's start time from /proc, the boot clock, and the one-time report.
#include "platform/system/StartupProbe.h"

#include "platform/system/Errors.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace platform::StartupProbe {

namespace {

bool pending = false;

// Field 22 of /proc/self/stat: clock ticks from boot to the process's start. The second field (the
// command name, in parentheses) may hold spaces, so the count starts after its closing parenthesis.
long long StartTicks() {
    std::ifstream file("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        throw Exception("StartupProbe: /proc/self/stat cannot be read");
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // Fields 3 to 21 come before the start time.
    for (int i = 3; i <= 21 && fields >> field; ++i) {
    }
    long long ticks = -1;
    if (!(fields >> ticks) || ticks < 0) {
        throw Exception("StartupProbe: /proc/self/stat holds no start time");
    }
    return ticks;
}

} // namespace

double MillisecondsSinceProcessStart() {
    const long long ticks = StartTicks();
    const long perSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (perSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        throw Exception("StartupProbe: the boot clock cannot be read");
    }
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    return nowMs - double(ticks) * 1000.0 / double(perSecond);
}

std::string Line(double milliseconds) {
    char text[96];
    std::snprintf(text, sizeof text, "reveal: %.1f ms after the process started", milliseconds);
    return text;
}

void MarkRevealed() {
    const char* value = std::getenv(Variable);
    if (value != nullptr && std::strcmp(value, "1") == 0) {
        pending = true;
    }
}

void ReportIfPending() {
    if (!pending) {
        return;
    }
    pending = false;
    // Straight to standard output, flushed, so that a reader waiting on a pipe sees it at once.
    std::printf("%s\n", Line(MillisecondsSinceProcessStart()).c_str());
    std::fflush(stdout);
}

} // namespace platform::StartupProbe
