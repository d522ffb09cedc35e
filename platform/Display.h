#pragma once

#include "platform/FrameScaler.h"
#include "platform/PixelRect.h"
#include "platform/Surface.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

// The display in place of DirectDraw: the pixel format frames are drawn in, the primary surface
// (alone, or with a back buffer as a flip chain) and how it reaches the window. A frame is shown
// in the presentation rectangle of the window (letter- or pillar-boxed as the caller chooses; the
// rest is black), scaled smoothly, in one of two ways. Without 3D it goes to the window's own
// pixel surface (shared memory on X, no OpenGL): only the parts that differ from the frame shown
// before are scaled and sent, and a frame that changed nothing sends nothing. With 3D the
// window's renderer draws the scenes, and the frame is uploaded into a streaming texture.
// Full screen is the window's desktop full screen: a display mode only sets the primary's size and
// format, and the picture is scaled into the desktop. Surfaces in video memory are lost when SDL
// resets its renderer, until restored. Everything that shows a frame belongs to the main thread.
namespace Platform
{
class Window;

struct DisplayMode
{
    int mWidth = 0;
    int mHeight = 0;
    int mBitCount = 0;
    int mRefreshRate = 0;  // Hz, 0 when unknown
};

class Display
{
public:
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Attaches to the window and its renderer. The format starts as the desktop's; the primary's
    // size as the window's client area. DDERR_GENERIC with Error() when the window has no renderer.
    Result Open(Window& window);
    void Close();
    bool IsOpen() const { return mWindow != nullptr; }
    const std::string& Error() const { return mError; }

    // The desktop's mode; DDERR_GENERIC without video.
    static Result GetDesktopMode(DisplayMode& mode);
    // The desktop's pixel format; DDERR_INVALIDPIXELFORMAT when it is neither 16 nor 32 bits.
    static Result GetDesktopFormat(PixelFormat& format);
    // 640x480, 800x600, 1024x768, the desktop size and the sizes the screen reports, each at 16
    // and 32 bits with the desktop's refresh rate, ordered by width, height and bits.
    static std::vector<DisplayMode> ListModes();
    // The desktop's refresh rate in Hz; 0 when it cannot be told.
    static int RefreshRate();

    // Surfaces made from now on use this format (DDERR_INVALIDPIXELFORMAT when unusable).
    Result SetFormat(const PixelFormat& format);
    const PixelFormat& Format() const { return mFormat; }
    // Full-screen picture size and depth: 16 bits gives 5-6-5, 32 bits 8-8-8.
    // DDERR_INVALIDMODE for other depths or sizes below 1.
    Result SetDisplayMode(int width, int height, int bitCount);
    // Back to the window's client size and the desktop format.
    Result RestoreDisplayMode();
    void GetPrimarySize(int& width, int& height) const;

    // An off-screen surface in the display's format.
    Result CreateSurface(int width, int height, SurfaceMemory memory, SurfacePtr& surface);
    // The primary surface in video memory at the primary size; with a back buffer (not null) a
    // flip chain. A new primary replaces the one made before.
    Result CreatePrimary(SurfacePtr& primary, SurfacePtr* backBuffer);

    // Where the primary is shown, in client pixels; null: stretched over the whole window.
    void SetPresentationRect(const PixelRect* rect);
    // Frames go through the window's renderer (while 3D draws with it) rather than its surface.
    void SetRendererPresent(bool useRenderer);
    bool RendererPresent() const { return mUseRenderer; }
    // Flip chain: the back buffer's pixels become the primary's (and the primary's the back
    // buffer's) and are shown. DDERR_NOTFLIPPABLE without a flip chain; DDERR_SURFACELOST,
    // DDERR_SURFACEBUSY as surfaces report.
    Result Flip();
    // Shows the primary as it is (after blits into it).
    Result Present();
    // Flip and Present leave out a frame that follows the last one after a quiet spell with the
    // same pixels, on a window nothing has uncovered or resized since: the once-a-second present
    // of an idle program costs milliseconds through a software GL and shows nothing new.
    static constexpr int kQuietSpellMs = 500;
    int FramesShown() const { return mFramesShown; }
    int FramesLeftOut() const { return mFramesLeftOut; }
    // Returns at the next refresh of the desktop (paced by the clock; SDL does not expose the
    // vertical blank), so callers never run faster than the screen.
    Result WaitForVerticalBlank();

    // True while a video-memory surface made here is lost; RestoreAllSurfaces makes them usable.
    bool IsLost() const;
    Result RestoreAllSurfaces();

    // The window's pixels as last shown, as 0xAARRGGBB rows of rect's width (read-back checks).
    Result ReadWindowPixels(const PixelRect& rect, std::vector<uint32_t>& argb);

private:
    static int OnEvent(void* self, SDL_Event* event);
    void MarkVideoSurfacesLost();
    void DropTexture();
    void ForgetSentFrame();
    Result Show(Surface& surface);
    bool SameAsQuietFrame(Surface& surface);
    void KeepQuietFrame(Surface& surface);
    Result DrawFrame(Surface& surface);
    // Sends the changed parts (all of it when forced) to the window's surface; leftOut is set when
    // nothing needed sending.
    Result ShowInWindowSurface(Surface& surface, bool force, bool& leftOut);

    Window* mWindow = nullptr;
    std::string mError;
    PixelFormat mFormat;
    int mModeWidth = 0;   // 0: the window's client size
    int mModeHeight = 0;
    bool mHasPresentationRect = false;
    PixelRect mPresentationRect;
    SurfacePtr mPrimary;
    SurfacePtr mBackBuffer;
    bool mUseRenderer = false;
    SDL_Texture* mTexture = nullptr;
    std::weak_ptr<void> mTextureRenderer;  // the renderer mTexture belongs to
    // The window-surface path: the frame as last sent (raw rows of the primary's pitch), the same
    // as 0x00RRGGBB rows when the primary has another format, and the scaler.
    std::vector<uint8_t> mSentFrame;
    std::vector<uint32_t> mSentRgb;
    int mSentWidth = 0;
    int mSentHeight = 0;
    int mSentPitch = 0;
    PixelFormat mSentFormat;
    SDL_Surface* mSentTo = nullptr;
    int mSentToWidth = 0;
    int mSentToHeight = 0;
    PixelRect mSentRect;
    FrameScaler mScaler;
    std::vector<uint32_t> mScratch;  // scaled pixels for a window surface of another format
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    PixelFormat mTextureFormat;
    std::atomic<bool> mTextureStale{false};
    bool mWatching = false;
    uint64_t mNextRefreshNs = 0;
    // The frame last shown after a quiet spell (rows of the surface's pitch), the time of the last
    // show, and whether the window was uncovered or resized since (set by the event watch).
    std::vector<uint8_t> mQuietFrame;
    int mQuietWidth = 0;
    int mQuietHeight = 0;
    PixelFormat mQuietFormat;
    uint64_t mLastShowNs = 0;
    std::atomic<bool> mWindowUncovered{true};
    int mFramesShown = 0;
    int mFramesLeftOut = 0;
    mutable std::mutex mVideoSurfacesLock;
    std::vector<std::weak_ptr<Surface>> mVideoSurfaces;
};
} // namespace Platform
