// The scratch folder: mkdtemp for a name no other test or process holds, remove_all at the end.
#include "tests/support/TempFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace testsupport {

TempFolder::TempFolder() {
    // mkdtemp fills the six X's in place and creates the folder with mode 0700, failing rather
    // than reusing a name that exists.
    std::string pattern = (std::filesystem::temp_directory_path() / "gadget-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("TempFolder: cannot make " + pattern + ": " + std::strerror(errno));
    }
    // path takes the name as mkdtemp filled it in.
    path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing; a failed removal leaves the folder
    // behind.
    std::filesystem::remove_all(path, ignored);
}

namespace {

std::string WriteFile(const std::filesystem::path& file, const char* data, std::size_t size) {
    // Creating the parent first lets a name such as "a/b.png" make its sub-folder.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
    // A failed open also leaves the stream failed, so this one check covers both the open and the
    // write.
    if (!out) {
        throw std::runtime_error("TempFolder: cannot write " + file.string());
    }
    return file.string();
}

} // namespace

std::string TempFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    // The bytes are written as they are, with no text translation.
    return WriteFile(File(name), reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
    return WriteFile(File(name), text.data(), text.size());
}

} // namespace testsupport
