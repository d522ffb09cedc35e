/*
 * Drives Display on a real window and checks the results by reading the window's pixels back as
 * ARGB. The fixture opens a 320x240 window and then a display on it. The tests set modes and
 * formats, build a primary with or without a back buffer, fill surfaces, and call Flip or Present.
 * Other cases cover the check that decides whether any screen can be used, and the skipping of
 * frames identical to the last. They also cover surface loss and restore after a renderer reset,
 * and the preconditions of Flip.
 */
#include "platform/Display.h"

#include "platform/Window.h"
#include "ScopedEnv.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <utility>

namespace
{
using namespace Platform;

// Compares two packed colours one byte at a time and allows each of the four bytes, alpha
// included, to differ by one. For example, 0x00FF8844 and 0x00FE8945 are near, but 0x00FF8844 and
// 0x00FD8844 are not.
bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -1 || d > 1)
            return false;
    }
    return true;
}

// The dummy video driver with SDL's software renderer: frames are really drawn and read back.
class DisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The window comes first because Open takes the window the display presents into. Either
        // failure stops the test and shows the object's error text.
        ASSERT_TRUE(mWindow.Create("Display", 320, 240, false)) << mWindow.Error();
        ASSERT_EQ(mDisplay.Open(mWindow), DD_OK) << mDisplay.Error();
    }

    // Reads a 1x1 rectangle of the window as ARGB. An empty result gives 0, so a failed read also
    // fails the colour check that follows.
    uint32_t WindowPixel(int x, int y)
    {
        std::vector<uint32_t> argb;
        EXPECT_EQ(mDisplay.ReadWindowPixels(PixelRect{x, y, x + 1, y + 1}, argb), DD_OK) << mDisplay.Error();
        return argb.empty() ? 0 : argb[0];
    }

    Window mWindow;
    Display mDisplay;
};

// Without a screen the program must not run unseen: only a headless driver asked for by name
// counts as a display. A display that the environment names and that does not answer is named.
TEST(DisplayCheck, AHeadlessDriverCountsOnlyWhenAskedForByName)
{
    // Both display variables stay unset for the whole test, so only SDL_VIDEODRIVER and the
    // child's own DISPLAY decide each outcome.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    std::string problem;
    {
        // No driver is named inside this block. The child points DISPLAY at a display that does
        // not answer. It exits with 0 only if the check fails with a message that names that
        // display and its variable, and does not say the variable is unset.
        ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        // SDL's X11 driver leaks its bus connection when the display does not answer: the probe
        // runs in a child that ends without the leak check.
        EXPECT_EXIT(
            {
                ScopedEnv silent("DISPLAY", ":9999");
                std::string said;
                const bool named = !CanOpenDisplay(said) && said.find("\":9999\" (DISPLAY)") != std::string::npos &&
                                   said.find("not set") == std::string::npos;
                std::fprintf(stderr, "%s\n", said.c_str());
                std::_Exit(named ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        // Here no variable is set and no driver is named, so the check fails and explains that
        // DISPLAY is not set.
        EXPECT_FALSE(CanOpenDisplay(problem));
        EXPECT_NE(problem.find("DISPLAY is not set"), std::string::npos) << problem;
    }
    // Naming the dummy driver makes the check pass without any display variable. It also leaves
    // the problem text empty, though the previous call had filled it.
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    EXPECT_TRUE(CanOpenDisplay(problem)) << problem;
    EXPECT_TRUE(problem.empty());
}

TEST_F(DisplayTest, DesktopModeAndModeList)
{
    DisplayMode desktop;
    // GetDesktopMode, RefreshRate and ListModes are static and answer without the opened display.
    // The desktop may be 16, 24 or 32 bits, but the list must offer the common sizes and the
    // desktop size at 16 and 32 bits.
    ASSERT_EQ(Display::GetDesktopMode(desktop), DD_OK);
    EXPECT_GT(desktop.mWidth, 0);
    EXPECT_TRUE(desktop.mBitCount == 16 || desktop.mBitCount == 32 || desktop.mBitCount == 24);
    EXPECT_EQ(Display::RefreshRate(), desktop.mRefreshRate);

    const std::vector<DisplayMode> modes = Display::ListModes();
    auto has = [&](int w, int h, int bits) {
        return std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
            return m.mWidth == w && m.mHeight == h && m.mBitCount == bits;
        });
    };
    for (int bits : {16, 32})
    {
        EXPECT_TRUE(has(640, 480, bits));
        EXPECT_TRUE(has(800, 600, bits));
        EXPECT_TRUE(has(1024, 768, bits));
        EXPECT_TRUE(has(desktop.mWidth, desktop.mHeight, bits));
    }
    // std::tie compares lexicographically, so the list must be ordered by width, then height, then
    // bit count.
    EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return std::tie(a.mWidth, a.mHeight, a.mBitCount) < std::tie(b.mWidth, b.mHeight, b.mBitCount);
    }));
}

TEST_F(DisplayTest, FormatsAndModes)
{
    PixelFormat desktop;
    ASSERT_EQ(Display::GetDesktopFormat(desktop), DD_OK);
    // A newly opened display takes the desktop's pixel format, and its primary size is the
    // window's 320x240.
    EXPECT_EQ(mDisplay.Format(), desktop);
    int w = 0, h = 0;
    mDisplay.GetPrimarySize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    // A 24-bit mode is refused. A 16-bit mode switches the format to Rgb565 and the primary size
    // to the mode's size, and surfaces created afterwards inherit that format.
    EXPECT_EQ(mDisplay.SetDisplayMode(1024, 768, 24), DDERR_INVALIDMODE);
    ASSERT_EQ(mDisplay.SetDisplayMode(1024, 768, 16), DD_OK);
    EXPECT_EQ(mDisplay.Format(), PixelFormat::Rgb565());
    mDisplay.GetPrimarySize(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    SurfacePtr s;
    ASSERT_EQ(mDisplay.CreateSurface(8, 8, SurfaceMemory::System, s), DD_OK);
    EXPECT_EQ(s->Format(), PixelFormat::Rgb565());
    // Restoring returns to the desktop format. SetFormat refuses a 24-bit format too.
    ASSERT_EQ(mDisplay.RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(mDisplay.Format(), desktop);
    EXPECT_EQ(mDisplay.SetFormat(PixelFormat{24, 0xFF0000, 0xFF00, 0xFF}), DDERR_INVALIDPIXELFORMAT);
}

TEST_F(DisplayTest, FlipShowsTheBackBufferInEachFormat)
{
    // For each format the test builds a fresh flip chain, fills the back buffer, flips, and reads
    // back two opposite corners of the window. The trace tags each failure with the red mask so
    // the formats can be told apart.
    const PixelFormat formats[] = {PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Bgr565(),
                                   PixelFormat::Xrgb8888(), PixelFormat::Xbgr8888()};
    for (const PixelFormat& f : formats)
    {
        SCOPED_TRACE(testing::Message() << std::hex << f.mRedMask);
        ASSERT_EQ(mDisplay.SetFormat(f), DD_OK);
        SurfacePtr primary, back;
        ASSERT_EQ(mDisplay.CreatePrimary(primary, &back), DD_OK);
        ASSERT_EQ(primary->Width(), 320);
        // FromArgb encodes the colour in the format and ToArgb decodes it again. The expected
        // value therefore already carries the precision lost in the 16-bit formats.
        const uint32_t colour = f.FromArgb(0x3366CC);
        ASSERT_EQ(back->Fill(nullptr, colour), DD_OK);
        ASSERT_EQ(mDisplay.Flip(), DD_OK) << mDisplay.Error();
        // SDL widens 16-bit channels by scaling rather than bit repetition: one step apart at most.
        EXPECT_PRED2(Near, WindowPixel(5, 7), f.ToArgb(colour));
        EXPECT_PRED2(Near, WindowPixel(319, 239), f.ToArgb(colour));
        // The old front is now the back buffer.
        LockedSurface l;
        ASSERT_EQ(back->Lock(l), DD_OK);
        // The old front was never drawn into, so its first byte is expected to be zero after the
        // flip.
        EXPECT_EQ(l.mBits[0], 0);
        back->Unlock();
    }
}

TEST_F(DisplayTest, ScalesIntoThePresentationRectangle)
{
    // A 160x120 picture pillar-boxed into the middle half of a 320x240 window, doubled.
    ASSERT_EQ(mDisplay.SetDisplayMode(80, 120, 32), DD_OK);
    SurfacePtr primary;
    ASSERT_EQ(mDisplay.CreatePrimary(primary, nullptr), DD_OK);
    // The picture is green with a red left half of 40 of the 80 columns. Scaled by two into the
    // rectangle from x = 80 to 240, window x = 90 falls on picture column 5, in the red half.
    // Window point (230, 230) falls on column 75, row 115, in the green.
    ASSERT_EQ(primary->Fill(nullptr, 0x00FF00), DD_OK);
    const PixelRect left{0, 0, 40, 120};
    ASSERT_EQ(primary->Fill(&left, 0xFF0000), DD_OK);
    const PixelRect shown{80, 0, 240, 240};
    mDisplay.SetPresentationRect(&shown);
    ASSERT_EQ(mDisplay.Present(), DD_OK) << mDisplay.Error();
    EXPECT_EQ(WindowPixel(10, 10), 0xFF000000u);   // pillar box
    EXPECT_EQ(WindowPixel(300, 200), 0xFF000000u);
    EXPECT_EQ(WindowPixel(90, 10), 0xFFFF0000u);
    EXPECT_EQ(WindowPixel(230, 230), 0xFF00FF00u);
    mDisplay.SetPresentationRect(nullptr);  // stretched over the whole window
    // These reads follow SetPresentationRect with no Present in between. Stretched over all 320
    // columns, each picture column covers four window pixels. Window x = 10 is column 2 (red), and
    // x = 310 is column 77 (green).
    EXPECT_EQ(WindowPixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(WindowPixel(310, 10), 0xFF00FF00u);
}

TEST_F(DisplayTest, TheWindowSurfaceGetsWhatChangedAndNothingForAFrameLikeTheLast)
{
    // A 160x120 picture scaled into the 320x240 window with no renderer at all.
    ASSERT_EQ(mDisplay.SetDisplayMode(160, 120, 32), DD_OK);
    SurfacePtr primary, back;
    ASSERT_EQ(mDisplay.CreatePrimary(primary, &back), DD_OK);
    ASSERT_EQ(back->Fill(nullptr, 0x0000FF), DD_OK);
    // Flips and returns the running counts of frames shown and frames left out, so each
    // expectation reads as a (shown, left out) pair.
    auto flip = [&]() {
        EXPECT_EQ(mDisplay.Flip(), DD_OK) << mDisplay.Error();
        return std::make_pair(mDisplay.FramesShown(), mDisplay.FramesLeftOut());
    };
    EXPECT_EQ(flip(), std::make_pair(1, 0));
    EXPECT_FALSE(mWindow.HasRenderer());
    // After the first flip the back buffer is the old, unfilled front. Filling it blue again makes
    // a frame identical to the one just shown.
    ASSERT_EQ(back->Fill(nullptr, 0x0000FF), DD_OK);
    EXPECT_EQ(flip(), std::make_pair(1, 1));  // the same pixels: nothing sent

    const PixelRect spot{100, 60, 110, 70};
    ASSERT_EQ(primary->Fill(nullptr, 0x0000FF), DD_OK);  // the back buffer after the next flip
    ASSERT_EQ(back->Fill(nullptr, 0x0000FF), DD_OK);
    ASSERT_EQ(back->Fill(&spot, 0xFF0000), DD_OK);
    EXPECT_EQ(flip(), std::make_pair(2, 1));
    // Each picture pixel covers 2x2 window pixels, so the spot from (100, 60) to (110, 70) lands
    // at (200, 120) to (220, 140). Window point (210, 130) is therefore red, and (150, 100) stays
    // blue.
    EXPECT_EQ(WindowPixel(210, 130), 0xFFFF0000u);
    EXPECT_EQ(WindowPixel(150, 100), 0xFF0000FFu);

    // The exposed event marks the window as uncovered, so the next flip sends the whole frame even
    // though it matches the last one.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    SDL_PumpEvents();
    ASSERT_EQ(back->Fill(nullptr, 0x0000FF), DD_OK);
    ASSERT_EQ(back->Fill(&spot, 0xFF0000), DD_OK);
    const int shown = mDisplay.FramesShown();
    EXPECT_EQ(mDisplay.Flip(), DD_OK);
    EXPECT_EQ(mDisplay.FramesShown(), shown + 1);  // uncovered: all of it again
    // Flushing removes any pushed event left in the queue so it cannot reach a later test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(DisplayTest, ThroughTheRendererAFrameLikeTheLastAfterAQuietSpellIsLeftOutUnlessUncovered)
{
    // Frames go through the window's renderer here. An identical frame is left out only after
    // kQuietSpellMs have passed without a frame, and the helper waits that long plus 20 ms.
    mDisplay.SetRendererPresent(true);
    SurfacePtr primary;
    ASSERT_EQ(mDisplay.CreatePrimary(primary, nullptr), DD_OK);
    ASSERT_EQ(primary->Fill(nullptr, 0x0000FF), DD_OK);
    auto present = [&](bool afterQuietSpell) {
        if (afterQuietSpell)
            std::this_thread::sleep_for(std::chrono::milliseconds(Display::kQuietSpellMs + 20));
        EXPECT_EQ(mDisplay.Present(), DD_OK) << mDisplay.Error();
        return std::make_pair(mDisplay.FramesShown(), mDisplay.FramesLeftOut());
    };
    EXPECT_EQ(present(false), std::make_pair(1, 0));
    EXPECT_EQ(present(true), std::make_pair(1, 1));  // the same pixels: left out
    EXPECT_EQ(WindowPixel(5, 5), 0xFF0000FFu);

    const PixelRect corner{0, 0, 1, 1};
    ASSERT_EQ(primary->Fill(&corner, 0x00FF00), DD_OK);
    EXPECT_EQ(present(true), std::make_pair(2, 1));  // one pixel changed
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    EXPECT_EQ(present(true), std::make_pair(3, 1));  // uncovered: shown again
    EXPECT_EQ(present(false), std::make_pair(4, 1));  // frames close together are never compared
}

TEST_F(DisplayTest, RendererResetLosesTheFlipChainUntilRestored)
{
    SurfacePtr primary, back, video, system;
    ASSERT_EQ(mDisplay.CreatePrimary(primary, &back), DD_OK);
    ASSERT_EQ(mDisplay.CreateSurface(4, 4, SurfaceMemory::Video, video), DD_OK);
    ASSERT_EQ(mDisplay.CreateSurface(4, 4, SurfaceMemory::System, system), DD_OK);
    EXPECT_FALSE(mDisplay.IsLost());
    ASSERT_EQ(mDisplay.Flip(), DD_OK);

    // Once the reset event is pushed, the display, the primary and the video-memory surface all
    // report loss without any poll. The system-memory surface does not.
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    ASSERT_EQ(SDL_PushEvent(&reset), 1);
    EXPECT_TRUE(mDisplay.IsLost());
    EXPECT_TRUE(primary->IsLost());
    EXPECT_TRUE(video->IsLost());
    EXPECT_FALSE(system->IsLost());
    EXPECT_EQ(mDisplay.Flip(), DDERR_SURFACELOST);
    EXPECT_EQ(mDisplay.Present(), DDERR_SURFACELOST);
    EXPECT_EQ(back->Fill(nullptr, 1), DDERR_SURFACELOST);

    // RestoreAllSurfaces brings the chain back. The back buffer can be filled again, and a flip
    // shows the white fill in the window.
    ASSERT_EQ(mDisplay.RestoreAllSurfaces(), DD_OK);
    EXPECT_FALSE(mDisplay.IsLost());
    ASSERT_EQ(back->Fill(nullptr, mDisplay.Format().FromArgb(0xFFFFFF)), DD_OK);
    ASSERT_EQ(mDisplay.Flip(), DD_OK) << mDisplay.Error();
    EXPECT_EQ(WindowPixel(1, 1), 0xFFFFFFFFu);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Flip needs a primary created with a back buffer, and Present needs a primary of any kind. A
// locked back buffer makes Flip report busy until it is unlocked. Calling CreatePrimary a second
// time, now with a back buffer, makes flipping possible.
TEST_F(DisplayTest, FlipNeedsAFlipChainAndUnlockedSurfaces)
{
    EXPECT_EQ(mDisplay.Flip(), DDERR_NOTFLIPPABLE);
    EXPECT_EQ(mDisplay.Present(), DDERR_INVALIDOBJECT);
    SurfacePtr primary;
    ASSERT_EQ(mDisplay.CreatePrimary(primary, nullptr), DD_OK);
    EXPECT_EQ(mDisplay.Flip(), DDERR_NOTFLIPPABLE);
    SurfacePtr back;
    ASSERT_EQ(mDisplay.CreatePrimary(primary, &back), DD_OK);
    LockedSurface l;
    ASSERT_EQ(back->Lock(l), DD_OK);
    EXPECT_EQ(mDisplay.Flip(), DDERR_SURFACEBUSY);
    back->Unlock();
    EXPECT_EQ(mDisplay.Flip(), DD_OK);
    EXPECT_EQ(mDisplay.WaitForVerticalBlank(), DD_OK);
}
} // namespace
