// The main bundle's folder, set once by the process entry (or a test) and read by resource look-ups.
#include "platform/foundation/NSBundle.h"

#include <filesystem>
#include <mutex>

namespace platform::NSBundle {

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::string& Path() {
    static std::string path;
    return path;
}

} // namespace

std::string MainBundlePath() {
    std::lock_guard guard(Lock());
    if (Path().empty()) {
        std::error_code error;
        Path() = std::filesystem::current_path(error).string();
    }
    return Path();
}

void SetMainBundlePath(std::string path) {
    std::lock_guard guard(Lock());
    Path() = std::move(path);
}

std::string PathForResource(const std::string& name) {
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    return (std::filesystem::path(MainBundlePath()) / name).string();
}

} // namespace platform::NSBundle
