#include "RecordingRoom.h"

#include "framework/app/TestApp.h"
#include "framework/base/util/FileUtils.h"
#include "support/QuietSoundManager.h"
#include "framework/widgets/Widget.h"
#include "../base/QuietGameServices.h"
#include "game/base/ProfileDB.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/RoomRegistry.h"
#include "platform/ClockSource.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/CapturedStderr.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using GameState::MasterGameState;
using GameState::ProfileDB;
using GameState::RoomRecord;
using RoomTest::gRoomLog;
using Log = std::vector<std::string>;

ProfileDB& Profile()
{
    return ProfileDB::Instance();
}

// Save bytes as the buffer writes them.
struct Bytes
{
    std::string mBytes;
    Bytes& L(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            mBytes += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& S(const std::string& text)
    {
        mBytes += static_cast<char>(text.size() & 0xFF);
        mBytes += static_cast<char>(text.size() >> 8);
        mBytes += text;
        return *this;
    }
    Bytes& B(bool value)
    {
        mBytes += static_cast<char>(value ? 1 : 0);
        return *this;
    }
    Bytes& Room(const std::string& key, const std::string& path, const std::string& message = "")
    {
        return S(key).S(path).S("Recording").S(key).S(message);
    }
};

// Loads every sound it is given (but those named "bad"), hands out ids from 0 and writes down
// what it was asked.
class FakeSounds : public LumoTest::QuietSoundManager
{
public:
    bool LoadSound(int id, const std::string& name) override
    {
        mLoaded.push_back(name);
        return name.find("bad") == std::string::npos;
    }
    void ReleaseSound(int id) override { mReleased.push_back(id); }
    void StopAllSounds() override { ++mStops; }
    int GetFreeSoundId() override { return mNextId++; }
    int GetNumSounds() override { return mNextId; }

    std::vector<std::string> mLoaded;
    std::vector<int> mReleased;
    int mStops = 0;
    int mNextId = 0;
};

class StateTestApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;
    Lumo::SoundManager* GetSoundManager() override { return &mSounds; }
    void PlaySample(int id) override { mPlayed.push_back(id); }
    int MsgBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        mBoxes.push_back(text);
        return 1;
    }

    FakeSounds mSounds;
    std::vector<std::string> mBoxes;
    std::vector<int> mPlayed;
};

// The services the state reaches: only the game view matters to it.
class ViewServices : public LumoTest::QuietGameServices
{
public:
    GameScreens::GameView* GetGameView() override { return mView; }

    GameScreens::GameView* mView = nullptr;
};

// Hears the levels the state asks for; it may run something inside the request.
struct LevelListener : GameState::MasterGameStateListener
{
    void PlayNextLevel(int level) override
    {
        mLevels.push_back(level);
        if (mInside)
            mInside();
    }
    std::vector<int> mLevels;
    std::function<void()> mInside;
};

// Two players in a temporary application-data folder: "Bea" with progress of her own, and
// "Ann", the current one, at level 3. The state's game view is installed as the services'.
// A data folder holding the files, empty, as the working folder while it lives.
class DataFolder
{
public:
    DataFolder(const TestSupport::TempFolder& temp, std::initializer_list<const char*> files)
    {
        for (const char* file : files)
            temp.WriteFile(std::string("data/") + file, "");
        Platform::SetWorkingFolder(temp / "data");
    }
    ~DataFolder() { Platform::SetWorkingFolder(mStart); }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

private:
    std::string mStart = Platform::WorkingFolder();
};

class MasterGameStateTest : public ::testing::Test
{
protected:
    MasterGameStateTest()
    {
        mTemp.WriteFile("AppData/users/.keep", "");
        Lumo::SetAppDataFolder(mTemp / "AppData/");
        mApp.mWidth = 1024;
        mApp.mHeight = 768;
        Profile().NewUser("Bea");
        Profile().SetInt("User_Current_Level", 7);
        Profile().NewUser("Ann");
        Profile().SetInt("User_Current_Level", 3);
        mView = std::make_unique<GameScreens::GameView>(&mState);
        mServices.mView = mView.get();
        Lumo::SetGameServices(&mServices);
        gRoomLog.clear();
    }
    ~MasterGameStateTest() override
    {
        Lumo::SetGameServices(nullptr);
        mView.reset();
        mState.Reset();
        ProfileDB::Release();
        Lumo::SetAppDataFolder("");
        RoomTest::gOnClosed = nullptr;
    }

    static std::string SavePath() { return Platform::ResolvePath(Profile().GetSavePath("SaveState")); }
    static std::string ReadSave() { return TestSupport::TempFolder::ReadFile(SavePath()); }
    // The file as the current player's save, as a finished game leaves it.
    static void WriteSave(const std::string& bytes)
    {
        Lumo::MakeDirs(Lumo::GetFileDir(Profile().GetSavePath("SaveState")));
        std::ofstream(SavePath(), std::ios::binary | std::ios::trunc) << bytes;
        Profile().SetBool("USER_HAS_SAVE", true);
        Profile().SetString("USER_SAVE_PATH", Profile().GetSavePath("SaveState"));
    }
    void Updates(MasterGameState& state, int count)
    {
        for (int i = 0; i < count; ++i)
            state.Update();
    }
    static void Register(MasterGameState& state, const std::string& name, const std::string& message = "")
    {
        RoomRecord record("Recording", "rooms/" + name + ".xml");
        record.mReturnMessage = message;
        state.RegisterRoom(name, record);
    }
    static std::vector<std::string> StackNames(const MasterGameState& state)
    {
        std::vector<std::string> names;
        for (const RoomRecord& record : state.GetRoomStack())
            names.push_back(record.mName);
        return names;
    }

    // A game of a hint charge of 3, three items, a play list of two songs, three rooms of which
    // two are open, the lower one handing a message back.
    void PlaySomeGame()
    {
        Updates(mState, 3 * 120);
        GameState::InventoryDB& items = mState.GetInventory();
        items.AddItem("lamp", {});
        items.AddItem("key", {});
        items.AddItem("key", {});
        items.SetSelected("lamp");
        mView->GetJukeBox().AddToPlayList("music/a.ogg");
        mView->GetJukeBox().AddToPlayList("music/b.ogg");
        Register(mState, "hall");
        Register(mState, "cellar", "UpAgain");
        Register(mState, "attic");
        mState.OpenRoom("hall");
        mState.OpenRoom("cellar");
    }
    // That game's save, in its three parts.
    static std::string SavedHead()
    {
        return Bytes()
            .L(0).L(3)
            .L(2).L(0).L(2).S("key").S("key").B(false).L(2).S("lamp").S("lamp").B(true).L(1).L(1).L(2).S("lamp").S("key").L(2)
            .L(6).L(0).L(2).S("music/a.ogg").S("music/b.ogg")
            .mBytes;
    }
    static std::string SavedRooms()
    {
        return Bytes()
            .L(5).L(3)
            .Room("attic", "rooms/attic.xml")
            .Room("cellar", "rooms/cellar.xml", "UpAgain")
            .Room("hall", "rooms/hall.xml")
            .mBytes;
    }
    static std::string SavedStack() { return Bytes().L(3).L(2).S("hall").S("cellar").mBytes; }

    TestSupport::TempFolder mTemp;
    Platform::FakeClock mClock{1000};
    StateTestApp mApp{mClock};
    MasterGameState mState;
    std::unique_ptr<GameScreens::GameView> mView;
    ViewServices mServices;
};

TEST_F(MasterGameStateTest, TheSaveHoldsHintItemsMusicRoomsAndStackAndLoadsBack)
{
    PlaySomeGame();
    gRoomLog.clear();
    mState.SaveState();
    EXPECT_EQ(SavedHead() + SavedRooms() + SavedStack(), ReadSave());
    // Each open room writes its own file once the save is written.
    EXPECT_EQ((Log{"save rooms/cellar.xml", "save rooms/hall.xml"}), gRoomLog);
    EXPECT_TRUE(Profile().GetBool("USER_HAS_SAVE", false));
    EXPECT_EQ(Profile().GetSavePath("SaveState"), Profile().GetString("USER_SAVE_PATH", ""));

    mView->GetJukeBox().ClearPlayList();
    gRoomLog.clear();
    MasterGameState loaded;
    ASSERT_TRUE(loaded.LoadState());
    EXPECT_EQ((std::vector<std::string>{"hall", "cellar"}), StackNames(loaded));
    // The stacked rooms are made and loaded; no controller hears of it.
    EXPECT_EQ((Log{"load rooms/hall.xml", "load rooms/cellar.xml"}), gRoomLog);
    ASSERT_NE(nullptr, loaded.GetCurrentRoom());
    EXPECT_EQ("cellar", loaded.GetCurrentRoomName());
    EXPECT_EQ(3, loaded.GetHintCharge());
    GameState::InventoryDB& items = loaded.GetInventory();
    ASSERT_EQ(2, items.GetItemCount());
    EXPECT_EQ("lamp", items.GetItem(0)->GetName());
    EXPECT_EQ(2, items.GetItem(1)->GetCount());
    EXPECT_TRUE(items.IsSelected("lamp"));
    EXPECT_EQ((std::vector<std::string>{"music/a.ogg", "music/b.ogg"}), mView->GetJukeBox().GetPlayList());
    EXPECT_EQ(3u, loaded.GetRooms().size());
    EXPECT_EQ("UpAgain", loaded.GetRooms().at("cellar").mReturnMessage);
    EXPECT_EQ(nullptr, loaded.GetRooms().at("attic").mRoom);
}

TEST_F(MasterGameStateTest, AnEarlierBuildsRoomsAndUnknownSectionsLoadOverTheLevelsOwnRooms)
{
    GameScreens::RegisterScriptRooms();
    const DataFolder data(mTemp, {"data/rooms/old.lua", "data/levels/hut.lua"});
    // The level has registered "old" itself: its record stays as the level made it.
    RoomRecord levels("Recording", "rooms/level.xml");
    mState.RegisterRoom("old", levels);
    WriteSave(Bytes()
                  .L(7)
                  .L(0).L(100)
                  .L(2).L(2)
                  .L(6).L(1).S("music/single.ogg")
                  .L(1)
                  .L(4).L(2)
                  .S("old").S("data/rooms/old").L(1).S("Old").S("Back")
                  .S("hut").S("data/levels/hut").L(2).S("Hut").S("")
                  .L(99)
                  .L(3).L(3).S("old").S("ghost").S("old")
                  .mBytes);
    ASSERT_TRUE(mState.LoadState());
    const auto& rooms = mState.GetRooms();
    ASSERT_EQ(2u, rooms.size());
    EXPECT_EQ("rooms/level.xml", rooms.at("old").mPath);
    EXPECT_EQ("Recording", rooms.at("old").mTypeKey);
    EXPECT_EQ("NavLevel", rooms.at("hut").mTypeKey);
    EXPECT_EQ("Hut", rooms.at("hut").mName);
    // A name nobody registered is skipped; the same room may stand twice.
    EXPECT_EQ((std::vector<std::string>{"old", "old"}), StackNames(mState));
    EXPECT_EQ((Log{"load rooms/level.xml"}), gRoomLog);
    EXPECT_TRUE(mState.IsHintReady());
    EXPECT_EQ(1, mView->GetJukeBox().GetMode());
}

TEST_F(MasterGameStateTest, ASaveOfAnEmptyGameHoldsOnlyHintItemsAndMusic)
{
    mState.SaveState();
    EXPECT_EQ(Bytes().L(0).L(0).L(2).L(2).L(6).L(0).L(0).mBytes, ReadSave());
}

TEST_F(MasterGameStateTest, WithoutAGameViewTheMusicSectionIsWrittenEmptyAndReadPast)
{
    PlaySomeGame();
    mServices.mView = nullptr;
    mState.SaveState();
    const std::string empty = Bytes().L(6).L(0).L(0).mBytes;
    EXPECT_NE(std::string::npos, ReadSave().find(empty));

    // A save with a play list loads without a view; what follows the music still loads.
    mServices.mView = mView.get();
    mState.SaveState();
    mServices.mView = nullptr;
    MasterGameState loaded;
    ASSERT_TRUE(loaded.LoadState());
    EXPECT_EQ((std::vector<std::string>{"hall", "cellar"}), StackNames(loaded));
}

TEST_F(MasterGameStateTest, ADamagedSaveCountsAsNoneAndChangesNothingElse)
{
    PlaySomeGame();
    mState.SaveState();
    const std::string head = SavedHead();
    const std::string rooms = SavedRooms();
    const std::string whole = ReadSave();
    ASSERT_EQ(head + rooms + SavedStack(), whole);
    const auto patched = [&whole](size_t at, const std::string& bytes) {
        std::string copy = whole;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const size_t roomCount = head.size() + 4;
    const size_t stackCount = head.size() + rooms.size() + 4;
    const size_t itemCount = 12;
    const size_t songCount = head.find(Bytes().L(6).L(0).mBytes) + 8;
    struct Case
    {
        std::string mName;
        std::string mBytes;
    };
    std::vector<Case> cases = {
        {"huge room count", patched(roomCount, Bytes().L(0x7FFFFFFF).mBytes)},
        {"negative room count", patched(roomCount, Bytes().L(-1).mBytes)},
        {"huge stack", patched(stackCount, Bytes().L(1 << 30).mBytes)},
        {"huge item count", patched(itemCount, Bytes().L(0x7FFFFFFF).mBytes)},
        {"huge play list", patched(songCount, Bytes().L(0x10000000).mBytes)},
        {"a string past the end", patched(whole.size() - 8, "\xFF\x7F")},
        {"a negative string length", patched(whole.size() - 8, "\xFF\xFF")},
        {"a hint above 100", patched(4, Bytes().L(101).mBytes)},
        {"a negative hint", patched(4, Bytes().L(-1).mBytes)},
        {"a stray byte at the end", whole + "\x03"},
        {"no music section", head.substr(0, head.find(Bytes().L(6).L(0).mBytes)) + rooms},
    };
    // Cut at every byte. A cut just before the rooms or the stack leaves the whole save of a
    // game without them, and loads as one.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        if (cut != head.size() && cut != head.size() + rooms.size())
            cases.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut)});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        WriteSave(c.mBytes);
        gRoomLog.clear();
        MasterGameState fresh;
        EXPECT_FALSE(fresh.LoadState());
        EXPECT_FALSE(Profile().GetBool("USER_HAS_SAVE", true));
        EXPECT_FALSE(fresh.CheckSave());
        // Nothing of it was taken, and the file stays until the next save.
        EXPECT_TRUE(fresh.GetRooms().empty());
        EXPECT_EQ(0, fresh.GetHintCharge());
        EXPECT_EQ(0, fresh.GetInventory().GetItemCount());
        EXPECT_TRUE(gRoomLog.empty());
        EXPECT_EQ(c.mBytes, ReadSave());
    }
    for (size_t cut : {head.size(), head.size() + rooms.size()})
    {
        WriteSave(whole.substr(0, cut));
        MasterGameState smaller;
        EXPECT_TRUE(smaller.LoadState()) << cut;
    }
    EXPECT_EQ(3, Profile().GetInt("User_Current_Level", 0));
    ASSERT_TRUE(Profile().SelectUser("Bea"));
    EXPECT_EQ(7, Profile().GetInt("User_Current_Level", 0));
}

// A save is data: a room it names must be one the game could have opened itself, by a path inside
// the data folder, a room that runs a script by a room script of the data's room folders, and the
// save read is the player's own whatever the players file says.
TEST_F(MasterGameStateTest, ASaveNamesNoScriptOrFileOfItsOwn)
{
    GameScreens::RegisterScriptRooms();
    // Room scripts, the level script and data files beside them.
    const DataFolder data(mTemp, {"data/rooms/office.lua", "data/rooms/office.xml", "data/levels/lane.lua",
                                  "data/game.lua", "properties/default.xml"});
    const std::string head = SavedHead();
    const std::string self = Profile().GetSavePath("SaveState");
    // The recording rooms are stacked, so that a room restored shows in the log.
    const auto rooms = [](const std::string& key, const std::string& path, const std::string& type) {
        const std::string records = Bytes().L(5).L(1).S(key).S(path).S(type).S(key).S("").mBytes;
        return type == "Recording" ? records + Bytes().L(3).L(1).S(key).mBytes : records;
    };
    struct Case
    {
        std::string mName;
        std::string mRooms;  // or, below, the whole save
        bool mLoads;
    };
    const Case cases[] = {
        {"a room of the data folder", rooms("hall", "rooms/hall.xml", "Recording"), true},
        {"a script room of a room folder", rooms("office", "data/rooms/office", "REPRoom"), true},
        {"a level script named with its extension", rooms("lane", "data\\levels\\lane.lua", "NavLevel"), true},
        {"a room named by its type alone", rooms("Recording", "", "Recording"), true},
        {"an earlier build's kind", Bytes().L(4).L(1).S("lane").S("data/levels/lane").L(2).S("lane").S("").mBytes,
         true},
        {"a data file as a room script", rooms("default", "properties/default.xml", "REPRoom"), false},
        {"a room folder's data file as a room script", rooms("office", "data/rooms/office.xml", "HORoom"), false},
        {"a script outside the room folders", rooms("game", "data/game", "REPRoom"), false},
        {"a way out of a room folder", rooms("game", "data/rooms/../game", "REPRoom"), false},
        {"a room script the data does not hold", rooms("cellar", "data/rooms/cellar", "NavLevel"), false},
        {"the save itself", rooms("SaveState", self, "REPRoom"), false},
        {"an absolute path", rooms("x", "/tmp/x.lua", "REPRoom"), false},
        {"a drive path", rooms("x", "C:\\x.lua", "REPRoom"), false},
        {"a path above the data folder", rooms("outside", "../outside.lua", "REPRoom"), false},
        {"a path that climbs back out", rooms("outside", "data/../../outside.lua", "NavLevel"), false},
        {"a key that is not the path's name", rooms("hall", "rooms/cellar.xml", "Recording"), false},
        {"a type without a room", rooms("hall", "rooms/hall.xml", "Script"), false},
        {"an earlier build's unknown kind", Bytes().L(4).L(1).S("odd").S("rooms/odd.xml").L(9).S("odd").S("").mBytes,
         false},
    };
    // Songs and items' pictures are files too.
    const std::string hint = Bytes().L(0).L(3).mBytes;
    const std::string noItems = Bytes().L(2).L(2).mBytes;
    const std::string noSongs = Bytes().L(6).L(0).L(0).mBytes;
    const Case files[] = {
        {"a song of the data folder", hint + noItems + Bytes().L(6).L(1).S("music/a.ogg").mBytes, true},
        {"a song above the data folder", hint + noItems + Bytes().L(6).L(1).S("../a.ogg").mBytes, false},
        {"a listed song elsewhere", hint + noItems + Bytes().L(6).L(0).L(1).S("/home/a.ogg").mBytes, false},
        {"an item's picture elsewhere",
         hint + Bytes().L(2).L(0).L(1).S("key").S("/etc/key.png").B(false).L(1).L(2).mBytes + noSongs, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        WriteSave(head + c.mRooms);
        gRoomLog.clear();
        MasterGameState state;
        EXPECT_EQ(c.mLoads, state.CheckSave());
        EXPECT_EQ(c.mLoads, state.LoadState());
        EXPECT_EQ(c.mLoads, Profile().GetBool("USER_HAS_SAVE", false));
        if (!c.mLoads)
        {
            // Damaged: the level starts afresh and nothing of it was taken.
            EXPECT_TRUE(state.GetRooms().empty());
            EXPECT_EQ(nullptr, state.GetCurrentRoom());
            EXPECT_TRUE(gRoomLog.empty());
        }
        state.Reset();
    }
    for (const Case& c : files)
    {
        SCOPED_TRACE(c.mName);
        WriteSave(c.mRooms);
        MasterGameState state;
        EXPECT_EQ(c.mLoads, state.LoadState());
        EXPECT_EQ(c.mLoads, Profile().GetBool("USER_HAS_SAVE", false));
        EXPECT_EQ(c.mLoads ? 3 : 0, state.GetHintCharge());
    }

    // A players file naming another save file: the player's own is read, the other never.
    PlaySomeGame();
    mState.SaveState();
    mTemp.WriteFile("elsewhere.sav", head + rooms("x", "/tmp/x.lua", "REPRoom"));
    for (const std::string& named : {std::string(mTemp / "elsewhere.sav"), std::string("../elsewhere.sav")})
    {
        Profile().SetString("USER_SAVE_PATH", named);
        Profile().SetBool("USER_HAS_SAVE", true);
        MasterGameState loaded;
        ASSERT_TRUE(loaded.LoadState()) << named;
        EXPECT_EQ((std::vector<std::string>{"hall", "cellar"}), StackNames(loaded));
        loaded.Reset();
    }
}

TEST_F(MasterGameStateTest, MutatedSavesLoadOrAreRefusedWithoutHarm)
{
    PlaySomeGame();
    mState.SaveState();
    const std::string whole = ReadSave();
    std::mt19937 random(20240611);
    int refused = 0;
    for (int round = 0; round < 400; ++round)
    {
        std::string bytes = whole;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
        {
            const size_t at = random() % bytes.size();
            const int value = static_cast<int>(random() % 256);
            bytes[at] = static_cast<char>(value);
        }
        WriteSave(bytes);
        MasterGameState state;
        if (!state.LoadState())
            ++refused;
        EXPECT_LE(state.GetHintCharge(), 100);
    }
    // Most changes hit a count, a length or a tag.
    EXPECT_GT(refused, 0);
}

TEST_F(MasterGameStateTest, ASaveThatCannotBeWrittenWholeKeepsTheLastOneOfferedAndIsTold)
{
    const std::string tooLong(Lumo::Buffer::kMaxStringLength + 1, 'x');
    const std::string folder = Platform::ResolvePath(Lumo::GetFileDir(Profile().GetSavePath("SaveState")));
    const struct
    {
        const char* mName;
        std::function<void()> mChange;  // what the game did since the last save
        std::function<bool()> mSave;    // saves under the failure; false when it cannot be made here
    } cases[] = {
        {"a full disk", [] {}, [this] { TestSupport::FileSizeLimit limit(16); return !mState.SaveState(); }},
        {"a read-only folder", [] {},
         [&] {
             // The superuser writes anywhere: there the folder cannot be made read-only.
             if (geteuid() == 0)
                 return false;
             std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
             const bool failed = !mState.SaveState();
             std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
             return failed;
         }},
        {"an item key too long", [&] { mState.GetInventory().AddItem(tooLong, {}); },
         [this] { return !mState.SaveState(); }},
        {"a return message too long", [&] { Register(mState, "deep", tooLong); },
         [this] { return !mState.SaveState(); }},
        {"a song too long", [&] { mView->GetJukeBox().AddToPlayList(tooLong); },
         [this] { return !mState.SaveState(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mState.Reset();
        mView->GetJukeBox().ClearPlayList();
        PlaySomeGame();
        ASSERT_TRUE(mState.SaveState());
        // A save written well since makes up for one that failed earlier.
        EXPECT_EQ(0, mApp.GetExitCode());
        const std::string before = ReadSave();
        const std::string savePath = Profile().GetString("USER_SAVE_PATH", "");
        mState.GetInventory().AddItem("rope", {});
        c.mChange();
        gRoomLog.clear();
        mApp.mBoxes.clear();
        ++mApp.mUpdateCount;  // each save asked at a moment of its own
        TestSupport::CaptureStderr();
        const bool failed = c.mSave();
        const std::string logged = TestSupport::GetCapturedStderr();
        if (!failed)
            continue;
        EXPECT_EQ(before, ReadSave());
        // The log names the file on disk, as the box names its folder (a full disk keeps no log).
        if (std::string(c.mName) != "a full disk")
            EXPECT_NE(std::string::npos, logged.find("\"" + SavePath() + "\"")) << logged;
        // Lost if the run ended now, however long before its end the save failed.
        EXPECT_EQ(1, mApp.GetExitCode());
        // The rooms keep their own files to match.
        EXPECT_EQ(Log{}, gRoomLog);
        // Still offered: Continue goes on from the last good save.
        EXPECT_TRUE(Profile().GetBool("USER_HAS_SAVE", false));
        EXPECT_EQ(savePath, Profile().GetString("USER_SAVE_PATH", ""));
        EXPECT_TRUE(mState.CheckSave());
        ASSERT_EQ(1u, mApp.mBoxes.size());
        EXPECT_NE(std::string::npos, mApp.mBoxes[0].find("could not be saved in:\n\"" + folder + "\""))
            << mApp.mBoxes[0];
        EXPECT_NE(std::string::npos, mApp.mBoxes[0].find("last save is kept")) << mApp.mBoxes[0];
    }
    // The first save of a game that fails records none, and says so without promising one.
    mState.Reset();
    Profile().SetBool("USER_HAS_SAVE", false);
    Profile().SetString("USER_SAVE_PATH", "");
    mApp.mBoxes.clear();
    ++mApp.mUpdateCount;
    {
        TestSupport::FileSizeLimit limit(16);
        std::filesystem::remove(SavePath());
        EXPECT_FALSE(mState.SaveState());
    }
    EXPECT_FALSE(Profile().GetBool("USER_HAS_SAVE", true));
    ASSERT_EQ(1u, mApp.mBoxes.size());
    EXPECT_EQ(std::string::npos, mApp.mBoxes[0].find("last save")) << mApp.mBoxes[0];
    // A new game lets go of the player's folder, and with it of the save that failed there; the
    // players file, which the full disk refused as well, is written anew.
    EXPECT_EQ(1, mApp.GetExitCode());
    Profile().ClearUserFolder();
    ASSERT_TRUE(Profile().Save());
    EXPECT_EQ(0, mApp.GetExitCode());
}

TEST_F(MasterGameStateTest, CompletingARoomHandsItsMessageDownOrEndsTheLevel)
{
    for (bool notify : {true, false})
    {
        SCOPED_TRACE(notify);
        mState.Reset();
        Register(mState, "street", "FromStreet");
        Register(mState, "shop", "FromShop");
        mState.OpenRoom("street");
        mState.OpenRoom("shop");
        gRoomLog.clear();
        mState.CompleteRoom(notify);
        EXPECT_EQ((Log{"closed rooms/shop.xml", notify ? "activated rooms/street.xml 'FromShop'"
                                                          : "activated rooms/street.xml ''"}),
                  gRoomLog);
        EXPECT_EQ("street", mState.GetCurrentRoomName());
    }

    // The last room: the level is over, its rooms' files go, and the next level is asked for.
    LevelListener listener;
    MasterGameState state(&listener);
    Register(state, "street");
    state.OpenRoom("street");
    mTemp.WriteFile(std::string("AppData/users/") + Profile().GetUserFolder() + "/street_SaveState.sav", "old");
    Profile().SetBool("USER_HAS_SAVE", true);
    state.CompleteRoom(true);
    EXPECT_EQ(std::vector<int>{4}, listener.mLevels);
    EXPECT_EQ(4, Profile().GetInt("User_Current_Level", 0));
    EXPECT_FALSE(Profile().GetBool("USER_HAS_SAVE", true));
    EXPECT_FALSE(Lumo::PathExists(Profile().GetSavePath("street_SaveState")));
    // The finished room was shown nowhere, so it went with the level.
    EXPECT_TRUE(state.GetRooms().empty());
    // Opening a room that was never registered does nothing.
    EXPECT_FALSE(state.OpenRoom("nowhere"));
    EXPECT_EQ(nullptr, state.GetCurrentRoom());
}

TEST_F(MasterGameStateTest, PurgingKeepsStackedAndShownRoomsAndNotFromInsideACompletion)
{
    for (const char* name : {"shown", "stacked", "gone", "never"})
        Register(mState, name);
    Lumo::Widget gameView;
    mState.OpenRoom("stacked");
    mState.OpenRoom("gone");
    mState.OpenRoom("shown");
    gameView.AddWidget(mState.GetCurrentRoom());
    mState.CompleteRoom(true);
    mState.CompleteRoom(true);
    gRoomLog.clear();
    mState.PurgeUnusedRooms();
    EXPECT_EQ(Log{"deleted rooms/gone.xml"}, gRoomLog);
    std::vector<std::string> left;
    for (const auto& entry : mState.GetRooms())
        left.push_back(entry.first);
    EXPECT_EQ((std::vector<std::string>{"shown", "stacked"}), left);
    // Clearing takes a shown room out of the view before deleting it.
    mState.ClearRooms();
    EXPECT_TRUE(gameView.mWidgets.empty());

    // A completion asked from inside a room's close leaves the rooms alone: the closing room is
    // still at work. The outer completion then ends the level once more and purges.
    LevelListener listener;
    MasterGameState state(&listener);
    Register(state, "inner");
    state.OpenRoom("inner");
    size_t innerDuringClose = 0;
    RoomTest::gOnClosed = [&state, &innerDuringClose] {
        RoomTest::gOnClosed = nullptr;
        state.CompleteRoom(true);
        innerDuringClose = state.GetRooms().count("inner");
    };
    gRoomLog.clear();
    state.CompleteRoom(true);
    EXPECT_EQ(1u, innerDuringClose);
    EXPECT_EQ((Log{"closed rooms/inner.xml", "deleted rooms/inner.xml"}), gRoomLog);
    EXPECT_EQ((std::vector<int>{4, 5}), listener.mLevels);
}

TEST_F(MasterGameStateTest, RoomsLetGoUnderAHoldLiveUntilTheNextUpdateAfterIt)
{
    Register(mState, "asking");
    Lumo::Widget gameView;
    mState.OpenRoom("asking");
    gameView.AddWidget(mState.GetCurrentRoom());
    gRoomLog.clear();
    {
        GameState::RoomDeletionHold outer;
        {
            GameState::RoomDeletionHold inner;
            mState.ClearRooms();
        }
        mState.Update();
        EXPECT_TRUE(gameView.mWidgets.empty());
        EXPECT_TRUE(gRoomLog.empty());
        EXPECT_EQ(1u, GameState::RoomDeletionHold::HeldRooms());
    }
    EXPECT_TRUE(gRoomLog.empty());
    mState.Update();
    EXPECT_EQ(Log{"deleted rooms/asking.xml"}, gRoomLog);
    EXPECT_EQ(0u, GameState::RoomDeletionHold::HeldRooms());
}

TEST_F(MasterGameStateTest, TheHintChargesWhileUnpausedAndFortyShellsUnlockTheBonus)
{
    Updates(mState, 119);
    EXPECT_EQ(0, mState.GetHintCharge());
    Updates(mState, 1);
    EXPECT_EQ(1, mState.GetHintCharge());
    // Without a room there is nothing to pause.
    mState.SetPaused(true);
    EXPECT_FALSE(mState.IsPaused());
    Register(mState, "hall");
    mState.OpenRoom("hall");
    mState.SetPaused(true);
    EXPECT_TRUE(mState.IsPaused());
    EXPECT_TRUE(mState.GetCurrentRoom()->IsPaused());
    Updates(mState, 480);
    EXPECT_EQ(1, mState.GetHintCharge());
    mState.TogglePause();
    EXPECT_FALSE(mState.IsPaused());
    Updates(mState, 120 * 120);
    EXPECT_EQ(100, mState.GetHintCharge());
    EXPECT_TRUE(mState.ConsumeHint());
    EXPECT_EQ(0, mState.GetHintCharge());
    EXPECT_FALSE(mState.ConsumeHint());
    EXPECT_EQ(0, mState.GetHintCharge());

    for (int shells : {39, 40})
    {
        Profile().SetInt("User_Shells_Collected", shells);
        mState.Update();
        EXPECT_EQ(shells >= 40, Profile().GetBool("USER_BONUS_UNLOCKED", false)) << shells;
    }
}

TEST_F(MasterGameStateTest, GroupSoundsPlayOneAtRandomEveryThreeToSevenHundredUpdates)
{
    mTemp.WriteFile("sounds/crowd/murmur.wav", "");
    mTemp.WriteFile("sounds/crowd/laugh.ogg", "");
    mTemp.WriteFile("sounds/crowd/bad_cough.wav", "");
    mTemp.WriteFile("sounds/crowd/.hidden", "");
    const std::string folder = mTemp / "sounds/crowd";
    FakeSounds& sounds = mApp.mSounds;

    // A group not loaded yet: the countdown runs, nothing plays.
    for (int i = 0; i < 100; ++i)
        mState.PlayRandomGroupSound("crowd");
    mState.LoadSoundGroup("crowd", folder);
    std::vector<std::string> loaded = sounds.mLoaded;
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ((std::vector<std::string>{folder + "/bad_cough", folder + "/laugh", folder + "/murmur"}), loaded);
    std::vector<int> plays;
    for (int call = 101; call <= 10000; ++call)
    {
        const size_t before = mApp.mPlayed.size();
        mState.PlayRandomGroupSound("crowd");
        if (mApp.mPlayed.size() != before)
            plays.push_back(call);
    }
    ASSERT_GE(plays.size(), 14u);
    EXPECT_EQ(400, plays.front());
    for (size_t i = 1; i < plays.size(); ++i)
    {
        EXPECT_GE(plays[i] - plays[i - 1], 300);
        EXPECT_LE(plays[i] - plays[i - 1], 699);
    }
    // Only the two sounds that loaded play, both of them.
    const std::set<int> played(mApp.mPlayed.begin(), mApp.mPlayed.end());
    EXPECT_EQ(2u, played.size());

    // Loading the group again releases its sounds first, and stops every sound.
    mState.LoadSoundGroup("crowd", folder);
    EXPECT_EQ(2u, sounds.mReleased.size());
    EXPECT_EQ(1, sounds.mStops);
    EXPECT_EQ(sounds.mNextId, mState.LoadSound("step") + 1);
    EXPECT_EQ("sounds/step", sounds.mLoaded.back());
    EXPECT_EQ(-1, mState.LoadSound("bad_step"));
    EXPECT_EQ(-1, mState.LoadMusic("music/none.ogg"));
}
} // namespace
