/*
 * Handles input and drawing for three button kinds that share the hover fade in mOverAlpha, which
 * mouse enter and leave set and Update moves one step per tick toward the target. Draw works out
 * the pressed look and the label position, then draws either from state images (or cels of the
 * normal image) or as a bevelled box. DialogButton stretches cels of one component image over the
 * whole button, and HyperlinkWidget draws underlined text. Listener calls come from the mouse
 * handlers and, while the button is held, from Update.
 */
#include "framework/widgets/ButtonWidget.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/media/MediaHost.h"
#include "framework/media/SysFont.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/WidgetManager.h"

#include <algorithm>

namespace Lumo
{
namespace
{
// Face asked for when a label needs a font and none has been set.
const char* const kDefaultFace = "Arial Unicode MS";

// Rows follow the COLOR_ enum order: label, highlighted label, dark, light and medium outline,
// background.
const int kButtonColors[][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
const int kDialogButtonColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                      {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};

Color OverFadeColor(double alpha)
{
    return Color(255, 255, 255, static_cast<int>(alpha * 255));
}
} // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mListener(listener)
{
    mHasAlpha = true;
    SetColorsRGB(kButtonColors, 6);
}

ButtonWidget::~ButtonWidget() = default;

Font* ButtonWidget::CreateDefaultFont(const char* face, int pointSize, bool ansiCharset)
{
    const int defaultCharset = 1;
    // ansiCharset picks ANSI_CHARSET; otherwise defaultCharset is passed.
    return new SysFont(gMediaHost.load(), face, pointSize, ansiCharset ? ANSI_CHARSET : defaultCharset);
}

void ButtonWidget::EnsureFont(const char* face, int pointSize, bool ansiCharset)
{
    // Only fills an empty slot, so a font given through SetFont, or made by an earlier call, wins
    // over the face and size passed here.
    if (!mFont)
        mFont.reset(CreateDefaultFont(face, pointSize, ansiCharset));
}

void ButtonWidget::SetFont(Font* font)
{
    // Keeps a duplicate, so the caller still owns its font; null clears it and the next labelled
    // draw makes the default again.
    mFont.reset(font ? font->Duplicate() : nullptr);
}

bool ButtonWidget::IsButtonDown()
{
    // Dragging off a held button shows it raised again, and a disabled button never looks pressed.
    return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& cel, int x, int y)
{
    // A non-empty cel is cut from the normal image whatever image is passed; only without a cel is
    // the passed image drawn whole.
    if (cel.mWidth != 0)
        g->DrawImage(mNormalImage, x, y, cel);
    else if (image)
        g->DrawImage(image, x, y);
}

int ButtonWidget::LabelWidth()
{
    return mFont ? mFont->StringWidth(mLabel) : 0;
}

void ButtonWidget::DrawLabel(Graphics* g, int x, int y, const Color& color)
{
    if (!mFont || mLabel.empty())
        return;
    g->SetColor(color);
    g->DrawString(mLabel, x, y);
}

// While the button is held and the pointer is over it, each tick reports ButtonDownTick. Held but
// dragged off, the fade is frozen. Otherwise the fade moves toward 0 or 1: with a fade-out speed
// of 0.25 from 1 it takes four ticks (0.75, 0.5, 0.25, 0), and each changed tick repaints.
void ButtonWidget::Update()
{
    Widget::Update();
    if (mIsDown && mIsOver && mListener)
        mListener->ButtonDownTick(mId);
    if (mIsDown && !mIsOver)
        return;
    if (!mIsOver)
    {
        if (mOverAlpha > 0)
        {
            mOverAlpha = mFadeOutSpeed > 0 ? std::max(mOverAlpha - mFadeOutSpeed, 0.0) : 0.0;
            MarkDirty();
        }
    }
    else if (mFadeInSpeed > 0 && mOverAlpha < 1)
    {
        mOverAlpha = std::min(mOverAlpha + mFadeInSpeed, 1.0);
        MarkDirty();
    }
}

void ButtonWidget::Draw(Graphics* g)
{
    DrawLabelRaisedBy(g, 0);
}

void ButtonWidget::DrawLabelRaisedBy(Graphics* g, int raise)
{
    if (mHidden)
        return;
    if (!mLabel.empty())
        EnsureFont(kDefaultFace, 10, true);
    // mInverted flips the pressed look, so an inverted button looks pressed when idle and raised
    // while held.
    const bool drawnPressed = IsButtonDown() != mInverted;

    int labelX = 0;
    int labelY = 0;
    if (mFont)
    {
        const int width = LabelWidth();
        labelX = mLabelAlignment == 0 ? (mWidth - width) / 2 : mLabelAlignment == 1 ? mWidth - width : 0;
        const int ascent = mFont->GetAscent();
        // Centres the baseline with a small ascent correction; height 20 and ascent 12 give (20 +
        // 12 - 2 - 1) / 2 = 14.
        labelY = (mHeight + ascent - ascent / 6 - 1) / 2 - raise;
        g->SetFont(mFont.get());
    }

    // Only a normal or a down image selects image mode; cels alone leave the button in box mode.
    if (mNormalImage || mDownImage)
        DrawImageMode(g, drawnPressed, labelX, labelY);
    else
        DrawBoxMode(g, drawnPressed, labelX, labelY);
}

void ButtonWidget::DrawImageMode(Graphics* g, bool drawnPressed, int labelX, int labelY)
{
    // Pressed, the down image is drawn in place, while the over or normal image fallbacks shift by
    // one pixel so that they still look sunk.
    if (drawnPressed)
    {
        if (HasImageOrRect(mDownImage, mDownCel))
            DrawButtonImage(g, mDownImage, mDownCel, 0, 0);
        else if (HasImageOrRect(mOverImage, mOverCel))
            DrawButtonImage(g, mOverImage, mOverCel, 1, 1);
        else
            DrawButtonImage(g, mNormalImage, mNormalCel, 1, 1);
        DrawLabel(g, labelX + 1, labelY + 1, GetColorRef(COLOR_LABEL_HILITE));
        return;
    }

    const bool hasNormal = HasImageOrRect(mNormalImage, mNormalCel);
    const bool hasOver = HasImageOrRect(mOverImage, mOverCel);
    if (mDisabled && HasImageOrRect(mDisabledImage, mDisabledCel))
    {
        DrawButtonImage(g, mDisabledImage, mDisabledCel, 0, 0);
    }
    else if (mOverAlpha > 0 && hasOver)
    {
        // Below full alpha the normal image shows through beneath the partly drawn over image; at
        // 1 the over image is drawn alone.
        if (hasNormal && mOverAlpha < 1)
            DrawButtonImage(g, mNormalImage, mNormalCel, 0, 0);
        g->SetColorizeImages(true);
        g->SetColor(OverFadeColor(mOverAlpha));
        DrawButtonImage(g, mOverImage, mOverCel, 0, 0);
        // Colourising is switched off again so that later draws are not tinted by the fade colour.
        g->SetColorizeImages(false);
    }
    else if ((mIsOver || mIsDown) && hasOver)
    {
        // Held but dragged off also shows the over image, not the normal one.
        DrawButtonImage(g, mOverImage, mOverCel, 0, 0);
    }
    else if (hasNormal)
    {
        DrawButtonImage(g, mNormalImage, mNormalCel, 0, 0);
    }
    DrawLabel(g, labelX, labelY, GetColorRef(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
}

void ButtonWidget::DrawBoxMode(Graphics* g, bool drawnPressed, int labelX, int labelY)
{
    // The bottom and right lines span the full size and cover the corners, so w = 10 gives a top
    // line over columns 0 to 8 and a right line at column 9.
    const int w = mWidth;
    const int h = mHeight;
    if (!mFrameless)
    {
        g->SetColor(GetColorRef(COLOR_BKG));
        g->FillRect(0, 0, w, h);
        // Pressed, the dark and light lines swap and the shadow moves inside the top-left corner.
        const Color& topLeft = GetColorRef(drawnPressed ? COLOR_DARK_OUTLINE : COLOR_LIGHT_OUTLINE);
        const Color& bottomRight = GetColorRef(drawnPressed ? COLOR_LIGHT_OUTLINE : COLOR_DARK_OUTLINE);
        g->SetColor(topLeft);
        g->FillRect(0, 0, w - 1, 1);
        g->FillRect(0, 0, 1, h - 1);
        g->SetColor(bottomRight);
        g->FillRect(0, h - 1, w, 1);
        g->FillRect(w - 1, 0, 1, h);
        g->SetColor(GetColorRef(COLOR_MEDIUM_OUTLINE));
        if (drawnPressed)
        {
            g->FillRect(1, 1, w - 3, 1);
            g->FillRect(1, 1, 1, h - 3);
        }
        else
        {
            g->FillRect(1, h - 2, w - 2, 1);
            g->FillRect(w - 2, 1, 1, h - 2);
        }
    }
    // A frameless button draws no background or bevel, only its label, which shifts one pixel down
    // and right when pressed.
    const int shift = drawnPressed ? 1 : 0;
    DrawLabel(g, labelX + shift, labelY + shift, GetColorRef(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    // Repaints here only when there is a disabled image or cel to switch to.
    if (HasImageOrRect(mDisabledImage, mDisabledCel))
        MarkDirty();
}

void ButtonWidget::MarkDirtyIfHoverShows()
{
    // Entering or leaving changes the look only when the button is held, has an over image or cel,
    // or uses a different highlight colour.
    if (mIsDown || HasImageOrRect(mOverImage, mOverCel) ||
        GetColorRef(COLOR_LABEL_HILITE) != GetColorRef(COLOR_LABEL))
        MarkDirty();
}

void ButtonWidget::MouseEnter()
{
    // Without a fade-in, a partial alpha left from a fade-out is cleared so that the full over
    // image shows instead of a blend that Update would never raise.
    if (mFadeInSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    MarkDirtyIfHoverShows();
    if (mListener)
        mListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    // Without a fade-out the hover look drops at once.
    if (mFadeOutSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mFadeOutSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1;  // the fade-out starts from full
    MarkDirtyIfHoverShows();
    if (mListener)
        mListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (mListener)
        mListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDownButton(int x, int y, int button, int clickCount)
{
    // The press is reported on the way down, and the default ButtonPressCount forwards it to
    // ButtonPress.
    if (mListener)
        mListener->ButtonPressCount(mId, clickCount);
    MarkDirty();
}

void ButtonWidget::MouseUpButton(int x, int y, int button, int clickCount)
{
    MarkDirty();
    // A click is reported only when the button is released over itself while the application has
    // focus; releasing elsewhere cancels it.
    if (mListener && mWidgetManager && mWidgetManager->mOverWidget == this && mWidgetManager->mAppHasFocus)
        mListener->ButtonClick(mId);
}

// ---------------------------------------------------------------------------------------------

DialogButton::DialogButton(Image* componentImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(componentImage)
{
    mHandCursor = true;
    SetColorsRGB(kDialogButtonColors, 6);
}

void DialogButton::Draw(Graphics* g)
{
    if (mHidden)
        return;
    // Without a component image it draws as a plain button.
    if (!mComponentImage)
    {
        ButtonWidget::Draw(g);
        return;
    }
    if (!mLabel.empty())
        EnsureFont(kDefaultFace, 12, false);

    const bool pressed = IsButtonDown();
    const Rect box(0, 0, mWidth, mHeight);
    GraphicsStateScope saved(g);
    // With cels, each state stretches its own cel of the component image over the box. The
    // disabled cel needs a positive size, and the press offset is applied after the box so that
    // only the label moves.
    if (mNormalCel.mWidth != 0)
    {
        if (mDisabled && mDisabledCel.mWidth > 0 && mDisabledCel.mHeight > 0)
        {
            g->DrawImageBox(mDisabledCel, box, mComponentImage);
        }
        else if (pressed)
        {
            g->DrawImageBox(mDownCel, box, mComponentImage);
        }
        else if (mOverAlpha > 0)
        {
            if (mOverAlpha < 1)
                g->DrawImageBox(mNormalCel, box, mComponentImage);
            g->SetColorizeImages(true);
            g->SetColor(OverFadeColor(mOverAlpha));
            g->DrawImageBox(mOverCel, box, mComponentImage);
            g->SetColorizeImages(false);
        }
        else
        {
            g->DrawImageBox(mIsOver ? mOverCel : mNormalCel, box, mComponentImage);
        }
        if (pressed)
            g->Translate(mPressedOffsetX, mPressedOffsetY);
    }
    else
    {
        // Without cels the whole component image is stretched, and a press shifts both box and
        // label.
        if (pressed)
            g->Translate(mPressedOffsetX, mPressedOffsetY);
        g->DrawImageBox(box, mComponentImage);
    }

    if (!mFont)
        return;
    const int ascent = mFont->GetAscent();
    const int x = (mWidth - LabelWidth()) / 2 + mLabelOffsetX;
    // Height 30, ascent 12 and padding 0 give a baseline at (12 + 30 - 2 - 0 - 1) / 2 = 19, plus
    // the label offset.
    const int y = mLabelOffsetY + (ascent + mHeight - ascent / 6 - mFont->GetAscentPadding() - 1) / 2;
    g->SetFont(mFont.get());
    DrawLabel(g, x, y, GetColorRef(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
}

// ---------------------------------------------------------------------------------------------

HyperlinkWidget::HyperlinkWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener)
{
    mHandCursor = true;
}

void HyperlinkWidget::Draw(Graphics* g)
{
    EnsureFont(kDefaultFace, 10, true);
    if (!mFont)
        return;
    const int width = LabelWidth();
    const int x = (mWidth - width) / 2;
    const int y = (mFont->GetAscent() + mHeight) / 2 - 1;
    g->SetFont(mFont.get());
    // Hover picks mOverColor instead of the label colour table; the underline uses the same
    // colour.
    g->SetColor(mIsOver ? mOverColor : mColor);
    g->DrawString(mLabel, x, y);
    // Draws mUnderlineSize rows of one pixel, the label's width, starting mUnderlineOffset below
    // the baseline.
    for (int row = 0; row < mUnderlineSize; ++row)
        g->FillRect(x, y + mUnderlineOffset + row, width, 1);
}

void HyperlinkWidget::MouseEnter()
{
    ButtonWidget::MouseEnter();
    // A full repaint, because MarkDirtyIfHoverShows compares only the label colour table and not
    // mColor or mOverColor.
    MarkDirtyFull();
}

void HyperlinkWidget::MouseLeave()
{
    ButtonWidget::MouseLeave();
    MarkDirtyFull();
}
} // namespace Lumo
