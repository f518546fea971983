// The desktop opener: the URL reaches the opener program as one argument that no shell reads, and
// what would read as an option, or nothing, is refused.
#include "platform/host/DesktopOpener.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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

// The opener is a program of its own: the toy's descriptors stay with the toy (a library's file opened
// without close-on-exec here), and the SIGPIPE the toy ignores is at its default action there.
TEST(DesktopOpenerTest, TheOpenerInheritsNoDescriptorAndNoIgnoredSIGPIPE) {
    const testsupport::TempFolder folder;
    const auto script = folder.File("opener");
    const auto record = folder.File("seen");
    const int inheritable = open(folder.File("library-file").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(inheritable, 3);
    std::ofstream(script) << "#!/bin/sh\n"
                          << "{ [ -e /proc/$$/fd/" << inheritable << " ] && echo inherited || echo closed\n"
                          << "  grep '^SigIgn:' /proc/$$/status; } > '" << record.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    struct sigaction before {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    auto child = host::SpawnOpener("https://example.org/", script.string());
    sigaction(SIGPIPE, &before, nullptr);
    close(inheritable);
    ASSERT_TRUE(child);
    int status = 0;
    waitpid(*child, &status, 0);
    std::ifstream in(record);
    std::string descriptor, ignored;
    std::getline(in, descriptor);
    std::getline(in, ignored);
    EXPECT_EQ(descriptor, "closed");
    const unsigned long long mask =
        std::stoull(ignored.substr(ignored.find_first_not_of("SigIgn: \t")), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << ignored;
}

} // namespace
