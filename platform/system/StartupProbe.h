// The start-up probe: how long after the process started the application's interface reached the
// screen, printed as one line on standard output when the environment asks for it, so that scripts and
// benchmarks can time the start-up a user sees without reading pixels.
#pragma once

#include <string>

namespace platform::StartupProbe {

// The environment variable that turns the report on, with the value 1.
constexpr const char* Variable = "GADGET_REPORT_REVEAL";

// Milliseconds of real time since the kernel started this process (its start time in /proc/self/stat,
// on the boot clock). The kernel keeps that start in clock ticks (10 ms), so the figure may be up to one
// tick high. platform::Exception when /proc cannot be read.
double MillisecondsSinceProcessStart();

// The report's line, exactly:
//     reveal: <milliseconds> ms after the process started
// with <milliseconds> a decimal number with one digit after the point, for example
//     reveal: 412.3 ms after the process started
// A reader can match it with the regular expression ^reveal: ([0-9]+\.[0-9]) ms after the process started$
std::string Line(double milliseconds);

// The application calls this when it reveals its interface; when GADGET_REPORT_REVEAL is 1, the host
// prints the line once, after it next presents the screen successfully (ReportIfPending). Both on the
// main thread.
void MarkRevealed();
// The host calls this after a compose whose screen it has shown: after a present that worked, or when
// the screen needed none.
void ReportIfPending();

} // namespace platform::StartupProbe
