// The sample game played on a damaged copy of one shipped file of each kind, as a player meets
// it: the game shows the error its part gives, the player's profile and save survive, and under
// the sanitizers nothing reads or writes out of bounds. The files are chosen from the data, the
// way the level scripts name them.
#include "SampleDataFiles.h"

#include "framework/widgets/WidgetManager.h"
#include "game/base/GameServices.h"
#include "game/base/ObjectNameDB.h"
#include "game/base/QuipDatabase.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"
#include "game/flow/MasterGameLogic.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "scripting/CLuaState.h"
#include "support/CapturedStderr.h"
#include "support/DamagedBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using GameState::ProfileDB;
using SampleDataFiles::ReadBytes;
using SampleDataFiles::SampleFolder;
using StartupTest::StartupGame;
using StartupTest::Top;
using TestSupport::Damage;

const char* const kPlayer = "Tamsin";

// The first of the rooms the scripts open with the opener or its "Ex" form.
std::string FirstOpened(const std::string& opener)
{
    std::set<std::string> rooms = SampleDataFiles::ScriptArguments(opener);
    for (const std::string& room : SampleDataFiles::ScriptArguments(opener + "Ex"))
        rooms.insert(room);
    return rooms.empty() ? std::string() : *rooms.begin();
}

// A shipped file of one kind, what the game does to reach it once a game runs (a MasterLogic
// call; empty: starting the game reads it), the damage it meets, the error the game then shows
// or logs (a part of its text; empty: none) and whether that is a popup. Every damage of every
// kind is read by the kind's reader in SampleData.DamagedCopiesOfEachKindReadWithoutFault.
struct KindCase
{
    const char* mKind;
    std::string mFile;
    std::string mVisit;
    Damage mDamage;
    const char* mError;
    bool mPopup;
};

// The kinds, in the order of KindCases(): each names a test.
const char* const kKinds[] = {"navigation level script", "navigation scene", "hot spots", "hidden-object layout",
                              "REP room script", "name dictionary", "quip dictionary", "song",
                              "the inventory's curve", "text properties"};

std::vector<KindCase> KindCases()
{
    // The level's start scene, the one its opening reads.
    const std::string level = FirstOpened("OpenNavLevel");
    const std::string levelScript = ReadBytes(SampleFolder() / (level + ".lua"));
    std::smatch start, scene;
    std::regex_search(levelScript, start, std::regex(R"(SetStartScene\s*\(\s*['"](\w+))"));
    std::regex_search(levelScript, scene, std::regex("\\b" + start[1].str() + R"(\s*=\s*['"]([^'"]+))"));
    std::string hotSpots = "navlayers/" + fs::path(scene[1].str()).stem().string() + ".xml";
    for (const Lumo::XMLItem& element : SampleDataFiles::StartElements(SampleFolder() / scene[1].str()))
        if (element.mAttributes.count("navlayer_path"))
            hotSpots = element.mAttributes.at("navlayer_path");
    const std::string hidden = FirstOpened("OpenHORoom");
    const std::string rep = FirstOpened("OpenREPRoom");
    const std::set<std::string> songs = SampleDataFiles::ScriptArguments("AddToPlayList");
    const std::string song = songs.empty() ? std::string() : *songs.begin();
    const Damage cut = Damage::Cut;
    const Damage script = Damage::LuaError;
    return {
        // Room scripts report their errors through the room's own print.
        {"navigation level script", level + ".lua", "OpenNavLevel('" + level + "')", script, "Room script", false},
        {"navigation scene", scene[1].str(), "OpenNavLevel('" + level + "')", cut, "", false},
        {"hot spots", hotSpots, "OpenNavLevel('" + level + "')", Damage::FlippedBytes, "", false},
        {"hidden-object layout", hidden + ".xml", "OpenHORoom('" + hidden + "')", cut, "", false},
        {"REP room script", rep + ".lua", "OpenREPRoom('" + rep + "')", script, "Room script", false},
        {"name dictionary", ObjectNameDB::kFileName, "OpenHORoom('" + hidden + "')", cut, "", false},
        {"quip dictionary", QuipDatabase::kFileName, "", cut, "", false},
        {"song", song, "ClearPlayList() AddToPlayList('" + song + "') NextSong()", Damage::FlippedBytes, "", false},
        {"the inventory's curve", "data/HUD/InventoryPath.dat", "", cut, "", false},
        // The texts are required: the parser's error is shown, the texts before it kept.
        {"text properties", "properties/default.xml", "", cut, " on Line ", true},
    };
}

// The player's lasting state: what a damaged file must not take away.
struct Kept
{
    bool mPlayer = false;
    int mShells = -1;
    bool mHasSave = false;
    bool mSaveFile = false;
    bool operator==(const Kept& o) const
    {
        return mPlayer == o.mPlayer && mShells == o.mShells && mHasSave == o.mHasSave && mSaveFile == o.mSaveFile;
    }
};

// Read back from the disk, as the next run of the program would.
Kept KeptOnDisk()
{
    ProfileDB::Release();
    ProfileDB& profiles = ProfileDB::Instance();
    Kept kept;
    kept.mPlayer = profiles.SelectUser(kPlayer);
    if (kept.mPlayer)
    {
        kept.mShells = profiles.GetInt("User_Shells_Collected", -1);
        kept.mHasSave = profiles.GetBool("USER_HAS_SAVE", false);
        kept.mSaveFile = Platform::FileExists(Platform::ResolvePath(profiles.GetString("USER_SAVE_PATH", "")));
    }
    ProfileDB::Release();  // as the game does before it ends
    return kept;
}

// A copy of the sample data without its pack, which would be read before the damaged file.
class GameAppDamagedData : public ::testing::TestWithParam<size_t>
{
protected:
    GameAppDamagedData()
    {
        fs::copy(SampleFolder(), mData.Path(), fs::copy_options::recursive);
        fs::remove(fs::path(mData.Path()) / "main.pak");
    }

    // One run of the program: start-up, the player's game started and the visit made, then back
    // to the menu. The popups it showed.
    std::vector<std::string> Play(const std::string& visit)
    {
        Platform::FakeClock clock(5000);
        StartupGame game(clock, mData.Path());
        game.Init();
        ProfileDB& profiles = ProfileDB::Instance();
        if (!profiles.SelectUser(kPlayer))
            profiles.NewUser(kPlayer);
        game.StartLoadingThread();
        game.FinishLoading();
        // The player clicks through the start-up screens.
        for (int guard = 0; guard < 1500 && Top() != "MainMenu" && !game.mShutdown; ++guard)
        {
            if (Top() == "DevPubLogo" || Top() == "TitleScreen" || Top() == "ProfileScreen")
                GameTheater::Stage::Instance().PopActor(0, 0);
            game.RunTo(game.mUpdateCount + 1);
        }
        game.RunTo(game.mUpdateCount + 20);
        if (Top() == "MainMenu" && !game.mShutdown)
        {
            Lumo::GetGameServices()->StartGame();
            game.RunTo(game.mUpdateCount + 150);
            if (!visit.empty())
            {
                LuaScript::CLuaState& lua = MasterGameLogic::Instance().GetLuaState();
                EXPECT_TRUE(lua.RunString(visit)) << lua.PopError();
                game.RunTo(game.mUpdateCount + 150);
            }
            GameTheater::Stage::Instance().PopUntil("MainMenu", -2, 0);
            game.RunTo(game.mUpdateCount + 40);
        }
        return game.mPopups;
    }

    // Every file of the data copy with a hash of its bytes: play writes none.
    std::map<std::string, size_t> Hashes() const
    {
        std::map<std::string, size_t> hashes;
        for (const auto& entry : fs::recursive_directory_iterator(mData.Path()))
            if (entry.is_regular_file())
                hashes[entry.path().string()] = std::hash<std::string>()(ReadBytes(entry.path()));
        return hashes;
    }

    void Write(const std::string& file, const std::string& bytes)
    {
        std::ofstream(fs::path(mData.Path()) / file, std::ios::binary | std::ios::trunc) << bytes;
    }

    SampleDataFiles::PackSetAside mPack;
    LumoTest::ScopedUserFolders mFolders;
    TestSupport::TempFolder mData;
};
} // namespace

// A player who has played once meets one kind's damaged file: a test a kind, each a game of its own.
TEST_P(GameAppDamagedData, ShowsItsErrorAndLosesNothing)
{
    const std::vector<KindCase> cases = KindCases();
    ASSERT_EQ(std::size(kKinds), cases.size());
    ASSERT_STREQ(kKinds[GetParam()], cases[GetParam()].mKind);
    {
        const std::vector<std::string> popups = Play("");
        ASSERT_TRUE(popups.empty()) << popups.front();
    }
    ASSERT_TRUE(ProfileDB::Instance().SelectUser(kPlayer));
    ProfileDB::Instance().SetInt("User_Shells_Collected", 12);
    ProfileDB::Instance().Save();
    const Kept kept = KeptOnDisk();
    ASSERT_TRUE(kept.mPlayer && kept.mShells == 12 && kept.mHasSave && kept.mSaveFile);
    const std::map<std::string, size_t> data = Hashes();

    const KindCase& c = cases[GetParam()];
    {
        SCOPED_TRACE(std::string(c.mKind) + " (" + c.mFile + "), " + TestSupport::DamageName(c.mDamage));
        const std::string bytes = ReadBytes(fs::path(mData.Path()) / c.mFile);
        ASSERT_FALSE(bytes.empty());
        Write(c.mFile, TestSupport::Damaged(bytes, c.mDamage));
        // Popups are written to the error output too, beside the lines the game logs.
        TestSupport::CaptureStderr();
        const std::vector<std::string> popups = Play(c.mVisit);
        const std::string shown = TestSupport::GetCapturedStderr();
        if (*c.mError)
            EXPECT_NE(std::string::npos, shown.find(c.mError)) << shown;
        if (!c.mPopup)
            EXPECT_TRUE(popups.empty()) << shown;
        EXPECT_TRUE(kept == KeptOnDisk());
        Write(c.mFile, bytes);
    }
    EXPECT_TRUE(data == Hashes());
}

// The loading screen's pictures are needed as the game's other pictures are: one that is missing
// or damaged is told in a popup when the screen comes (which fails the run), and the screen goes
// on without it.
TEST(GameAppDamagedPictures, ALoadingScreenPictureThatCannotBeReadIsTold)
{
    SampleDataFiles::PackSetAside pack;
    TestSupport::TempFolder data;
    fs::copy(SampleFolder(), data.Path(), fs::copy_options::recursive);
    fs::remove(fs::path(data.Path()) / "main.pak");
    const struct
    {
        const char* mFile;
        bool mMissing;  // else cut short
    } cases[] = {
        {"images/loading_screen.png", false},
        {"images/loading_screen.png", true},
        {"images/loading_clock_hand.png", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.mFile) + (c.mMissing ? " missing" : " cut short"));
        const fs::path file = fs::path(data.Path()) / c.mFile;
        const std::string bytes = ReadBytes(file);
        ASSERT_FALSE(bytes.empty());
        if (c.mMissing)
            fs::remove(file);
        else
            std::ofstream(file, std::ios::binary | std::ios::trunc) << TestSupport::Damaged(bytes, Damage::Cut);
        {
            LumoTest::ScopedUserFolders folders;
            Platform::FakeClock clock(5000);
            StartupGame game(clock, data.Path());
            game.Init();
            game.StartLoadingThread();
            // The logo ends while the resources still load: the loading screen comes.
            game.RunTo(700);
            EXPECT_EQ("TitleScreen", Top());
            game.FinishLoading();
            const std::string name = fs::path(c.mFile).replace_extension().generic_string();
            EXPECT_EQ(std::vector<std::string>{"Failed to load image: " + name}, game.mPopups);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, GameAppDamagedData, ::testing::Range<size_t>(0, std::size(kKinds)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (const char* c = kKinds[info.param]; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });
