// Console output: whole lines on standard error, as a desktop program's diagnostics go, one at a time
// even from several threads. Tests can capture the lines instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform::Console {

void WriteLine(std::string_view line);

// Sends every line to `sink` instead of standard error until the returned guard is dropped.
class Capture {
public:
    explicit Capture(std::function<void(const std::string&)> sink);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

private:
    std::function<void(const std::string&)> previous;
};

} // namespace platform::Console
