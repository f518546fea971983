// The desktop opener: the URL reaches the opener program as one argument that no shell reads, and
// what would read as an option, or nothing, is refused.
#include "platform/host/DesktopOpener.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace platform;

TEST(DesktopOpenerTest, TheURLReachesTheOpenerAsOneUnreadArgument) {
    const testsupport::TempFolder folder;
    const auto script = folder.File("opener");
    const auto record = folder.File("args");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string url = "https://example.org/a b;$(touch " + folder.File("pwned").string() + ")&c=`id`";
    auto child = host::SpawnOpener(url, script.string());
    ASSERT_TRUE(child);
    int status = 0;
    waitpid(*child, &status, 0);
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    EXPECT_FALSE(std::filesystem::exists(folder.File("pwned")));
    EXPECT_FALSE(host::SpawnOpener("--help", script.string()));
    EXPECT_FALSE(host::SpawnOpener("", script.string()));
}

} // namespace
