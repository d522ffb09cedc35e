#include "game/base/ProfileDB.h"

#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "platform/Paths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <memory>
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
    EXPECT_EQ(UsersDat(), "<Users>\n"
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

TEST_F(ProfileDBTest, ADamagedUsersDatIsCopiedAsideAndItsReadablePlayersKept)
{
    const std::string whole = "<Users>\n\t<User id=\"Ann\" path=\"Ann\">\n\t\t<Integer id=\"L\" value=\"4\"/>\n\t</User>\n"
                              "\t<User id=\"Bo\" path=\"Bo\">\n\t\t<Integer id=\"L\" value=\"2\"/>\n\t</User>\n"
                              "\t<User id=\"Cy\" path=\"Cy\">\n\t</User>\n</Users>\n";
    struct Case { const char* what; std::string bytes; int players; };
    const Case cases[] = {
        {"cut inside Bo", whole.substr(0, whole.find("value=\"2\"") + 4), 2},
        {"cut after Bo", whole.substr(0, whole.find("\t<User id=\"Cy\"")), 2},
        {"broken tag", whole.substr(0, whole.find("<User id=\"Bo\"")) + "<User id=\"Bo\" <<>>" + "</Users>", 1},
        {"empty", "", 0},
    };
    for (const Case& c : cases)
    {
        std::remove((mAppData + "users.dat.bad").c_str());
        WriteUsersDat(c.bytes);
        {
            ProfileDB db;
            EXPECT_FALSE(db.LoadUsers()) << c.what;
            EXPECT_EQ(db.GetUserCount(), c.players) << c.what;
            EXPECT_EQ(TempFolder::ReadFile(mAppData + "users.dat.bad"), c.bytes) << c.what;
            ASSERT_TRUE(db.SelectUser("Ann") || c.players == 0);
            if (c.players > 0)
                EXPECT_EQ(db.GetInt("L", 0), 4) << c.what;
        }
        // The players read are written back; the damaged file stays aside.
        ProfileDB again;
        EXPECT_TRUE(again.LoadUsers()) << c.what;
        EXPECT_EQ(again.GetUserCount(), c.players) << c.what;
        EXPECT_EQ(TempFolder::ReadFile(mAppData + "users.dat.bad"), c.bytes) << c.what;
    }
    // A missing file is no damage: no players, nothing copied.
    std::remove((mAppData + "users.dat").c_str());
    std::remove((mAppData + "users.dat.bad").c_str());
    ProfileDB none;
    EXPECT_EQ(none.GetUserCount(), 0);
    EXPECT_FALSE(fs::exists(mAppData + "users.dat.bad"));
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
