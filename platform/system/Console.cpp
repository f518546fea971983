// Console lines, serialised by one lock so that lines from worker threads never interleave.
#include "platform/system/Console.h"

#include <cstdio>
#include <mutex>

namespace platform::Console {

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

} // namespace

void WriteLine(std::string_view line) {
    std::lock_guard guard(Lock());
    if (Sink()) {
        Sink()(std::string(line));
        return;
    }
    // A line that cannot be written (a reader that went away, a full disk) is lost, and only it.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

Capture::Capture(std::function<void(const std::string&)> sink) {
    std::lock_guard guard(Lock());
    previous = std::move(Sink());
    Sink() = std::move(sink);
}

Capture::~Capture() {
    std::lock_guard guard(Lock());
    Sink() = std::move(previous);
}

} // namespace platform::Console
