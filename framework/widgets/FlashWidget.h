#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/widgets/Widget.h"
#include "platform/MovieControl.h"

#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class DDImage;
class FlashListener;
class Image;

// Hosts the platform's movie control in the widget tree: it hands the control the movie's bytes,
// keeps time for it in update ticks, pauses it (nested, and while the application is inactive),
// forwards the left mouse button to it, follows its cursor and reports the movie's end once and
// its two-string commands to the listener. What the control draws lies over the background.
class FlashWidget : public Widget, private Platform::MovieEvents
{
public:
    enum { STATE_STOPPED, STATE_PLAYING, STATE_ENDED };

    FlashWidget(int id, FlashListener* listener);
    ~FlashWidget() override;

    virtual void DrawBackground(Graphics* g);

    // Reads the movie through the pack-aware file calls and starts it (at the last Resume when
    // paused); false when the control refuses to play. A movie that cannot be read, or a host
    // without a control, ends at the next update.
    bool StartMovie(const std::string& path);
    void SetVariable(const std::string& name, const std::string& value);
    void Pause();
    void Resume();

    void Update() override;
    void Draw(Graphics* g) override;
    void SystemColorsChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    int mState = STATE_STOPPED;
    int mId;
    FlashListener* mFlashListener;
    std::unique_ptr<Platform::MovieControl> mControl;  // null when it could not be created
    std::unique_ptr<DDImage> mImage;
    int mPauseCount = 0;
    bool mAutoPaused = false;  // paused because the application is inactive
    Rect mDirtyRect;           // to repaint, in the control's (window) coordinates
    bool mFlashDirty = true;
    bool mHandCursorShown = false;
    bool mPauseWhenInactive = true;
    Image* mBkgImage = nullptr;
    Rect mBkgImageSrcRect;
    Color mBkgColor{0, 0, 0, 255};
    bool mUseBkgColor = false;
    bool mMovieStarted = false;

private:
    void MovieCommand(const std::vector<Platform::MovieArgument>& arguments) override;
    void MovieInvalidate(const Platform::PixelRect* rect) override;
    // The widget's rectangle in window coordinates.
    Rect ControlRect();
    void Forward(uint32_t message, uintptr_t wParam, int x, int y);
    void SyncCursor();
};
} // namespace Lumo
