/*
 * Plays a movie through a platform control that this widget feeds with bytes, time, mouse messages
 * and its own rectangle. StartMovie, Pause, Resume and Update share mPauseCount, mState and
 * mMovieStarted: play begins only when no pause is outstanding, and the end is detected in Update
 * once the control stops playing. The control reports changed areas through MovieInvalidate, which
 * grows mDirtyRect in window coordinates. The next Draw then repaints the background and the
 * control's frame into the off-screen image within that area. Mouse handlers turn widget
 * coordinates into window messages and then copy the control's cursor to the application.
 */
#include "framework/widgets/FlashWidget.h"

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/FlashListener.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Messages.h"

namespace Lumo
{
namespace
{
// An empty vector means the file could not be opened or held no bytes; the caller passes it to the
// control either way.
std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    PakFile* file = PakFileOpen(path, "rb");
    if (!file)
        return bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    // Reads 64 KiB at a time until the read returns 0, appending only the bytes actually read.
    while ((got = PakFileRead(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    PakFileClose(file);
    return bytes;
}

// The application's system cursor number for a cursor of the control.
int AppCursorNumber(Platform::SystemCursor cursor)
{
    switch (cursor)
    {
    case Platform::SystemCursor::IBeam: return 3;
    case Platform::SystemCursor::No: return 4;
    case Platform::SystemCursor::SizeAll: return 5;
    case Platform::SystemCursor::Wait: return 10;
    // Any cursor without its own case, including the arrow, maps to 1.
    default: return 1;
    }
}
} // namespace

// The widget passes itself as the control's event sink, so MovieInvalidate and MovieCommand come
// back here.
FlashWidget::FlashWidget(int id, FlashListener* listener)
    : mId(id), mFlashListener(listener), mControl(Platform::MovieControl::Create(this))
{
}

FlashWidget::~FlashWidget() = default;

Rect FlashWidget::ControlRect()
{
    // GetAbsolutePosition gives the widget's origin in window coordinates, which is the space the
    // control works in.
    const Point origin = GetAbsolutePosition();
    return Rect(origin.mX, origin.mY, mWidth, mHeight);
}

bool FlashWidget::StartMovie(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    // A failed load is logged only when the control supplies error text. The method still goes on
    // to play, so the failure shows up as an end at the next update.
    if (mControl && !mControl->LoadMovie(bytes) && !mControl->LoadError().empty())
        DebugPrint("The movie %s is not played: %s\n", path.c_str(), mControl->LoadError().c_str());
    // While paused, play is left to the Resume that brings the count back to 0, which needs
    // mMovieStarted set below.
    if (mPauseCount == 0)
    {
        if (mControl && !mControl->Play())
            return false;
        mState = STATE_PLAYING;
    }
    mMovieStarted = true;
    // If the mouse is already over the widget, a synthetic move tells the new movie where the
    // pointer is and updates the cursor.
    if (mIsOver && mWidgetManager)
    {
        const Point origin = GetAbsolutePosition();
        MouseMove(mWidgetManager->mMouseX - origin.mX, mWidgetManager->mMouseY - origin.mY);
    }
    return true;
}

void FlashWidget::SetVariable(const std::string& name, const std::string& value)
{
    if (mControl)
        mControl->SetVariable(name, value);
}

void FlashWidget::Pause()
{
    // Pauses nest: Pause, Pause, Resume leaves the count at 1 and the movie stopped. The count
    // still rises on an ended movie, so every Pause needs its Resume.
    ++mPauseCount;
    if (mState == STATE_ENDED)
        return;
    mState = STATE_STOPPED;
    // Only the first pause stops the control; deeper ones only count.
    if (mPauseCount == 1 && mControl)
        mControl->StopPlay();
}

void FlashWidget::Resume()
{
    --mPauseCount;
    // Play restarts only at the last Resume, and not for a movie that has ended or was never
    // started.
    if (mPauseCount != 0 || mState == STATE_ENDED || !mMovieStarted)
        return;
    mState = STATE_PLAYING;
    if (mControl)
        mControl->Play();
}

void FlashWidget::Update()
{
    Widget::Update();
    if (mPauseWhenInactive)
    {
        WidgetHost* app = GetApp();
        // While the application is inactive the method returns before Tick, so the movie's clock
        // stands still. mAutoPaused makes the widget add exactly one pause on deactivation and
        // remove it on reactivation.
        if (app && !app->IsActive())
        {
            if (!mAutoPaused)
            {
                Pause();
                mAutoPaused = true;
            }
            return;
        }
        if (mAutoPaused)
        {
            Resume();
            mAutoPaused = false;
        }
    }

    // The control keeps its time in these ticks, so a replayed demo sees the same end.
    if (mControl)
        mControl->Tick();
    // A movie in the playing state whose control stopped, or that has no control, has ended. The
    // state change makes the listener hear of it only once.
    if (mState == STATE_PLAYING && !(mControl && mControl->IsPlaying()))
    {
        mState = STATE_ENDED;
        if (mFlashListener && mPauseCount == 0)
            mFlashListener->FlashMovieEnded(mId);
    }
    // The widget keeps asking for a repaint until Draw has consumed the pending invalidation.
    if (mFlashDirty)
        MarkDirty();
}

void FlashWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // A new size invalidates the whole control area.
    mDirtyRect = ControlRect();
    // The off-screen image is replaced on every resize. For a zero-sized widget it stays
    // uncreated, and Draw then skips drawing.
    mImage = std::make_unique<DDImage>();
    if (mWidth > 0 && mHeight > 0)
        mImage->Create(mWidth, mHeight);
    mImage->ForceAlphaFlags(false, false);
    if (mControl)
    {
        const Rect r = ControlRect();
        // The control takes left, top, right and bottom edges, so width and height are added to
        // the origin.
        const Platform::PixelRect rect{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight};
        mControl->SetObjectRects(rect, rect);
    }
}

void FlashWidget::DrawBackground(Graphics* g)
{
    if (mUseBkgColor)
    {
        g->SetColor(mBkgColor);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    if (!mBkgImage)
        return;
    // The source rectangle is used only when both its sides are nonzero; otherwise the whole image
    // is drawn.
    if (mBkgImageSrcRect.mWidth != 0 && mBkgImageSrcRect.mHeight != 0)
        g->DrawImage(mBkgImage, 0, 0, mBkgImageSrcRect);
    else
        g->DrawImage(mBkgImage, 0, 0);
}

void FlashWidget::Draw(Graphics* g)
{
    if (!mImage || mImage->GetWidth() == 0)
        return;
    if (mFlashDirty)
    {
        // The background first, then the movie's frame over it, both within the dirty area.
        const Point origin = GetAbsolutePosition();
        // mDirtyRect is in window coordinates. Subtracting the origin gives the area inside the
        // image, for example window 110,60 with origin 100,50 becomes 10,10.
        const Rect dirty(mDirtyRect.mX - origin.mX, mDirtyRect.mY - origin.mY, mDirtyRect.mWidth, mDirtyRect.mHeight);
        {
            // The image's Graphics lives only in this block, so it is gone before the bits are
            // written directly below.
            Graphics imageGraphics(mImage.get());
            imageGraphics.ClipRect(dirty.mX, dirty.mY, dirty.mWidth, dirty.mHeight);
            DrawBackground(&imageGraphics);
        }
        uint32_t* bits = mControl ? mImage->GetBits() : nullptr;
        if (bits)
        {
            const int width = mImage->GetWidth(), height = mImage->GetHeight();
            // The control paints straight into the 32-bit pixels, with a row stride of the image
            // width, limited to the dirty area. BitsChanged then tells the image its pixels were
            // altered.
            mControl->Draw(bits, width, height, width,
                           Platform::PixelRect{dirty.mX, dirty.mY, dirty.mX + dirty.mWidth, dirty.mY + dirty.mHeight});
            mImage->BitsChanged();
        }
        mFlashDirty = false;
    }
    // The whole image is drawn every frame, whether or not anything was repainted into it.
    g->DrawImage(mImage.get(), 0, 0);
}

void FlashWidget::SystemColorsChanged()
{
    mFlashDirty = true;
    mDirtyRect = ControlRect();
    MarkDirty();
}

void FlashWidget::MovieInvalidate(const Platform::PixelRect* rect)
{
    if (rect)
    {
        const Rect area(rect->mLeft, rect->mTop, rect->Width(), rect->Height());
        // While an earlier invalidation is still pending, the new area is joined to it rather than
        // replacing it, so no area is lost before the next Draw.
        mDirtyRect = mFlashDirty ? mDirtyRect.Union(area) : area;
    }
    else
    {
        // A null rectangle from the control means the whole control area.
        mDirtyRect = ControlRect();
    }
    mFlashDirty = true;
}

void FlashWidget::MovieCommand(const std::vector<Platform::MovieArgument>& arguments)
{
    // Only the command-and-arguments shape reaches the listener.
    if (arguments.size() != 2 || !arguments[0].mIsString || !arguments[1].mIsString || !mFlashListener)
        return;
    mFlashListener->FlashCommand(mId, arguments[0].mText, arguments[1].mText);
}

void FlashWidget::Forward(uint32_t message, uintptr_t wParam, int x, int y)
{
    if (!mControl)
        return;
    const Point origin = GetAbsolutePosition();
    // Widget-local coordinates become window coordinates, packed into the message's lParam.
    mControl->WindowMessage(message, wParam, Platform::MakeLParam(x + origin.mX, y + origin.mY));
}

void FlashWidget::SyncCursor()
{
    const Platform::SystemCursor cursor = mControl ? mControl->GetCursor() : Platform::SystemCursor::Arrow;
    WidgetHost* app = GetApp();
    // The arrow clears the application's override and shows the pointer. Hidden leaves the cursor
    // as it is. Every other cursor becomes an override number plus the hand.
    if (cursor == Platform::SystemCursor::Arrow)
    {
        if (app)
            app->SetOverrideCursor(0);
        mHandCursorShown = false;
        SetAppCursor(CURSOR_POINTER);
    }
    else if (cursor != Platform::SystemCursor::Hidden)
    {
        if (app)
            app->SetOverrideCursor(AppCursorNumber(cursor));
        mHandCursorShown = true;
        SetAppCursor(CURSOR_HAND);
    }
}

void FlashWidget::MouseMove(int x, int y)
{
    Forward(Platform::WM_MOUSEMOVE, 0, x, y);
    // The cursor is copied only while the mouse is over the widget; the control still gets every
    // move.
    if (mIsOver)
        SyncCursor();
}

void FlashWidget::MouseDownButton(int x, int y, int button, int clickCount)
{
    // Only the left button (0) reaches the control, with its MK_LBUTTON flag set on the down
    // message.
    if (button != 0)
        return;
    Forward(Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, x, y);
    SyncCursor();
}

void FlashWidget::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (button != 0)
        return;
    Forward(Platform::WM_LBUTTONUP, 0, x, y);
    SyncCursor();
}

void FlashWidget::MouseDrag(int x, int y)
{
    // Drags are forwarded only while the left button is held, as moves flagged with MK_LBUTTON.
    if (!mWidgetManager || !mWidgetManager->IsLeftButtonDown())
        return;
    Forward(Platform::WM_MOUSEMOVE, Platform::MK_LBUTTON, x, y);
    SyncCursor();
}

void FlashWidget::MouseLeave()
{
    // A move to -1,-1 puts the pointer just outside the widget's top-left corner, so the control
    // sees the mouse leave.
    MouseMove(-1, -1);
    if (WidgetHost* app = GetApp())
        app->SetOverrideCursor(0);
    SetAppCursor(CURSOR_POINTER);
}
} // namespace Lumo
