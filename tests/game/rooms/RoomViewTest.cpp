/*
 * Checks that a RoomView draws its RoomModel and hands input, attach, detach, command and overlay
 * calls to an optional listener. The fixture registers two solid pictures, loads a one-item room
 * (the red lamp at 100,100) on a background load, waits for it and steps the model once.
 * RecordingListener turns each callback into one text line, so a test can compare the whole
 * sequence in one expectation. It also paints a blue square so a test can see where the listener's
 * drawing falls among the room's layers.
 */
#include "RoomTestSupport.h"

namespace
{
using GameScreens::RoomView;
using GameState::RoomModel;
using RoomTest::Item;
using RoomTest::Layout;
using Lines = std::vector<std::string>;

// Writes down every event it is handed; draws a blue square at (100, 100).
class RecordingListener : public GamePlay::RoomViewEventListener
{
public:
    // Gives the "x,y" part of a log line, so a move to (10,20) logs "move 10,20".
    static std::string XY(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void OnKeyDown(int key) override { mLog.push_back("key " + std::to_string(key)); }
    void OnKeyChar(char ch) override { mLog.push_back(std::string("char ") + ch); }
    // Logs button and click count as the view hands them over; the expected log shows manager code
    // 2 arriving as button 0 with 2 clicks, and code -1 as button 1 with 1 click.
    void OnMouseDown(int x, int y, int button, int clicks) override
    {
        mLog.push_back("down " + XY(x, y) + " " + std::to_string(button) + " " + std::to_string(clicks));
    }
    void OnMouseDrag(int x, int y) override { mLog.push_back("drag " + XY(x, y)); }
    void OnMouseMove(int x, int y) override { mLog.push_back("move " + XY(x, y)); }
    void OnMouseUp(int x, int y, int button, int clicks) override
    {
        mLog.push_back("up " + XY(x, y) + " " + std::to_string(button) + " " + std::to_string(clicks));
    }
    void OnMouseWheel(int delta) override { mLog.push_back("wheel " + std::to_string(delta)); }
    void OnViewAttached() override { mLog.push_back("attached"); }
    void OnViewDetached() override { mLog.push_back("detached"); }
    void OnViewCommand() override { mLog.push_back("command"); }
    // Logs nothing, so the blue square is the only trace of Draw; it covers 95..104 on both axes,
    // around (100,100).
    void Draw(Lumo::Graphics* g) override
    {
        g->SetColor(Lumo::Color(0, 0, 255));
        g->FillRect(95, 95, 10, 10);
    }
    // The one drawing callback that logs, which puts "overlay" between "command" and "detached".
    void DrawOverlay(Lumo::Graphics* g) override { mLog.push_back("overlay"); }
    Lines mLog;
};

class RoomViewTest : public RoomTest::RoomFixture
{
protected:
    // The view is bound to mModel here, which works because mModel is declared before mView and is
    // built first.
    RoomViewTest() : mView(&mModel)
    {
        // With the lamp at (100,100), the tests expect its 40 x 40 red square to cover (82,82),
        // and the 30 x 30 key only (90,90).
        mApp.mPictures["images/lamp"] = {40, 40, 0xFFFF0000};
        mApp.mPictures["images/key"] = {30, 30, 0xFF00FF00};
        mSource.Open();
        mModel.SetFileSource(&mSource);
        // The load runs off the test thread; WaitUntilLoaded blocks until it ends, and the update
        // step follows only after that.
        mModel.LoadInBackground(Write("room.xml", Layout(Item("lamp", "images/lamp", 100, 100))), nullptr);
        WaitUntilLoaded(&mModel);
        mModel.UpdateFraction(1.0f);
    }

    RoomTest::LatchSource mSource;
    RoomModel mModel;
    RoomView mView;
    RecordingListener mListener;
};

// Nothing is checked after the input calls: with no listener they must simply pass through without
// failing.
TEST_F(RoomViewTest, AViewWithoutAListenerDrawsTheModelAndIgnoresInput)
{
    Manager().AddWidget(&mView);
    EXPECT_EQ(0xFF0000u, At(Draw(), 100, 100));
    EXPECT_EQ(0u, At(Draw(), 10, 10));  // no background: black
    Manager().MouseMove(100, 100);
    Manager().MouseDown(100, 100, 1);
    Manager().MouseUp(100, 100, 1);
    Manager().KeyDown('A');
    Manager().MouseWheel(3);
    mView.ViewCommand();
    Manager().RemoveWidget(&mView);
}

TEST_F(RoomViewTest, EveryEventReachesTheListenerUnchanged)
{
    mView.SetListener(&mListener);
    Manager().AddWidget(&mView);
    // Adding the view gives it the focus, which the key and char events later need.
    EXPECT_EQ(&mView, Manager().mFocusWidget);
    Manager().MouseMove(10, 20);
    Manager().MouseDown(10, 20, 2);
    Manager().MouseMove(12, 22);
    Manager().MouseUp(12, 22, 2);
    Manager().MouseDown(5, 6, -1);
    Manager().MouseUp(5, 6, -1);
    Manager().MouseWheel(-2);
    Manager().KeyDown('B');
    Manager().KeyChar('b');
    mView.ViewCommand();
    // The draw is what yields "overlay"; removing the widget afterwards yields "detached".
    Draw();
    Manager().RemoveWidget(&mView);
    EXPECT_EQ((Lines{"attached", "move 10,20", "down 10,20 0 2", "drag 12,22", "up 12,22 0 2", "move 5,6", "down 5,6 1 1",
                     "up 5,6 1 1", "wheel -2", "key 66", "char b", "command", "overlay", "detached"}),
              mListener.mLog);
}

TEST_F(RoomViewTest, FlyOffsDrawAboveTheObjectsAndBelowTheController)
{
    mView.SetListener(&mListener);
    Manager().AddWidget(&mView);
    // A copy of the lamp object, so the fly-off sits exactly over the lamp; the green key picture
    // tells the two apart.
    mModel.mFlyOffList.push_back(mModel.GetObjects()[0]);
    mModel.mFlyOffList.back().SetImage(mApp.GetSharedImage("images/key"));
    // Only an unfinished fly-off is drawn, as the check after SetAnimationFinished(true) confirms.
    mModel.mFlyOffList.back().SetAnimationFinished(false);
    const uint32_t* bits = Draw();
    EXPECT_EQ(0x0000FFu, At(bits, 100, 100));  // the controller's square on top
    EXPECT_EQ(0x00FF00u, At(bits, 90, 90));    // the fly-off over the lamp
    EXPECT_EQ(0xFF0000u, At(bits, 82, 82));    // the lamp beyond the fly-off
    mModel.mFlyOffList.back().SetAnimationFinished(true);
    EXPECT_EQ(0xFF0000u, At(Draw(), 90, 90));  // a finished fly-off is not drawn
    Manager().RemoveWidget(&mView);
}
} // namespace
