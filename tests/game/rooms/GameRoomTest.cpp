#include "RoomTestSupport.h"

#include "framework/base/util/Buffer.h"
#include "game/base/GameResources.h"
#include "game/rooms/GameRoomFactory.h"

#include <luabind/luabind.hpp>

namespace
{
using GameScreens::FindGameRoomCreator;
using GameScreens::GameRoom;
using GameScreens::GameRoomConcreteCreator;
using RoomTest::Item;
using RoomTest::Layout;
using RoomTest::TestRoom;

class OtherRoom : public GameRoom
{
};

// Built in this order before the tests run: the second creator of "Twice" replaces the first.
const GameRoomConcreteCreator<TestRoom> gTestRoomCreator("TestRoom");
const GameRoomConcreteCreator<TestRoom> gFirstTwice("Twice");
const GameRoomConcreteCreator<OtherRoom> gSecondTwice("Twice");

class GameRoomTest : public RoomTest::RoomFixture
{
protected:
    GameRoomTest()
    {
        mApp.mPictures["images/bg"] = {1024, 768, 0xFF803020};
        mApp.mPictures["images/lamp"] = {40, 30, 0xFF00FF00};
        mSource.Open();
        TestRoom::sSource = &mSource;
        mLayout = Write("kitchen.xml", Layout(Item("lamp", "images/lamp", 100, 100), " background_path=\"images/bg\""));
    }
    ~GameRoomTest() override { FONT_PROFILE_LARGE = nullptr; }

    // A room of the test type whose script sets the layout and then runs the given text.
    std::unique_ptr<GameRoom> Room(const std::string& script, const std::string& name = "scripts/kitchen")
    {
        Write(name + ".lua", "SetLayout('" + mLayout + "')\n" + script);
        std::unique_ptr<GameRoom> room(FindGameRoomCreator("TestRoom"));
        room->LoadRoom(mFolder / name);
        return room;
    }

    // Frames until the room's layout is in.
    void Loaded(GameRoom& room)
    {
        ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(room.GetModel()));
        Step();
    }

    static std::string Global(GameRoom& room, const char* name)
    {
        const luabind::object value = luabind::globals(room.GetController()->GetLuaState().GetLuaState())[name];
        return luabind::type(value) == LUA_TSTRING ? luabind::object_cast<std::string>(value) : "(not a string)";
    }

    RoomTest::LatchSource mSource;
    std::string mLayout;
};

TEST_F(GameRoomTest, TheFactoryMakesRoomsByTheirExactKey)
{
    std::unique_ptr<GameRoom> room(FindGameRoomCreator("TestRoom"));
    EXPECT_NE(nullptr, dynamic_cast<TestRoom*>(room.get()));
    std::unique_ptr<GameRoom> twice(FindGameRoomCreator("Twice"));
    EXPECT_NE(nullptr, dynamic_cast<OtherRoom*>(twice.get()));
    for (const char* key : {"testroom", "", "LineUpGameRoom", "TestRoom "})
        EXPECT_EQ(nullptr, FindGameRoomCreator(key)) << key;
}

TEST_F(GameRoomTest, APausedRoomShowsThePauseScreenAndItsControllerStands)
{
    LumoTest::BoxFont font;
    FONT_PROFILE_LARGE = &font;
    std::unique_ptr<GameRoom> room = Room("");
    Manager().AddWidget(room.get());
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    EXPECT_EQ(1, room->GetController()->GetTickCount());
    const uint32_t* bits = Draw();
    EXPECT_TRUE(Near(0x803020u, At(bits, 10, 10))) << std::hex << At(bits, 10, 10);
    EXPECT_EQ(0x00FF00u, At(bits, 100, 100));

    room->SetPaused(true);
    EXPECT_EQ(0, mApp.GetCursor());
    Step(5);
    EXPECT_EQ(1, room->GetController()->GetTickCount());
    bits = Draw();
    EXPECT_EQ(0u, At(bits, 10, 10));
    EXPECT_EQ(0u, At(bits, 100, 100));
    // "Paused!" centred: 7 boxes of 8 pixels from x = 484, on the line whose top is the middle
    // less half the font's height.
    ASSERT_EQ(1u, font.mDraws.size());
    EXPECT_EQ("Paused!", font.mDraws[0].mText);
    EXPECT_EQ(0xFFFFFFu, At(bits, 486, 384));
    EXPECT_EQ(0xFFFFFFu, At(bits, 538, 384));
    EXPECT_EQ(0u, At(bits, 482, 384));
    EXPECT_EQ(0u, At(bits, 542, 384));

    mApp.SetString("IDS_PAUSED", "Resting");
    Draw();
    EXPECT_EQ("Resting", font.mDraws.back().mText);

    EXPECT_FALSE(room->TogglePause());
    EXPECT_EQ(11, mApp.GetCursor());
    Step(3);
    EXPECT_EQ(4, room->GetController()->GetTickCount());
    EXPECT_TRUE(Near(0x803020u, At(Draw(), 10, 10)));
    EXPECT_TRUE(room->TogglePause());
}

TEST_F(GameRoomTest, TheFrameWorkRunsWithEachTickInAWindowAndWithEachFrameWhenPaced)
{
    std::unique_ptr<GameRoom> room = Room("");
    Manager().AddWidget(room.get());
    Loaded(*room);  // in a window, the tick alone notices the end of the load
    EXPECT_FALSE(room->GetModel()->IsLoading());
    EXPECT_FLOAT_EQ(0.01f, room->GetModel()->GetTime());
    Step(9);
    EXPECT_FLOAT_EQ(0.10f, room->GetModel()->GetTime());

    // Vertical-sync pacing full screen: the frames carry the time.
    mApp.mVSyncUpdates = true;
    mApp.mWindowedNow = false;
    ASSERT_TRUE(mApp.IsFractionPaced());
    Step(5);
    EXPECT_FLOAT_EQ(0.10f, room->GetModel()->GetTime());
    Manager().UpdateFrameFraction(1.5f);
    EXPECT_FLOAT_EQ(0.115f, room->GetModel()->GetTime());
    mApp.mWindowedNow = true;
}

TEST_F(GameRoomTest, TheRoomSavesAndRestoresItsScriptStateForTheCurrentPlayer)
{
    auto& profiles = GameState::ProfileDB::Instance();
    const std::string script = "state = 'fresh'\n"
                               "function SaveState() return state end\n"
                               "function LoadState(s) state = 'restored ' .. s end\n";
    {
        // Without a player nothing is written.
        auto room = Room(script);
        room->SaveRoomState();
    }
    ASSERT_TRUE(profiles.NewUser("Ann"));
    const std::string path = profiles.GetSavePath("kitchen_SaveState");
    EXPECT_FALSE(Lumo::PathExists(path));
    {
        auto room = Room(script);
        EXPECT_EQ(path, static_cast<TestRoom*>(room.get())->GetSaveFilePath());
        room->SaveRoomState();
    }
    Lumo::Buffer expected;
    expected.WriteLong(0);
    expected.WriteString("fresh");
    expected.WriteLong(1);
    Lumo::Buffer file;
    ASSERT_TRUE(mApp.ReadBufferFromFile(path, &file, true));
    EXPECT_EQ(expected.mBytes, file.mBytes);

    // Only a saved game reads the file back; the file name alone keys it.
    EXPECT_EQ("fresh", Global(*Room(script), "state"));
    profiles.SetBool("USER_HAS_SAVE", true);
    EXPECT_EQ("restored fresh", Global(*Room(script), "state"));
    Write("other/place/kitchen.lua", "SetLayout('" + mLayout + "')\n" + script);
    std::unique_ptr<GameRoom> elsewhere(FindGameRoomCreator("TestRoom"));
    elsewhere->LoadRoom(mFolder / "other/place/kitchen.lua");
    EXPECT_EQ("restored fresh", Global(*elsewhere, "state"));
}

TEST_F(GameRoomTest, AScriptReloadingItsRoomRetiresTheOldPartsOnceTheEventIsOver)
{
    std::unique_ptr<GameRoom> room = Room("loads = (loads or 0) + 1\n"
                                          "function OnHintPressed() Reload() end\n"
                                          "SetMouseEnterTable{ ['images/lamp'] = function() Reload() end }\n");
    Manager().AddWidget(room.get());
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    GamePlay::RoomController* first = room->GetController();

    room->ShowHint();  // the controller's own script asks
    EXPECT_NE(first, room->GetController());
    ASSERT_EQ(1u, room->mWidgets.size());
    EXPECT_EQ(room->GetView(), room->mWidgets.front());
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));

    // From inside the view's input: the view that reported the move leaves the tree at once and
    // goes at the next update.
    Manager().MouseMove(100, 100);
    ASSERT_EQ(1u, room->mWidgets.size());
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    EXPECT_EQ(1u, room->mWidgets.size());
    EXPECT_EQ(0x00FF00u, At(Draw(), 100, 100));

    // Asked while the script first runs, a reload is refused instead of recursing.
    std::unique_ptr<GameRoom> eager = Room("Reload()\nrun = (run or 0) + 1\n", "scripts/eager");
    EXPECT_EQ(1u, eager->mWidgets.size());
    EXPECT_EQ(1.0, luabind::object_cast<double>(
                       luabind::globals(eager->GetController()->GetLuaState().GetLuaState())["run"]));
}

// A '.' in a folder's name (a temporary folder's, say) is no extension: the script is still found.
TEST_F(GameRoomTest, ARoomScriptIsFoundWhereverItsFolderIs)
{
    for (const char* name : {"rooms.v2/kitchen", "old.rooms/v.2/kitchen", "scripts/kitchen"})
        EXPECT_EQ("ran", Global(*Room("state = 'ran'", name), "state")) << name;
}

TEST_F(GameRoomTest, ARoomScriptThatFailsLeavesARoomWithoutBehaviour)
{
    Write("scripts/broken.lua", "SetLayout('" + mLayout + "')\nthis is not lua");
    std::unique_ptr<GameRoom> room(FindGameRoomCreator("TestRoom"));
    room->LoadRoom(mFolder / "scripts/broken");
    std::unique_ptr<GameRoom> missing(FindGameRoomCreator("TestRoom"));
    missing->LoadRoom(mFolder / "scripts/none");
    for (GameRoom* r : {room.get(), missing.get()})
    {
        Manager().AddWidget(r);
        EXPECT_EQ(1u, r->mWidgets.size());
        EXPECT_FALSE(r->GetModel()->IsLoading());
        Step(2);
        r->ShowHint();
        Manager().RemoveWidget(r);
    }
}
} // namespace
