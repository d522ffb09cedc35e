/*
 * Tests of FlashWidget drive each widget through the platform movie-control script and a
 * FakeClock, and check its playback state, its listener reports and the messages logged for the
 * control. The fixture installs mScript in its constructor and clears it in the destructor. It
 * also writes a generated six-frame movie and a short file that is not a playable movie into a
 * scoped user folder. MakeWidget builds widgets with id 3 at (10,20), sized 320x240, inside the
 * test application's widget manager, and TicksToReport counts Update calls until the shared
 * Recorder's log grows. The last test runs a full app Init and samples the real screen image after
 * DrawScreen.
 */
#include "framework/app/TestApp.h"
#include "support/MovieTestData.h"
#include "WidgetTestSupport.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/FlashListener.h"
#include "framework/widgets/FlashWidget.h"
#include "platform/Messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using testing::ElementsAre;
using Lumo::FlashWidget;

struct Recorder : Lumo::FlashListener
{
    // Only the id is logged for an end, so "ended 3" means a widget built by MakeWidget.
    void FlashMovieEnded(int id) override { mLog.push_back("ended " + std::to_string(id)); }
    void FlashCommand(int id, const std::string& command, const std::string& arguments) override
    {
        // The id is dropped and arguments are joined with one space, so an empty argument leaves a
        // trailing space, as in "command skip ".
        mLog.push_back("command " + command + " " + arguments);
    }
    std::vector<std::string> mLog;
};

// A movie of 6 frames at 20 frames a second: 30 ticks.
class FlashWidgetTest : public testing::Test
{
protected:
    // Members are built in declaration order, so mClock (starting at 1000) exists before mApp
    // takes it. The script is installed in the body, after every member is built.
    FlashWidgetTest() : mClock(1000), mApp(mClock)
    {
        Platform::SetMovieControlScript(&mScript);
        // Six frames at 20 frames a second last 0.3 s; the tests expect 30 ticks, so one Update
        // stands for 10 ms of clock.
        const std::vector<uint8_t> movie = MovieTest::MovieFile(true, 320, 240, 20 << 8, 6);
        mMoviePath = mFolders.Folder().WriteFile("intro.swf", std::string(movie.begin(), movie.end()));
        // The tests expect this file to end at the first Update.
        mDamagedPath = mFolders.Folder().WriteFile("damaged.swf", "CWS\x06junkjunkjunk");
    }
    // Clears the script pointer before mScript is destroyed with the fixture.
    ~FlashWidgetTest() override { Platform::SetMovieControlScript(nullptr); }

    std::unique_ptr<FlashWidget> MakeWidget()
    {
        // Every widget from MakeWidget shares mRecorder, so reports from several widgets land in
        // one log.
        auto widget = std::make_unique<FlashWidget>(3, &mRecorder);
        // Left 10 plus width 320 and top 20 plus height 240 give the "rects 10,20,330,260" entry
        // in the script log.
        widget->Resize(10, 20, 320, 240);
        // The manager gets a raw pointer while the caller keeps ownership through the returned
        // unique_ptr.
        mApp.mWidgetManager->AddWidget(widget.get());
        return widget;
    }
    // Ticks until the listener hears something; limit + 1 when it hears nothing.
    int TicksToReport(FlashWidget& widget, int limit)
    {
        // Any new log entry counts as a report, whatever its text.
        const size_t before = mRecorder.mLog.size();
        for (int tick = 1; tick <= limit; ++tick)
        {
            widget.Update();
            if (mRecorder.mLog.size() != before)
                return tick;
        }
        // limit + 1 tells "nothing within limit" apart from a report on the last tick.
        return limit + 1;
    }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    LumoTest::TestApp mApp;
    Platform::MovieControlScript mScript;
    Recorder mRecorder;
    std::string mMoviePath;
    std::string mDamagedPath;
};

TEST_F(FlashWidgetTest, AMovieRunsItsLengthAndReportsTheEndOnce)
{
    auto widget = MakeWidget();
    ASSERT_TRUE(widget->StartMovie(mMoviePath));
    // Set after StartMovie, so "var Loop=0" follows "play" in the script log.
    widget->SetVariable("Loop", "0");
    EXPECT_EQ(widget->mState, FlashWidget::STATE_PLAYING);
    EXPECT_EQ(TicksToReport(*widget, 100), 30);
    EXPECT_THAT(mRecorder.mLog, ElementsAre("ended 3"));
    EXPECT_EQ(widget->mState, FlashWidget::STATE_ENDED);

    // Ended stays ended: pauses neither stop nor restart the control.
    widget->Pause();
    widget->Resume();
    // 51 means 50 more ticks brought no second "ended" report.
    EXPECT_EQ(TicksToReport(*widget, 50), 51);
    EXPECT_EQ(widget->mState, FlashWidget::STATE_ENDED);
    // No "stop" or "play" follows the end, so Pause and Resume on an ended widget never reached
    // the control.
    EXPECT_THAT(mScript.mLog, ElementsAre("rects 10,20,330,260", "load ok", "play", "var Loop=0"));
}

TEST_F(FlashWidgetTest, PausesNestAndPausedTicksDoNotCount)
{
    auto widget = MakeWidget();
    ASSERT_TRUE(widget->StartMovie(mMoviePath));
    // Ten of the 30 ticks are played before pausing.
    for (int i = 0; i < 10; ++i)
        widget->Update();
    widget->Pause();
    widget->Pause();
    // Two pauses and one resume leave the count at 1, so the widget stays stopped.
    widget->Resume();
    EXPECT_EQ(widget->mState, FlashWidget::STATE_STOPPED);
    EXPECT_EQ(TicksToReport(*widget, 100), 101);
    widget->Resume();
    // 20 is what remains of the 30 ticks after the 10 played, so the 100 paused ticks added
    // nothing.
    EXPECT_EQ(TicksToReport(*widget, 100), 20);
    // Two pauses produced one "stop" and two resumes one "play": only a change between paused and
    // unpaused is logged.
    EXPECT_THAT(mScript.mLog, ElementsAre("rects 10,20,330,260", "load ok", "play", "stop", "play"));

    // A movie started while paused starts at the last Resume.
    auto second = MakeWidget();
    second->Pause();
    ASSERT_TRUE(second->StartMovie(mMoviePath));
    EXPECT_EQ(TicksToReport(*second, 100), 101);
    second->Resume();
    // The full 30 ticks run from the Resume, none from the paused Updates before it.
    EXPECT_EQ(TicksToReport(*second, 100), 30);
}

TEST_F(FlashWidgetTest, AnInactiveApplicationPausesTheMovieOnce)
{
    auto widget = MakeWidget();
    ASSERT_TRUE(widget->StartMovie(mMoviePath));
    // One tick plays before the application goes inactive.
    widget->Update();
    mApp.mActive = false;
    for (int i = 0; i < 50; ++i)
        widget->Update();
    // Fifty inactive Updates raise the pause count to 1, not 50.
    EXPECT_EQ(widget->mPauseCount, 1);
    mApp.mActive = true;
    // 29 is the 30 ticks minus the one played before going inactive.
    EXPECT_EQ(TicksToReport(*widget, 100), 29);
    EXPECT_THAT(mScript.mLog, ElementsAre("rects 10,20,330,260", "load ok", "play", "stop", "play"));

    // Without the switch the movie plays on.
    auto other = MakeWidget();
    // With mPauseWhenInactive false, all 30 ticks run while mApp.mActive is false.
    other->mPauseWhenInactive = false;
    ASSERT_TRUE(other->StartMovie(mMoviePath));
    mApp.mActive = false;
    EXPECT_EQ(TicksToReport(*other, 100), 30);
    mApp.mActive = true;
}

TEST_F(FlashWidgetTest, OnlyTwoStringCommandsReachTheListener)
{
    using Arg = Platform::MovieArgument;
    mScript.mCommands = {
        {1, {Arg{true, "quit"}, Arg{true, "now"}}},
        {2, {Arg{true, "single"}}},
        {3, {Arg{true, "mixed"}, Arg{false, "7"}}},
        {4, {Arg{true, "a"}, Arg{true, "b"}, Arg{true, "c"}}},
        {5, {}},
        {6, {Arg{true, "skip"}, Arg{true, ""}}},
    };
    auto widget = MakeWidget();
    ASSERT_TRUE(widget->StartMovie(mMoviePath));
    for (int i = 0; i < 10; ++i)
        widget->Update();
    // Only the entry with two string arguments ("quit now") and the one whose second string is
    // empty ("skip") reach the listener. One argument, a non-string argument, three arguments and
    // none are all dropped.
    EXPECT_THAT(mRecorder.mLog, ElementsAre("command quit now", "command skip "));
}

TEST_F(FlashWidgetTest, UnplayableMoviesEndAtTheFirstUpdateAndRefusedPlayNever)
{
    auto damaged = MakeWidget();
    ASSERT_TRUE(damaged->StartMovie(mDamagedPath));
    // The unplayable file still starts; the test expects its end at the first Update.
    EXPECT_EQ(TicksToReport(*damaged, 5), 1);
    auto missing = MakeWidget();
    // A missing path also makes StartMovie return true, and it ends at the first Update as well.
    ASSERT_TRUE(missing->StartMovie(mFolders.Folder() / "missing.swf"));
    EXPECT_EQ(TicksToReport(*missing, 5), 1);

    mScript.mFailCreate = true;
    auto uncreated = MakeWidget();
    // With mFailCreate set, the widget is built without a control.
    EXPECT_FALSE(uncreated->mControl);
    ASSERT_TRUE(uncreated->StartMovie(mMoviePath));
    // The test still expects variable setting and a mouse press on this widget, then an end at the
    // first Update.
    uncreated->SetVariable("Loop", "1");
    uncreated->MouseDownButton(1, 1, 0, 1);
    EXPECT_EQ(TicksToReport(*uncreated, 5), 1);
    // One "ended 3" each for the damaged, missing and uncreated widgets.
    EXPECT_THAT(mRecorder.mLog, ElementsAre("ended 3", "ended 3", "ended 3"));

    mScript.mFailCreate = false;
    mScript.mFailPlay = true;
    auto refused = MakeWidget();
    EXPECT_FALSE(refused->StartMovie(mMoviePath));
    // When play is refused, StartMovie returns false and 50 ticks bring no end report.
    EXPECT_EQ(TicksToReport(*refused, 50), 51);
}

TEST_F(FlashWidgetTest, OnlyTheLeftButtonIsForwardedInWindowCoordinates)
{
    auto widget = MakeWidget();
    Lumo::WidgetManager& manager = *mApp.mWidgetManager;
    manager.SetDisplayRects(Lumo::Rect(0, 0, 640, 480), Lumo::Rect(0, 0, 640, 480));
    mScript.mLog.clear();
    // The widget sits at 10,20, yet the control is sent 15,25, the manager's point, not the
    // widget-local 5,5.
    manager.MouseMove(15, 25);
    manager.MouseDown(15, 25, -1);
    manager.MouseMove(16, 26);
    // The test expects none of the events with button -1 to reach the control.
    manager.MouseUp(16, 26, -1);
    manager.MouseDown(16, 26, 1);
    manager.MouseMove(17, 27);
    manager.MouseUp(17, 27, 1);
    // Each forwarded event is logged as "msg", the message number, the left-button flag (1 while
    // held) and the point.
    const std::string move = std::to_string(Platform::WM_MOUSEMOVE);
    // The move with the right button held is a drag without the left button: not forwarded.
    EXPECT_THAT(mScript.mLog, ElementsAre("msg " + move + " 0 15,25",
                                          "msg " + std::to_string(Platform::WM_LBUTTONDOWN) + " 1 16,26",
                                          "msg " + move + " 1 17,27",
                                          "msg " + std::to_string(Platform::WM_LBUTTONUP) + " 0 17,27"));

    // The control's own cursor overrides the application's while the mouse is over it.
    mScript.mCursor = Platform::SystemCursor::Hand;
    // With the script's cursor set to Hand, moving over the widget shows the hand and raises the
    // application's override count to 1.
    manager.MouseMove(18, 28);
    EXPECT_TRUE(widget->mHandCursorShown);
    EXPECT_EQ(mApp.mOverrideCursor, 1);
    mScript.mLog.clear();
    manager.MouseMove(500, 400);
    EXPECT_EQ(mApp.mOverrideCursor, 0);
    // The widget spans 10..329 by 20..259, so 500,400 is outside it. The override is dropped, and
    // the one move sent is logged at 9,19, not at 500,400.
    EXPECT_THAT(mScript.mLog, ElementsAre("msg " + move + " 0 9,19"));
}

TEST_F(FlashWidgetTest, InvalidatedAreasAreRepaintedWithTheBackground)
{
    // Read as left, top, right and bottom, the two areas join to left 20, top 30, right 80, bottom
    // 90. That is Rect(20, 30, 60, 60) as x, y, width, height below.
    mScript.mInvalidations = {{20, 30, 40, 50}, {60, 70, 80, 90}};
    auto widget = MakeWidget();
    widget->mUseBkgColor = true;
    widget->mBkgColor = Lumo::Color(255, 0, 0);
    Lumo::MemoryImage screen(nullptr);
    screen.Create(340, 270);
    // The 340x270 image holds the widget's 330x260 extent once translated by its own position
    // 10,20.
    Lumo::Graphics g(&screen);
    g.Translate(10, 20);
    widget->Draw(&g);
    EXPECT_FALSE(widget->mFlashDirty);
    const uint32_t pixel = screen.GetBits()[30 * 340 + 20];
    EXPECT_GE((pixel >> 16) & 0xFF, 250u);
    // Pixel (20,30) lies inside the widget. A red byte of at least 250 with green and blue at zero
    // shows the background colour was painted before any movie started.
    EXPECT_EQ(pixel & 0xFFFF, 0u);

    ASSERT_TRUE(widget->StartMovie(mMoviePath));
    widget->Update();
    widget->Update();
    // The two areas are joined while the repaint is pending.
    EXPECT_TRUE(widget->mFlashDirty);
    EXPECT_EQ(widget->mDirtyRect, Lumo::Rect(20, 30, 60, 60));
    widget->Draw(&g);
    EXPECT_FALSE(widget->mFlashDirty);
    // A system colour change marks the whole widget, 10,20 sized 320x240, for repaint.
    widget->SystemColorsChanged();
    EXPECT_EQ(widget->mDirtyRect, Lumo::Rect(10, 20, 320, 240));

    // Odd sizes make no image to draw and no fault.
    for (int size : {0, 1})
    {
        // Sizes 0x0 and 1x0.
        widget->Resize(0, 0, size, 0);
        widget->Draw(&g);
    }
}
} // namespace

namespace
{
TEST(FlashWidgetOnTheDisplay, TheBackgroundReachesTheScreenAndTheEndComesOnTime)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(1000);
    LumoTest::TestApp app(clock);
    app.mProductName = "WidgetsFlashDisplay";
    app.Init();
    ASSERT_TRUE(app.mWidgetManager->mScreenImage);
    // Two frames at 10 frames a second last 0.2 s, or 20 ticks of 10 ms.
    const std::vector<uint8_t> movie = MovieTest::MovieFile(false, 64, 48, 10 << 8, 2);  // 20 ticks
    const std::string path = folders.Folder().WriteFile("short.swf", std::string(movie.begin(), movie.end()));

    Recorder recorder;
    FlashWidget widget(1, &recorder);
    widget.mUseBkgColor = true;
    widget.mBkgColor = Lumo::Color(0, 0, 255);
    widget.Resize(40, 30, 64, 48);
    app.mWidgetManager->AddWidget(&widget);
    ASSERT_TRUE(widget.StartMovie(path));
    for (int tick = 0; tick < 19; ++tick)
        app.mWidgetManager->UpdateFrame();
    EXPECT_TRUE(recorder.mLog.empty());
    // Nineteen frames bring nothing and the twentieth reports the end, so the end falls on the
    // movie's last tick.
    app.mWidgetManager->UpdateFrame();
    EXPECT_THAT(recorder.mLog, ElementsAre("ended 1"));

    ASSERT_TRUE(app.mWidgetManager->DrawScreen());
    auto* screen = static_cast<Lumo::DDImage*>(app.mWidgetManager->mScreenImage);
    // Point (60,50) lies inside the widget's 40..103 by 30..77 area. The test expects blue in the
    // low byte and little red or green.
    const uint32_t pixel = screen->GetBits()[50 * screen->GetWidth() + 60];
    EXPECT_GE(pixel & 0xFF, 240u);
    EXPECT_LE((pixel >> 8) & 0xFFFF, 8u);
    // The widget lives on the stack, so it is taken out of the manager before it goes out of
    // scope.
    app.mWidgetManager->RemoveWidget(&widget);
}
} // namespace
