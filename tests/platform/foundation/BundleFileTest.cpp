// The bundle file read over what a path can hold: a regular file (read whole, up to the cap), nothing,
// things that are not regular files (a FIFO must be refused at once), files not even root can read, and
// files over the cap or growing past it; each refusal of its kind and naming the file.
#include "platform/foundation/BundleFile.h"

#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

namespace {

using platform::ReadBundleFile;
using testsupport::TempFolder;

constexpr std::size_t Cap = 256;
constexpr platform::BundleFileReader Reader{"BundleFileTest:", Cap};

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = std::uint8_t(i * 7 + 1);
    }
    return bytes;
}

std::string Sparse(const TempFolder& folder, std::uintmax_t size) {
    const std::string path = folder.Write("sparse.bin", std::string());
    std::filesystem::resize_file(path, size);
    return path;
}

enum class Outcome { Bytes, Missing, Unreadable, TooLarge };

struct ReadCase {
    const char* name;
    std::string (*make)(const TempFolder&); // the path to read
    Outcome outcome;
    // Bytes: the file's size; otherwise what the message says after the path.
    std::size_t size;
    const char* problem;
};

const ReadCase ReadCases[] = {
    {"AtTheCap", [](const TempFolder& f) { return f.Write("cap.bin", Pattern(Cap)); }, Outcome::Bytes, Cap,
     ""},
    {"Empty", [](const TempFolder& f) { return f.Write("empty.bin", Pattern(0)); }, Outcome::Bytes, 0, ""},
    {"Missing", [](const TempFolder& f) { return f.File("absent.bin").string(); }, Outcome::Missing, 0,
     "no such file"},
    {"BelowAFile",
     [](const TempFolder& f) {
         return (std::filesystem::path(f.Write("file.bin", Pattern(4))) / "inner").string();
     },
     Outcome::Missing, 0, "no such file"},
    {"Directory",
     [](const TempFolder& f) {
         std::filesystem::create_directory(f.File("folder"));
         return f.File("folder").string();
     },
     Outcome::Unreadable, 0, "is a directory, not a regular file"},
    {"Fifo",
     [](const TempFolder& f) {
         testsupport::MakeFifo(f.File("fifo"));
         return f.File("fifo").string();
     },
     Outcome::Unreadable, 0, "is a FIFO, not a regular file"},
    {"LinkToDevZero",
     [](const TempFolder& f) {
         std::filesystem::create_symlink("/dev/zero", f.File("zero.bin"));
         return f.File("zero.bin").string();
     },
     Outcome::Unreadable, 0, "is a character device, not a regular file"},
    // Tests run as root, whom file modes do not stop. This sysctl is write-only, and its permission
    // check holds for root too.
    {"NoReadPermission", [](const TempFolder&) { return std::string("/proc/sys/vm/drop_caches"); },
     Outcome::Unreadable, 0, "cannot be opened (Permission denied)"},
    // A regular file whose read fails: the process's memory at address 0, which is never mapped.
    {"ReadFails", [](const TempFolder&) { return std::string("/proc/self/mem"); }, Outcome::Unreadable, 0,
     "cannot be read (Input/output error)"},
    {"OneByteOverTheCap", [](const TempFolder& f) { return Sparse(f, Cap + 1); }, Outcome::TooLarge, 0,
     "is 257 bytes, over the cap of 256 bytes"},
    {"FarOverTheCap", [](const TempFolder& f) { return Sparse(f, std::uintmax_t(3) << 30); },
     Outcome::TooLarge, 0, "is 3221225472 bytes, over the cap of 256 bytes"},
    // A /proc file states a size of 0 and holds more: what it holds counts, not what it states.
    {"GrowsPastTheCapWhileRead", [](const TempFolder&) { return std::string("/proc/self/status"); },
     Outcome::TooLarge, 0, "grew past the cap of 256 bytes while being read"},
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class BundleFileRead : public ::testing::TestWithParam<ReadCase> {
protected:
    TempFolder folder;
};

TEST_P(BundleFileRead, GivesTheBytesOrRefusesWithItsKindNamingTheFile) {
    const ReadCase& row = GetParam();
    const std::string path = row.make(folder);
    try {
        const std::vector<std::uint8_t> bytes = testsupport::CallGuardedAgainstFifo(
            folder.File("fifo"), [&] { return ReadBundleFile(path, Reader); });
        if (row.outcome != Outcome::Bytes) {
            ADD_FAILURE() << "read " << bytes.size() << " bytes, where it should have said: " << row.problem;
        } else {
            EXPECT_EQ(bytes, Pattern(row.size));
        }
    } catch (const platform::Exception& error) {
        const std::type_info& kind = typeid(error);
        switch (row.outcome) {
        case Outcome::Bytes:
            ADD_FAILURE() << "refused: " << error.what();
            break;
        case Outcome::Missing:
            EXPECT_EQ(kind, typeid(platform::FileNotFoundException)) << error.what();
            EXPECT_EQ(dynamic_cast<const platform::FileNotFoundException&>(error).Path(), path);
            break;
        case Outcome::Unreadable:
            EXPECT_EQ(kind, typeid(platform::Exception)) << error.what();
            break;
        case Outcome::TooLarge:
            EXPECT_EQ(kind, typeid(platform::OverflowException)) << error.what();
            break;
        }
        EXPECT_EQ(error.Message(), "BundleFileTest: " + path + ": " + row.problem);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BundleFileRead, ::testing::ValuesIn(ReadCases), testsupport::CaseName());

// A descriptor left open by the read would be inherited by every program the toy starts.
TEST(BundleFile, LeavesNoDescriptorOpen) {
    TempFolder folder;
    const std::string path = folder.Write("file.bin", Pattern(10));
    const auto open = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = open();
    ReadBundleFile(path, Reader);
    EXPECT_THROW(ReadBundleFile(folder.Path().string(), Reader), platform::Exception);
    EXPECT_THROW(ReadBundleFile(Sparse(folder, Cap + 1), Reader), platform::OverflowException);
    EXPECT_EQ(open(), before);
}

} // namespace
