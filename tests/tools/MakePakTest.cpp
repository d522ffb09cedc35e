/*
 * Runs the makepak tool as its own process on files in temporary folders, then opens each pack it
 * writes with PakInterface to check what went in. RunMakePak puts the tool's path in front of the
 * test's arguments and returns the exit code. ReadEntry returns an entry's bytes, or "<not
 * packed>" when there is none. The tests cover awkward paths and pass phrases, output that ignores
 * disk times, and refused arguments.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "framework/base/pak/PakBuilder.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/base/pak/PakScrambler.h"
#include "platform/Files.h"
#include "support/Programs.h"
#include "support/TempFolder.h"

using TestSupport::TempFolder;

namespace
{
int RunMakePak(std::vector<std::string> arguments)
{
    // The vector is taken by value, so adding the program path as argument zero leaves the
    // caller's list as it was.
    arguments.insert(arguments.begin(), Platform::ProgramFolder() + "makepak");
    return TestSupport::RunProgram(arguments).mExitCode;
}

std::string ReadEntry(PakInterface& pak, const std::string& name)
{
    PakFile* file = pak.Open(name, "rb");
    // An open can succeed with no record behind it. It is closed and reported as "<not packed>",
    // which differs from "", so a missing entry never looks like the packed empty file.
    if (file == nullptr || file->mRecord == nullptr)
    {
        if (file != nullptr)
            pak.Close(file);
        return "<not packed>";
    }
    // The buffer is sized from the record, so the 70000-byte entry is read whole in one Read.
    std::string bytes(file->mRecord->mSize, '\0');
    pak.Read(&bytes[0], 1, bytes.size(), file);
    pak.Close(file);
    return bytes;
}
} // namespace

TEST(MakePak, PacksAFolderThatThePackInterfaceReads)
{
    TempFolder temp;
    // Folders whose names a shell would split or expand arrive whole.
    const std::string source = temp / "my 'game' $data";
    const std::string pack = temp / "the \"packs\"/main pak";
    temp.WriteFile("my 'game' $data/properties/default.xml", "<Properties/>");
    temp.WriteFile("my 'game' $data/Images/Menu/Button.PNG", std::string(70000, '\x5A'));
    temp.WriteFile("my 'game' $data/empty.txt", "");
    Platform::CreateFolder(temp / "the \"packs\"");
    ASSERT_EQ(0, RunMakePak({"--phrase", "tool test phrase", source, pack}));

    PakInterface pak("tool test phrase");
    ASSERT_TRUE(pak.AddPakFile(pack)) << pak.GetErrorText();
    // The lookups differ from the disk name in case and slash direction, yet each is expected to
    // find its entry.
    EXPECT_EQ("<Properties/>", ReadEntry(pak, "properties\\default.xml"));
    EXPECT_EQ(std::string(70000, '\x5A'), ReadEntry(pak, "images/menu/button.png"));
    EXPECT_EQ("", ReadEntry(pak, "EMPTY.TXT"));

    // Names keep the case found on disk; the time stamp follows from the bytes.
    PakFindData data;
    PakFindHandle search = pak.FindFirst("images\\menu\\*.*", data);
    ASSERT_NE(nullptr, search);
    EXPECT_EQ("Button.PNG", data.mFileName);
    const std::string button(70000, '\x5A');
    // The stamp must equal ContentTime of the same 70000 bytes, not the file's disk time.
    EXPECT_EQ(Lumo::PakBuilder::ContentTime(button.data(), button.size()), data.mLastWriteTime);
    pak.FindEnd(search);

    // Another phrase cannot read it.
    PakInterface other("a different phrase");
    EXPECT_FALSE(other.AddPakFile(pack));
}

TEST(MakePak, PacksTheSameFilesToTheSameBytesWhateverTheirDiskTimes)
{
    TempFolder source;
    TempFolder output;
    const std::string a = source.WriteFile("a.txt", "first");
    const std::string b = source.WriteFile("sounds/b.wav", "second");
    // Sets both the access and the modification time of both files to the given second.
    auto setTimes = [&](time_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        for (const std::string& path : {a, b})
            ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    };
    setTimes(1000000000);
    ASSERT_EQ(0, RunMakePak({source.Path(), output / "1.pak"}));
    setTimes(1700000000);
    ASSERT_EQ(0, RunMakePak({source.Path(), output / "2.pak"}));
    const std::string first = TempFolder::ReadFile(output / "1.pak");
    ASSERT_FALSE(first.empty());
    // The comparison is a plain bool, so a failure prints "packs differ" rather than two binary
    // packs.
    EXPECT_TRUE(first == TempFolder::ReadFile(output / "2.pak")) << "packs differ";

    // A changed file gets a new stamp, so what was cached from the old one is renewed.
    source.WriteFile("sounds/b.wav", "Second");
    ASSERT_EQ(0, RunMakePak({source.Path(), output / "3.pak"}));
    // These packs were made without --phrase, so they are opened with Lumo::PakPassPhrase().
    PakInterface before(Lumo::PakPassPhrase()), after(Lumo::PakPassPhrase());
    ASSERT_TRUE(before.AddPakFile(output / "1.pak"));
    ASSERT_TRUE(after.AddPakFile(output / "3.pak"));
    auto stampOf = [](PakInterface& pak, const std::string& name) {
        PakFile* file = pak.Open(name, "rb");
        // A missing entry gives 0.
        const uint64_t stamp = file != nullptr && file->mRecord != nullptr ? file->mRecord->mFileTime : 0;
        if (file != nullptr)
            pak.Close(file);
        return stamp;
    };
    EXPECT_EQ(stampOf(before, "a.txt"), stampOf(after, "a.txt"));
    EXPECT_NE(stampOf(before, "sounds\\b.wav"), stampOf(after, "sounds\\b.wav"));
}

TEST(MakePak, ReportsBadArguments)
{
    TempFolder output;
    // With no arguments the exit code is 2. A source folder that does not exist gives 1 and leaves
    // no output file.
    EXPECT_EQ(2, RunMakePak({}));
    EXPECT_EQ(1, RunMakePak({output / "missing-folder", output / "x.pak"}));
    EXPECT_FALSE(Platform::FileExists(output / "x.pak"));

    // An output that is not a regular file (a device, a folder) is refused, never replaced.
    TempFolder source;
    source.WriteFile("a.txt", "a");
    Platform::CreateFolder(output / "folder");
    EXPECT_EQ(1, RunMakePak({source.Path(), output / "folder"}));
    EXPECT_TRUE(Platform::IsFolder(output / "folder"));
    // /dev/full is a character device. The test checks that it is still one afterwards, so it was
    // not replaced by a file.
    if (Platform::FileExists("/dev/full"))
    {
        EXPECT_EQ(1, RunMakePak({source.Path(), "/dev/full"}));
        struct stat info;
        ASSERT_EQ(0, stat("/dev/full", &info));
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}
