// Where the mouse is, asked of a real X server for a window of the program.
#include "platform/Window.h"
#include "XVideo.h"

#include <gtest/gtest.h>  // before the X headers, whose macros (None) it would trip over

#include <utility>

#include <X11/Xlib.h>

namespace
{
// The desktop is asked where the mouse is now, however it got there (here another client moves
// it, which SDL hears nothing of), not where it was last heard of.
TEST(RealWindow, TheCursorIsWhereTheDesktopHasItNow)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    Platform::Window window;
    ASSERT_TRUE(window.Create("Asked for the cursor", 640, 480, false, 300, 200)) << window.Error();
    window.Show(true);
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    int x = 0, y = 0;
    window.GetPosition(x, y);
    for (const std::pair<int, int>& at : {std::make_pair(500, 400), std::make_pair(700, 450), std::make_pair(20, 30)})
    {
        XWarpPointer(other, None, DefaultRootWindow(other), 0, 0, 0, 0, at.first, at.second);
        XSync(other, False);
        std::pair<int, int> asked{-1, -1};
        ASSERT_TRUE(window.QueryCursorPosition(asked.first, asked.second));
        EXPECT_EQ(asked, std::make_pair(at.first - x, at.second - y));
    }
    XCloseDisplay(other);
}
} // namespace
