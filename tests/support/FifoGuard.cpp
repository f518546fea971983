// The FIFO guard's system calls.
#include "tests/support/FifoGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace testsupport {

void MakeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("MakeFifo: " + path.string() + ": " + std::strerror(errno));
    }
}

void ReleaseFifoReaders(const std::filesystem::path& path, const std::function<bool()>& done) {
    while (!done()) {
        // Without a reader waiting the open fails (ENXIO) and is tried again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace testsupport
