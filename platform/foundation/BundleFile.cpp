// The bundle file read: open without waiting, check what the descriptor is (not what the path was a moment
// earlier), then read up to one byte past the cap, so that a file that grows while it is read shows it.
#include "platform/foundation/BundleFile.h"

#include "platform/system/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd(fd) {}
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

const char* WhatItIs(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "of an unknown kind";
}

// Reads start at this size when the file states none (as /proc files do) and grow by doubling.
constexpr std::size_t FirstRead = 64 * 1024;

} // namespace

std::vector<std::uint8_t> ReadBundleFile(const std::string& path, const BundleFileReader& reader) {
    const std::string where = std::string(reader.name) + " " + path + ": ";
    const auto reason = [](int error) { return std::string(" (") + std::strerror(error) + ")"; };
    int fd = -1;
    do {
        // O_NONBLOCK: opening a FIFO must not wait for a writer; O_NOCTTY: a terminal device must not
        // become the process's controlling terminal before fstat refuses it.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            throw FileNotFoundException(where + "no such file", path);
        }
        throw Exception(where + "cannot be opened" + reason(error));
    }
    const Descriptor file(fd);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        throw Exception(where + "cannot be read" + reason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw Exception(where + "is " + WhatItIs(status.st_mode) + ", not a regular file");
    }
    const std::size_t cap = reader.maxBytes;
    const auto stated = std::uint64_t(std::max<off_t>(status.st_size, 0));
    if (stated > cap) {
        throw OverflowException(where + "is " + std::to_string(stated) + " bytes, over the cap of " +
                                std::to_string(cap) + " bytes");
    }
    // The stated size is only a first guess: the file may change while it is read, and /proc files state
    // 0. Asking for a byte more than the guess shows the end of the file, or that it goes on.
    std::vector<std::uint8_t> bytes(std::min(std::size_t(stated) + 1, cap + 1));
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > cap) {
                throw OverflowException(where + "grew past the cap of " + std::to_string(cap) +
                                        " bytes while being read");
            }
            bytes.resize(std::min(std::max(used * 2, FirstRead), cap + 1));
        }
        const ssize_t got = ::read(file.Get(), bytes.data() + used, bytes.size() - used);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Exception(where + "cannot be read" + reason(errno));
        }
        used += std::size_t(got);
    }
    bytes.resize(used);
    return bytes;
}

} // namespace platform
