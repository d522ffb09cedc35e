/*
 * Tests the REP room kind through REPGameRoom, using a room where a crate covers a door. Each test
 * writes a room script, loads it and waits for the background load. One full update then runs the
 * load's completion. The test then drives the controller with mouse clicks, sound updates or keys,
 * and reads back the Lua global "clicked" from the controller's own Lua state. Room writes and
 * loads the script, Loaded finishes the load, and ClickCrate clicks the crate's centre.
 * LatchedRoom swaps in a file source that holds the load thread, so a click can arrive while the
 * room is still loading. Tests that draw or open the console add the room to the widget manager
 * and remove it again before they end.
 */
#include "HUDTestSupport.h"

#include "editor/EditorShell.h"
#include "editor/LuaEditor.h"
#include "framework/media/DSoundManager.h"
#include "game/rooms/rep/REPRoom.h"
#include "platform/SoundDevice.h"

#include <luabind/luabind.hpp>

namespace
{
using GameScreens::REPGameRoom;
using RoomTest::Item;
using RoomTest::Layout;

// A crate over a door; the script answers clicks through "ClickTable" and writes down which ran.
class REPRoomControllerTest : public RoomTest::HUDFixture
{
protected:
    // Both items sit at 300,300, so the crate, listed second, covers the door, and its 40 by 40
    // picture lies wholly inside the door's 100 by 100 one; the layout file is written once here
    // and every Room call reuses it.
    REPRoomControllerTest()
    {
        mApp.mPictures["images/bg"] = {1024, 768, 0xFF203040};
        mApp.mPictures["images/door"] = {100, 100, 0xFF00FF00};
        mApp.mPictures["images/crate"] = {40, 40, 0xFF0000FF};
        mLayout = Write("office.xml", Layout(Item("door", "images/door", 300, 300) + Item("crate", "images/crate", 300, 300),
                                             " background_path=\"images/bg\""));
    }

    std::unique_ptr<REPGameRoom> Room(const std::string& script)
    {
        // Each script first hands the layout to SetLayout and clears clicked, so a case whose
        // handler never runs reads back the empty string.
        Write("scripts/office.lua", "SetLayout('" + mLayout + "')\nclicked = ''\n" + script);
        auto room = std::make_unique<REPGameRoom>();
        room->LoadRoom(mFolder / "scripts/office");
        return room;
    }
    void Loaded(REPGameRoom& room)
    {
        ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(room.GetModel()));
        // The model runs its completion on the main thread inside an update, so one full-fraction
        // update is needed before the objects can be clicked.
        room.GetController()->UpdateFraction(1.0f);
    }
    // Clicks on every object's centre, the crate lying on the door; what the script wrote down.
    std::string ClickCrate(REPGameRoom& room)
    {
        const auto& objects = room.GetModel()->GetObjects();
        // Index 1 is the crate only when both objects loaded; checking the count first keeps a
        // failed load from indexing past the end.
        if (objects.size() != 2)
        {
            ADD_FAILURE() << "the room holds " << objects.size() << " objects, not the door and the crate";
            return "";
        }
        const Lumo::Rect r = objects[1].GetBounds();
        // With the crate's bounds at 300,300 and 40 by 40, the click lands on 320,320.
        room.GetController()->OnMouseUp(r.mX + r.mWidth / 2, r.mY + r.mHeight / 2, 1, 1);
        const luabind::object value = luabind::globals(room.GetController()->GetLuaState().GetLuaState())["clicked"];
        return luabind::object_cast<std::string>(value);
    }

    std::string mLayout;
};

TEST_F(REPRoomControllerTest, TheTopmostObjectWithAHandlerTakesTheClick)
{
    struct Case
    {
        const char* what;
        const char* script;
        const char* clicked;
    };
    // In "key in a global" the key held is not the crate's name but a global whose value is
    // "crate", and that handler still runs. The last three cases leave clicked empty: a key of the
    // wrong case, non-string keys beside a door handler that raises, and a ClickTable that is not
    // a table.
    const Case cases[] = {
        {"its own handler", "ClickTable = { crate = function() clicked = 'crate' end, door = function() clicked = 'door' end }",
         "crate"},
        {"falls through", "ClickTable = { door = function() clicked = 'door' end }", "door"},
        {"by image path", "ClickTable = { ['images/crate'] = function() clicked = 'path' end }", "path"},
        {"key in a global", "held = 'crate'\nClickTable = { held = function() clicked = 'global' end }", "global"},
        {"case matters", "ClickTable = { Crate = function() clicked = 'crate' end }", ""},
        {"odd keys skipped", "ClickTable = { [1] = 'x', [true] = function() clicked = 'bool' end, "
                             "door = function() error('broken') end }",
         ""},
        {"no table", "ClickTable = 7", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case loads a fresh room, so globals set by one script cannot reach the next.
        auto room = Room(c.script);
        ASSERT_NO_FATAL_FAILURE(Loaded(*room));
        EXPECT_EQ(ClickCrate(*room), c.clicked);
    }
}

// Its layout waits for the test's word.
class LatchedRoom : public REPGameRoom
{
public:
    explicit LatchedRoom(RoomTest::LatchSource& source) : mSource(source) {}
    // Builds the model, view and controller itself so the model reads its files through the latch;
    // setting mModel lets the source reach the model it serves, and LoadScriptRoom takes ownership
    // of all three.
    void LoadRoom(std::string name) override
    {
        auto model = std::make_unique<GameState::REPRoomModel>();
        model->SetFileSource(&mSource);
        mSource.mModel = model.get();
        auto view = std::make_unique<GameScreens::REPRoomView>(model.get());
        auto controller = std::make_unique<GamePlay::REPRoomController>(view.get(), model.get());
        LoadScriptRoom(name, std::move(model), std::move(view), std::move(controller), true);
    }
    RoomTest::LatchSource& mSource;
};

// The room's update gives back the ids of the sounds its script played once they have ended,
// while the room is still on screen.
TEST_F(REPRoomControllerTest, TheRoomLetsTheIdsOfFinishedSoundsGo)
{
    // The app owns the manager on the null device; the raw pointer keeps its sound count readable,
    // and the manager is reset only after the room's scope has ended.
    auto manager = std::make_unique<Lumo::DSoundManager>(Platform::SoundDevice::OpenNull(), false, mClock);
    Lumo::DSoundManager* sounds = manager.get();
    mApp.mSoundManager = std::move(manager);
    Write("creak.wav", RoomTest::SilentWave());
    {
        auto room = Room("ClickTable = { crate = function() PlaySound('" + mFolder / "creak" +
                         "') clicked = 'crate' end }");
        ASSERT_NO_FATAL_FAILURE(Loaded(*room));
        ASSERT_EQ(ClickCrate(*room), "crate");
        EXPECT_EQ(sounds->GetNumSounds(), 1);
        // The silent sample has ended by this update, so its id is released while the room is
        // still alive.
        room->Update();
        EXPECT_EQ(sounds->GetNumSounds(), 0);
        ClickCrate(*room);
        ClickCrate(*room);
        // Two clicks play the sound twice, and one update releases both ids.
        EXPECT_EQ(sounds->GetNumSounds(), 2);
        room->Update();
        EXPECT_EQ(sounds->GetNumSounds(), 0);
    }
    mApp.mSoundManager.reset();
}

TEST_F(REPRoomControllerTest, AClickWhileLoadingOnlyResumesTheGame)
{
    RoomTest::LatchSource source;
    auto room = std::make_unique<LatchedRoom>(source);
    Write("scripts/office.lua", "SetLayout('" + mLayout + "')\nclicked = ''\n"
                                "ClickTable = { crate = function() clicked = 'crate' end }");
    room->LoadRoom(mFolder / "scripts/office");
    // The load thread is now held inside the source, so the model is still loading.
    ASSERT_TRUE(source.WaitUntilEntered());
    // 320,320 will be the crate's centre, but during the load the click only records one unpause
    // and runs no handler.
    room->GetController()->OnMouseUp(320, 320, 1, 1);
    EXPECT_EQ(mServices.mPauses, std::vector<bool>{false});
    EXPECT_EQ(luabind::object_cast<std::string>(
                  luabind::globals(room->GetController()->GetLuaState().GetLuaState())["clicked"]),
              "");
    // Once the latch opens, the load finishes and the same click reaches the crate's handler.
    source.Open();
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    EXPECT_EQ(ClickCrate(*room), "crate");
}

TEST_F(REPRoomControllerTest, TheBannerDrawsADarkBandAtTheTop)
{
    auto room = Room("PlayMessage('The harbour office is closed.')");
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    // The room needs a size and a place in the widget manager before Draw renders it.
    room->Resize(0, 0, 1024, 768);
    Manager().AddWidget(room.get());
    for (int i = 0; i < 40; ++i)
        room->GetController()->UpdateFraction(1.0f);
    const uint32_t* bits = Draw();
    // The background darkened under the band, untouched below it.
    const uint32_t band = At(bits, 1000, 30);
    // The background picture's lowest byte is 0x40, so a value below that near the top shows the
    // band darkened it.
    EXPECT_LT(band & 0xFF, 0x40u);
    // At y 100, below the band, the pixel still matches the background picture's colour.
    EXPECT_TRUE(Near(At(bits, 1000, 100), 0x203040));
    Manager().RemoveWidget(room.get());
}

} // namespace

TEST_F(REPRoomControllerTest, F2OpensAConsoleOnTheRoomsOwnScriptWhileTheRoomIsShown)
{
    // The shell is registered before the room is shown, so the first F2 finds no room to attach
    // to.
    KorvoEdit::EditorShell shell;
    Manager().AddWidget(&shell);
    auto room = Room("ClickTable = {}");
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    EXPECT_FALSE(shell.HandleKey(KorvoEdit::EditorShell::KEY_F2));  // the room is not on screen
    Manager().AddWidget(room.get());
    ASSERT_TRUE(shell.HandleKey(KorvoEdit::EditorShell::KEY_F2));
    // The active plugin must be the Lua console, whose input runs in the shown room's Lua state.
    auto* console = dynamic_cast<KorvoEdit::LuaEditor*>(shell.GetActivePlugin());
    ASSERT_NE(console, nullptr);
    console->OnEnter("clicked = 'from the console'");
    const luabind::object value = luabind::globals(room->GetController()->GetLuaState().GetLuaState())["clicked"];
    EXPECT_EQ(luabind::object_cast<std::string>(value), "from the console");
    Manager().RemoveWidget(room.get());
    // Removing the room closes the console, and F2 does nothing again.
    EXPECT_EQ(shell.GetActivePlugin(), nullptr);
    EXPECT_FALSE(shell.HandleKey(KorvoEdit::EditorShell::KEY_F2));
    Manager().RemoveWidget(&shell);
}
