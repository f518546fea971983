// For tests of readers handed a FIFO: the read runs on a thread, and one that blocks opening the FIFO (a
// reader that waits for a writer) is released and fails the test, instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

namespace testsupport {

// Makes a FIFO at `path`; raises std::runtime_error when it cannot.
void MakeFifo(const std::filesystem::path& path);

// Opens the FIFO at `path` for writing and closes it again, over and over until `done` says so: a reader
// blocked opening it then returns and reads an empty file.
void ReleaseFifoReaders(const std::filesystem::path& path, const std::function<bool()>& done);

// How long a read that refuses a FIFO may take before it is taken to be blocked opening it: a refusal takes
// microseconds, and no loaded machine makes it take this long.
constexpr std::chrono::seconds FifoReadBound{30};

// What `read` returns, or raises what it raises. A read still running after FifoReadBound is taken to be
// blocked opening the FIFO at `fifo`: the test fails, the FIFO is opened for writing to release it, and what
// the released read gives comes back as usual.
template <typename Read> auto CallGuardedAgainstFifo(const std::filesystem::path& fifo, Read read) {
    auto result = std::async(std::launch::async, std::move(read));
    if (result.wait_for(FifoReadBound) == std::future_status::timeout) {
        ADD_FAILURE() << "the read blocked opening the FIFO " << fifo.string() << " until a writer came";
        ReleaseFifoReaders(
            fifo, [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    return result.get();
}

} // namespace testsupport
