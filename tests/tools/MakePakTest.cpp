#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakInterface.h"
#include "platform/Files.h"
#include "support/TempFolder.h"

using TestSupport::TempFolder;

namespace
{
int RunMakePak(const std::string& arguments)
{
    std::string command = Platform::ProgramFolder() + "makepak " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return status == -1 ? -1 : (status >> 8) & 0xFF;
}

std::string ReadEntry(PakInterface& pak, const std::string& name)
{
    PakFile* file = pak.Open(name, "rb");
    if (file == nullptr || file->mRecord == nullptr)
    {
        if (file != nullptr)
            pak.Close(file);
        return "<not packed>";
    }
    std::string bytes(file->mRecord->mSize, '\0');
    pak.Read(&bytes[0], 1, bytes.size(), file);
    pak.Close(file);
    return bytes;
}
} // namespace

TEST(MakePak, PacksAFolderThatThePackInterfaceReads)
{
    TempFolder source;
    TempFolder output;
    source.WriteFile("properties/default.xml", "<Properties/>");
    source.WriteFile("Images/Menu/Button.PNG", std::string(70000, '\x5A'));
    source.WriteFile("empty.txt", "");
    ASSERT_EQ(0, RunMakePak("--phrase 'tool test phrase' " + source.Path() + " " + (output / "main.pak")));

    PakInterface pak("tool test phrase");
    ASSERT_TRUE(pak.AddPakFile(output / "main.pak")) << pak.GetErrorText();
    EXPECT_EQ("<Properties/>", ReadEntry(pak, "properties\\default.xml"));
    EXPECT_EQ(std::string(70000, '\x5A'), ReadEntry(pak, "images/menu/button.png"));
    EXPECT_EQ("", ReadEntry(pak, "EMPTY.TXT"));

    // Names keep the case found on disk, and the files' time stamps.
    PakFindData data;
    PakFindHandle search = pak.FindFirst("images\\menu\\*.*", data);
    ASSERT_NE(nullptr, search);
    EXPECT_EQ("Button.PNG", data.mFileName);
    EXPECT_GT(data.mLastWriteTime, 116444736000000000ull); // after 1970
    pak.FindEnd(search);

    // Another phrase cannot read it.
    PakInterface other("a different phrase");
    EXPECT_FALSE(other.AddPakFile(output / "main.pak"));
}

TEST(MakePak, ReportsBadArguments)
{
    TempFolder output;
    EXPECT_EQ(2, RunMakePak(""));
    EXPECT_EQ(1, RunMakePak(output / "missing-folder " + (output / "x.pak")));
    EXPECT_FALSE(Platform::FileExists(output / "x.pak"));

    // An output that is not a regular file (a device, a folder) is refused, never replaced.
    TempFolder source;
    source.WriteFile("a.txt", "a");
    Platform::CreateFolder(output / "folder");
    EXPECT_EQ(1, RunMakePak(source.Path() + " " + (output / "folder")));
    EXPECT_TRUE(Platform::IsFolder(output / "folder"));
    if (Platform::FileExists("/dev/full"))
    {
        EXPECT_EQ(1, RunMakePak(source.Path() + " /dev/full"));
        struct stat info;
        ASSERT_EQ(0, stat("/dev/full", &info));
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}
