/*
 * Builds small off-screen text images for the developer overlay and copies them onto the screen
 * image. RenderDebugOverlay draws either frames per second or the widget manager's mouse position,
 * chosen by mDebugOverlayMode. During a replay it also draws the time left in the demo.
 * DrawDebugOverlay then places both images at the bottom-right corner. It returns while
 * mDebugOverlayImage is null, so nothing shows until RenderDebugOverlay has run once with a usable
 * font.
 */
#include "framework/app/LumoAppBase.h"

#include "framework/base/util/PerfTimer.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/media/SysFont.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/ClockSource.h"

#include <cmath>

namespace Lumo
{
namespace
{
constexpr int kOverlayWidth = 50;

// Paces the frame-rate overlay.
HighResTimer gFrameRateTimer;

// Black, one text line high, with the text in white at x = 2 on the ascent line.
void DrawOverlayText(std::unique_ptr<DDImage>& image, ImageHost* host, Font* font, const std::string& text)
{
    if (!image)
    {
        image = std::make_unique<DDImage>(host);
        // The image is made once, with its height taken from the font at first use; every later
        // text is drawn into the same 50-pixel-wide image.
        image->Create(kOverlayWidth, font->GetHeight());
    }
    Graphics g(image.get());
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, image->mWidth, image->mHeight);
    g.SetFont(font);
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, 2, font->GetAscent());
}
} // namespace

Font* LumoAppBase::GetDebugOverlayFont()
{
    if (!mDebugOverlayFont)
        mDebugOverlayFont = std::make_unique<SysFont>(this, "Tahoma", 8, ANSI_CHARSET, false, false, false);
    return mDebugOverlayFont.get();
}

void LumoAppBase::RenderDebugOverlay()
{
    Font* font = GetDebugOverlayFont();
    // Without a usable font the overlays stay blank.
    if (!font || font->GetHeight() <= 0)
        return;

    std::string text;
    if (mDebugOverlayMode == 0)
    {
        ++mFrameRateCount;
        const double elapsedMs = gFrameRateTimer.GetDuration();
        // The rate is recomputed once a second or right after a restart. For example, 62 frames
        // over 1000 ms gives 62, and 30 frames over 1250 ms gives round(24.0) = 24.
        if (mFrameRateRestart || elapsedMs >= 1000.0)
        {
            // Right after the overlay is switched on nothing may have elapsed yet.
            mFrameRate = elapsedMs > 0 ? static_cast<int>(std::lround(mFrameRateCount * 1000.0 / elapsedMs)) : 0;
            mFrameRateCount = 0;
            gFrameRateTimer.Start();
            mFrameRateRestart = false;
        }
        text = FormatString("FPS: %d", mFrameRate);
    }
    else
    {
        text = FormatString("%d,%d", mWidgetManager->mMouseX, mWidgetManager->mMouseY);
    }
    DrawOverlayText(mDebugOverlayImage, this, font, text);

    if (mPlayingDemo)
    {
        const uint32_t now = mClock->TickCount();
        // The demo clock is redrawn at most once every 1000 / mUpdateMultiplier ms, or at once if
        // its image does not exist yet.
        if (!mDemoClockImage || static_cast<double>(now - mDemoClockTick) >= 1000.0 / mUpdateMultiplier)
        {
            mDemoClockTick = now;
            // Seconds left are the updates still to run times mFrameTime ms, divided by 1000. For
            // example, 6000 updates left at 10 ms gives 60 s, shown as 00:01:00.
            const int64_t left = (static_cast<int64_t>(mDemoLength) - mUpdateCount) * mFrameTime / 1000;
            DrawOverlayText(mDemoClockImage, this, font,
                            FormatString("%02d:%02d:%02d", static_cast<int>(left / 3600),
                                         static_cast<int>(left / 60 % 60), static_cast<int>(left % 60)));
        }
    }
}

void LumoAppBase::DrawDebugOverlay()
{
    DDImage* screen = mDDInterface ? mDDInterface->GetScreenImage() : nullptr;
    if (!screen || !mDebugOverlayImage)
        return;
    Graphics g(screen);
    const int overlayHeight = mDebugOverlayImage->mHeight;
    // The overlay sits 10 pixels in from the right and bottom edges; the demo clock sits 5 pixels
    // above it.
    g.DrawImage(mDebugOverlayImage.get(), mWidth - mDebugOverlayImage->mWidth - 10, mHeight - overlayHeight - 10);
    if (mPlayingDemo && mDemoClockImage)
        g.DrawImage(mDemoClockImage.get(), mWidth - mDemoClockImage->mWidth - 10,
                    mHeight - overlayHeight - mDemoClockImage->mHeight - 15);
}
} // namespace Lumo
