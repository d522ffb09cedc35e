#include "support/Programs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
using TestSupport::TempFolder;

// The children of death tests end with exit(), never unwinding what they made, in either style;
// the test program that started them leaves the temporary folder as it found it all the same.
TEST(DeathTestFolders, AProgramLeavesNoFolderOfItsChildrenBehind)
{
    if (std::getenv("LUMO_DEATH_TEST_FOLDERS"))
    {
        // This program run again below: one child of each style makes a folder and exits.
        for (const char* style : {"fast", "threadsafe"})
        {
            GTEST_FLAG_SET(death_test_style, style);
            EXPECT_EXIT(
                {
                    TempFolder folder;
                    folder.WriteFile("inside/file.txt", "kept by the exit");
                    std::exit(0);
                },
                ::testing::ExitedWithCode(0), "");
        }
        return;
    }
    const TempFolder temp;
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const TestSupport::ProgramRun run = TestSupport::RunProgram(
        {program, std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name()},
        {"LUMO_TEST_OWNER", "LUMO_DEATH_TEST_FOLDERS=1", "TMPDIR=" + temp.Path()});
    ASSERT_EQ(0, run.mExitCode) << run.mOutput;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        ADD_FAILURE() << "left behind: " << entry.path();
}
} // namespace
