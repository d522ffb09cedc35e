#include "../rooms/RecordingRoom.h"
#include "framework/app/TestApp.h"
#include "game/flow/GameApp.h"
#include "platform/ClockSource.h"

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameServices.h"
#include "game/base/ProfileDB.h"
#include "game/base/QuipDatabase.h"
#include "game/base/Stage.h"
#include "game/flow/MasterGameLogic.h"
#include "game/flow/MasterLogicModule.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameRoom.h"
#include "game/rooms/GameRoomFactory.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/RoomView.h"
#include "game/rooms/ho/HOGameRoom.h"
#include "game/rooms/ho/HORoomController.h"
#include "game/rooms/nav/HOParticleSpot.h"
#include "game/rooms/nav/NavGameRoom.h"
#include "game/rooms/nav/NavRoomController.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "game/screens/StoryDialog.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "scripting/LuaModules.h"
#include "support/MovieTestData.h"
#include "support/TempFolder.h"
#include "tools/SampleGameWalk.h"
#include "support/SampleData.h"

#include <lua.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using GameState::ProfileDB;
using RoomTest::gRoomLog;
using Log = std::vector<std::string>;
using Names = std::vector<std::string>;

ProfileDB& Profile()
{
    return ProfileDB::Instance();
}

MasterGameLogic& Logic()
{
    return MasterGameLogic::Instance();
}

// Where the sample story folder has its skip button.
constexpr struct
{
    int mX, mY;
} kStorySkip{892, 746};

GameTheater::Stage& TheStage()
{
    return GameTheater::Stage::Instance();
}

std::string TopOfStage()
{
    const auto& actors = TheStage().GetActors();
    return actors.empty() ? std::string() : actors.back().GetName();
}

// Runs a chunk in the game's Lua state: its error text, or "" when it ran.
std::string LuaRun(const std::string& chunk)
{
    LuaScript::CLuaState& lua = Logic().GetLuaState();
    return lua.RunString(chunk) ? std::string() : lua.PopError();
}

// The value of a Lua expression in a state (the game's by default), through tostring.
std::string LuaText(const std::string& expression, LuaScript::CLuaState& lua = Logic().GetLuaState())
{
    EXPECT_TRUE(lua.RunString("__text = tostring(" + expression + ")")) << lua.PopError();
    lua_State* L = lua.GetLuaState();
    lua_getglobal(L, "__text");
    const char* text = lua_tostring(L, -1);
    const std::string result = text ? text : "";
    lua_pop(L, 1);
    return result;
}

Names StackNames()
{
    Names names;
    for (const GameState::RoomRecord& record : Logic().GetGameState().GetRoomStack())
        names.push_back(record.mName);
    return names;
}

// A script-driven room as the real kinds load it: the controller runs the room script, and the
// room's own state goes to its save file.
class ScriptController : public GamePlay::RoomController
{
public:
    using RoomController::RoomController;
    void LoadRoom(std::string name) override
    {
        RoomController::LoadRoom(name);
        RunRoomScript(name);
    }
};

class ScriptRoom : public GameScreens::GameRoom
{
public:
    void LoadRoom(std::string name) override
    {
        auto model = std::make_unique<GameState::RoomModel>();
        auto view = std::make_unique<GameScreens::RoomView>(model.get());
        auto controller = std::make_unique<ScriptController>(view.get(), model.get());
        LoadScriptRoom(name, std::move(model), std::move(view), std::move(controller), true);
    }
    void SaveRoomState() override { SaveScriptRoomState(); }
    void LoadRoomState() override { LoadScriptRoomState(); }
};
const GameScreens::GameRoomConcreteCreator<ScriptRoom> gScriptRoomCreator("ScriptRoom");

// The current room's Lua state.
LuaScript::CLuaState& RoomLua()
{
    GameScreens::GameRoom* room = Logic().GetGameState().GetCurrentRoom();
    EXPECT_TRUE(room && room->GetController());
    return room->GetController()->GetLuaState();
}

// The game without a display on a fake clock, neither initialised nor loading: the stage holds a
// main menu, the player "Ann" is current, and the game's data is a folder of the test's choice
// (none: the sample data the program finds itself).
// It writes down its popups and answers every bonus dialog it meets.
class FlowGame : public Lumo::GameApp
{
public:
    FlowGame(Platform::FakeClock& clock, const std::string& data, const std::string& appData) : mClock(clock)
    {
        SetClock(&clock);
        mPrimaryThreadId = std::this_thread::get_id();
        mVSyncUpdates = false;
        mLoaded = true;
        mCmdLineParsed = true;
        Platform::SetWorkingFolder(data.empty() ? mStartFolder : data);
        Lumo::SetAppDataFolder(appData);
        Profile().NewUser("Ann");
        mWidgetManager->AddWidget(&TheStage());
        TheStage().SetActor("MainMenu", &mMenu, nullptr, true, 0);
    }

    void Popup(const std::string& text) override { mPopups.push_back(text); }
    bool UpdateAppStep(bool* updated = nullptr) override
    {
        if (Lumo::Dialog* dialog = GetDialog(0))
        {
            ++mBonusDialogs;
            dialog->ButtonClick(Lumo::Dialog::ID_OK);
        }
        return GameApp::UpdateAppStep(updated);
    }

    void RunUpdates(int count)
    {
        const int until = mUpdateCount + count;
        for (int guard = 0; mUpdateCount < until && guard < 100000; ++guard)
        {
            mClock.Advance(1);
            UpdateAppStep();
        }
    }
    // Starts a game at the level and runs until its view has faded in.
    void Start(int level)
    {
        Profile().SetInt("User_Current_Level", level);
        StartGame();
        RunUpdates(140);
    }
    // The player skips the story on top.
    void SkipStory()
    {
        auto* story = dynamic_cast<GameScreens::StoryDialog*>(TheStage().GetActors().back().GetWidget());
        ASSERT_NE(nullptr, story);
        story->MouseUpButton(kStorySkip.mX, kStorySkip.mY, 0, 1);
    }
    // Back to the main menu, as the menu button does.
    void Leave()
    {
        TheStage().PopUntil("MainMenu", -2, 0);
        ProcessDeleteQueue();
    }

    Platform::FakeClock& mClock;
    Lumo::Widget mMenu;
    std::vector<std::string> mPopups;
    int mBonusDialogs = 0;
};

// The level scripts are loose files: a pack an earlier game of the process registered, which is
// read first, is set aside meanwhile.
class MasterGameLogicTest : public ::testing::Test
{
protected:
    MasterGameLogicTest()
    {
        gRoomLog.clear();
        if (mPak)
            UnregisterProcessPakInterface(mPak);
    }
    ~MasterGameLogicTest() override
    {
        mGame.reset();
        Lumo::SetAppDataFolder("");
        Platform::SetWorkingFolder(mStartFolder);
        if (mPak)
            RegisterProcessPakInterface(mPak);
    }

    // A game on this level script; every script has T(x), which adds x to the list "trace".
    FlowGame& Game(const std::string& script, const std::string& data = std::string())
    {
        mGame.reset();
        mData.WriteFile("data/game.lua", "trace = trace or {}\n"
                                         "function T(x) trace[#trace + 1] = x end\n"
                                         "RequireModule('MasterLogic')\n" +
                                             script);
        mGame = std::make_unique<FlowGame>(mClock, data.empty() ? mData.Path() : data, mUserData / "AppData/");
        return *mGame;
    }
    static std::string Trace() { return LuaText("table.concat(trace, ' ')"); }
    // The sample data's story folder (its layout and pictures) in the test's data, and a game that
    // reads pictures (its buttons are hit on their pixels).
    void AddStoryFolder()
    {
        mGame->GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        namespace fs = std::filesystem;
        const fs::path sample = fs::weakly_canonical(TestSupport::SampleDataFolder());
        fs::create_directories(fs::path(mData.Path()) / "data/layouts");
        fs::create_directories(fs::path(mData.Path()) / "images");
        fs::copy(sample / "data/layouts/story_dialog_layout.xml", fs::path(mData.Path()) / "data/layouts");
        fs::copy(sample / "images/story", fs::path(mData.Path()) / "images/story", fs::copy_options::recursive);
    }

    PakInterface* mPak = GetProcessPakInterface();
    LumoTest::ScopedUserFolders mFolders;
    std::string mStartFolder = Platform::WorkingFolder();
    TestSupport::TempFolder mData;
    TestSupport::TempFolder mUserData;
    Platform::FakeClock mClock{5000};
    std::unique_ptr<FlowGame> mGame;
};

TEST_F(MasterGameLogicTest, LevelsAreTheTablesEntriesInLuasOrderAndThePastTheEndCompletesTheGame)
{
    FlowGame& game = Game("Game = {\n"
                          "  function() T('first') end,\n"
                          "  function() T('second') OpenRoom('Recording', 'rooms/second.xml') end,\n"
                          "  'not a function',\n"
                          "  named = function() T('named') end,\n"
                          "}\n");
    const struct
    {
        int mLevel;
        const char* mTrace;
    } cases[] = {{0, "first"}, {3, "named"}, {1, "second"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mLevel);
        LuaRun("trace = {}");
        game.Start(c.mLevel);
        EXPECT_EQ("GameView", TopOfStage());
        EXPECT_EQ(c.mTrace, Trace());
        game.Leave();
        EXPECT_EQ("MainMenu", TopOfStage());
    }
    // The entry that is no function calls nothing, but the save of the level before is loaded.
    EXPECT_TRUE(Profile().GetBool("USER_HAS_SAVE", false));
    LuaRun("trace = {}");
    game.Start(2);
    EXPECT_EQ("", Trace());
    EXPECT_EQ(Names{"second"}, StackNames());

    // Past the end: the game is completed and the stage unwinds to the main menu.
    game.Leave();
    game.Start(4);
    EXPECT_EQ("MainMenu", TopOfStage());
    EXPECT_TRUE(Profile().GetBool("User_Game_Completed", false));
    EXPECT_EQ(nullptr, Logic().GetGameView());
    EXPECT_TRUE(game.mPopups.empty());
    // A completed game starts no more: the player's saves go and nothing is shown.
    game.Start(0);
    EXPECT_EQ("MainMenu", TopOfStage());
    EXPECT_FALSE(Profile().GetBool("USER_HAS_SAVE", true));
    EXPECT_FALSE(Lumo::PathExists(Profile().GetSavePath("SaveState")));
}

TEST_F(MasterGameLogicTest, BrokenScriptsShowTheirPopupAndReturnToTheMenu)
{
    const struct
    {
        const char* mName;
        const char* mScript;
        Log mPopups;  // "*" stands for the script's own error text
        const char* mTop;
        Names mStack;
    } cases[] = {
        {"no table", "", {"Game Table missing from data/game.lua"}, "MainMenu", {}},
        {"not a table", "Game = 5", {"Game Table missing from data/game.lua"}, "MainMenu", {}},
        {"a syntax error", "Game = {", {"*", "Game Table missing from data/game.lua"}, "MainMenu", {}},
        {"globals that raise", "setmetatable(_G, {__index = function(t, k) error('no ' .. k) end})",
         {"crash while processing data/game.lua"}, "MainMenu", {}},
        // An error inside a level is swallowed; what the level did before it stays.
        {"a level that fails", "Game = { function() OpenRoom('Recording', 'rooms/before.xml') error('oops') end }",
         {}, "GameView", {"before"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FlowGame& game = Game(c.mScript);
        game.Start(0);
        ASSERT_EQ(c.mPopups.size(), game.mPopups.size());
        for (size_t i = 0; i < c.mPopups.size(); ++i)
        {
            if (c.mPopups[i] == "*")
                EXPECT_NE(std::string::npos, game.mPopups[i].find("data/game.lua")) << game.mPopups[i];
            else
                EXPECT_EQ(c.mPopups[i], game.mPopups[i]);
        }
        EXPECT_EQ(c.mTop, TopOfStage());
        EXPECT_EQ(c.mStack, StackNames());
    }
}

TEST_F(MasterGameLogicTest, OpenersNameRoomsByTheirFilesAndKeepTheirReturnMessages)
{
    FlowGame& game = Game("function Back() end\nGame = { function() end }\n");
    game.Start(0);
    const struct
    {
        const char* mCall;
        const char* mName;  // null: nothing is opened
        const char* mTypeKey;
        const char* mMessage;
    } cases[] = {
        {"OpenHORoomEx('rooms/a.xml', nil)", "a", "HORoom", ""},
        {"OpenREPRoomEx('x/rooms/b.lua', 'Msg')", "b", "REPRoom", "Msg"},
        {"OpenNavLevelEx('c.xml', Back)", "c", "NavLevel", "Back"},
        {"OpenHORoomEx('d.xml', function() end)", "d", "HORoom", "nil"},
        {"OpenHORoomEx('e.xml', 5)", "e", "HORoom", ""},
        {"OpenREPRoomEx('f.xml', false)", "f", "REPRoom", ""},
        {"OpenNavLevel('g')", "g", "NavLevel", ""},
        {"OpenRoom('Recording', '')", "Recording", "Recording", ""},
        {"OpenRoomEx('Recording', 'rooms/h.xml', 'H')", "h", "Recording", "H"},
        {"OpenRoomEx('Recording', 'rooms/h2.xml', nil)", "h2", "Recording", ""},
        {"OpenRoomEx('Recording', '', 'I')", nullptr, nullptr, nullptr},
        {"OpenHORoom(5)", nullptr, nullptr, nullptr},
        {"OpenNavLevelEx(false, 'J')", nullptr, nullptr, nullptr},
        // A kind the factory does not know: the room is registered and stacked without a widget.
        {"OpenRoom('Nowhere', 'rooms/n.xml')", "n", "Nowhere", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mCall);
        const size_t depth = StackNames().size();
        ASSERT_EQ("", LuaRun(c.mCall));
        if (!c.mName)
        {
            EXPECT_EQ(depth, StackNames().size());
            continue;
        }
        ASSERT_EQ(depth + 1, StackNames().size());
        const GameState::RoomRecord& top = Logic().GetGameState().GetRoomStack().back();
        EXPECT_EQ(c.mName, top.mName);
        EXPECT_EQ(c.mTypeKey, top.mTypeKey);
        EXPECT_EQ(c.mMessage, top.mReturnMessage);
    }
    EXPECT_EQ(nullptr, Logic().GetGameState().GetCurrentRoom());
    EXPECT_TRUE(game.mPopups.empty());

    // The same file again keeps its first record and stacks the same room once more.
    LuaRun("OpenRoomEx('Recording', 'rooms/h.xml', 'Other')");
    EXPECT_EQ("H", Logic().GetGameState().GetRoomStack().back().mReturnMessage);
    EXPECT_EQ(Logic().GetGameState().GetRoomStack().back().mRoom, Logic().GetGameState().GetRooms().at("h").mRoom);

    // The room below hears the finished room's message.
    gRoomLog.clear();
    LuaRun("RoomComplete()");
    EXPECT_EQ((Log{"closed rooms/h.xml"}), gRoomLog);
    // The room "n" has no widget: nobody hears of it, and its empty message goes below.
    LuaRun("RoomComplete() RoomComplete() RoomComplete()");
    EXPECT_EQ((Log{"closed rooms/h.xml", "activated rooms/h2.xml ''", "closed rooms/h2.xml", "activated rooms/h.xml ''",
                   "closed rooms/h.xml", "activated  'H'"}),
              gRoomLog);

    // A room that fails to load is reported and the level goes on.
    LuaRun("OpenRoom('Recording', 'rooms/throw.xml') OpenRoomEx('Recording', 'rooms/throw2.xml', 'x') T('on')");
    EXPECT_EQ((Log{"crash while processing OpenGameRoom", "crash while processing OpenGameRoomEx"}), game.mPopups);
    EXPECT_EQ("on", Trace());
}

TEST_F(MasterGameLogicTest, TheLastRoomEndsTheLevelAndItsFilesAndTheViewFadesToTheNextLevelsRoom)
{
    FlowGame& game = Game("Game = {\n"
                          "  function() OpenRoom('Recording', 'rooms/one.xml') end,\n"
                          "  function() T('second') OpenRoom('Recording', 'rooms/two.xml') end,\n"
                          "}\n");
    game.Start(0);
    GameScreens::GameView* view = Logic().GetGameView();
    ASSERT_NE(nullptr, view);
    GameScreens::GameRoom* one = Logic().GetGameState().GetCurrentRoom();
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(view, one->mParent);
    const std::string stale = Profile().GetSavePath("one_SaveState");
    Lumo::MakeDirs(Lumo::GetFileDir(stale));
    std::ofstream(Platform::ResolvePath(stale)) << "old";

    Lumo::GetGameServices()->RoomComplete();
    EXPECT_EQ("second", Trace());
    EXPECT_EQ(1, Profile().GetInt("User_Current_Level", 0));
    EXPECT_FALSE(Lumo::PathExists(stale));
    EXPECT_EQ(Names{"two"}, StackNames());
    game.RunUpdates(80);
    EXPECT_EQ(view, Logic().GetGameState().GetCurrentRoom()->mParent);
    // The finished room was still shown at the level's end; the next purge takes it.
    EXPECT_EQ(nullptr, one->mParent);
}

TEST_F(MasterGameLogicTest, OpenInventoryRaisesTheHUDsDrawer)
{
    FlowGame& game = Game("Game = { function() OpenRoom('Recording', 'rooms/one.xml') end }\n");
    game.Start(0);
    ASSERT_NE(nullptr, Logic().GetGameView());
    GameScreens::DrawerWidget& drawer = *Logic().GetGameView()->GetHUD()->GetDrawer();
    for (int i = 0; i < 30; ++i)
        drawer.Update();
    ASSERT_FALSE(drawer.IsOpen());
    LuaRun("OpenInventory()");
    for (int i = 0; i < 30; ++i)
        drawer.Update();
    EXPECT_TRUE(drawer.IsOpen());
    EXPECT_EQ(627, drawer.mY);
}

// A room's return message runs while the finished hidden-object room's list is still up; the
// navigation room's inventory mode comes after it and must not swallow the script's request.
TEST_F(MasterGameLogicTest, OpenInventoryFromTheListShowsTheInventoryOnceItsModeComes)
{
    FlowGame& game = Game("Game = { function() OpenRoom('Recording', 'rooms/one.xml') end }\n");
    game.Start(0);
    ASSERT_NE(nullptr, Logic().GetGameView());
    GameScreens::GameView& view = *Logic().GetGameView();
    GameScreens::DrawerWidget& drawer = *view.GetHUD()->GetDrawer();
    view.ShowHUDHOListMode();
    for (int i = 0; i < 30; ++i)
        drawer.Update();
    ASSERT_TRUE(drawer.IsOpen());
    LuaRun("OpenInventory()");
    view.ShowHUDInventoryMode();
    for (int i = 0; i < 40; ++i)
        drawer.Update();
    EXPECT_EQ(1, drawer.GetMode());
    EXPECT_TRUE(drawer.IsOpen());
    EXPECT_EQ(627, drawer.mY);
}

// A mini-game clears the drawer's list on entry: the last scene's names, found or not, must go.
TEST_F(MasterGameLogicTest, ClearingTheHUDsListEmptiesTheDrawer)
{
    struct TwoNames : GamePlay::HOList
    {
        int GetItemCount() override { return 2; }
        std::string GetItemName(int index) override { return index == 0 ? "Oar" : "Rope"; }
        int GetItemRemaining(int) override { return 1; }
    } list;
    FlowGame& game = Game("Game = { function() OpenRoom('Recording', 'rooms/one.xml') end }\n");
    game.Start(0);
    ASSERT_NE(nullptr, Logic().GetGameView());
    GameScreens::DrawerWidget& drawer = *Logic().GetGameView()->GetHUD()->GetDrawer();
    GamePlay::HOListListener* listener = Logic().GetGameView()->SetHUDHOList(&list);
    ASSERT_NE(nullptr, listener);
    listener->OnListRebuilt();
    listener->OnEntryFound("Oar");
    ASSERT_EQ(2u, drawer.GetEntries().size());
    ClearHUDHOList();
    EXPECT_TRUE(drawer.GetEntries().empty());
    EXPECT_FALSE(drawer.HasEntry("Rope"));
}

// What the player sees of the held item: the drawer's cells along the sample curve, where the
// player clicks them, pictures for the rope, the lamp and the key, and the screen beside the
// pointer, where a held item rides.
class HeldItemView
{
public:
    HeldItemView(FlowGame& game, const TestSupport::TempFolder& data) : mGame(game)
    {
        const std::string curve = "data/HUD/InventoryPath.dat";
        const std::string bytes = TestSupport::TempFolder::ReadFile(TestSupport::SampleDataFolder() + "/" + curve);
        data.WriteFile(curve, bytes);
        const auto points =
            GameScreens::DrawerWidget::ParsePath(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        mPlain = GameScreens::DrawerWidget::BuildTables(static_cast<int>(points.size())).at(0);
        const std::map<std::string, uint32_t> pictures{
            {"items/rope", 0xFF602000}, {"items/lamp", 0xFF006020}, {"items/key", 0xFF200060}};
        game.GetImageRegistry().mLoadImageFile = [pictures](const std::string& name, bool) -> Lumo::ImageLib::Image* {
            const auto found = pictures.find(name);
            if (found == pictures.end())
                return nullptr;
            auto* image = new Lumo::ImageLib::Image;
            image->mWidth = image->mHeight = 40;
            image->mBits = new uint32_t[40 * 40];
            std::fill(image->mBits, image->mBits + 40 * 40, found->second);
            return image;
        };
        mScreen.Create(1024, 768);
    }

    static GameScreens::DrawerWidget* Drawer() { return Logic().GetGameView()->GetHUD()->GetDrawer(); }

    // The screen beside the pointer as the game draws it; black where nothing rides.
    uint32_t BesidePointer()
    {
        Lumo::WidgetManager& manager = *mGame.mWidgetManager;
        manager.mMouseX = 300;
        manager.mMouseY = 200;
        std::fill(mScreen.GetBits(), mScreen.GetBits() + 1024 * 768, 0xFF102030u);
        mScreen.BitsChanged();
        manager.mScreenImage = &mScreen;
        manager.MarkAllDirty();
        manager.DrawScreen();
        manager.mScreenImage = nullptr;
        return mScreen.GetBits()[240 * 1024 + 340] & 0xFFFFFFu;
    }

    // Runs until a whole update moves no cell of the drawer, neither along its curve nor to
    // another slot, and swells no other slot.
    void Settle()
    {
        auto places = [] {
            std::vector<std::tuple<int, double, float>> all{{Drawer()->GetCurrentTable(), 0, 0}};
            for (const GameScreens::InvItemCell& cell : Drawer()->GetCells())
                all.emplace_back(cell.mPosition, cell.mPathIndex, cell.mSize);
            return all;
        };
        std::vector<std::tuple<int, double, float>> last;
        for (int guard = 0; guard < 5000 && places() != last; ++guard)
        {
            last = places();
            mGame.RunUpdates(1);
        }
    }

    // The player clicks the item's cell: the pointer comes onto the drawer, over the cell, and
    // leaves it upwards for the room.
    void Click(const std::string& key)
    {
        GameScreens::DrawerWidget& drawer = *Drawer();
        for (const GameScreens::InvItemCell& cell : drawer.GetCells())
        {
            if (!cell.mItem || cell.mItem->GetName() != key)
                continue;
            const int x = cell.mRect.mX + cell.mRect.mWidth / 2;
            const int y = cell.mRect.mY + cell.mRect.mHeight / 2;
            drawer.MouseEnter();
            drawer.MouseMove(x, y);
            drawer.MouseUpButton(x, y, 1, 1);
            drawer.MouseMove(x, cell.mRect.mY);
            drawer.MouseLeave();
            return;
        }
        ADD_FAILURE() << "no cell holds " << key;
    }

    // The keys of the items the drawer marks as held, each in the swollen slot.
    static Names Marked()
    {
        Names keys;
        for (const GameScreens::InvItemCell& cell : Drawer()->GetCells())
            if (cell.mSelected && cell.mPosition == Drawer()->GetCurrentTable())
                keys.push_back(cell.mItem->GetName());
        return keys;
    }

    // The keys of the items the game holds.
    static Names Held()
    {
        GameState::InventoryDB& inventory = Logic().GetInventory();
        Names keys;
        for (int i = 0; i < inventory.GetItemCount(); ++i)
            if (inventory.GetItem(i)->IsSelected())
                keys.push_back(inventory.GetItem(i)->GetName());
        return keys;
    }

    // The keys of the items whose cells are larger than the plain dock makes their slots, as the
    // held item's is.
    Names Swollen() const
    {
        Names keys;
        for (const GameScreens::InvItemCell& cell : Drawer()->GetCells())
            if (cell.mPosition >= 0 && cell.mPosition < static_cast<int>(mPlain.size()) &&
                cell.mSize > mPlain[static_cast<size_t>(cell.mPosition)].second)
                keys.push_back(cell.mItem->GetName());
        return keys;
    }

private:
    FlowGame& mGame;
    Lumo::MemoryImage mScreen{nullptr};
    GameScreens::DrawerWidget::Table mPlain;
};

// What the player holds when leaving comes back as the game holds it: the item at the pointer and
// marked in the drawer, in the room the game continues in and in each room entered again after
// it; a game left holding nothing shows nothing held.
TEST_F(MasterGameLogicTest, TheHeldItemShowsAsHeldAfterContinueAndInEachRoomEnteredAgain)
{
    FlowGame& game = Game("Game = { function() OpenRoom('Recording', 'rooms/quay.xml') SetHUD_InvMode() end }\n");
    HeldItemView view(game, mData);
    const struct
    {
        const char* mHeld;  // "": nothing
        Names mRoomsAbove;  // opened over the quay before the game is left
    } cases[] = {
        {"items/lamp", {}},
        {"items/rope", {"cellar"}},
        {"items/key", {"cellar", "attic"}},
        {"", {"cellar"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("holding '") + c.mHeld + "' in " + std::to_string(c.mRoomsAbove.size() + 1) + " rooms");
        Profile().SetBool("USER_HAS_SAVE", false);
        game.Start(0);
        for (const std::string& room : c.mRoomsAbove)
            ASSERT_EQ("", LuaRun("OpenRoom('Recording', 'rooms/" + room + ".xml')"));
        ASSERT_EQ("", LuaRun("AddToInventory('items/rope') AddToInventory('items/lamp') AddToInventory('items/key')"));
        // The player picks the item from the drawer once its cells stand still in their slots.
        view.Settle();
        const Names expected = *c.mHeld ? Names{c.mHeld} : Names{};
        if (*c.mHeld)
            view.Click(c.mHeld);
        ASSERT_EQ(expected, view.Held());
        ASSERT_EQ(expected, view.Marked());
        const uint32_t shown = view.BesidePointer();
        EXPECT_EQ(!expected.empty(), shown != 0) << std::hex << shown;
        game.Leave();

        game.Start(0);
        ASSERT_EQ(c.mRoomsAbove.size() + 1, StackNames().size());
        for (size_t above = c.mRoomsAbove.size() + 1; above-- > 0;)
        {
            SCOPED_TRACE(StackNames().back());
            view.Settle();
            EXPECT_EQ(expected, view.Held());
            EXPECT_EQ(expected, view.Marked());
            EXPECT_EQ(shown, view.BesidePointer()) << std::hex << shown;
            if (above > 0)
            {
                LuaRun("RoomComplete()");
                game.RunUpdates(80);
            }
        }
        game.Leave();
    }
    EXPECT_TRUE(game.mPopups.empty());
}

// An item used up while held (the crowbar on the gate) leaves nothing held: nothing rides at the
// pointer, and the item that comes next, in the same room or back from a room whose drawer showed
// the list to find, lies in a plain slot.
TEST_F(MasterGameLogicTest, AnItemUsedUpWhileHeldLeavesNoSlotMarkedHeld)
{
    FlowGame& game = Game("Game = { function() OpenRoom('Recording', 'rooms/lane.xml') SetHUD_InvMode() end }\n");
    HeldItemView view(game, mData);
    const struct
    {
        Names mCarried;
        std::string mUsed;    // held, then used up
        std::string mComing;  // what the player gets after
        bool mThroughList;    // it comes back from a room that showed the list
    } cases[] = {
        {{"items/rope"}, "items/rope", "items/key", true},
        {{"items/rope"}, "items/rope", "items/key", false},
        {{"items/rope", "items/lamp"}, "items/lamp", "items/key", true},
        {{"items/lamp", "items/rope"}, "items/lamp", "items/key", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mUsed + " of " + std::to_string(c.mCarried.size()) + " used up, then " + c.mComing +
                     (c.mThroughList ? " after a list" : ""));
        Profile().SetBool("USER_HAS_SAVE", false);
        game.Start(0);
        for (const std::string& key : c.mCarried)
            ASSERT_EQ("", LuaRun("AddToInventory('" + key + "')"));
        view.Settle();
        view.Click(c.mUsed);
        ASSERT_EQ(Names{c.mUsed}, view.Held());
        ASSERT_EQ(Names{c.mUsed}, view.Marked());
        ASSERT_NE(0u, view.BesidePointer());
        ASSERT_EQ("", LuaRun("if isSelected('" + c.mUsed + "') then RemoveFromInventory('" + c.mUsed + "') end"));
        game.RunUpdates(1);
        EXPECT_EQ(0u, view.BesidePointer()) << "the used item still rides at the pointer";
        if (c.mThroughList)
        {
            ASSERT_EQ("", LuaRun("OpenRoom('Recording', 'rooms/archive.xml') SetHUD_HOListMode()"));
            game.RunUpdates(80);
            view.Settle();
            ASSERT_EQ("", LuaRun("RoomComplete()"));
            game.RunUpdates(80);
            ASSERT_EQ("", LuaRun("SetHUD_InvMode()"));
        }
        ASSERT_EQ("", LuaRun("AddToInventory('" + c.mComing + "') OpenInventory()"));
        view.Settle();
        EXPECT_EQ(Names{}, view.Held());
        EXPECT_EQ(Names{}, view.Marked());
        EXPECT_EQ(Names{}, view.Swollen());
        EXPECT_EQ(0u, view.BesidePointer());
        game.Leave();
    }
    EXPECT_TRUE(game.mPopups.empty());
}

TEST_F(MasterGameLogicTest, AStoryPageClosedByThePlayerStartsTheNextLevel)
{
    FlowGame& game = Game("Game = {\n"
                          "  function() T('first') ShowStoryDialog('stories/intro.xml') end,\n"
                          "  function() T('second') ShowFlashMovie('movies/quay.swf') end,\n"
                          "}\n");
    AddStoryFolder();
    mData.WriteFile("stories/intro.xml", "<Story><Page path=\"images/story/page_1\"/></Story>");
    const std::vector<uint8_t> movie = MovieTest::MovieFile(false, 320, 240, 10 << 8, 20);  // 2 s
    mData.WriteFile("movies/quay.swf", std::string(movie.begin(), movie.end()));
    game.Start(0);
    EXPECT_EQ("Story", TopOfStage());
    game.SkipStory();
    game.RunUpdates(80);
    EXPECT_EQ("first second", Trace());
    EXPECT_EQ(1, Profile().GetInt("User_Current_Level", 0));
    game.RunUpdates(80);
    // A movie that ends leaves the level as it is; a key before it has run long enough does not end it.
    EXPECT_EQ("Movie", TopOfStage());
    game.mWidgetManager->KeyDown('A');
    game.RunUpdates(40);
    EXPECT_EQ("Movie", TopOfStage());
    game.RunUpdates(300);
    EXPECT_EQ("GameView", TopOfStage());
    EXPECT_EQ(1, Profile().GetInt("User_Current_Level", 0));
    EXPECT_EQ("first second", Trace());

    // A story page taken away with the stage starts nothing.
    LuaRun("trace = {}");
    game.Leave();
    game.Start(0);
    EXPECT_EQ("Story", TopOfStage());
    game.Leave();
    EXPECT_EQ("first", Trace());
    EXPECT_EQ(0, Profile().GetInt("User_Current_Level", 0));
    EXPECT_TRUE(game.mPopups.empty());
}

TEST_F(MasterGameLogicTest, TheJournalShowsThePagesReachedAndClosesBackToTheRoom)
{
    FlowGame& game = Game("Game = {\n"
                          "  function() end,\n"
                          "  function() end,\n"
                          "  function() T('third') OpenRoom('Recording', 'rooms/three.xml') end,\n"
                          "}\n");
    AddStoryFolder();
    mData.WriteFile("data/dialogs/MasterStoryFile.xml",
                    "<Journal><Page level=\"0\" path=\"images/story/page_1\"/><Page level=\"2\" path=\"images/story/page_2\"/>"
                    "<Page level=\"2\" path=\"images/story/page_3\"/><Page level=\"3\" path=\"images/story/page_4\"/></Journal>");
    game.Start(2);
    GameScreens::GameRoom* room = Logic().GetGameState().GetCurrentRoom();
    ASSERT_NE(nullptr, room);
    Lumo::GetGameServices()->OpenJournal();
    game.RunUpdates(80);
    ASSERT_EQ("Story", TopOfStage());
    auto* journal = dynamic_cast<GameScreens::StoryDialog*>(TheStage().GetActors().back().GetWidget());
    ASSERT_NE(nullptr, journal);
    EXPECT_EQ(3u, journal->GetPages().size());
    EXPECT_EQ(1, journal->GetPage());
    game.SkipStory();
    game.RunUpdates(80);
    EXPECT_EQ("GameView", TopOfStage());
    EXPECT_EQ(Logic().GetGameView(), room->mParent) << "the room is back";
    EXPECT_EQ("third", Trace()) << "the journal ends no level";
    EXPECT_EQ(2, Profile().GetInt("User_Current_Level", 0));
}

TEST_F(MasterGameLogicTest, FortyShellsShowTheBonusDialogOnce)
{
    FlowGame& game = Game("Game = { function() end }\n");
    game.Start(0);
    for (int shells : {39, 40, 41})
    {
        Profile().SetInt("User_Shells_Collected", shells);
        LuaRun("OnBulletIncrement()");
        EXPECT_EQ(shells >= 40 ? 1 : 0, game.mBonusDialogs) << shells;
        EXPECT_EQ(shells >= 40, Profile().GetBool("USER_BONUS_UNLOCKED", false));
    }
    EXPECT_EQ(nullptr, game.GetDialog(0));
}

TEST_F(MasterGameLogicTest, LosingTheFocusPausesTheCurrentRoom)
{
    FlowGame& game = Game("Game = { function() end }\n");
    game.Start(0);
    // Without a room there is nothing to pause.
    game.LostFocus();
    EXPECT_FALSE(Lumo::GetGameServices()->IsGamePaused());
    LuaRun("OpenRoom('Recording', 'rooms/hall.xml')");
    game.LostFocus();
    EXPECT_TRUE(Lumo::GetGameServices()->IsGamePaused());
    EXPECT_TRUE(Logic().GetGameState().GetCurrentRoom()->IsPaused());
    game.GotFocus();
    EXPECT_FALSE(Lumo::GetGameServices()->IsGamePaused());
}

TEST_F(MasterGameLogicTest, TheModuleSetsItsFunctionsOnceInAnyState)
{
    FlowGame& game = Game("Game = { function() end }\n");
    game.Start(0);
    const char* const kNames[] = {
        "ShowStoryDialog", "OnBulletIncrement", "ShowFlashMovie", "ShowFlashCredits", "OpenHORoom", "OpenREPRoom",
        "OpenNavLevel", "OpenHORoomEx", "OpenREPRoomEx", "OpenNavLevelEx", "OpenRoom", "OpenRoomEx", "RoomComplete",
        "Exit", "Reload", "ClearSelections", "ClearInventory", "AddToInventory", "RemoveFromInventory", "SetSelected",
        "UnSelectItem", "ToggleSelected", "NextSong", "PlaySong", "FadeOutJukeBox", "FadeInJukeBox", "ClearPlayList",
        "AddToPlayList", "GetProfileBool", "GetProfileInt", "GetProfileFloat", "GetProfileString", "SetProfileBool",
        "SetProfileInt", "SetProfileFloat", "SetProfileString", "isSelected", "SetHUD_HOListMode", "SetHUD_InvMode",
        "OpenInventory", "AddItemDescription"};
    {
        // Another state, in any letter case; a second load sets nothing.
        LuaScript::CLuaState other;
        ASSERT_TRUE(other.RunString("RequireModule('masterlogic')")) << other.PopError();
        for (const char* name : kNames)
            EXPECT_TRUE(other.RunString(std::string("assert(type(") + name + ") == 'function')")) << name;
        ASSERT_TRUE(other.RunString("OpenRoom = 1 RequireModule('MasterLogic') assert(OpenRoom == 1)"))
            << other.PopError();
    }
    {
        // "Pluto" comes first, even when the module counts as loaded already.
        LuaScript::CLuaState marked;
        LuaScript::MarkModuleLoaded(marked.GetLuaState(), "MasterLogic");
        RegisterMasterLogicModule(marked.GetLuaState());
        EXPECT_TRUE(LuaScript::IsModuleLoaded(marked.GetLuaState(), "Pluto"));
        EXPECT_TRUE(marked.RunString("assert(ShowStoryDialog == nil)"));
    }

    const struct
    {
        const char* mCall;
        const char* mError;  // "" when it runs
    } calls[] = {
        {"OpenRoom(5, 'x')", "bad argument"},
        {"OpenRoomEx('Recording', {}, 'm')", "bad argument"},
        {"ShowStoryDialog(nil)", "bad argument"},
        {"RemoveFromInventory(5)", "string"},
        {"SetSelected(nil)", "string"},
        {"SetProfileInt('n', 'many')", "No matching overload"},
        {"Exit() OpenHORoom(5) ShowFlashMovie(7) PlaySong(false) AddToInventory(3)", ""},
    };
    for (const auto& c : calls)
    {
        const std::string error = LuaRun(c.mCall);
        if (*c.mError)
            EXPECT_NE(std::string::npos, error.find(c.mError)) << c.mCall << ": " << error;
        else
            EXPECT_EQ("", error) << c.mCall;
    }
    EXPECT_EQ(Names{}, StackNames());
    EXPECT_EQ(0, Logic().GetInventory().GetItemCount());

    EXPECT_EQ("true", LuaText("GetProfileBool('NeverSet')"));
    LuaRun("SetProfileBool('B', false) SetProfileInt('N', 5) SetProfileFloat('F', 0.25) SetProfileString('S', 'quay')");
    EXPECT_EQ("false 5 0.25 quay",
              LuaText("table.concat({tostring(GetProfileBool('B')), GetProfileInt('N'), GetProfileFloat('F'), "
                      "GetProfileString('S')}, ' ')"));
    EXPECT_EQ(5, Profile().GetInt("N", 0));
    LuaRun("AddToInventory('rope') SetSelected('rope') AddItemDescription('rope', 'Long enough.')");
    EXPECT_EQ("true", LuaText("isSelected('rope')"));
    EXPECT_EQ("Long enough.", QuipDatabase::Instance().GetQuip("rope"));
    LuaRun("ToggleSelected('rope')");
    EXPECT_EQ("false", LuaText("isSelected('rope')"));
    LuaRun("ClearPlayList() AddToPlayList('music/a.ogg') AddToPlayList(4)");
    EXPECT_EQ(Names{"music/a.ogg"}, Logic().GetGameView()->GetJukeBox().GetPlayList());
}

// A script-driven room saves its own state with the game and has it back when the game continues,
// whatever the script did meanwhile; a damaged room file leaves the room as its script made it.
TEST_F(MasterGameLogicTest, ARoomsOwnStateComesBackWhenTheGameContinues)
{
    mData.WriteFile("data/rooms/study.lua", "count = 0\n"
                                            "function SaveState() return tostring(count) end\n"
                                            "function LoadState(saved) count = tonumber(saved) or -1 end\n");
    FlowGame& game = Game("Game = { function() OpenRoom('ScriptRoom', 'data/rooms/study.lua') end }\n");
    game.Start(0);
    ASSERT_EQ(Names{"study"}, StackNames());
    EXPECT_EQ("0", LuaText("count", RoomLua()));
    ASSERT_TRUE(RoomLua().RunString("count = 7"));
    game.Leave();
    ASSERT_TRUE(Profile().GetBool("USER_HAS_SAVE", false));
    const std::string roomFile = Platform::ResolvePath(Profile().GetSavePath("study_SaveState", ""));
    ASSERT_TRUE(Platform::FileExists(roomFile)) << roomFile;

    game.Start(0);
    ASSERT_EQ(Names{"study"}, StackNames());
    EXPECT_EQ("7", LuaText("count", RoomLua()));
    ASSERT_TRUE(RoomLua().RunString("count = 9"));
    game.Leave();

    // Continued once more from a room file cut short: the game goes on, the room as its script made it.
    const std::string bytes = TestSupport::TempFolder::ReadFile(roomFile);
    std::ofstream(roomFile, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    game.Start(0);
    ASSERT_EQ(Names{"study"}, StackNames());
    const std::string count = LuaText("count", RoomLua());
    EXPECT_TRUE(count == "0" || count == "9") << count;
    EXPECT_TRUE(game.mPopups.empty());
}

// A hot spot of the sample navigation level, clicked where the walkthrough clicks it.
SampleGame::WalkClick SpotClick(const std::string& scene, const std::string& action)
{
    return SampleGame::StepClick(&SampleGame::QuarryLane(), nullptr, {scene, action, ""});
}

// The current room's layout (a navigation room's current scene) loads on its thread; runs until
// it has and its load completed.
void SettleRoom(FlowGame& game)
{
    for (int guard = 0; guard < 30000; ++guard)
    {
        GameScreens::GameRoom* room = Lumo::GetGameServices()->GetGameState()->GetCurrentRoom();
        auto* nav = room ? dynamic_cast<GamePlay::NavRoomController*>(room->GetController()) : nullptr;
        GameState::RoomModel* model = nav ? nav->GetCurrentModel() : room ? room->GetModel() : nullptr;
        if (model && !model->IsLoading())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        game.RunUpdates(1);
    }
    game.RunUpdates(70);
}

// The sample game, as the player meets it: started from the menu, the net loft opened from the
// lane, an item found there, left, and started again.
TEST(MasterGameLogicEndToEnd, TheSampleGameComesBackAsItWasLeft)
{
    LumoTest::ScopedUserFolders folders;
    const std::string startFolder = Platform::WorkingFolder();
    TestSupport::TempFolder userData;
    Platform::FakeClock clock(5000);
    {
        FlowGame game(clock, std::string(), userData / "AppData/");
        Lumo::GameServices* services = Lumo::GetGameServices();
        ASSERT_EQ(&game, services);
        Profile().SetInt("User_Current_Level", 0);
        Profile().SetInt("User_Shells_Collected", 12);
        services->StartGame();
        game.RunUpdates(140);
        EXPECT_EQ((Names{"quarry_lane"}), StackNames());
        EXPECT_EQ(0, services->GetInventory().GetItemCount());
        SettleRoom(game);
        const SampleGame::WalkClick steps = SpotClick("lane", "Steps");
        services->GetGameState()->GetCurrentRoom()->GetController()->OnMouseUp(steps.x, steps.y, 0, 1);
        game.RunUpdates(80);
        EXPECT_EQ((Names{"quarry_lane", "net_loft"}), StackNames());
        EXPECT_EQ("BackFromLoft", Logic().GetGameState().GetRoomStack().back().mReturnMessage);
        EXPECT_EQ(services->GetGameView(), services->GetGameState()->GetCurrentRoom()->mParent);

        // An item found in the hidden-object loft stays found.
        auto* loft = dynamic_cast<GameScreens::HOGameRoom*>(services->GetGameState()->GetCurrentRoom());
        ASSERT_NE(nullptr, loft);
        auto* finder = static_cast<GamePlay::HORoomController*>(loft->GetController());
        // Its layout loads on its thread and applies once the room is on top.
        for (int guard = 0; guard < 30000 && loft->GetModel()->GetItemList().empty(); ++guard)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            game.RunUpdates(1);
        }
        const Names list = loft->GetModel()->GetItemList();
        ASSERT_FALSE(list.empty());
        const int left = finder->GetItemRemaining(0);
        finder->OnItemFound(loft->GetModel()->GetItemIndex().at(list[0]).mIndices.front());
        game.RunUpdates(200);
        EXPECT_EQ(left - 1, finder->GetItemRemaining(0));

        // What the level did not make itself must come from the save.
        services->GetInventory().AddItem("rope", {});
        services->AddMusicToPlayList("music/title.ogg");
        const int hint = services->GetGameState()->GetHintCharge();
        EXPECT_GE(hint, 2);
        const Names playList = services->GetGameView()->GetJukeBox().GetPlayList();
        EXPECT_EQ((Names{"music/maintheme.ogg", "music/title.ogg"}), playList);
        game.Leave();
        EXPECT_TRUE(Profile().GetBool("USER_HAS_SAVE", false));
        EXPECT_TRUE(game.mPopups.empty());

        // Started again: the same stack, inventory, hint and play list.
        services->GetGameState()->ResetHintCharge();
        services->StartGame();
        for (int guard = 0; guard < 200 && TopOfStage() != "GameView"; ++guard)
            game.RunUpdates(1);
        EXPECT_EQ(hint, services->GetGameState()->GetHintCharge());
        game.RunUpdates(80);
        EXPECT_EQ((Names{"quarry_lane", "net_loft"}), StackNames());
        ASSERT_EQ(1, services->GetInventory().GetItemCount());
        EXPECT_EQ("rope", services->GetInventory().GetItem(0)->GetName());
        EXPECT_EQ(playList, services->GetGameView()->GetJukeBox().GetPlayList());
        EXPECT_EQ(services->GetGameView(), services->GetGameState()->GetCurrentRoom()->mParent);
        loft = dynamic_cast<GameScreens::HOGameRoom*>(services->GetGameState()->GetCurrentRoom());
        ASSERT_NE(nullptr, loft);
        for (int guard = 0; guard < 30000 && loft->GetModel()->GetItemList().empty(); ++guard)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            game.RunUpdates(1);
        }
        EXPECT_EQ(list, loft->GetModel()->GetItemList());
        EXPECT_EQ(left - 1, static_cast<GamePlay::HORoomController*>(loft->GetController())->GetItemRemaining(0));

        // A damaged save starts the level afresh, rooms and all, and loses nothing else.
        game.Leave();
        const std::string path = Platform::ResolvePath(Profile().GetString("USER_SAVE_PATH", ""));
        const std::string bytes = TestSupport::TempFolder::ReadFile(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 3);
        services->StartGame();
        game.RunUpdates(140);
        EXPECT_EQ((Names{"quarry_lane"}), StackNames());
        EXPECT_EQ(0, services->GetInventory().GetItemCount());
        EXPECT_EQ(0, Profile().GetInt("User_Current_Level", -1));
        EXPECT_EQ(12, Profile().GetInt("User_Shells_Collected", -1));
        EXPECT_TRUE(game.mPopups.empty());
    }
    Lumo::SetAppDataFolder("");
    Platform::SetWorkingFolder(startFolder);
}
} // namespace

// The sample game's first level as the walkthrough plays it, click by click from the game's
// description: the signpost's story read, the shells found, the crowbar picked up and used on the
// gate, the archive opened through its sparkle, the loft down the steps, the harbour office played
// by its clicks; its door ends the level with the quay's story. Left after the archive and
// continued, the player stands where they stood. Play writes no data file.
TEST(MasterGameLogicEndToEnd, TheNavigationLevelPlaysAndWritesNoDataFile)
{
    LumoTest::ScopedUserFolders folders;
    const std::string startFolder = Platform::WorkingFolder();
    TestSupport::TempFolder userData;
    Platform::FakeClock clock(5000);
    {
        FlowGame game(clock, std::string(), userData / "AppData/");
        const std::map<std::string, size_t> before = TestSupport::TempFolder::HashFiles(Platform::WorkingFolder());
        Lumo::GameServices* services = Lumo::GetGameServices();
        Profile().SetInt("User_Shells_Collected", 0);
        services->StartGame();
        game.RunUpdates(140);
        ASSERT_EQ((Names{"quarry_lane"}), StackNames());
        auto current = [services] {
            return dynamic_cast<GameScreens::NavGameRoom*>(services->GetGameState()->GetCurrentRoom());
        };
        ASSERT_NE(nullptr, current());
        // The lane and its scene, or a failure thrown (never a null followed): the test fails at
        // the step that lost them instead of crashing.
        auto nav = [&current] {
            GameScreens::NavGameRoom* room = current();
            if (room == nullptr)
                throw std::runtime_error("the lane is not the current room");
            return static_cast<GamePlay::NavRoomController*>(room->GetController());
        };
        auto model = [&nav] {
            auto* scene = nav()->GetCurrentModel();
            if (scene == nullptr)
                throw std::runtime_error("the lane shows no scene");
            return scene;
        };
        SettleRoom(game);
        ASSERT_EQ("lane", nav()->GetCurrentScene());
        const SampleGame::WalkClick yard = SpotClick("lane", "GoYard");
        nav()->OnMouseMove(yard.x, yard.y);
        EXPECT_EQ("Go to the yard", model()->GetBannerText());

        const std::vector<SampleGame::WalkClick>& walk = SampleGame::RoomWalks().at("quarry_lane");
        const std::vector<SampleGame::WalkClick>& office = SampleGame::RoomWalks().at("harbour_office");
        ASSERT_EQ(12u, walk.size());
        auto play = [&](size_t step) {
            const SampleGame::WalkClick& click = walk[step];
            ASSERT_NE(nullptr, current()) << step;
            SettleRoom(game);
            ASSERT_EQ(click.scene, nav()->GetCurrentScene()) << step;
            if (!click.item.empty())
            {
                // Without the item the gate stays shut.
                nav()->OnMouseUp(click.x, click.y, 0, 1);
                EXPECT_EQ(1, services->GetInventory().GetItemCount());
                services->GetInventory().SetSelected(click.item);
                nav()->OnMouseMove(click.x, click.y);
                EXPECT_EQ("Use Crowbar On the iron gate", model()->GetBannerText());
            }
            const size_t rooms = StackNames().size();
            nav()->OnMouseUp(click.x, click.y, 0, 1);
            // The signpost's pages turn by clicks, made where no hot spot lies: the last page
            // closes the story, and a click after it would reach the scene.
            for (int page = 0; page < 10 && current() && nav()->GetStory(); ++page)
            {
                nav()->OnMouseUp(760, 120, 0, 1);
                game.RunUpdates(60);
            }
            game.RunUpdates(80);
            if (StackNames().size() == rooms)
                return;
            // A room opened over the lane: the hidden-object rooms are done at once, the office by its clicks.
            const std::string opened = StackNames().back();
            if (opened != "harbour_office")
            {
                services->RoomComplete();
                game.RunUpdates(80);
                return;
            }
            SettleRoom(game);
            for (const SampleGame::WalkClick& officeClick : office)
            {
                GameScreens::GameRoom* room = services->GetGameState()->GetCurrentRoom();
                ASSERT_NE(nullptr, room);
                room->GetController()->OnMouseUp(officeClick.x, officeClick.y, 0, 1);
                game.RunUpdates(5);
            }
            game.RunUpdates(80);
        };
        for (size_t step = 0; step < 4; ++step)
            play(step);
        EXPECT_EQ(1, services->GetInventory().GetItemCount());
        EXPECT_EQ(-1, model()->HotSpotAt(walk[3].x, walk[3].y));  // the crowbar is taken
        for (size_t step = 4; step < 8; ++step)
            play(step);
        EXPECT_EQ(0, services->GetInventory().GetItemCount());
        auto sparkle = [&model] { return model()->GetSparkle("EnterArchive"); };
        ASSERT_NE(nullptr, sparkle());
        EXPECT_TRUE(sparkle()->IsActive());
        play(8);
        ASSERT_EQ((Names{"quarry_lane"}), StackNames());
        SettleRoom(game);
        ASSERT_NE(nullptr, sparkle());
        EXPECT_FALSE(sparkle()->IsActive());
        // The line at the top says what a click does: nothing more at the archive's door.
        auto line = [&nav, &model](const SampleGame::WalkClick& at) {
            nav()->OnMouseMove(at.x, at.y);
            return model()->GetBannerText();
        };
        EXPECT_EQ("The archive is empty now", line(SpotClick("gate", "EnterArchive")));
        ASSERT_EQ(1, services->GetInventory().GetItemCount());
        EXPECT_EQ("images/items/brass_key.png", services->GetInventory().GetItem(0)->GetName());
        EXPECT_EQ(15, Profile().GetInt("User_Shells_Collected", -1));
        game.Leave();

        services->StartGame();
        game.RunUpdates(140);
        ASSERT_NE(nullptr, current());
        SettleRoom(game);
        EXPECT_EQ("gate", nav()->GetCurrentScene());
        EXPECT_EQ(-1, model()->HotSpotAt(400, 160));  // the gate is open
        EXPECT_EQ("cgta-", LuaText("SaveState()", nav()->GetLuaState()));
        // The harbour office is shut until the loft is done too; then the steps say so.
        const SampleGame::WalkClick harbour = SpotClick("lane", "Harbour");
        play(9);
        SettleRoom(game);
        EXPECT_EQ("The harbour office is shut: look round the lane first", line(harbour));
        play(10);
        SettleRoom(game);
        EXPECT_EQ("Go to the harbour office", line(harbour));
        EXPECT_EQ("The net loft is tidy now", line(SpotClick("lane", "Steps")));
        for (size_t step = 11; step < walk.size(); ++step)
            play(step);
        // The office's door ended the level with the quay's story; closing it starts the next.
        EXPECT_EQ("Story", TopOfStage());
        EXPECT_EQ(25, Profile().GetInt("User_Shells_Collected", -1));
        game.SkipStory();
        game.RunUpdates(200);
        EXPECT_EQ(1, Profile().GetInt("User_Current_Level", -1));
        EXPECT_EQ("boathouse", StackNames().front());
        // The next level's movie plays to its end; its first room, the movie room, follows.
        for (int guard = 0; guard < 3000 && TopOfStage() != "GameView"; ++guard)
            game.RunUpdates(1);
        EXPECT_EQ("GameView", TopOfStage());
        EXPECT_EQ("quay_at_dawn", StackNames().back());
        game.Leave();
        EXPECT_TRUE(game.mPopups.empty());
        EXPECT_EQ(before, TestSupport::TempFolder::HashFiles(Platform::WorkingFolder()));
    }
    Lumo::SetAppDataFolder("");
    Platform::SetWorkingFolder(startFolder);
}
