// The tests' capture of the standard error stream.
#include "support/CapturedStderr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Everything written while the capture runs comes back, from this process and a child alike, and
// sits meanwhile in a file under TMPDIR with no name: a test ended in the middle (at its time
// limit) leaves nothing behind, in /tmp or anywhere.
TEST(CapturedStderr, HoldsWhatEveryWriterSaysWhereNothingCanBeLeftBehind)
{
    struct stat before{};
    ASSERT_EQ(::fstat(STDERR_FILENO, &before), 0);
    struct stat temp{};
    ASSERT_EQ(::stat(std::filesystem::temp_directory_path().c_str(), &temp), 0);

    TestSupport::CaptureStderr();
    std::fprintf(stderr, "printf ");
    std::cerr << "stream ";
    const pid_t child = ::fork();
    if (child == 0)
    {
        std::fprintf(stderr, "child ");
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    struct stat held{};
    const int heldStat = ::fstat(STDERR_FILENO, &held);
    const std::string text = TestSupport::GetCapturedStderr();

    EXPECT_EQ(text, "printf stream child ");
    ASSERT_EQ(heldStat, 0);
    EXPECT_EQ(held.st_nlink, 0u);
    EXPECT_EQ(held.st_dev, temp.st_dev);
    // The stream is the test's own again.
    struct stat after{};
    ASSERT_EQ(::fstat(STDERR_FILENO, &after), 0);
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_ino, before.st_ino);
}
} // namespace
