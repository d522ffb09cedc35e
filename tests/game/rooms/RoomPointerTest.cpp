// Every kind of room hides the system pointer while it plays: each must then draw its own, and
// only then.
#include "HUDTestSupport.h"

#include "game/minigames/MiniGameRoom.h"
#include "game/rooms/ho/HOGameRoom.h"
#include "game/rooms/nav/NavGameRoom.h"
#include "game/rooms/nav/NavRoomController.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "game/rooms/rep/REPRoom.h"

#include <functional>

namespace
{
using RoomTest::Item;
using RoomTest::Layout;

constexpr uint32_t kPointerColour = 0xFF00FFu;
constexpr int kCursorDrawnByRoom = 11;

class RoomPointerTest : public RoomTest::HUDFixture
{
protected:
    RoomPointerTest()
    {
        BindImage(IMAGE_CURSOR_POINTER, 8, 8, 0xFF000000u | kPointerColour);
        mApp.mPictures["images/bg"] = {1024, 768, 0xFF203040};
        mApp.mPictures["images/box"] = {40, 40, 0xFF00FF00};
        mLayout = Write("room.xml", Layout(Item("box", "images/box", 100, 100), " background_path=\"images/bg\""));
    }
    ~RoomPointerTest() override { Manager().RemoveAllWidgets(false, false); }

    // The room in the widget tree, loaded and shown (a scene after its fade), entered with the
    // mouse resting on it and the system arrow that the screen before it left (a room left sets
    // it, and so does a button the mouse leaves).
    void Play(GameScreens::GameRoom& room, const std::function<GameState::RoomModel*()>& model)
    {
        Manager().MouseMove(600, 300);
        mApp.SetCursor(0);
        Manager().AddWidget(&room);
        if (GameState::RoomModel* scene = model())
            ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(scene));
        Step(70);
    }

    // The player sees the game's pointer at (x, y), where the mouse rests or has moved to.
    ::testing::AssertionResult GamePointerShownAt(int x, int y)
    {
        Manager().MouseMove(x, y);
        Step();
        if (mApp.GetCursor() != kCursorDrawnByRoom)
            return ::testing::AssertionFailure() << "the system pointer " << mApp.GetCursor();
        const uint32_t pixel = At(Draw(), x, y);
        if (Near(pixel, kPointerColour))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no system pointer, and the screen shows " << std::hex << pixel;
    }

    // Over a control that shows the system hand, the room draws no second pointer; back on the
    // room, or with the control gone from under a still mouse, the game's pointer shows again.
    void ExpectOnePointerOverAHandControl()
    {
        Lumo::Widget control;
        control.Resize(700, 100, 100, 100);
        control.mHandCursor = true;
        Manager().AddWidget(&control);
        Manager().MouseMove(750, 150);
        Step();
        EXPECT_NE(mApp.GetCursor(), kCursorDrawnByRoom);
        EXPECT_FALSE(Near(At(Draw(), 750, 150), kPointerColour)) << "a drawn pointer beside the system's";
        EXPECT_TRUE(GamePointerShownAt(600, 300));
        Manager().MouseMove(750, 150);
        control.SetVisible(false);
        EXPECT_TRUE(GamePointerShownAt(750, 150)) << "the control hidden under a still mouse";
        Manager().RemoveWidget(&control);
    }

    std::string Script(const std::string& name, const std::string& body) { return Write(name + ".lua", body); }

    // The room played: the game's pointer shows on it from the start, and only one pointer over a
    // control beside it.
    void ExpectOnePointerIn(GameScreens::GameRoom& room, const std::function<GameState::RoomModel*()>& model)
    {
        Play(room, model);
        EXPECT_TRUE(GamePointerShownAt(600, 300));
        ExpectOnePointerOverAHandControl();
        Manager().RemoveWidget(&room);
    }

    std::string mLayout;
};

TEST_F(RoomPointerTest, EveryKindOfRoomShowsOnePointer)
{
    {
        SCOPED_TRACE("hidden-object room");
        Script("ho", "SetLayout('" + mLayout + "')\n");
        GameScreens::HOGameRoom room;
        room.LoadRoom(mFolder / "ho");
        ExpectOnePointerIn(room, [&] { return room.GetModel(); });
    }
    {
        SCOPED_TRACE("navigation room");
        Script("nav", "ParseSceneTable{ hall = '" + mLayout + "' }\nSetStartScene('hall')\n");
        GameScreens::NavGameRoom room;
        room.LoadRoom(mFolder / "nav");
        ExpectOnePointerIn(room, [&] {
            return static_cast<GamePlay::NavRoomController*>(room.GetController())->GetCurrentModel();
        });
    }
    {
        SCOPED_TRACE("REP room");
        Script("rep", "SetLayout('" + mLayout + "')\nClickTable = {}\n");
        GameScreens::REPGameRoom room;
        room.LoadRoom(mFolder / "rep");
        ExpectOnePointerIn(room, [&] { return room.GetModel(); });
    }
    {
        SCOPED_TRACE("mini-game");
        GameScreens::MiniGameRoom room({nullptr, nullptr, nullptr, nullptr, false, false, false, false, false});
        ExpectOnePointerIn(room, [] { return nullptr; });
    }
}
} // namespace
