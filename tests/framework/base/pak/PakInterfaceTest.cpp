/*
 * Tests for a pack interface that serves packed entries and loose disk files through one set of
 * calls. PakFixture writes packs with BuildPak into a temporary folder, adds them to a
 * PakInterface, and reads entries back through Open, Read and Close. Other tests cover how names
 * are normalised, how seeking and line reading stay inside an entry, the order in which searches
 * list their matches, how newer loose files win over entries, and how damaged packs are refused.
 * The free Pak* calls go through the process interface when one exists and read the disk directly
 * when none does.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "framework/base/pak/PakTestHelpers.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/base/xml/XMLParser.h"
#include "platform/Files.h"
#include "support/TempFolder.h"

using namespace PakTest;
using TestSupport::TempFolder;

namespace
{
// Reads seven bytes at a time until Read returns zero, so a ten-byte entry arrives as reads of 7
// and then 3.
std::string ReadAll(PakInterface& pak, PakFile* file)
{
    std::string bytes;
    char chunk[7];
    size_t got;
    while ((got = pak.Read(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.append(chunk, got);
    return bytes;
}

class PakFixture : public ::testing::Test
{
protected:
    // BuildPak returns an empty string on success and an error text otherwise; a failed ASSERT
    // here returns only from this helper, not from the test that called it.
    void AddPak(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files)
    {
        ASSERT_EQ("", BuildPak(mFolder / name, files));
        ASSERT_TRUE(mPak.AddPakFile(mFolder / name)) << mPak.GetErrorText();
    }
    // A failed open yields the marker string "<null>", so the case tables can expect a refusal as
    // an ordinary string.
    std::string ReadEntry(const std::string& name)
    {
        PakFile* file = mPak.Open(name, "rb");
        if (file == nullptr)
            return "<null>";
        std::string bytes = ReadAll(mPak, file);
        mPak.Close(file);
        return bytes;
    }

    TempFolder mFolder;
    // Declared before mPak, so it is constructed first and destroyed last.
    NoProcessInterface mNone;
    // Built with the same Phrase that BuildPak uses by default; a pack made with another phrase is
    // refused.
    PakInterface mPak{Phrase};
};
} // namespace

TEST(PakInterfaceNames, NormalisationFoldsCaseSeparatorsAndParentSegments)
{
    struct Case
    {
        const char* name;
        const char* normal;
    } cases[] = {
        {"data/x.png", "DATA\\X.PNG"},
        {"Data//x.PNG", "DATA\\X.PNG"},
        {"DATA\\X.PNG", "DATA\\X.PNG"},
        {"data//sub/../a.txt", "DATA\\A.TXT"},
        {"a/../b", "B"},
        {"./a", ".\\A"},
        {"../a", "..\\A"},
        {"C:\\elsewhere\\a", "C:\\ELSEWHERE\\A"},
    };
    // Each spelling is upper-cased and given backslashes, doubled separators are merged, and a
    // ".." removes the segment before it; a leading "." or ".." with nothing before it is kept.
    for (const Case& c : cases)
        EXPECT_EQ(c.normal, PakInterface::NormalizePath(c.name)) << c.name;
    // A name under the working folder loses that prefix and becomes relative, while an absolute
    // name elsewhere keeps its leading separator.
    std::string cwd = Platform::WorkingFolder();
    EXPECT_EQ("DATA\\X.PNG", PakInterface::NormalizePath(cwd + "/data/x.png"));
    EXPECT_EQ("\\ELSEWHERE\\DATA\\X.PNG", PakInterface::NormalizePath("/elsewhere/data/x.png"));
}

// Names from data files and scripts with more ".." than folders before them: every call that
// normalises a name keeps it at its root instead of failing.
TEST_F(PakFixture, NamesNeverClimbAboveTheirRoot)
{
    AddPak("main.pak", {{"b.txt", "bee"},
                        {"y", "why"},
                        {"properties\\default.xml", "<Properties/>"},
                        {"shared\\x.xml", "<x/>"}});
    // A null bytes value leaves the read unchecked, and "<null>" requires that nothing opens.
    struct Case
    {
        const char* name;
        const char* normal;
        const char* bytes;
    } cases[] = {
        {"a/../../b.txt", "B.TXT", "bee"},
        {"x\\..\\..\\y", "Y", "why"},
        {"data/../../properties/default.xml", "PROPERTIES\\DEFAULT.XML", "<Properties/>"},
        {"levels/../../shared/x.xml", "SHARED\\X.XML", "<x/>"},
        {"a/../../../../..", "", nullptr},  // the current folder itself, on disk
        {"/../../b.txt", "\\B.TXT", "<null>"},
        {"C:\\..\\..\\b.txt", "C:\\B.TXT", "<null>"},
    };
    // The XML reader opens through the process's interface: the fixture's (the first one made).
    ASSERT_EQ(&mPak, GetProcessPakInterface());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.normal, PakInterface::NormalizePath(c.name));
        // The same name also goes through a search, AddPakFile and the XML reader. No name is a
        // pack, so AddPakFile must refuse each one, and the parser must open exactly the names
        // that ReadEntry could read.
        const std::string bytes = ReadEntry(c.name);
        if (c.bytes != nullptr)
            EXPECT_EQ(c.bytes, bytes);
        PakFindData data;
        PakFindHandle handle = mPak.FindFirst(std::string(c.name) + "/*", data);
        if (handle != nullptr)
            mPak.FindEnd(handle);
        EXPECT_FALSE(mPak.AddPakFile(c.name));
        Lumo::XMLParser parser;
        EXPECT_EQ(bytes != "<null>", parser.OpenFile(c.name));
    }
}

TEST_F(PakFixture, EntriesOpenUnderAnySpellingAndWritingGoesToDisk)
{
    AddPak("main.pak", {{"data\\X.png", "packed"}, {"properties\\default.xml", "<Properties/>"}});
    for (const char* name : {"DATA\\X.PNG", "data/x.png", "Data//x.PNG", "data/sub/../x.png"})
        EXPECT_EQ("packed", ReadEntry(name)) << name;
    EXPECT_EQ("<Properties/>", ReadEntry("properties\\default.xml"));

    // Any mode but reading goes to the disk, beside the pack.
    std::string loose = mFolder / "written.txt";
    // No pack entry lies behind a file opened for writing: mRecord stays null and mFP is a plain C
    // stream.
    PakFile* out = mPak.Open(loose, "w");
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(nullptr, out->mRecord);
    std::fputs("on disk", out->mFP);
    mPak.Close(out);
    EXPECT_EQ("on disk", TempFolder::ReadFile(loose));
    // A name that no pack holds and the disk lacks opens to null.
    EXPECT_EQ(nullptr, mPak.Open("data/missing.png", "rb"));
}

TEST_F(PakFixture, AnAbsoluteNameOpensAnEntryOnlyUnderTheCurrentFolder)
{
    AddPak("main.pak", {{"data\\x.png", "packed"}});
    // A name that is absolute but lies under the working folder is stripped to "DATA\X.PNG" and so
    // finds the entry; the same tail under any other root does not.
    EXPECT_EQ("packed", ReadEntry(Platform::WorkingFolder() + "/data/x.png"));
    EXPECT_EQ("<null>", ReadEntry("/nowhere/data/x.png"));
}

TEST_F(PakFixture, LooseFilesResolveIgnoringCaseAndSeparators)
{
    mFolder.WriteFile("Sounds/Voice/Hello.OGG", "loose bytes");
    AddPak("main.pak", {{"other", "x"}});
    // The disk holds "Sounds/Voice/Hello.OGG", yet the lower-case, backslashed name still opens
    // it.
    EXPECT_EQ("loose bytes", ReadEntry(mFolder.Path() + "\\sounds\\voice\\hello.ogg"));
}

TEST_F(PakFixture, SeekTellAndReadStayInsideTheEntry)
{
    AddPak("main.pak", {{"a.bin", "0123456789"}, {"b.bin", "abcdef"}});
    PakFile* file = mPak.Open("a.bin", "rb");
    ASSERT_NE(nullptr, file);
    struct Step
    {
        long offset;
        int origin;
        long position;
    } steps[] = {{0, SEEK_END, 10}, {-3, SEEK_CUR, 7}, {-20, SEEK_SET, 0}, {50, SEEK_SET, 10},
                 {-4, SEEK_END, 6}, {5, 99, 6}};
    for (const Step& step : steps)
    {
        // Seek reports success even when it clamps the position or ignores the origin.
        EXPECT_EQ(0, mPak.Seek(file, step.offset, step.origin));
        EXPECT_EQ(step.position, mPak.Tell(file));
    }
    // Four-byte elements on the last four bytes: one whole element; then on two bytes: none,
    // but the partial element is copied and the position moves.
    char buffer[16] = {};
    // At position 6 only four bytes remain, so three elements of four come back as one.
    EXPECT_EQ(1u, mPak.Read(buffer, 4, 3, file));
    EXPECT_EQ("6789", std::string(buffer, 4));
    EXPECT_NE(0, mPak.AtEnd(file));
    EXPECT_EQ(0u, mPak.Read(buffer, 1, 4, file));
    EXPECT_EQ(-1, mPak.GetChar(file));
    mPak.Seek(file, 4, SEEK_SET);
    // At position 4 six bytes remain: one whole element is counted, and the two extra bytes still
    // land in the buffer.
    EXPECT_EQ(1u, mPak.Read(buffer, 4, 2, file));
    EXPECT_EQ("456789", std::string(buffer, 6));
    // An element size of zero reads nothing and returns zero.
    EXPECT_EQ(0u, mPak.Read(buffer, 0, 4, file));
    mPak.Close(file);

    // The next entry's bytes are never reached from the first.
    EXPECT_EQ("abcdef", ReadEntry("b.bin"));
}

TEST_F(PakFixture, CharactersAndLinesDropCarriageReturns)
{
    AddPak("main.pak", {{"crlf", std::string("a\r\nb")}, {"lines", "abcdef\nxy"}});
    PakFile* file = mPak.Open("crlf", "rb");
    std::vector<int> chars;
    for (int i = 0; i < 4; ++i)
        chars.push_back(mPak.GetChar(file));
    // GetChar skips the carriage return, so four calls on "a\r\nb" give a, newline, b, then -1.
    EXPECT_EQ((std::vector<int>{'a', '\n', 'b', -1}), chars);
    mPak.Seek(file, 0, SEEK_SET);
    char raw[8];
    // Read returns the raw bytes, carriage return included.
    EXPECT_EQ(4u, mPak.Read(raw, 1, 8, file));
    EXPECT_EQ(std::string("a\r\nb"), std::string(raw, 4));
    mPak.Close(file);

    file = mPak.Open("lines", "rb");
    char line[16];
    // GetLine works like fgets with a size of 5: at most four characters plus the terminator,
    // stopping after a newline and returning null once nothing is left.
    EXPECT_EQ(std::string("abcd"), mPak.GetLine(line, 5, file));
    EXPECT_EQ(std::string("ef\n"), mPak.GetLine(line, 5, file));
    EXPECT_EQ(std::string("xy"), mPak.GetLine(line, 5, file));
    EXPECT_EQ(nullptr, mPak.GetLine(line, 5, file));
    mPak.Close(file);

    file = mPak.Open("lines", "rb");
    // At position 0 the pushed character is returned, but the position stays at 0 and the next
    // read still gives 'a'.
    EXPECT_EQ('z', mPak.UngetChar('z', file));
    EXPECT_EQ(0, mPak.Tell(file));
    EXPECT_EQ('a', mPak.GetChar(file));
    EXPECT_EQ('b', mPak.GetChar(file));
    // After two reads, pushing back only moves the position back one byte.
    mPak.UngetChar('q', file);
    EXPECT_EQ('b', mPak.GetChar(file)); // the stored byte, not the pushed one
    mPak.Close(file);
}

TEST_F(PakFixture, TheLastPackAddedWinsForAName)
{
    AddPak("first.pak", {{"shared.txt", "first"}, {"only1.txt", "one"}});
    AddPak("second.pak", {{"SHARED.TXT", "second"}, {"only2.txt", "two"}});
    // Both names normalise to "SHARED.TXT", so the second pack's entry replaces the first one's,
    // while names held by only one pack stay reachable.
    EXPECT_EQ("second", ReadEntry("shared.txt"));
    EXPECT_EQ("one", ReadEntry("only1.txt"));
    EXPECT_EQ("two", ReadEntry("only2.txt"));
}

TEST_F(PakFixture, SearchListsPackedMatchesInKeyOrderThenDiskMatches)
{
    AddPak("main.pak", {{"sounds\\foo\\b.ogg", "bb"},
                        {"sounds\\foo\\A.ogg", "a"},
                        {"sounds\\foo\\deep\\c.ogg", "ccc"},
                        {"sounds\\foobar.ogg", "x"},
                        {"sounds\\other\\d.ogg", "d"}});
    TempFolder disk;
    disk.WriteFile("Sounds/Foo/loose.wav", "1234");

    // The packs are searched under the current folder's names; the disk under the pattern.
    PakFindData data;
    std::vector<std::string> names;
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> attributes;
    // Matches come in the order of their upper-cased keys, A before B before DEEP. Each is
    // reported by its last segment in its original case, with its byte length as the size.
    // "sounds\foobar.ogg" is left out because the pattern requires the separator after "foo".
    PakFindHandle handle = mPak.FindFirst("sounds\\foo\\*.*", data);
    ASSERT_NE(nullptr, handle);
    do
    {
        names.push_back(data.mFileName);
        sizes.push_back(data.mFileSizeLow);
        attributes.push_back(data.mFileAttributes);
    } while (mPak.FindNext(handle, data));
    EXPECT_TRUE(mPak.FindEnd(handle));
    EXPECT_EQ((std::vector<std::string>{"A.ogg", "b.ogg", "c.ogg"}), names);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), sizes);
    // The entry from the deeper folder carries the directory attribute.
    EXPECT_EQ((std::vector<uint32_t>{0, 0, PakFindData::AttributeDirectory}), attributes);

    names.clear();
    // The disk search matches "FOO" against the folder "Foo" and lists "." and ".." as well.
    handle = mPak.FindFirst(disk.Path() + "/sounds/FOO/*.*", data);
    ASSERT_NE(nullptr, handle);
    do
        names.push_back(data.mFileName);
    while (mPak.FindNext(handle, data));
    mPak.FindEnd(handle);
    EXPECT_EQ((std::vector<std::string>{".", "..", "loose.wav"}), names);

    // A suffix after the star must end the key; a pattern without a star never matches packs.
    handle = mPak.FindFirst("sounds/*.OGG", data);
    ASSERT_NE(nullptr, handle);
    int count = 1;
    while (mPak.FindNext(handle, data))
        ++count;
    mPak.FindEnd(handle);
    // The star reaches across separators: all five entries under "sounds" end in ".OGG", including
    // the deeper ones.
    EXPECT_EQ(5, count);
    EXPECT_EQ(nullptr, mPak.FindFirst("sounds\\foo\\A.ogg", data));
    EXPECT_EQ(nullptr, mPak.FindFirst("nothing\\*.*", data));
}

// What the program saves into its data folder after the pack was made is what it reads from then
// on, also after a restart; a loose copy as old as the pack leaves the entry in charge.
TEST_F(PakFixture, ALooseFileSavedAfterThePackIsReadInsteadOfItsEntry)
{
    // Relative names now resolve on disk inside the temporary folder, which lets the restarted
    // interface add "main.pak" by its bare name.
    const TestSupport::ScopedWorkingFolder inside(mFolder.Path());
    ASSERT_TRUE(inside.Entered());
    namespace fs = std::filesystem;
    const std::string loose = mFolder.WriteFile("Scenes/Spots.xml", "as built");
    AddPak("main.pak", {{"scenes\\spots.xml", "packed"}, {"other.xml", "packed too"}});
    const fs::file_time_type packTime = fs::last_write_time(mFolder / "main.pak");
    // The loose copy is made five seconds older than the pack, so the entry wins.
    fs::last_write_time(loose, packTime - std::chrono::seconds(5));
    EXPECT_EQ("packed", ReadEntry("scenes/spots.xml"));

    mFolder.WriteFile("Scenes/Spots.xml", "saved");
    // Five seconds newer than the pack, the rewritten loose file wins, while the other entry is
    // still read from the pack.
    fs::last_write_time(loose, packTime + std::chrono::seconds(5));
    EXPECT_EQ("saved", ReadEntry("scenes/spots.xml"));
    EXPECT_EQ("packed too", ReadEntry("other.xml"));

    // A new interface over the same pack makes the same choice, so the choice rests on the files'
    // times and not on anything the first interface holds.
    PakInterface restarted(Phrase);
    ASSERT_TRUE(restarted.AddPakFile("main.pak"));
    PakFile* file = restarted.Open("scenes\\spots.xml", "rb");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("saved", ReadAll(restarted, file));
    restarted.Close(file);
}

TEST_F(PakFixture, EntriesCarryTheirTimeStamps)
{
    AddPak("main.pak", {{"one", "1"}, {"two", "2"}});
    PakFindData data;
    // Only "TWO" starts with T, and both of its time fields carry the same stamp.
    PakFindHandle handle = mPak.FindFirst("t*", data);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(1001u, data.mLastWriteTime);
    EXPECT_EQ(1001u, data.mCreationTime);
    mPak.FindEnd(handle);
}

// Packs that must be refused, with the error text each leaves.
TEST(PakInterfaceRejects, WrongOrDamagedPacksLeaveAClearErrorAndAddNothing)
{
    TempFolder folder;
    NoProcessInterface none;
    // Two records for entries of 3 and 4 bytes; the cases follow them with seven data bytes, or
    // with six to cut off b.txt.
    std::string entries = Record("a.txt", 3) + Record("b.txt", 4);
    // In the 4 GB case, 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, and the pack must still be
    // refused at a.txt.
    struct Case
    {
        const char* what;
        std::string plain;
        std::string error;
    } cases[] = {
        {"wrong magic", Header(0x12345678) + entries + "\x80" + "aaabbbb", "Invalid File or Invalid Password."},
        {"version 1", Header(Lumo::PakMagic, 1) + entries + "\x80" + "aaabbbb",
         "Invalid Version or Invalid Password."},
        {"no end record", Header() + entries, "Damaged Pack File: Entry Table Cut Off."},
        {"cut in a name", Header() + Record("a.txt", 3).substr(0, 4), "Damaged Pack File: Entry Table Cut Off."},
        {"name longer than the file", Header() + std::string("\0\xff", 2) + "abc",
         "Damaged Pack File: Entry Table Cut Off."},
        {"cut in a size", Header() + Record("a.txt", 3).substr(0, 9), "Damaged Pack File: Entry Table Cut Off."},
        {"data beyond the end", Header() + entries + "\x80" + "aaabbb",
         "Damaged Pack File: Entry 'b.txt' Beyond End of File."},
        {"an entry without a name", Header() + Record("a.txt", 3) + Record("", 0) + "\x80" + "aaa",
         "Damaged Pack File: Entry Without a Name."},
        {"size beyond 4 GB", Header() + Record("a.txt", 0xFFFFFFF0u) + Record("b.txt", 0x20) + "\x80" + "x",
         "Damaged Pack File: Entry 'a.txt' Beyond End of File."},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh interface, so no earlier pack can satisfy the Open below.
        PakInterface pak(Phrase);
        std::string path = folder.WriteFile("bad.pak", Scramble(c.plain));
        EXPECT_FALSE(pak.AddPakFile(path)) << c.what;
        EXPECT_EQ(c.error, pak.GetErrorText()) << c.what;
        // A refused pack leaves none of its entries behind.
        EXPECT_EQ(nullptr, pak.Open("a.txt", "rb")) << c.what;
    }

    // A pack made with another phrase reads as a wrong magic.
    PakInterface pak(Phrase);
    // The third argument gives BuildPak a phrase other than the one the interface was built with.
    ASSERT_EQ("", BuildPak(folder / "other.pak", {{"a.txt", "abc"}}, "another phrase here"));
    EXPECT_FALSE(pak.AddPakFile(folder / "other.pak"));
    EXPECT_EQ("Invalid File or Invalid Password.", pak.GetErrorText());

    // Missing and empty packs fail without touching the error text.
    PakInterface fresh(Phrase);
    EXPECT_FALSE(fresh.AddPakFile(folder / "missing.pak"));
    EXPECT_FALSE(fresh.AddPakFile(folder.WriteFile("empty.pak", "")));
    EXPECT_EQ("", fresh.GetErrorText());

    // A good pack still loads after a damaged one.
    ASSERT_EQ("", BuildPak(folder / "good.pak", {{"a.txt", "abc"}}));
    // This interface refused a pack above, yet it still accepts a good one and opens it in text
    // mode.
    EXPECT_TRUE(pak.AddPakFile(folder / "good.pak"));
    PakFile* file = pak.Open("a.txt", "r");
    ASSERT_NE(nullptr, file);
    pak.Close(file);
}

TEST(PakBuilder, RefusesNamesThatDoNotFitTheTable)
{
    Lumo::PakBuilder builder;
    // Names from 1 to 255 bytes are accepted; an empty name or one of 256 bytes is refused.
    EXPECT_FALSE(builder.AddFile(std::string(256, 'n'), "x"));
    EXPECT_FALSE(builder.AddFile("", "x"));
    EXPECT_TRUE(builder.AddFile(std::string(255, 'n'), "x"));
}

TEST(PakFileCalls, WithoutAnInterfaceTheCallsUseTheCRuntime)
{
    TempFolder folder;
    NoProcessInterface none;
    // After NoProcessInterface is in place, GetProcessPakInterface returns null, so the calls
    // below go straight to the disk.
    ASSERT_EQ(nullptr, GetProcessPakInterface());
    EXPECT_EQ(nullptr, PakFileOpen(folder / "missing.txt", "r"));

    folder.WriteFile("Data/Loose.txt", "0123456789");
    // The lookup ignores case and separators on disk, just as it does for packs.
    PakFile* file = PakFileOpen(folder.Path() + "\\data\\loose.TXT", "rb");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0, PakFileSeek(file, 0, SEEK_END));
    EXPECT_EQ(10, PakFileTell(file));
    PakFileSeek(file, 3, SEEK_SET);
    char bytes[4];
    // From position 3, two elements of two bytes read "3456".
    EXPECT_EQ(2u, PakFileRead(bytes, 2, 2, file));
    EXPECT_EQ("3456", std::string(bytes, 4));
    EXPECT_EQ('7', PakFileGetChar(file));
    // Pushing back the character just read returns it again; Eof stays zero because no read has
    // gone past the end.
    PakFileUngetChar('7', file);
    EXPECT_EQ('7', PakFileGetChar(file));
    EXPECT_EQ(0, PakFileEof(file));
    EXPECT_EQ(0, PakFileClose(file));

    PakFindData data;
    // The search matches the folder "DATA" regardless of case and finds one file of ten bytes.
    PakFindHandle search = PakFindFirstFile(folder.Path() + "\\DATA\\*.txt", data);
    ASSERT_NE(nullptr, search);
    EXPECT_EQ("Loose.txt", data.mFileName);
    EXPECT_EQ(10u, data.mFileSizeLow);
    EXPECT_FALSE(PakFindNextFile(search, data));
    EXPECT_TRUE(PakFindClose(search));
}

// A name the packs do not hold is read from the disk by the name the packs were searched for, so
// its ".." segments never climb above the folder, and one that still leads above it opens and
// lists nothing; with no interface the calls read it the same way.
TEST(PakFileCalls, ADiskNameMeansWhatItWouldMeanInAPack)
{
    TempFolder root;
    root.WriteFile("secret.txt", "above");
    root.WriteFile("data/Secret.txt", "inside");
    root.WriteFile("data/sub/x.txt", "x");
    const std::string oldWorking = Platform::WorkingFolder();
    // With "data" as the working folder, "../secret.txt" would reach the file above it.
    ASSERT_TRUE(Platform::SetWorkingFolder(root / "data"));
    const struct
    {
        const char* name;
        const char* bytes;  // null: nothing opens
    } cases[] = {
        {"a/../../secret.txt", "inside"},
        {"A\\..\\..\\..\\SECRET.TXT", "inside"},
        {"sub/../../secret.txt", "inside"},
        {"sub/./x.txt", "x"},
        {"nothing/../../x.txt", nullptr},
        {"../secret.txt", nullptr},
        {"..\\secret.txt", nullptr},
        {"..//secret.txt", nullptr},
        {"./../secret.txt", "inside"},
        {"sub/../../../secret.txt", "inside"},
    };
    // Each round first installs a NoProcessInterface; the first round then adds a pack that holds
    // only "other.txt", so every disk name still reaches the disk.
    for (const bool withInterface : {true, false})
    {
        NoProcessInterface none;
        std::unique_ptr<ProcessInterface> pak;
        if (withInterface)
        {
            pak = std::make_unique<ProcessInterface>();
            ASSERT_EQ("", BuildPak(root / "main.pak", {{"other.txt", "packed"}}));
            ASSERT_TRUE((*pak)->AddPakFile(root / "main.pak"));
        }
        for (const auto& c : cases)
        {
            // Every name is tried both relative and prefixed with the working folder, and both
            // spellings must give the same result.
            for (const std::string& name : {std::string(c.name), Platform::WorkingFolder() + "/" + c.name})
            {
                SCOPED_TRACE(name + (withInterface ? " through the interface" : " without one"));
                PakFile* file = PakFileOpen(name, "rb");
                ASSERT_EQ(c.bytes != nullptr, file != nullptr);
                if (file == nullptr)
                    continue;
                char bytes[16] = {};
                EXPECT_EQ(c.bytes, std::string(bytes, PakFileRead(bytes, 1, sizeof bytes, file)));
                PakFileClose(file);
            }
        }
        // A search lists the folder itself, never the one above it.
        for (const std::string& pattern : {std::string("*.txt"), std::string("../*.txt"), std::string("..\\*.*"),
                                           Platform::WorkingFolder() + "/../*.txt"})
        {
            SCOPED_TRACE(pattern);
            std::set<std::string> names;
            PakFindData data;
            PakFindHandle search = PakFindFirstFile(pattern, data);
            // A null handle means no match, so the loop body never runs.
            for (bool more = search != nullptr; more; more = PakFindNextFile(search, data))
                names.insert(data.mFileName);
            if (search)
                PakFindClose(search);
            std::set<std::string> expected;
            // Only "*.txt" lists anything: the packed "other.txt" when the interface exists, plus
            // the disk's "Secret.txt"; "x.txt" lies in "sub" and is not listed.
            if (pattern == "*.txt")
                expected = withInterface ? std::set<std::string>{"other.txt", "Secret.txt"}
                                         : std::set<std::string>{"Secret.txt"};
            EXPECT_EQ(expected, names);
        }
    }
    // The working folder is process-wide, so it is put back for the tests that follow.
    Platform::SetWorkingFolder(oldWorking);
}

TEST(PakFileCalls, TheFirstInterfaceStaysTheProcessOne)
{
    NoProcessInterface none;
    {
        PakInterface first(Phrase);
        EXPECT_EQ(&first, GetProcessPakInterface());
        PakInterface second(Phrase);
        // Creating a second interface does not replace the first as the process interface.
        EXPECT_EQ(&first, GetProcessPakInterface());
    }
    // A destroyed interface is withdrawn rather than left dangling.
    EXPECT_EQ(nullptr, GetProcessPakInterface());
}

TEST(PakFileCalls, PackedAndLooseFilesReadThroughOneHandleType)
{
    TempFolder folder;
    ProcessInterface pak;
    ASSERT_EQ("", BuildPak(folder / "main.pak", {{"packed.txt", "from the pack"}}));
    ASSERT_TRUE(pak->AddPakFile(folder / "main.pak"));
    folder.WriteFile("loose.txt", "from the disk");

    for (const std::string& name : {std::string("PACKED.txt"), folder / "LOOSE.TXT"})
    {
        PakFile* file = PakFileOpen(name, "r");
        ASSERT_NE(nullptr, file) << name;
        char bytes[32] = {};
        size_t got = PakFileRead(bytes, 1, sizeof(bytes), file);
        // Both texts are 13 bytes long, and reading them to the end sets Eof for the packed file
        // and the loose one alike.
        EXPECT_EQ(13u, got);
        EXPECT_NE(0, PakFileEof(file));
        PakFileClose(file);
    }

    // A search runs through the packs first, then through the disk.
    PakFindData data;
    std::set<std::string> found;
    PakFindHandle search = PakFindFirstFile("*.txt", data);
    ASSERT_NE(nullptr, search);
    // The first match comes from the pack, ahead of "loose.txt" on disk.
    EXPECT_EQ("packed.txt", data.mFileName);
    PakFindClose(search);
}
