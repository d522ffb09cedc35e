#include "game/base/ProfileDB.h"

#include "StoreTestApp.h"

#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "platform/Paths.h"
#include "support/Growth.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

using GameState::ProfileDB;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

namespace
{
// Players in a temporary application-data folder, beside a sentinel file outside it that no
// deletion may reach.
class ProfileDBTest : public ::testing::Test
{
protected:
    ProfileDBTest()
    {
        mSentinel = mTemp.WriteFile("outside/sentinel.txt", "keep");
        mTemp.WriteFile("AppData/users/.keep", "");
        mAppData = mTemp / "AppData/";
        Lumo::SetAppDataFolder(mAppData);
    }
    ~ProfileDBTest() override { Lumo::SetAppDataFolder(""); }

    std::string UsersDat() const { return TempFolder::ReadFile(mAppData + "users.dat"); }
    void WriteUsersDat(const std::string& text) const { mTemp.WriteFile("AppData/users.dat", text); }
    // The damaged copies beside it: "users.dat.bad", "users.dat.bad1", ...
    static std::string CopyName(size_t number)
    {
        return number == 0 ? "users.dat.bad" : "users.dat.bad" + std::to_string(number);
    }
    // A save file in the player's folder, written as the game would.
    void WriteSave(ProfileDB& db, const std::string& player) const
    {
        const std::string path = db.GetSavePath("SaveState", player);
        ASSERT_FALSE(path.empty()) << player;
        Lumo::MakeDirs(Lumo::GetFileDir(path));
        std::ofstream(NativePath(path), std::ios::binary) << player;
    }
    static std::string NativePath(const std::string& dataPath) { return Platform::ResolvePath(dataPath); }
    bool SaveSurvives(ProfileDB& db, const std::string& player) const
    {
        return TempFolder::ReadFile(NativePath(db.GetSavePath("SaveState", player))) == player;
    }

    TempFolder mTemp;
    std::string mSentinel;
    std::string mAppData;
};

TEST_F(ProfileDBTest, UsersDatBytesAndRoundTrip)
{
    const std::string odd = "Zo\xEB & \"Q\" <x>";  // Windows-1252, with quotes and an ampersand
    {
        ProfileDB db;
        ASSERT_TRUE(db.NewUser("Ann"));
        db.SetInt("User_Current_Level", 3);
        db.SetFloat("Speed", 0.5);
        db.SetString("USER_SAVE_PATH", "a & \"b\"");
        db.SetBool("USER_HAS_SAVE", true);
        db.SetBool("IN_TUTORIAL", false);
        ASSERT_TRUE(db.NewUser(odd));
        db.SetInt("Big", INT_MIN);
        db.SetFloat("Huge", 1e300);  // beyond single precision: written at its largest value
        EXPECT_FALSE(db.NewUser("Ann"));
    }
    EXPECT_EQ(UsersDat(), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                          "<Users>\n"
                          "\t<User id=\"Ann\" path=\"Ann\">\n"
                          "\t\t<Integer id=\"User_Current_Level\" value=\"3\"/>\n"
                          "\t\t<Float id=\"Speed\" value=\"0.500000\"/>\n"
                          "\t\t<String id=\"USER_SAVE_PATH\" value=\"a &amp; &quot;b&quot;\"/>\n"
                          "\t\t<Bool id=\"IN_TUTORIAL\" value=\"0\"/>\n"
                          "\t\t<Bool id=\"USER_HAS_SAVE\" value=\"1\"/>\n"
                          "\t</User>\n"
                          "\t<User id=\"Zo\xEB &amp; &quot;Q&quot; &lt;x&gt;\" path=\"user1ZoQx\">\n"
                          "\t\t<Integer id=\"Big\" value=\"-2147483648\"/>\n"
                          "\t\t<Float id=\"Huge\" value=\"" + std::to_string(FLT_MAX) + "\"/>\n"
                          "\t</User>\n"
                          "</Users>\n");

    ProfileDB db;
    ASSERT_EQ(db.GetUserCount(), 2);
    EXPECT_EQ(db.GetUserName(1), odd);
    EXPECT_EQ(db.GetUserFolder(odd), "user1ZoQx");
    EXPECT_EQ(db.GetCurrentUserName(), "");
    EXPECT_EQ(db.GetInt("User_Current_Level", -1), -1);  // no current player: defaults
    ASSERT_TRUE(db.SelectUser("Ann"));
    EXPECT_EQ(db.GetInt("User_Current_Level", 0), 3);
    EXPECT_EQ(db.GetFloat("Speed", 0), 0.5);
    EXPECT_EQ(db.GetString("USER_SAVE_PATH", ""), "a & \"b\"");
    EXPECT_TRUE(db.GetBool("USER_HAS_SAVE", false));
    EXPECT_FALSE(db.GetBool("IN_TUTORIAL", true));
    EXPECT_EQ(db.GetInt("USER_HAS_SAVE", 7), 7);  // keys of different kinds are apart
    ASSERT_TRUE(db.SelectUser(odd));
    EXPECT_EQ(db.GetInt("Big", 0), INT_MIN);
    EXPECT_EQ(db.GetFloat("Huge", 0), FLT_MAX);
}

TEST_F(ProfileDBTest, ValuesReadAsWrittenByHand)
{
    WriteUsersDat("<Users><user id=\"Bo\" path=\"Bo\">"
                  "<Integer id=\"over\" value=\"99999999999\"/><Integer id=\"under\" value=\"-99999999999\"/>"
                  "<Integer id=\"text\" value=\"12abc\"/><Float id=\"far\" value=\"-1e999\"/>"
                  "<Bool id=\"a\" value=\"yes\"/><Bool id=\"b\" value=\"True\"/><Bool id=\"c\" value=\"TRUE\"/>"
                  "<Integer id=\"novalue\"/></user>"
                  "<User path=\"x\"/><User id=\"\" path=\"y\"/><User id=\"Bo\" path=\"Second\"/></Users>");
    ProfileDB db;
    ASSERT_EQ(db.GetUserCount(), 1);  // no id, an empty one and a repeated one are not players
    EXPECT_EQ(db.GetUserFolder("Bo"), "Bo");
    ASSERT_TRUE(db.SelectUser("Bo"));
    EXPECT_EQ(db.GetInt("over", 0), INT_MAX);
    EXPECT_EQ(db.GetInt("under", 0), INT_MIN);
    EXPECT_EQ(db.GetInt("text", 0), 12);
    EXPECT_EQ(db.GetFloat("far", 0), -FLT_MAX);
    EXPECT_TRUE(db.GetBool("a", false));
    EXPECT_FALSE(db.GetBool("b", true));
    EXPECT_TRUE(db.GetBool("c", false));
    EXPECT_EQ(db.GetInt("novalue", 5), 5);
    EXPECT_EQ(db.GetUserName(-1), "Bo");
    EXPECT_EQ(db.GetUserName(1), "(empty)");
    EXPECT_EQ(db.GetUserName(-2), "(empty)");

    db.ResetCurrentUser();
    EXPECT_EQ(db.GetInt("over", 0), 0);
    EXPECT_FALSE(db.SelectUser("bo"));  // names are exact
    EXPECT_FALSE(db.HasCurrentUser());
    EXPECT_EQ(db.GetSavePath("SaveState"), "");  // no player: no path, never the shared folder
    EXPECT_EQ(db.GetSavePath("SaveState", "Nobody"), "");
    db.SetInt("lost", 1);
    EXPECT_EQ(db.GetInt("lost", 0), 0);
}

TEST_F(ProfileDBTest, FolderChoicesNeverCollide)
{
    mTemp.WriteFile("AppData/users/cy/old.sav", "left behind");
    struct Step { const char* action; const char* name; const char* folder; };
    const Step steps[] = {
        {"new", "Ann", "Ann"},
        {"new", "b c", "user1bc"},       // a dropped character: the player count and the letters
        {"delete", "Ann", ""},
        {"new", "b-c", "user0bc"},       // the count would give user1bc again: the smallest free number
        {"new", "ANN", "ANN"},           // Ann's folder is gone
        {"new", "Ann", "user0Ann"},      // "ANN" resolves to the same folder
        {"new", "Cy", "user0Cy"},        // a folder of that name lies on disk
        {"new", "!!!", "user5"},
        {"new", "???", "user6"},
    };
    ProfileDB db;
    for (const Step& step : steps)
    {
        if (std::string(step.action) == "delete")
        {
            EXPECT_TRUE(db.DeleteUser(step.name));
            continue;
        }
        ASSERT_TRUE(db.NewUser(step.name)) << step.name;
        EXPECT_EQ(db.GetCurrentUserName(), step.name);
        EXPECT_EQ(db.GetUserFolder(), step.folder) << step.name;
        WriteSave(db, step.name);
    }
    // Deleting each player leaves every other player's save.
    std::set<std::string> left;
    for (int i = 0; i < db.GetUserCount(); ++i)
        left.insert(db.GetUserName(i));
    while (!left.empty())
    {
        const std::string gone = *left.begin();
        left.erase(left.begin());
        ASSERT_TRUE(db.SelectUser(gone));
        EXPECT_TRUE(db.DeleteUser());
        EXPECT_FALSE(db.HasCurrentUser());
        for (const std::string& other : left)
            EXPECT_TRUE(SaveSurvives(db, other)) << other << " after deleting " << gone;
    }
    EXPECT_EQ(TempFolder::ReadFile(mAppData + "users/cy/old.sav"), "left behind");
    EXPECT_FALSE(db.DeleteUser("Ann"));
    EXPECT_FALSE(db.NewUser(""));
}

// A megabyte of players in each shape that once made loading quadratic or worse: names that
// clean to one plain name (7 s already at 32 KB, growing as the cube), players sharing one folder
// (43 s), and players without a folder beside many folders on disk, which were listed again for
// each folder tried (112 s). Each loads, and one more player of the shape is made, in time that
// grows with the size of the input alone; every folder is the one the rules choose.
TEST_F(ProfileDBTest, AMegabyteOfPlayersLoadsInLinearTime)
{
    // A distinct run of characters that cleaning drops, for each number.
    auto dropped = [](size_t number) {
        const std::string digits = "!#$%()*+,-.:;=?@[]^_`{|}~";
        std::string text;
        do
        {
            text += digits[number % digits.size()];
            number /= digits.size();
        } while (number != 0);
        return text;
    };
    auto numbered = [](const char* prefix, size_t number) { return prefix + std::to_string(number); };
    using Expected = std::vector<std::pair<size_t, std::string>>;  // player number, folder
    const size_t kOnDisk = 5000;
    struct Shape
    {
        const char* what;
        std::function<std::string(size_t)> name;
        const char* path;
        size_t onDisk;  // folders "P0", "P1", ... left on disk
        std::function<Expected(size_t)> expected;  // for n players read; player n is made after
    } shapes[] = {
        {"names that clean to one plain name", [&](size_t i) { return "a" + dropped(i); }, "", 0,
         [&](size_t n) {
             return Expected{{0, numbered("user", n) + "a"}, {1, "user0a"}, {n - 1, numbered("user", n - 2) + "a"},
                             {n, numbered("user", n - 1) + "a"}};
         }},
        {"players sharing one folder", [&](size_t i) { return numbered("p", i); }, "Shared", 0,
         [&](size_t n) { return Expected{{0, "Shared"}, {1, "p1"}, {n, numbered("p", n)}}; }},
        {"players without a folder beside many on disk", [&](size_t i) { return numbered("p", i); }, "", kOnDisk,
         [&](size_t n) {
             return Expected{{0, "user0p0"}, {kOnDisk - 1, numbered("user0p", kOnDisk - 1)},
                             {kOnDisk, numbered("p", kOnDisk)}, {n, numbered("p", n)}};
         }},
    };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.what);
        // A players file of about the given size in the application-data folder, with folders on
        // disk in proportion to it; the number of players it holds. The folders are made once a
        // folder: before each later run only what a run added goes again.
        auto write = [&](const std::string& appData, size_t bytes) {
            const size_t folders = shape.onDisk * bytes / (1u << 20);
            const fs::path users = appData + "users";
            if (!fs::exists(users))
            {
                fs::create_directories(users);
                for (size_t i = 0; i < folders; ++i)
                    fs::create_directories(users / numbered("P", i));
            }
            else
            {
                std::set<std::string> made;
                for (size_t i = 0; i < folders; ++i)
                    made.insert(numbered("P", i));
                for (const fs::directory_entry& entry :
                     std::vector<fs::directory_entry>(fs::directory_iterator(users), fs::directory_iterator()))
                    if (made.count(entry.path().filename().string()) == 0)
                        fs::remove_all(entry.path());
            }
            std::string text = "<Users>";
            size_t count = 0;
            while (text.size() < bytes)
                text += "<User id=\"" + shape.name(count++) + "\" path=\"" + shape.path + "\"/>";
            std::ofstream(appData + "users.dat", std::ios::binary) << text + "</Users>";
            return count;
        };

        // A player more costs about as much in a large file as in a small one (a part of the work
        // is the same for any file, and cancels); the quadratic loads cost a player more the more
        // there were. Each size has an application-data folder of its own.
        constexpr int kStep = 16;
        auto appData = [&](int size) { return mAppData + "size" + std::to_string(size) + "/"; };
        size_t counts[3] = {};
        std::optional<ProfileDB> measured;
        const double growth = TestSupport::PerElementGrowth(
            [&](int size) {
                measured.reset();
                Lumo::SetAppDataFolder(appData(size));
                counts[size] = write(appData(size), (1u << 11) << (4 * size));
            },
            [&](int size) {
                measured.emplace();
                EXPECT_TRUE(measured->NewUser(shape.name(counts[size])));
            },
            kStep);
        EXPECT_LT(growth, TestSupport::MostLinearGrowth(kStep));
        measured.reset();
        Lumo::SetAppDataFolder(mAppData);
        for (int size = 0; size < 3; ++size)
            fs::remove_all(appData(size));

        // A megabyte, checked.
        {
            const size_t count = write(mAppData, 1u << 20);
            ProfileDB db;
            ASSERT_TRUE(db.NewUser(shape.name(count)));

            ASSERT_EQ(db.GetUserCount(), static_cast<int>(count + 1));
            std::set<std::string> folders;
            for (size_t i = 0; i <= count; ++i)
            {
                const std::string folder = db.GetUserFolder(shape.name(i));
                ASSERT_EQ(db.SanitizeName(folder), folder) << i;
                ASSERT_TRUE(folders.insert(Lumo::ToLowerCase(folder)).second) << i << " shares " << folder;
            }
            for (const auto& [number, folder] : shape.expected(count))
                EXPECT_EQ(db.GetUserFolder(shape.name(number)), folder) << number;
        }
        fs::remove_all(mAppData + "users");
    }
}

TEST_F(ProfileDBTest, HostilePathsInUsersDatReachNothingOutside)
{
    // Each player's path as a hand-edited file might give it; the last shares Ann's folder.
    const char* const paths[] = {"", "..", "../../outside", "/tmp", "a/b", "C:\\x", ".", "Ann\\..", "ANN"};
    std::string text = "<Users><User id=\"Ann\" path=\"Ann\"/>";
    for (size_t i = 0; i < sizeof paths / sizeof paths[0]; ++i)
        text += "<User id=\"p" + std::to_string(i) + "\" path=\"" + paths[i] + "\"/>";
    WriteUsersDat(text + "</Users>");
    mTemp.WriteFile("AppData/keep.txt", "shared");

    ProfileDB db;
    ASSERT_EQ(db.GetUserCount(), 10);
    std::set<std::string> folders;
    for (int i = 0; i < db.GetUserCount(); ++i)
    {
        const std::string name = db.GetUserName(i);
        const std::string folder = db.GetUserFolder(name);
        EXPECT_EQ(db.SanitizeName(folder), folder) << name;
        EXPECT_FALSE(folder.empty()) << name;
        EXPECT_TRUE(folders.insert(Lumo::ToLowerCase(folder)).second) << name << " shares " << folder;
        EXPECT_EQ(db.GetSavePath("SaveState", name), mAppData + "users\\" + folder + "\\SaveState.sav");
        WriteSave(db, name);
    }
    EXPECT_EQ(db.GetUserFolder("Ann"), "Ann");

    // A link planted in a player's folder points at the sentinel's folder.
    fs::create_directory_symlink(mTemp / "outside", NativePath(Lumo::GetFileDir(db.GetSavePath("x", "p0"))) + "/link");
    for (size_t i = 0; i < sizeof paths / sizeof paths[0]; ++i)
        EXPECT_TRUE(db.DeleteUser("p" + std::to_string(i)));
    EXPECT_TRUE(SaveSurvives(db, "Ann"));
    EXPECT_EQ(TempFolder::ReadFile(mSentinel), "keep");
    EXPECT_EQ(TempFolder::ReadFile(mAppData + "keep.txt"), "shared");
    EXPECT_TRUE(fs::exists(mTemp / "AppData/users"));
}

TEST_F(ProfileDBTest, ADamagedUsersDatKeepsEveryValueReadAndEveryDamagedCopy)
{
    // Ann's record holds her level, save path and "has save" in the order the game writes them.
    const std::string savePath = Lumo::GetAppDataFolder() + "users\\Ann\\SaveState.sav";
    const std::string whole = "<Users>\n\t<User id=\"Ann\" path=\"Ann\">\n"
                              "\t\t<Integer id=\"User_Current_Level\" value=\"4\"/>\n"
                              "\t\t<String id=\"USER_SAVE_PATH\" value=\"" + savePath + "\"/>\n"
                              "\t\t<Bool id=\"USER_HAS_SAVE\" value=\"1\"/>\n\t</User>\n"
                              "\t<User id=\"Bo\" path=\"Bo\">\n\t\t<Integer id=\"User_Current_Level\" value=\"2\"/>\n\t</User>\n"
                              "</Users>\n";
    auto before = [&whole](const char* text) { return whole.substr(0, whole.find(text)); };
    struct Case
    {
        const char* what;
        std::string bytes;
        int players;
        int level;         // Ann's, -1 when she was lost
        bool savePath;     // her save path was kept
        bool hasSave;
        bool saveFile = false;  // her save file is on disk
    };
    const Case cases[] = {
        {"cut inside the save path", before("SaveState.sav"), 1, 4, false, false, true},
        {"cut inside her last value", before("\"1\"/>"), 1, 4, true, false},
        // The save her record names is still there: it is offered again.
        {"cut inside her last value, her save there", before("\"1\"/>"), 1, 4, true, true, true},
        {"cut before her end tag", before("\t</User>\n\t<User id=\"Bo\""), 1, 4, true, true},
        {"cut inside Bo", before("value=\"2\""), 2, 4, true, true},
        {"no end of the root", before("</Users>"), 2, 4, true, true},
        {"broken tag", before("<User id=\"Bo\"") + "<User id=\"Bo\" <<>></Users>", 1, 4, true, true},
        {"cut inside her start tag", before("path=\"Ann\""), 0, -1, false, false},
        {"empty", "", 0, -1, false, false},
    };
    std::vector<std::string> copies;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteUsersDat(c.bytes);
        if (c.saveFile)
            mTemp.WriteFile("AppData/users/Ann/SaveState.sav", "save");
        else
            fs::remove_all(mAppData + "users/Ann");
        std::string notice;
        {
            ProfileDB db;  // reads the file
            notice = db.TakeDamageNotice();
            EXPECT_EQ(db.TakeDamageNotice(), "");  // told once
        }
        // The copy is new, numbered after the earlier ones, unless the same damage is kept
        // already; each earlier copy is intact, and past the fifth the newest takes the last name.
        const auto same = std::find(copies.begin(), copies.end(), c.bytes);
        const size_t number = same != copies.end() ? same - copies.begin() : std::min<size_t>(copies.size(), 4);
        if (number == copies.size())
            copies.push_back(c.bytes);
        copies[number] = c.bytes;
        const std::string copy = CopyName(number);
        for (size_t i = 0; i < copies.size(); ++i)
            EXPECT_EQ(TempFolder::ReadFile(mAppData + CopyName(i)), copies[i]);
        EXPECT_NE(notice.find("damaged:\n\"" + Platform::ResolvePath(mAppData + "users.dat") + "\""), std::string::npos)
            << notice;
        EXPECT_NE(notice.find(Platform::ResolvePath(mAppData + copy)), std::string::npos) << notice;

        // What was read survives the rewrite at exit.
        ProfileDB again;
        EXPECT_TRUE(again.LoadUsers());
        EXPECT_EQ(again.TakeDamageNotice(), "");
        EXPECT_EQ(again.GetUserCount(), c.players);
        if (c.level < 0)
            continue;
        ASSERT_TRUE(again.SelectUser("Ann"));
        EXPECT_EQ(again.GetInt("User_Current_Level", -1), c.level);
        EXPECT_EQ(again.GetString("USER_SAVE_PATH", ""), c.savePath ? savePath : "");
        EXPECT_EQ(again.GetBool("USER_HAS_SAVE", false), c.hasSave);
    }
    // A missing file is no damage: no players, nothing copied, nothing to tell.
    std::remove((mAppData + "users.dat").c_str());
    ProfileDB none;
    EXPECT_EQ(none.GetUserCount(), 0);
    EXPECT_EQ(none.TakeDamageNotice(), "");
    EXPECT_FALSE(fs::exists(mAppData + CopyName(copies.size())));
}

// A rewrite that keeps failing leaves the same damaged file at every start: it is kept once. New
// damage at every start fills five copies, the first four kept and the last the newest.
TEST_F(ProfileDBTest, DamagedCopiesOfThePlayersFileAreBounded)
{
    for (int start = 0; start < 40; ++start)
    {
        WriteUsersDat("<Users><User id=\"Ann\"");
        ProfileDB db;
        EXPECT_NE(db.TakeDamageNotice().find(Platform::ResolvePath(mAppData + CopyName(0))), std::string::npos);
    }
    EXPECT_EQ(TempFolder::ReadFile(mAppData + CopyName(0)), "<Users><User id=\"Ann\"");
    EXPECT_FALSE(fs::exists(mAppData + CopyName(1)));

    for (int start = 1; start < 40; ++start)
    {
        WriteUsersDat("<Users><User id=\"Ann" + std::to_string(start) + "\"");
        ProfileDB db;
    }
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(TempFolder::ReadFile(mAppData + CopyName(i)), "<Users><User id=\"Ann" + std::to_string(i) + "\"");
    EXPECT_EQ(TempFolder::ReadFile(mAppData + CopyName(4)), "<Users><User id=\"Ann39\"");
    EXPECT_FALSE(fs::exists(mAppData + CopyName(5)));
}

// What a reader of XML 1.0 accepts as the document's bytes under the encoding it declares,
// Windows-1252: only the five entities every reader knows and numbers of characters XML has
// follow an '&'; no byte the code page leaves undefined stands as a byte, and no control
// character inside a value (a reader would take a line feed, tab or carriage return there for a
// space).
void ExpectWellFormedEntities(const std::string& text)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
    ASSERT_EQ(text.rfind(declaration, 0), 0u) << text;
    bool quoted = false;
    for (size_t at = declaration.size(); at < text.size(); ++at)
    {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '&')
        {
            const size_t end = text.find(';', at);
            ASSERT_NE(end, std::string::npos) << text.substr(at, 8);
            const std::string name = text.substr(at + 1, end - at - 1);
            if (name != "lt" && name != "gt" && name != "amp" && name != "quot" && name != "apos")
            {
                const bool hex = name.rfind("#x", 0) == 0;
                ASSERT_TRUE(name.size() > (hex ? 2u : 1u) && name[0] == '#') << name;
                const unsigned long code = std::stoul(name.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10);
                EXPECT_TRUE(code == 9 || code == 10 || code == 13 || (code >= 0x20 && code <= 0xD7FF) ||
                            (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF))
                    << name;
            }
            at = end;
            continue;
        }
        if (byte == '"')
            quoted = !quoted;
        EXPECT_TRUE(byte >= 0x20 || (!quoted && (byte == '\n' || byte == '\t')))
            << "byte " << int(byte) << " at " << at;
        EXPECT_TRUE(byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D)
            << "byte " << int(byte) << " at " << at;
    }
}

TEST_F(ProfileDBTest, NamesAreTrimmedBlankOnesRefusedAndTheFileIsWellFormed)
{
    const struct
    {
        const char* typed;
        const char* kept;  // null: refused
    } cases[] = {
        {"  Ann  ", "Ann"},
        {"A  B   C", "A  B   C"},  // inner runs of spaces are the player's own
        {"\tCy\r\n", "Cy"},
        {"   ", nullptr},
        {"", nullptr},
        {" Ann", nullptr},  // the same name once trimmed
    };
    {
        ProfileDB db;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.typed);
            const int count = db.GetUserCount();
            EXPECT_EQ(db.NewUser(c.typed), c.kept != nullptr);
            EXPECT_EQ(db.GetUserCount(), count + (c.kept ? 1 : 0));
            if (c.kept)
                EXPECT_EQ(db.GetCurrentUserName(), c.kept);
        }
        db.SetString("note", "two  spaces\nand a line & \"quotes\"\x01\t\r");
    }
    const std::string text = UsersDat();
    ExpectWellFormedEntities(text);
    EXPECT_NE(text.find("id=\"A  B   C\""), std::string::npos) << text;

    ProfileDB db;
    ASSERT_EQ(db.GetUserCount(), 3);
    ASSERT_TRUE(db.SelectUser("Cy"));
    // XML has no way to write the other control characters: they are marked.
    EXPECT_EQ(db.GetString("note", ""), "two  spaces\nand a line & \"quotes\"?\t\r");

    // Files of earlier builds wrote the second space of a run as "&nbsp;" and a line feed as
    // "&cr;": they read as before.
    WriteUsersDat("<Users><User id=\"A &nbsp;B\" path=\"AB\"><String id=\"s\" value=\"x&cr;y\"/></User></Users>");
    ProfileDB older;
    ASSERT_TRUE(older.SelectUser("A  B"));
    EXPECT_EQ(older.GetString("s", ""), "x\ny");
}

TEST_F(ProfileDBTest, EveryByteANameCanHoldIsWrittenForAnyXMLReaderAndReadBack)
{
    // A typed name holds any byte from the space up; a value set by a script any byte at all.
    std::string name = "Ann";
    for (int b = 0x20; b < 0x100; ++b)
        name += static_cast<char>(b);
    std::string value;
    for (int b = 1; b < 0x20; ++b)
        value += static_cast<char>(b);
    {
        ProfileDB db;
        ASSERT_TRUE(db.NewUser(name));
        db.SetString(name, value + name);
    }
    ExpectWellFormedEntities(UsersDat());
    ProfileDB db;
    ASSERT_TRUE(db.SelectUser(name));
    // XML has no way to write the other control characters: they are marked.
    EXPECT_EQ(db.GetString(name, ""), "????????\t\n??\r??????????????????" + name);
}

TEST_F(ProfileDBTest, AFileOfAnotherToolKeepsEveryPlayer)
{
    // UTF-8 with characters Windows-1252 holds and one it does not, written and by number, each as
    // the last value of a self-closing tag.
    WriteUsersDat("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>"
                  "<User path=\"a\" id=\"Zo\xC3\xAB\xE2\x80\x99s\"/><User path=\"b\" id=\"&#8364;5\"/>"
                  "<User path=\"c\" id=\"\xE4\xB8\xAD\"/><User path=\"d\" id=\"&#x1F600;!\"/></Users>\n");
    ProfileDB db;
    EXPECT_EQ(db.TakeDamageNotice(), "");
    ASSERT_EQ(db.GetUserCount(), 4);
    EXPECT_EQ(db.GetUserName(0), "?");
    EXPECT_EQ(db.GetUserName(1), "?!");
    EXPECT_EQ(db.GetUserName(2), "Zo\xEB\x92s");
    EXPECT_EQ(db.GetUserName(3), "\x80" "5");
    EXPECT_EQ(db.GetUserFolder("Zo\xEB\x92s"), "a");
}

TEST_F(ProfileDBTest, MakingAndDeletingAPlayerWritesTheFileAtOnce)
{
    ProfileDB db;
    ASSERT_TRUE(db.NewUser("Ann"));
    ASSERT_TRUE(db.NewUser("Bo"));
    WriteSave(db, "Ann");
    EXPECT_NE(UsersDat().find("id=\"Ann\""), std::string::npos);
    ASSERT_TRUE(db.DeleteUser("Ann"));
    // As a crash right now would leave it: Ann is gone from the file as from her folder.
    EXPECT_EQ(UsersDat().find("Ann"), std::string::npos) << UsersDat();
    EXPECT_NE(UsersDat().find("id=\"Bo\""), std::string::npos);
    EXPECT_FALSE(fs::exists(mAppData + "users/Ann"));
}

// Players that cannot be saved are never lost in silence: the player is told when it happens
// (making or deleting a player, the end), in a box naming the folder, once for one moment; a
// failure at the end makes the run fail.
TEST_F(ProfileDBTest, PlayersThatCannotBeSavedAreToldAtOnceNamingTheFolder)
{
    struct BoxApp : StoreTest::StoreTestApp
    {
        int MsgBox(const std::string& text, const std::string&, unsigned) override
        {
            mBoxes.push_back(text);
            return 1;
        }
        std::vector<std::string> mBoxes;
    };
    const struct
    {
        const char* mName;
        const char* mInTheWay;  // a file written below the temporary folder
        const char* mFolder;    // the players' folder, below the temporary folder
        const char* mReason;
    } cases[] = {
        {"a folder that cannot be made", "blocked", "blocked/AppData", "The folder does not exist and cannot be made."},
        {"a folder in the file's place", "Stuck/users.dat/inside", "Stuck", "The folder may be full or read-only."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mTemp.WriteFile(c.mInTheWay, "in the way");
        const std::string folder = mTemp / c.mFolder;
        Lumo::SetAppDataFolder(folder + "/");
        BoxApp app;
        app.mInitialized = true;  // a run that started
        const auto told = [&](const std::string& when) {
            return "The players could not be saved " + when + " in:\n\"" + folder + "\"\n" + c.mReason;
        };
        {
            ProfileDB db;
            EXPECT_FALSE(db.NewUser("Ann"));
            EXPECT_FALSE(db.NewUser("Bo"));  // the same moment: told once
            ASSERT_EQ(1u, app.mBoxes.size());
            EXPECT_EQ(told("after a player was made"), app.mBoxes[0]);
            app.mUpdateCount = 1;
            EXPECT_TRUE(db.DeleteUser("Bo"));
            ASSERT_EQ(2u, app.mBoxes.size());
            EXPECT_EQ(told("after a player was deleted"), app.mBoxes[1]);
            // The players as they are now would be lost if the run ended here.
            EXPECT_EQ(1, app.GetExitCode());
            // Written well once the way is clear: nothing is lost any more.
            const std::string top = mTemp / std::filesystem::path(c.mInTheWay).begin()->string();
            std::filesystem::remove_all(top);
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(db.Save());
            EXPECT_EQ(0, app.GetExitCode());
            std::filesystem::remove_all(top);
            mTemp.WriteFile(c.mInTheWay, "in the way");
            app.mUpdateCount = 2;
            app.mShutdown = true;
        }
        ASSERT_EQ(3u, app.mBoxes.size());
        EXPECT_EQ(told("as the game ended"), app.mBoxes[2]);
        EXPECT_EQ(1, app.GetExitCode());
    }
}

TEST_F(ProfileDBTest, SeededMutationsOfUsersDatKeepEveryFolderInside)
{
    {
        ProfileDB db;
        for (const char* name : {"Ann", "b c", "Zo\xEB"})
        {
            db.NewUser(name);
            db.SetInt("User_Current_Level", 7);
            db.SetString("USER_SAVE_PATH", "x&y");
            db.SetBool("USER_HAS_SAVE", true);
            db.SetFloat("f", 1.25);
        }
    }
    const std::string original = UsersDat();
    std::mt19937 random(109);
    for (int round = 0; round < 300; ++round)
    {
        std::string bytes = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const size_t at = random() % bytes.size();
            const char pick[] = "<>/\"=&\\.a0 \n";
            switch (random() % 4)
            {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes.resize(at); break;
            case 2: bytes.insert(at, 1, pick[random() % (sizeof pick - 1)]); break;
            default: bytes.erase(at, 1 + random() % 8); break;
            }
        }
        WriteUsersDat(bytes);
        ProfileDB db;
        std::set<std::string> folders;
        for (int i = 0; i < db.GetUserCount(); ++i)
        {
            const std::string name = db.GetUserName(i);
            const std::string folder = db.GetUserFolder(name);
            ASSERT_FALSE(folder.empty()) << round;
            ASSERT_EQ(db.SanitizeName(folder), folder) << round;
            ASSERT_TRUE(folders.insert(Lumo::ToLowerCase(folder)).second) << round;
        }
    }
}
} // namespace
