// The cursor thread: it draws a mouse move when no present is near, and sleeps while the mouse
// stays where it was drawn.
#include "TestApp.h"

#include "framework/graphics/DDInterface.h"
#include "platform/Messages.h"
#include "support/ThreadWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace
{
using TestSupport::WaitUntil;
using TestSupport::WaitsUntilWoken;

// The ids of this process's threads.
std::set<pid_t> Threads()
{
    std::set<pid_t> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    return threads;
}

TEST(CursorThreadTest, DrawsAMoveAwayFromPresentsThenSleepsUntilTheMouseMovesAgain)
{
    LumoTest::ScopedUserFolders folders;
    LumoTest::TestApp app(Platform::SystemClock());
    app.mProductName = "CursorThread";
    app.Init();
    ASSERT_TRUE(app.mDDInterface);
    const std::set<pid_t> before = Threads();
    app.StartCursorThread();
    pid_t cursor = 0;
    for (pid_t thread : Threads())
        if (before.count(thread) == 0)
            cursor = thread;
    ASSERT_NE(cursor, 0);
    // Before the first present there is nothing to draw the cursor on: the thread waits to be
    // woken, having looked once, where a polling one would sleep a while and look again.
    EXPECT_TRUE(WaitUntil([&]() { return app.mCursorThreadPasses > 0 && WaitsUntilWoken(cursor); }));
    EXPECT_EQ(app.mCursorThreadPasses.load(), 1);
    EXPECT_TRUE(WaitUntil([&]() {
        app.UpdateAppStep();
        return app.mDrawCount > 0;
    }));

    for (int x : {123, 321})
    {
        Lumo::AppMessage move;
        move.mMessage = Lumo::WM_MOUSEMOVE;
        move.mLParam = Platform::MakeLParam(x, 45);
        app.WindowProc(move);
        app.ProcessDeferredMessages(false);
        // No present follows: the thread draws the cursor where the mouse went, then waits to be
        // woken again.
        EXPECT_TRUE(WaitUntil([&]() {
            return app.mDDInterface->mNextCursorX == x && app.mDDInterface->mNextCursorY == 45;
        }));
        EXPECT_TRUE(WaitUntil([&]() { return WaitsUntilWoken(cursor); }));
        const int passes = app.mCursorThreadPasses;
        EXPECT_TRUE(WaitsUntilWoken(cursor));
        EXPECT_EQ(app.mCursorThreadPasses, passes);
    }
    app.Shutdown();  // wakes the sleeping thread and waits for it to end
    EXPECT_FALSE(app.mCursorThreadRunning);
}
} // namespace
