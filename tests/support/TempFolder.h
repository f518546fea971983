// A scratch folder for one test: made fresh and unique under the system's temporary folder, and removed
// with everything in it when the test's TempFolder goes, also when the test fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempFolder {
public:
    // Raises std::runtime_error when no folder can be made.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // The path of `name` inside the folder; nothing is made.
    std::filesystem::path File(const std::string& name) const { return path / name; }
    // Writes `bytes` to `name` inside the folder (creating sub-folders) and returns the full path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path;
};

} // namespace testsupport
