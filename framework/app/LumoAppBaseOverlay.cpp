#include "framework/app/LumoAppBase.h"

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
    if (!mDebugOverlayImage)
    {
        mDebugOverlayImage = std::make_unique<DDImage>(static_cast<ImageHost*>(this));
        mDebugOverlayImage->Create(kOverlayWidth, font->GetHeight());
    }

    std::string text;
    if (mDebugOverlayMode == 0)
    {
        ++mFrameRateCount;
        const uint64_t now = mClock->NanoCounter();
        const double elapsedMs = static_cast<double>(now - mFrameRateStartNs) / 1e6;
        if (mFrameRateRestart || elapsedMs >= 1000.0)
        {
            mFrameRate = elapsedMs > 0 ? static_cast<int>(std::lround(mFrameRateCount * 1000.0 / elapsedMs)) : 0;
            mFrameRateCount = 0;
            mFrameRateStartNs = now;
            mFrameRateRestart = false;
        }
        text = FormatString("FPS: %d", mFrameRate);
    }
    else
    {
        // The last mouse position the window reported, in the widgets' coordinates.
        int x = mCursorThreadX, y = mCursorThreadY;
        mWidgetManager->WindowToAppCoords(x, y);
        text = FormatString("%d,%d", x, y);
    }

    Graphics g(mDebugOverlayImage.get());
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, mDebugOverlayImage->mWidth, mDebugOverlayImage->mHeight);
    g.SetFont(font);
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, 2, font->GetAscent());
}

void LumoAppBase::DrawDebugOverlay()
{
    DDImage* screen = mDDInterface ? mDDInterface->GetScreenImage() : nullptr;
    if (!screen || !mDebugOverlayImage)
        return;
    Graphics g(screen);
    g.DrawImage(mDebugOverlayImage.get(), mWidth - mDebugOverlayImage->mWidth - 10,
                mHeight - mDebugOverlayImage->mHeight - 10);
}
} // namespace Lumo
