// The cursor thread: it draws a mouse move when no present is near, and sleeps while the mouse
// stays where it was drawn.
#include "TestApp.h"

#include "framework/graphics/DDInterface.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(CursorThreadTest, DrawsAMoveAwayFromPresentsThenSleepsUntilTheMouseMovesAgain)
{
    LumoTest::ScopedUserFolders folders;
    LumoTest::TestApp app(Platform::SystemClock());
    app.mProductName = "CursorThread";
    app.Init();
    ASSERT_TRUE(app.mDDInterface);
    app.StartCursorThread();
    // Before the first present there is nothing to draw the cursor on: the thread waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(app.mCursorThreadPasses.load(), 1);
    const auto start = Clock::now();
    while (app.mDrawCount == 0 && Clock::now() - start < std::chrono::seconds(5))
        app.UpdateAppStep();
    ASSERT_GT(app.mDrawCount, 0);

    for (int x : {123, 321})
    {
        Lumo::AppMessage move;
        move.mMessage = Lumo::WM_MOUSEMOVE;
        move.mLParam = Platform::MakeLParam(x, 45);
        app.WindowProc(move);
        app.ProcessDeferredMessages(false);
        // No present follows: the thread draws the cursor where the mouse went.
        EXPECT_TRUE(WaitFor([&]() {
            return app.mDDInterface->mNextCursorX == x && app.mDDInterface->mNextCursorY == 45;
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int passes = app.mCursorThreadPasses;
        // A polling thread would look five times a tenth of a second at 20 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(app.mCursorThreadPasses, passes);
    }
    app.Shutdown();  // wakes the sleeping thread and waits for it to end
    EXPECT_FALSE(app.mCursorThreadRunning);
}
} // namespace
