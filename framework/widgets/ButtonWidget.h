#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/widgets/Widget.h"

#include <memory>
#include <string>

namespace Lumo
{
class ButtonListener;
class Font;
class Image;

// A push button drawn from state images (or cels of the normal image), or as a bevelled box with
// a label when it has neither a normal nor a down image. Owners set the public fields directly.
class ButtonWidget : public Widget
{
public:
    enum
    {
        COLOR_LABEL,
        COLOR_LABEL_HILITE,
        COLOR_DARK_OUTLINE,
        COLOR_LIGHT_OUTLINE,
        COLOR_MEDIUM_OUTLINE,
        COLOR_BKG,
    };

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& cel, int x, int y);
    // Keeps a duplicate of the font; null goes back to the default.
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown();

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

    bool HasImageOrRect(Image* image, const Rect& cel) const { return image || cel.mWidth != 0; }

    // The toolkit's default faces: made by the application's font factory; without one the
    // caller draws no text.
    static Font* CreateDefaultFont(const char* face, int pointSize, bool ansiCharset);

    int mId;
    std::string mLabel;
    int mLabelAlignment = 0;  // 0 centred, 1 right-aligned, otherwise left at x 0
    std::unique_ptr<Font> mFont;
    Image* mNormalImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalCel;
    Rect mOverCel;
    Rect mDownCel;
    Rect mDisabledCel;
    bool mInverted = false;
    bool mHidden = false;
    bool mFrameless = false;
    ButtonListener* mListener;
    double mOverAlpha = 0.0;
    double mFadeOutSpeed = 0.0;  // per tick; 0 = none
    double mFadeInSpeed = 0.0;

protected:
    // Draw with the label's baseline that many pixels higher.
    void DrawLabelRaisedBy(Graphics* g, int raise);
    void EnsureFont(const char* face, int pointSize, bool ansiCharset);
    // Repaints on enter and leave only when something looks different.
    void MarkDirtyIfHoverShows();
    void DrawLabel(Graphics* g, int x, int y, const Color& color);
    int LabelWidth();

private:
    void DrawImageMode(Graphics* g, bool drawnPressed, int labelX, int labelY);
    void DrawBoxMode(Graphics* g, bool drawnPressed, int labelX, int labelY);
};

// A button drawn from a nine-slice component image; the dialogs' buttons.
class DialogButton : public ButtonWidget
{
public:
    DialogButton(Image* componentImage, int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    Image* mComponentImage;
    int mPressedOffsetX = 1;
    int mPressedOffsetY = 1;
    int mLabelOffsetX = 0;
    int mLabelOffsetY = 0;
};

// A button drawn as underlined text.
class HyperlinkWidget : public ButtonWidget
{
public:
    HyperlinkWidget(int id, ButtonListener* listener);

    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;

    Color mColor{255, 255, 255};
    Color mOverColor{255, 255, 255};
    int mUnderlineSize = 1;
    int mUnderlineOffset = 3;
};
} // namespace Lumo
