/*
 * Tests SettingsStore, a file of typed, named values in the manner of registry values. Each value
 * is written through Write, WriteDword, WriteString or WriteValues and read back through Read,
 * ReadDword or ReadString, often through a second store on the same path to show the file itself
 * holds the result. The tests fix the text layout, file modes, case-insensitive names, size
 * reporting, key deletion, tolerance of damaged lines (with a ".damaged" copy kept before a
 * rewrite), failed writes, the path chosen by FileForKey, and parse cost. B builds byte strings
 * with inner zeros, and ReadBack reads a value raw into a 2048-byte buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/stat.h>

#include "ScopedEnv.h"
#include "platform/Files.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

using namespace Platform;
using TestSupport::TempFolder;

namespace
{
// Every byte of a literal, zeros included, without its final zero.
template <size_t N>
std::string B(const char (&bytes)[N])
{
    // N counts the literal's final zero, so B("Bob\0") has N of 5 and gives four bytes, the
    // written zero included.
    return std::string(bytes, N - 1);
}

// The status starts as Missing and bytes stays empty unless a read returns Ok.
struct Stored
{
    SettingsStatus status = SettingsStatus::Missing;
    uint32_t type = 0;
    std::string bytes;
};

Stored ReadBack(const SettingsStore& store, const std::string& name)
{
    Stored result;
    char buffer[2048];
    // length goes in as the buffer's capacity and comes back as the number of bytes stored.
    uint32_t length = sizeof buffer;
    result.status = store.Read(name, result.type, buffer, length);
    if (result.status == SettingsStatus::Ok)
        result.bytes.assign(buffer, length);
    return result;
}
} // namespace

TEST(SettingsStore, EveryTypeRoundTripsThroughAReadableFile)
{
    TempFolder temp;
    // Neither folder exists yet; the first write has to create both.
    const std::string path = temp / "Quiv/Vell/settings.txt";
    SettingsStore store(path);

    struct Case
    {
        std::string name;
        uint32_t type;
        std::string bytes;
    };
    // The cases cover text with tabs, newlines, '%', backslashes and a byte above 127; strings
    // with an inner zero or none at all; a dword of the wrong length; empty binary data; types 2
    // and 7 with no helper; an empty name; and names holding a backslash or control characters.
    // Each must come back with the same type and the same bytes.
    const Case cases[] = {
        {"LastUser", kSettingsString, B("Bob\0")},
        {"Odd Text", kSettingsString, B("tab\there\nnew %41 back\\slash caf\xE9\0")},
        {"Empty", kSettingsString, B("\0")},
        {"Inner zero", kSettingsString, B("a\0b\0")},
        {"No zero", kSettingsString, "abc"},
        {"MusicVolume", kSettingsDword, B("\x55\0\0\0")},
        {"Big", kSettingsDword, "\xFF\xFF\xFF\xFF"},
        {"Short dword", kSettingsDword, "\x01\x02"},
        {"Blob", kSettingsBinary, B("\0\x01\xFF\tx")},
        {"Nothing", kSettingsBinary, ""},
        {"Expand", 2, B("%HOME%\0")},
        {"Test3D\\RuntimeError", kSettingsString, B("lost\0")},
        {"", 7, "default value"},
        {"we\tird\nname%", kSettingsDword, B("\x01\0\0\0")},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(store.Write(c.name, c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()))) << c.name;

    SettingsStore other(path); // nothing is cached: a second store sees the same values
    for (const Case& c : cases)
    {
        Stored got = ReadBack(other, c.name);
        EXPECT_EQ(SettingsStatus::Ok, got.status) << c.name;
        EXPECT_EQ(c.type, got.type) << c.name;
        EXPECT_EQ(c.bytes, got.bytes) << c.name;
    }

    // Each value line holds the name, the type number, a type word and the value. Text is written
    // without its final zero. A dword is written in decimal: bytes 55 00 00 00 read as
    // little-endian give 0x55, which is 85. Binary data is written as lowercase hex.
    std::string text = TempFolder::ReadFile(path);
    EXPECT_NE(std::string::npos, text.find("\nLastUser\t1\tsz\tBob\n"));
    EXPECT_NE(std::string::npos, text.find("\nMusicVolume\t4\tdword\t85\n"));
    EXPECT_NE(std::string::npos, text.find("\nTest3D\\RuntimeError\t1\tsz\tlost\n"));
    EXPECT_NE(std::string::npos, text.find("\nBlob\t3\thex\t0001ff0978\n"));
    // Tab becomes %09, newline %0a, '%' itself %25 and byte 0xE9 %e9, while the backslash is kept
    // as is.
    EXPECT_NE(std::string::npos, text.find("tab%09here%0anew %2541 back\\slash caf%e9"));

    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    // The file is readable only by its owner (0600) and the folders it created only by the owner
    // too (0700).
    EXPECT_EQ(0600u, info.st_mode & 0777);
    ASSERT_EQ(0, stat((temp / "Quiv/Vell").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
}

TEST(SettingsStore, TypedHelpersNamesAndOverwrites)
{
    TempFolder temp;
    SettingsStore store(temp / "settings.txt");
    ASSERT_TRUE(store.WriteDword("Muted", 1));
    // Names compare without regard to case, so MUTED overwrites Muted instead of adding a second
    // value.
    ASSERT_TRUE(store.WriteDword("MUTED", 0x12345678));
    ASSERT_TRUE(store.WriteString("LastUser", "Ann"));

    uint32_t dword = 7;
    EXPECT_TRUE(store.ReadDword("muted", dword));
    EXPECT_EQ(0x12345678u, dword);
    Stored raw = ReadBack(store, "Muted");
    // A dword is stored little-endian: 0x12345678 becomes the bytes 78 56 34 12.
    EXPECT_EQ(B("\x78\x56\x34\x12"), raw.bytes);
    const std::string file = TempFolder::ReadFile(temp / "settings.txt");
    // The file's one 'M' shows there is a single value line, and it keeps the spelling "Muted"
    // from the first write.
    EXPECT_EQ(1, std::count(file.begin(), file.end(), 'M')); // one value, in its first spelling

    std::string text = "untouched";
    EXPECT_TRUE(store.ReadString("lastuser", text));
    EXPECT_EQ("Ann", text);
    // WriteString stores the final zero, so "Ann" takes four bytes.
    EXPECT_EQ(4u, ReadBack(store, "LastUser").bytes.size()); // the zero is counted

    // Wrong type or missing: false, out values untouched.
    dword = 7;
    text = "untouched";
    EXPECT_FALSE(store.ReadDword("LastUser", dword));
    EXPECT_FALSE(store.ReadString("Muted", text));
    EXPECT_FALSE(store.ReadDword("Nope", dword));
    EXPECT_FALSE(store.ReadString("Nope", text));
    EXPECT_EQ(7u, dword);
    EXPECT_EQ("untouched", text);
    // A two-byte dword can be written and read raw, but ReadDword needs exactly four bytes, so it
    // fails and leaves dword as it was.
    ASSERT_TRUE(store.Write("Short", kSettingsDword, "\x01\x02", 2));
    EXPECT_FALSE(store.ReadDword("Short", dword));
    EXPECT_EQ(7u, dword);

    // A string with an inner zero reads up to the zero.
    ASSERT_TRUE(store.Write("Inner", kSettingsString, "ab\0cd\0", 6));
    // text held "untouched" before this call and is fully replaced.
    EXPECT_TRUE(store.ReadString("Inner", text));
    EXPECT_EQ("ab", text);
}

TEST(SettingsStore, BufferTooSmallReportsNeededSize)
{
    TempFolder temp;
    SettingsStore store(temp / "settings.txt");
    ASSERT_TRUE(store.WriteString("Name", "Hello")); // 6 bytes with the zero

    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    uint32_t type = 0;
    uint32_t length = 5;
    // With 5 bytes offered for 6, Read reports TooSmall, sets length to the 6 needed and still
    // gives the type, but writes nothing into the buffer.
    EXPECT_EQ(SettingsStatus::TooSmall, store.Read("Name", type, buffer, length));
    EXPECT_EQ(6u, length);
    EXPECT_EQ(kSettingsString, type);
    EXPECT_EQ(std::string(8, '#'), std::string(buffer, 8));

    length = 0;
    // A null buffer with length 0 acts as a size query and returns Ok.
    EXPECT_EQ(SettingsStatus::Ok, store.Read("Name", type, nullptr, length));
    EXPECT_EQ(6u, length);
    length = 6;
    EXPECT_EQ(SettingsStatus::Ok, store.Read("Name", type, buffer, length));
    // Exactly six bytes are copied; the last two '#' bytes stay.
    EXPECT_EQ(B("Hello\0##"), std::string(buffer, 8));

    length = 8;
    type = 99;
    // A missing name leaves both type and length as the caller set them.
    EXPECT_EQ(SettingsStatus::Missing, store.Read("Other", type, buffer, length));
    EXPECT_EQ(99u, type);
    EXPECT_EQ(8u, length);

    // The string reader's capacity counts the zero: 1,022 characters fit in 1,023 bytes.
    std::string text;
    ASSERT_TRUE(store.WriteString("Long", std::string(1022, 'x')));
    EXPECT_TRUE(store.ReadString("Long", text));
    EXPECT_EQ(1022u, text.size());
    ASSERT_TRUE(store.WriteString("Long", std::string(1023, 'y')));
    // 1,023 characters plus the zero need 1,024 bytes, one more than the default capacity, so the
    // read fails and text keeps its earlier value.
    EXPECT_FALSE(store.ReadString("Long", text));
    EXPECT_EQ(std::string(1022, 'x'), text);
    EXPECT_TRUE(store.ReadString("Long", text, 1024));
}

TEST(SettingsStore, DeletesValuesAndSubKeys)
{
    TempFolder temp;
    SettingsStore store(temp / "settings.txt");
    // Test3DX\\Kept shares only a prefix of the key's name, and Other\\Test3D has it only as a
    // last part; neither may go when Test3D is deleted.
    for (const char* name : {"Is3D", "Test3D\\RuntimeError", "TEST3D\\Deeper\\Result", "Test3DX\\Kept", "Other\\Test3D"})
        ASSERT_TRUE(store.WriteDword(name, 1));

    EXPECT_TRUE(store.DeleteValue("is3d"));
    // Deleting a value that is not there still counts as success.
    EXPECT_TRUE(store.DeleteValue("is3d")); // already gone: nothing to do
    EXPECT_EQ(SettingsStatus::Missing, ReadBack(store, "Is3D").status);

    // The trailing separator and the case do not matter; every value under the key goes, at any
    // depth, including TEST3D\\Deeper\\Result.
    EXPECT_TRUE(store.DeleteKey("test3d\\"));
    EXPECT_EQ(SettingsStatus::Missing, ReadBack(store, "Test3D\\RuntimeError").status);
    EXPECT_EQ(SettingsStatus::Missing, ReadBack(store, "Test3D\\Deeper\\Result").status);
    EXPECT_EQ(SettingsStatus::Ok, ReadBack(store, "Test3DX\\Kept").status);
    EXPECT_EQ(SettingsStatus::Ok, ReadBack(store, "Other\\Test3D").status);

    // An empty key is refused, and the check after it shows that nothing was deleted.
    EXPECT_FALSE(store.DeleteKey(""));
    EXPECT_EQ(SettingsStatus::Ok, ReadBack(store, "Other\\Test3D").status);

    // With no file, both deletes succeed without creating the file's folder.
    SettingsStore absent(temp / "none/settings.txt");
    EXPECT_TRUE(absent.DeleteValue("X"));
    EXPECT_TRUE(absent.DeleteKey("X"));
    EXPECT_FALSE(IsFolder(temp / "none"));
}

TEST(SettingsStore, ABadLineIsSkippedTheRestKeptAndTheDamagedFileKeptBeforeARewrite)
{
    const std::string header = "LumoSettings\t1\n";
    // Bad lines: a missing value, 4294967296 (one past the 32-bit range), a negative number, a
    // non-hex digit, an odd number of hex digits, a cut or invalid % escape, a raw control byte,
    // an unknown type word, an extra field, a type that is not a number, and a second "Keep" that
    // differs only in case.
    const std::string badLines[] = {
        "A\t4\tdword\n",
        "A\t4\tdword\t4294967296\n",
        "A\t4\tdword\t-1\n",
        "A\t3\thex\t0g\n",
        "A\t3\thex\t012\n",
        "A\t1\tsz\tbad%4\n",
        "A\t1\tsz\tbad%zz\n",
        "A\t1\tsz\traw\x01" "byte\n",
        "A\t1\tblob\tx\n",
        "A\t1\tsz\tx\textra\n",
        "A\tone\tsz\tx\n",
        "keep\t4\tdword\t8\n",  // a name already given
    };
    for (const std::string& bad : badLines)
    {
        SCOPED_TRACE(bad);
        TempFolder temp;
        // The bad line sits between two good ones, so skipping it must lose neither neighbour.
        const std::string text = header + "Keep\t4\tdword\t7\n" + bad + "Last\t4\tdword\t9\n";
        const std::string path = temp.WriteFile("settings.txt", text);
        SettingsStore store(path);
        uint32_t value = 0;
        EXPECT_FALSE(store.ReadDword("A", value));
        EXPECT_TRUE(store.ReadDword("Keep", value));
        // For the duplicate line, 7 shows that the first occurrence of the name wins.
        EXPECT_EQ(7u, value);
        EXPECT_TRUE(store.ReadDword("Last", value));
        EXPECT_EQ(9u, value);

        // The game writes at every start: the other settings survive, and the damaged file is kept.
        ASSERT_TRUE(store.WriteDword("InProgress", 1));
        EXPECT_TRUE(store.ReadDword("Keep", value));
        EXPECT_EQ(7u, value);
        EXPECT_TRUE(store.ReadDword("Last", value));
        // The copy holds the file's bytes exactly as they were before the rewrite.
        EXPECT_EQ(TempFolder::ReadFile(path + ".damaged"), text);
    }

    // A file that is not a settings file gives nothing, and is kept before it is replaced.
    for (const std::string& bytes : {std::string("garbage\n"), std::string("LumoSettings\t2\nA\t4\tdword\t1\n"),
                                     B("\0\0\xFF\xFE")})
    {
        // The file has no header, the wrong version, or raw binary bytes; none of its lines may be
        // read.
        TempFolder temp;
        const std::string path = temp.WriteFile("settings.txt", bytes);
        SettingsStore store(path);
        uint32_t value = 5;
        EXPECT_FALSE(store.ReadDword("A", value));
        // Deleting from such a file still reports success.
        EXPECT_TRUE(store.DeleteValue("A"));
        ASSERT_TRUE(store.WriteDword("B", 2));
        EXPECT_TRUE(store.ReadDword("B", value));
        EXPECT_EQ(2u, value);
        EXPECT_EQ(TempFolder::ReadFile(path + ".damaged"), bytes);
    }
}

TEST(SettingsStore, ALastLineCutBeforeItsLineFeedIsNotRead)
{
    const std::string whole = "LumoSettings\t1\nKeep\t4\tdword\t7\nVolume\t4\tdword\t123456789\n";
    // Every cut from the start of the Volume line up to its final line feed is tried. A cut such
    // as "...dword\t12345" would otherwise read as a smaller number, so a line without its line
    // feed has to be dropped.
    for (size_t cut = whole.find("Volume"); cut < whole.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        TempFolder temp;
        SettingsStore store(temp.WriteFile("settings.txt", whole.substr(0, cut)));
        uint32_t value = 0;
        // The value is printed if a cut line was wrongly accepted.
        EXPECT_FALSE(store.ReadDword("Volume", value)) << value;
        EXPECT_TRUE(store.ReadDword("Keep", value));
    }
    TempFolder temp;
    SettingsStore store(temp.WriteFile("settings.txt", whole));
    uint32_t value = 0;
    EXPECT_TRUE(store.ReadDword("Volume", value));
    EXPECT_EQ(123456789u, value);
}

TEST(SettingsStore, EditorLineEndsAndBlankLinesAreNoDamage)
{
    // Line ends from an editor and blank lines are no damage.
    TempFolder temp;
    // CRLF line ends and a blank line must not count as damage.
    SettingsStore store(temp.WriteFile("settings.txt", "LumoSettings\t1\r\nA\t4\tdword\t9\r\n\r\n"));
    uint32_t value = 0;
    EXPECT_TRUE(store.ReadDword("A", value));
    EXPECT_EQ(9u, value);
    // An empty file simply holds no values.
    SettingsStore empty(temp.WriteFile("empty.txt", ""));
    EXPECT_EQ(SettingsStatus::Missing, ReadBack(empty, "A").status);
}

TEST(SettingsStore, FailedWriteIsReported)
{
    TempFolder temp;
    // A plain file where the store's folder should be makes the write fail, with a reason in
    // ErrorText.
    temp.WriteFile("blocker", "a file where the folder should be");
    SettingsStore store(temp / "blocker/settings.txt");
    EXPECT_FALSE(store.WriteDword("A", 1));
    EXPECT_FALSE(store.ErrorText().empty());
    // Null data with a length of 4 is refused.
    EXPECT_FALSE(store.Write("A", kSettingsBinary, nullptr, 4));

    SettingsStore good(temp / "ok/settings.txt");
    ASSERT_TRUE(good.WriteDword("A", 1));
    // Here the store's own path is a folder; the write fails and the folder is left in place.
    ASSERT_TRUE(CreateFolder(temp / "ok/settings.txt.dir"));
    SettingsStore folderInTheWay(temp / "ok/settings.txt.dir");
    EXPECT_FALSE(folderInTheWay.WriteDword("A", 1));
    EXPECT_TRUE(IsFolder(temp / "ok/settings.txt.dir"));
}

TEST(SettingsStore, SeveralValuesGoOutInOneRewrite)
{
    TempFolder temp;
    SettingsStore store(temp / "settings.txt");
    ASSERT_TRUE(store.WriteDword("Kept", 5));
    ASSERT_TRUE(store.WriteDword("Muted", 1));
    // All three values are applied in one rewrite; since names ignore case, the last Muted, with
    // value 2, replaces the earlier ones.
    ASSERT_TRUE(store.WriteValues({{"MUTED", kSettingsDword, B("\0\0\0\0")},
                                   {"Sub\\Name", kSettingsString, B("x\0")},
                                   {"Muted", kSettingsDword, B("\x02\0\0\0")}}));  // the later one wins
    uint32_t dword = 0;
    EXPECT_TRUE(store.ReadDword("Kept", dword));
    EXPECT_EQ(dword, 5u);
    EXPECT_TRUE(store.ReadDword("Muted", dword));
    EXPECT_EQ(dword, 2u);
    std::string text;
    EXPECT_TRUE(store.ReadString("sub\\name", text));
    EXPECT_EQ(text, "x");
    const std::string file = TempFolder::ReadFile(temp / "settings.txt");
    // Four line feeds: the header, Kept, one Muted and Sub\\Name.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4);  // header and three values

    // A store that cannot be written takes none of them.
    temp.WriteFile("blocker", "a file where the folder should be");
    SettingsStore blocked(temp / "blocker/settings.txt");
    EXPECT_FALSE(blocked.WriteValues({{"A", kSettingsDword, B("\x01\0\0\0")}}));
    EXPECT_FALSE(blocked.ErrorText().empty());
}

TEST(SettingsStore, FileForKeyFollowsTheApplicationKey)
{
    TempFolder temp;
    ScopedEnv config("XDG_CONFIG_HOME", temp.Path().c_str());
    // Backslash or slash separators and a trailing separator all lead to the same file under the
    // base folder.
    EXPECT_EQ(temp / "QuivGames/VellAshmund/settings.txt", SettingsStore::FileForKey("QuivGames\\VellAshmund"));
    EXPECT_EQ(temp / "QuivGames/VellAshmund/settings.txt", SettingsStore::FileForKey("QuivGames\\VellAshmund\\"));
    EXPECT_EQ(temp / "QuivGames/VellAshmund/settings.txt", SettingsStore::FileForKey("QuivGames/VellAshmund/"));
    // An empty key, a bare separator and a key that climbs out with ".." all give an empty path.
    EXPECT_EQ("", SettingsStore::FileForKey(""));
    EXPECT_EQ("", SettingsStore::FileForKey("\\"));
    EXPECT_EQ("", SettingsStore::FileForKey("QuivGames\\..\\..\\etc"));

    // The key is found on disk whatever its case, as registry keys are.
    ASSERT_TRUE(CreateFolderTree(temp / "quivgames/vellashmund"));
    // A key folder already on disk in another case is used instead of creating a new one.
    EXPECT_EQ(temp / "quivgames/vellashmund/settings.txt", SettingsStore::FileForKey("QuivGames\\VellAshmund"));

    // The base folder is the environment's, taken as it stands: never split on '\', nor matched by case.
    ScopedEnv odd("XDG_CONFIG_HOME", (temp / "Odd\\..\\Home").c_str());
    ASSERT_TRUE(CreateFolderTree(temp / "home"));
    // "Odd\\..\\Home" stays one literal name, so the home folder made just before is not used.
    EXPECT_EQ(temp / "Odd\\..\\Home/QuivGames/VellAshmund/settings.txt", SettingsStore::FileForKey("QuivGames\\VellAshmund"));
}

TEST(SettingsStore, ALargeFileIsParsedInLinearTimeOnceForAllItsValues)
{
    TempFolder temp;
    // Builds a file of n dword lines, Value0 to Value(n-1), each holding its own index.
    auto fileOf = [](size_t values) {
        std::string text = "LumoSettings\t1\n";
        for (size_t i = 0; i < values; ++i)
            text += "Value" + std::to_string(i) + "\t4\tdword\t" + std::to_string(i) + "\n";
        return text;
    };
    // The thread's own processor time: on a busy machine, the longer read is not the likelier to
    // wait for a processor.
    auto seconds = [](auto&& work) {
        // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, not time spent
        // waiting.
        auto now = [] {
            timespec time{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
            return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
        };
        const double start = now();
        work();
        return now() - start;
    };
    // The first read of a file parses it: eight times the values take about eight times as long
    // (64 times, read in quadratic time).
    const size_t small = 8000;
    // 8,000 and 64,000 values give an eightfold step in size.
    const std::string texts[] = {fileOf(small), fileOf(8 * small)};
    double fastest[2] = {1e9, 1e9};
    // Each round writes to a fresh folder, so every read has to parse; keeping the fastest of
    // three rounds reduces noise.
    for (int round = 0; round < 3; ++round)
    {
        for (int size = 0; size < 2; ++size)
        {
            const std::string path =
                temp.WriteFile("r" + std::to_string(round) + "s" + std::to_string(size) + "/settings.txt", texts[size]);
            uint32_t value = 0;
            fastest[size] = std::min(fastest[size], seconds([&] {
                EXPECT_TRUE(SettingsStore(path).ReadDword("Value7", value));
            }));
            EXPECT_EQ(7u, value);
        }
    }
    // 32 lies between the 8 expected for linear time and the 64 for quadratic.
    EXPECT_LT(fastest[1], 32 * fastest[0]) << fastest[0] << " s, " << fastest[1] << " s";

    // Further reads of the file take no new parse, from any store.
    const std::string path = temp.WriteFile("many/settings.txt", texts[0]);
    uint32_t value = 0;
    // The first read parses the file; the twenty reads after it, each through a new store, must
    // together cost under four times that one parse.
    const double first = seconds([&] { EXPECT_TRUE(SettingsStore(path).ReadDword("Value1", value)); });
    const double more = seconds([&] {
        for (uint32_t i = 2; i < 22; ++i)
            EXPECT_TRUE(SettingsStore(path).ReadDword("Value" + std::to_string(i * 100), value) && value == i * 100);
    });
    EXPECT_LT(more, 4 * first) << first << " s, then " << more << " s";

    // A file put in its place, even of the same size, is read anew; so are the store's own writes.
    const std::string other = temp.WriteFile("many/other.txt", "LumoSettings\t1\nValue1\t4\tdword\t9\n");
    const std::string same = temp.WriteFile("many/same.txt", "LumoSettings\t1\nValue1\t4\tdword\t8\n");
    // Both replacement files are renamed over the path; the second has the same size as the first
    // but a different value, which must still be seen.
    ASSERT_TRUE(RenameFile(other, path));
    EXPECT_TRUE(SettingsStore(path).ReadDword("Value1", value));
    EXPECT_EQ(9u, value);
    ASSERT_TRUE(RenameFile(same, path));
    EXPECT_TRUE(SettingsStore(path).ReadDword("Value1", value));
    EXPECT_EQ(8u, value);
    SettingsStore store(path);
    ASSERT_TRUE(store.WriteDword("Value2", 3));
    ASSERT_TRUE(store.ReadDword("Value2", value));
    EXPECT_EQ(3u, value);
    // The store's own write reaches the file and is visible to its next read.
    EXPECT_NE(std::string::npos, TempFolder::ReadFile(path).find("\nValue2\t4\tdword\t3\n"));
}
