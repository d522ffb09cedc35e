/*
 * Drives a WidgetManager through mouse, key, focus, modal, popup, drawing and coordinate-scaling
 * scenarios, checking each against the ordered callback log that its Probe widgets write. Every
 * test starts from the fixture's two widgets A and B and feeds events in screen coordinates. Take
 * returns the log and empties it, so each check sees only what happened since the previous one.
 * Manager members such as mOverWidget, mLastDownWidget and mFocusWidget are read directly to
 * confirm where hover, capture and focus ended up.
 */
#include "WidgetTestSupport.h"

#include "framework/graphics/GraphicsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Lumo;
using WidgetTest::Lines;
using WidgetTest::Probe;
using WidgetTest::TestManager;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Key codes passed straight to KeyDown, KeyUp and KeyChar; the tab, shift and control tests expect
// the manager to give these three codes special handling.
constexpr int kTab = 9;
constexpr int kShiftKey = 16;
constexpr int kControl = 17;

// Two side-by-side widgets A and B on a screen; more are made on demand.
class ManagerTest : public ::testing::Test
{
protected:
    // A spans x 10 to 60 and B spans x 100 to 150, both at y 10 to 60, so a point such as (20, 25)
    // is over A only and (120, 25) is over B only.
    ManagerTest()
    {
        mA = Add("A", Rect(10, 10, 50, 50));
        mB = Add("B", Rect(100, 10, 50, 50));
    }
    // The tree is emptied here because mManager, declared after mOwned, is destroyed before the
    // probes it points to.
    ~ManagerTest() override { mManager.RemoveAllWidgets(); }

    // Creates a probe that the fixture owns but that is outside the tree until Add or a parent
    // takes it; its log lines go to mLog.
    Probe* Make(const std::string& name, const Rect& rect, int z = 0)
    {
        mOwned.push_back(std::make_unique<Probe>(mLog, name, rect, z));
        return mOwned.back().get();
    }
    Probe* Add(const std::string& name, const Rect& rect, int z = 0)
    {
        Probe* probe = Make(name, rect, z);
        mManager.AddWidget(probe);
        return probe;
    }
    // Swapping hands back everything logged so far and leaves mLog empty, so each expectation
    // covers only the events since the previous Take.
    Lines Take()
    {
        Lines lines;
        lines.swap(mLog);
        return lines;
    }

    Lines mLog;
    std::vector<std::unique_ptr<Probe>> mOwned;
    TestManager mManager;
    // Raw pointers into mOwned, valid for the whole test because mOwned is only cleared on
    // destruction.
    Probe* mA;
    Probe* mB;
};
} // namespace

TEST_F(ManagerTest, HoverAndCaptureAcrossWidgets)
{
    // A sits at (10, 10), so the first move enters it and reports the local point 20 - 10, 25 - 10
    // = 10,15.
    mManager.MouseMove(20, 25);
    mManager.MouseMove(20, 25);  // no move, no callback
    mManager.MouseMove(21, 25);
    EXPECT_THAT(Take(), ElementsAre("A enter", "A move 10,15", "A move 11,15"));

    // Held on A and dragged onto B: only A hears of it, and leaves hover while off it.
    mManager.MouseDown(20, 25, 1);
    // While the press is held, A keeps the mouse: moves over B become drags in A's local
    // coordinates (120 - 10 = 110), with a leave or enter each time the point crosses A's edge.
    mManager.MouseMove(120, 25);
    mManager.MouseMove(121, 26);
    mManager.MouseMove(30, 30);
    mManager.MouseMove(120, 25);
    EXPECT_THAT(Take(), ElementsAre("A move 10,15", "A down 10,15 b0 c1", "A drag 110,15", "A leave",
                                    "A drag 111,16", "A drag 20,20", "A enter", "A drag 110,15", "A leave"));
    // mIsDown on the pressed widget stays set until the release.
    EXPECT_TRUE(mA->mIsDown);

    // The release goes to A alone; then the hover moves on to B.
    mManager.MouseUp(120, 25, 1);
    // The release at (120, 25) still reaches A at local 110,15; only then does hover pass to B, at
    // 120 - 100, 25 - 10 = 20,15.
    EXPECT_THAT(Take(), ElementsAre("A up 110,15 b0 c1", "B enter", "B move 20,15"));
    EXPECT_FALSE(mA->mIsDown);
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    EXPECT_EQ(mManager.mOverWidget, mB);

    // Leaving the window sends leave to the hovered widget and clears mMouseInWindow.
    mManager.MouseExit(0, 0);
    EXPECT_THAT(Take(), ElementsAre("B leave"));
    EXPECT_FALSE(mManager.mMouseInWindow);
}

TEST_F(ManagerTest, ARightPressDuringALeftCaptureGoesToTheCapturingWidget)
{
    // Positive button codes stand for the left button and negative codes for the right, as the
    // decode test below lists.
    mManager.MouseDown(20, 20, 1);
    mManager.MouseMove(110, 20);
    // Delivered to A at local 100,10, because the left capture is still held.
    mManager.MouseDown(110, 20, -1);
    mManager.MouseUp(110, 20, 1);
    EXPECT_EQ(mManager.mLastDownWidget, mA);
    // Releasing only the left button keeps A as the capturing widget while the right button stays
    // held.
    EXPECT_EQ(mManager.mHeldButtons, 2);
    // Code -2 is reported as b1 c2; once no button is held, the capture is cleared.
    mManager.MouseUp(110, 20, -2);
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    EXPECT_EQ(mManager.mLastButtonCode, -1);
    // The press itself moves the hover onto B, but every button goes to A.
    EXPECT_THAT(Take(), ElementsAre("A enter", "A move 10,10", "A down 10,10 b0 c1", "A drag 100,10", "A leave",
                                    "B enter", "B move 10,10", "A down 100,10 b1 c1", "A up 100,10 b0 c1",
                                    "A up 100,10 b1 c2"));
}

// A click's handler may wait for a dialog, running the main loop, which takes in later mouse
// input. Once the release is handled, the mouse is where that input left it: over B, with A
// hearing nothing more of the old point.
TEST_F(ManagerTest, AReleaseWhoseHandlerTookInLaterInputLeavesTheMouseWhereThatInputWas)
{
    // Its release handler calls MouseMove(130, 30) on the manager, a point over B, before MouseUp
    // has returned.
    struct Waiting : Probe
    {
        using Probe::Probe;
        void MouseUpButton(int x, int y, int button, int count) override
        {
            Probe::MouseUpButton(x, y, button, count);
            mWidgetManager->MouseMove(130, 30);
        }
    };
    mOwned.push_back(std::make_unique<Waiting>(mLog, "W", Rect(10, 100, 50, 50)));
    mManager.AddWidget(mOwned.back().get());
    // W spans x 10 to 60 and y 100 to 150, so hover and the press land on it at local 10,20.
    mManager.MouseMove(20, 120);
    mManager.MouseDown(20, 120, 1);
    Take();
    mManager.MouseUp(20, 120, 1);
    // After the nested move, W leaves and B gets enter and the local point 130 - 100, 30 - 10 =
    // 30,20. The manager keeps the nested point rather than the release point.
    EXPECT_THAT(Take(), ElementsAre("W up 10,20 b0 c1", "W leave", "B enter", "B move 30,20"));
    EXPECT_EQ(mManager.mOverWidget, mB);
    EXPECT_EQ(mManager.mMouseX, 130);
    EXPECT_EQ(mManager.mMouseY, 30);
}

TEST_F(ManagerTest, MiddleAndDoubleClicksDecode)
{
    // Each code pairs with the button index b and click count c it decodes to: the sign picks left
    // or right, magnitude 2 is a double click, and 3 is the middle button.
    const struct
    {
        int mCode;
        const char* mDown;
    } cases[] = {{1, "A down 0,0 b0 c1"}, {2, "A down 0,0 b0 c2"}, {-1, "A down 0,0 b1 c1"},
                 {-2, "A down 0,0 b1 c2"}, {3, "A down 0,0 b2 c1"}};
    for (const auto& c : cases)
    {
        mManager.MouseDown(10, 10, c.mCode);
        mManager.MouseUp(10, 10, c.mCode);
        // Contains is used because on the first pass the press also logs A's enter and move ahead
        // of the down.
        Lines log = Take();
        EXPECT_THAT(log, ::testing::Contains(c.mDown)) << c.mCode;
    }
    EXPECT_FALSE(mManager.IsLeftButtonDown());
    // A double-click press still counts as the left button being down.
    mManager.MouseDown(10, 10, 2);
    EXPECT_TRUE(mManager.IsLeftButtonDown());
    // Cancelling sends A a single-click left release and returns 1; the second call, made with
    // nothing held, returns 0.
    EXPECT_EQ(mManager.CancelMouseDown(), 1);
    EXPECT_THAT(Take(), ::testing::Contains("A up 0,0 b0 c1"));
    EXPECT_EQ(mManager.CancelMouseDown(), 0);
}

TEST_F(ManagerTest, APressOnNothingLeavesNoDragBehindAfterACancel)
{
    // A press over no widget still counts as a held button.
    mManager.MouseDown(300, 300, 1);
    EXPECT_EQ(mManager.mHeldButtons, 1);
    EXPECT_EQ(mManager.CancelMouseDown(), 1);
    // After the cancel, the move is a plain hover with enter and move, not a drag.
    mManager.MouseMove(20, 20);
    EXPECT_THAT(Take(), ElementsAre("A enter", "A move 10,10"));
}

TEST_F(ManagerTest, ModalPushAndPopRestoresFocus)
{
    // With mWantsFocus set, the press gives A focus, which the modal later takes away.
    mA->mWantsFocus = true;
    mManager.MouseDown(20, 20, 1);
    Probe* modal = Add("M", Rect(200, 200, 50, 50));
    Take();

    mManager.AddModalWidget(modal);
    // Below the modal A loses hover, gets its mouse-up and loses focus.
    EXPECT_THAT(Take(), ElementsAre("A leave", "A up 10,10 b0 c1", "A lostfocus"));
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    // Nothing below it takes the mouse; the modal does.
    EXPECT_EQ(mManager.GetWidgetAt(20, 20), nullptr);
    EXPECT_EQ(mManager.GetWidgetAt(210, 210), modal);

    // Popping the modal hands focus back to A, the widget that was focused when the modal was
    // pushed.
    mManager.RemoveModalWidget(modal);
    EXPECT_THAT(Take(), ElementsAre("A gotfocus"));
    EXPECT_EQ(mManager.mFocusWidget, mA);
    EXPECT_EQ(mManager.mBaseModalWidget, nullptr);
    EXPECT_EQ(mManager.GetWidgetAt(20, 20), mA);

    // When another widget took focus meanwhile, it keeps it.
    mManager.AddModalWidget(modal);
    mManager.SetFocus(modal);
    Take();
    mManager.RemoveModalWidget(modal);
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_EQ(mManager.mFocusWidget, modal);
}

TEST_F(ManagerTest, StaleModalEntriesGoWithTheNextRemoval)
{
    Probe* first = Add("1", Rect(0, 0, 5, 5));
    Probe* second = Add("2", Rect(0, 0, 5, 5));
    // Both are stacked, with second on top and so the base modal.
    mManager.AddModalWidget(first);
    mManager.AddModalWidget(second);

    // Only the newest entry can be removed.
    mManager.RemoveModalWidget(first);
    EXPECT_EQ(mManager.mModalStack.size(), 2u);
    EXPECT_EQ(mManager.mBaseModalWidget, second);

    // Once first is out of the tree, removing second pops both entries, the stale one for first
    // included, and clears the base modal and the below-modal mask.
    mManager.RemoveWidget(first);
    mManager.RemoveModalWidget(second);
    EXPECT_TRUE(mManager.mModalStack.empty());
    EXPECT_EQ(mManager.mBaseModalWidget, nullptr);
    EXPECT_EQ(mManager.mBelowModalRemoveMask, 0);
}

TEST_F(ManagerTest, FlagsBelowAndAboveTheBaseModalWidget)
{
    // A (with child a) lies below the modal M; T lies above it; all overlap at (30, 30).
    Probe* child = Make("a", Rect(5, 5, 30, 30));
    // The child covers 15 to 45 on screen, so (20, 20) is over it inside A, while (30, 30) is also
    // over T, which spans 25 to 35.
    mA->AddWidget(child);
    Probe* modal = Add("M", Rect(0, 0, 5, 5));
    Probe* top = Add("T", Rect(25, 25, 10, 10));
    for (Probe* p : {mA, child, modal, top})
        p->mLogUpdates = true;

    // mRemove is the flag set the modal takes away from the widgets below it. Removing update
    // drops A and a from the update walk, removing draw leaves only M and T drawn, and removing
    // mouse leaves nothing hit at (20, 20). B never logs updates, so it shows up only among the
    // drawn letters.
    const struct
    {
        int mRemove;
        const char* mUpdated;  // first letters, in walk order
        const char* mDrawn;
        Widget* mHitAt20;      // under A's child only
    } cases[] = {
        {0, "AaMT", "AaBMT", child},
        {WIDGETFLAGS_UPDATE, "MT", "AaBMT", child},
        {WIDGETFLAGS_DRAW, "AaMT", "MT", child},
        {WIDGETFLAGS_ALLOW_MOUSE, "AaMT", "AaBMT", nullptr},
    };
    for (const auto& c : cases)
    {
        // Each pass pushes the modal with one flag set removed and pops it again at the end of the
        // pass.
        mManager.PushModal(modal, 0, c.mRemove);
        Take();
        mManager.UpdateFrame();
        std::string updated;
        for (const std::string& line : Take())
            updated += line[0];
        EXPECT_EQ(updated, c.mUpdated) << c.mRemove;

        LumoTest::RecordingImage screen(640, 480);
        mManager.mScreenImage = &screen;
        // Everything is marked dirty so that the draw walk visits all five widgets.
        mManager.MarkAllDirty();
        mManager.DrawScreen();
        std::string drawn;
        for (const std::string& line : Take())
            drawn += line[0];
        EXPECT_EQ(drawn, c.mDrawn) << c.mRemove;
        mManager.mScreenImage = nullptr;

        EXPECT_EQ(mManager.GetWidgetAt(20, 20), c.mHitAt20) << c.mRemove;
        // Above the modal the normal flags hold.
        EXPECT_EQ(mManager.GetWidgetAt(30, 30), top) << c.mRemove;
        mManager.RemoveModalWidget(modal);
    }
    mA->RemoveWidget(child);
}

TEST_F(ManagerTest, KeysGoToTheFocusWidgetAndTabFollowsTheLinks)
{
    // Tab follows mTabNext and shift-tab follows mTabPrev. The log shows the tab key reaching the
    // focused widget before focus moves, since Probe passes KeyDown on to Widget::KeyDown after
    // logging it.
    mManager.SetFocus(mA);
    mA->mTabNext = mB;
    mB->mTabPrev = mA;
    mManager.KeyDown('X');
    mManager.KeyChar('x');
    mManager.KeyUp('X');
    mManager.MouseWheel(-2);
    mManager.KeyDown(kTab);
    EXPECT_EQ(mManager.mFocusWidget, mB);
    // Shift is still held for the next tab, so that tab goes back along mTabPrev.
    mManager.KeyDown(kShiftKey);
    mManager.KeyDown(kTab);
    EXPECT_EQ(mManager.mFocusWidget, mA);
    EXPECT_THAT(Take(), ElementsAre("A gotfocus", "A keydown 88", "A char 120", "A keyup 88", "A wheel -2",
                                    "A keydown 9", "A lostfocus", "B gotfocus", "B keydown 16", "B keydown 9",
                                    "B lostfocus", "A gotfocus"));

    // A widget outside the tree cannot take focus.
    Probe* stranger = Make("S", Rect());
    // stranger was made but never added, so SetFocus on it leaves no widget focused.
    mManager.SetFocus(stranger);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
}

TEST_F(ManagerTest, CtrlTabGoesToTheDefaultTabWidget)
{
    mManager.SetFocus(mA);
    Take();
    // With control held, the tab key-down still reaches A. The tab character goes to
    // mDefaultTabWidget and is dropped while that is null, and the tab key-up is swallowed until
    // control is released.
    mManager.KeyDown(kControl);
    mManager.KeyDown(kTab);
    mManager.KeyChar(static_cast<char>(kTab));  // no default tab widget: dropped
    mManager.KeyUp(kTab);                       // swallowed while Ctrl is held
    mManager.mDefaultTabWidget = mB;
    mManager.KeyChar(static_cast<char>(kTab));
    mManager.KeyUp(kControl);
    mManager.KeyUp(kTab);
    EXPECT_THAT(Take(), ElementsAre("A keydown 17", "A keydown 9", "B char 9", "A keyup 17", "A keyup 9"));
}

TEST_F(ManagerTest, KeyCodesOutsideTheTableAreRoutedButNotRecorded)
{
    mManager.SetFocus(mA);
    Take();
    // Each out-of-range code still reaches A, giving eight lines, and the key-down for 254 makes
    // nine. Only 254 lies inside mKeyDown, so it is the only entry set.
    for (int key : {-1, -200, 255, 1000})
    {
        mManager.KeyDown(key);
        mManager.KeyUp(key);
    }
    mManager.KeyDown(254);
    EXPECT_TRUE(mManager.mKeyDown[254]);
    EXPECT_EQ(std::count(std::begin(mManager.mKeyDown), std::end(mManager.mKeyDown), true), 1);
    EXPECT_EQ(Take().size(), 9u);
}

TEST_F(ManagerTest, LosingApplicationFocusReleasesHeldKeys)
{
    mManager.SetFocus(mA);
    mManager.KeyDown('B');
    mManager.KeyDown('A');
    mManager.MouseDown(300, 300, 1);
    Take();
    // The first loss sends key-ups for the held keys in ascending code order (65 before 66, not in
    // press order), then takes focus and clears mDownButtons; the second call adds nothing.
    mManager.AppLostFocus();
    mManager.AppLostFocus();
    EXPECT_THAT(Take(), ElementsAre("A keyup 65", "A keyup 66", "A lostfocus"));
    EXPECT_EQ(mManager.mDownButtons, 0);
    EXPECT_FALSE(mManager.mKeyDown['A']);

    // Focus set while the application is inactive is given when it comes back.
    mManager.SetFocus(mB);
    EXPECT_THAT(Take(), ElementsAre("A lostfocus"));
    mManager.AppGotFocus();
    EXPECT_THAT(Take(), ElementsAre("B gotfocus"));
}

TEST_F(ManagerTest, APressOutsideThePopupRemovesItFirst)
{
    Probe* popup = Add("P", Rect(0, 0, 30, 30));
    mManager.mPopupWidget = popup;
    mManager.MouseDown(15, 15, 1);  // inside: the popup gets the press
    mManager.MouseUp(15, 15, 1);
    EXPECT_TRUE(mManager.HasWidget(popup));
    Take();
    mManager.MouseDown(40, 40, 1);  // outside it, over A
    EXPECT_FALSE(mManager.HasWidget(popup));
    EXPECT_EQ(mManager.mPopupWidget, nullptr);
    // The popup is removed before the press is routed, so A gets the press at local 40 - 10 =
    // 30,30 as the last line.
    EXPECT_EQ(Take().back(), "A down 30,30 b0 c1");
}

TEST_F(ManagerTest, OverlaysDrawAfterWidgetsOfTheirPriority)
{
    // A (priority 0) asks for an overlay at 5; C, D, E have priorities 3, 5 and 6.
    mManager.RemoveWidget(mB);
    // C, D and E are added after A, all at z-order 0.
    Probe* c = Add("C", Rect(0, 0, 5, 5));
    Probe* d = Add("D", Rect(0, 0, 5, 5));
    Probe* e = Add("E", Rect(0, 0, 5, 5));
    c->mPriority = 3;
    d->mPriority = 5;
    e->mPriority = 6;
    mA->mOverlayPriority = 5;
    c->mOverlayPriority = 5;  // equal priorities keep the order asked
    e->mOverlayPriority = 1;  // drawn at the end with what is left
    LumoTest::RecordingImage screen(640, 480);
    mManager.mScreenImage = &screen;
    mManager.MarkAllDirty();
    Take();
    EXPECT_TRUE(mManager.DrawScreen());
    // A's overlay waits until D, the last widget of priority 5, is drawn, and C's overlay joins it
    // in request order. E asks for priority 1 only while drawing at 6, so its overlay is drawn
    // after everything else.
    EXPECT_THAT(Take(), ElementsAre("A draw", "C draw", "D draw", "A overlay", "C overlay", "E draw", "E overlay"));
    // Every deferred overlay has been consumed and the pending marker is back at INT_MAX.
    EXPECT_TRUE(mManager.mDeferredOverlays.empty());
    EXPECT_EQ(mManager.mLowestPendingPriority, INT_MAX);

    // Nothing dirty: nothing drawn.
    EXPECT_FALSE(mManager.DrawScreen());
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(ManagerTest, DrawingTranslatesAndClipsToEachWidget)
{
    // A child of A fills far beyond its rectangle; the screen sees it clipped to the child.
    struct Filler : Probe
    {
        using Probe::Probe;
        // Fills far beyond the child's 7 by 8 rectangle, in the child's own coordinates.
        void Draw(Graphics* g) override { g->FillRect(-100, -100, 1000, 1000); }
    } filler(mLog, "f", Rect(5, 6, 7, 8));
    mA->AddWidget(&filler);
    LumoTest::RecordingImage screen(640, 480);
    mManager.mScreenImage = &screen;
    // The destination rect moves the screen origin by (2, 3).
    mManager.SetDisplayRects(Rect(2, 3, 600, 400), Rect(0, 0, 600, 400));
    mManager.MarkAllDirty();
    mManager.DrawScreen();
    const auto fills = screen.Calls("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    // The expected rect is A's 10 plus the child's 5 minus 2, and 10 + 6 - 3, clipped to the
    // child's 7 by 8 size.
    EXPECT_EQ(fills[0].mRect, Rect(10 + 5 - 2, 10 + 6 - 3, 7, 8));
    mA->RemoveWidget(&filler);
}

TEST_F(ManagerTest, DisablingForgetsAndEnablingUnderTheMouseReEnters)
{
    mManager.MouseMove(20, 20);
    // Disabling the hovered widget sends it leave and clears mOverWidget. The click that follows
    // reaches no widget, and re-enabling A under the mouse makes it enter again.
    mA->SetDisabled(true);
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    mManager.MouseDown(20, 20, 1);
    mManager.MouseUp(20, 20, 1);
    mA->SetDisabled(false);
    EXPECT_THAT(Take(), ElementsAre("A enter", "A move 10,10", "A leave", "A enter", "A move 10,10"));
}

TEST_F(ManagerTest, WindowPointsScaleToTheApplication)
{
    // The expected points fit this rule: subtract the source origin, scale by destination size
    // over source size, then add the destination origin. For example, (210 - 10) * 640 / 1280 =
    // 100, and 400 * 640 / 800 + 80 = 400.
    const struct
    {
        Rect mDest;
        Rect mSource;
        int mX, mY;
        int mAppX, mAppY;
    } cases[] = {
        {Rect(0, 0, 640, 480), Rect(10, 10, 1280, 960), 210, 110, 100, 50},
        {Rect(80, 0, 640, 480), Rect(0, 0, 800, 480), 400, 100, 400, 100},
        // Before the display is set up there is nothing to scale by.
        {Rect(0, 0, 640, 480), Rect(), 33, 44, 33, 44},
        {Rect(0, 0, 640, 480), Rect(0, 0, 0, 480), 33, 44, 33, 44},
    };
    for (const auto& c : cases)
    {
        mManager.SetDisplayRects(c.mDest, c.mSource);
        int x = c.mX;
        int y = c.mY;
        mManager.WindowToAppCoords(x, y);
        EXPECT_EQ(x, c.mAppX);
        EXPECT_EQ(y, c.mAppY);
    }
    // With no source rect, the size comes out as the destination plus its offset on each side: 80
    // + 640 + 80 = 800 and 10 + 480 + 10 = 500.
    mManager.SetDisplayRects(Rect(80, 10, 640, 480), Rect());
    EXPECT_EQ(mManager.mWidth, 800);
    EXPECT_EQ(mManager.mHeight, 500);
}

TEST_F(ManagerTest, AScreenThatTakesFocusOnEnteringTheTree)
{
    struct FocusScreen : Probe
    {
        using Probe::Probe;
        // Joining the manager through AddedToManagerTakingFocus sets mWantsFocus and takes focus
        // at once.
        void AddedToManager(WidgetManager* manager) override { AddedToManagerTakingFocus(manager); }
        // Updating through SharedWidgetUpdateForward still counts one update per frame.
        void Update() override { SharedWidgetUpdateForward(); }
    } screen(mLog, "S", Rect(0, 0, 10, 10));
    mManager.AddWidget(&screen);
    EXPECT_EQ(mManager.mFocusWidget, &screen);
    EXPECT_TRUE(screen.mWantsFocus);
    mManager.UpdateFrame();
    EXPECT_EQ(screen.mUpdateCount, 1);
    // Removing the widget from the tree also takes focus away from it.
    mManager.RemoveWidget(&screen);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    EXPECT_THAT(Take(), ElementsAre("S gotfocus", "S lostfocus"));
}
