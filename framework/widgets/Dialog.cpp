/*
 * Builds and runs a message dialog: the constructor picks zero, one or two buttons from the mode
 * and labels them from the host's texts, the manager hooks add those buttons beside the dialog,
 * and Resize lays them along its bottom edge. Draw and GetPreferredHeight follow the same vertical
 * layout of header, wrapped lines, footer and button row, both creating default fonts when
 * missing. Button events come back through ButtonPress and ButtonClick, which forward them to the
 * listener, and a click stores the result that WaitForResult polls while pumping the application's
 * update step.
 */
#include "framework/widgets/Dialog.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/DialogListener.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"

namespace Lumo
{
std::string DIALOG_YES_STRING = "YES";
std::string DIALOG_NO_STRING = "NO";
std::string DIALOG_OK_STRING = "OK";
std::string DIALOG_CANCEL_STRING = "CANCEL";

namespace
{
const char* const kDialogFace = "Arial Unicode MS";
constexpr int kDefaultButtonHeight = 24;
constexpr int kButtonGap = 8;

// Looks up a text by id in the host's string table, falling back to the given default when no host
// is set.
std::string AppString(const char* id, const std::string& defaultValue)
{
    WidgetHost* host = gWidgetHost;
    return host ? host->GetString(id, defaultValue) : defaultValue;
}

// The constructor reads this once, so a dialog keeps whatever listener the host had when it was
// built, or null without a host.
DialogListener* AppDialogListener()
{
    WidgetHost* host = gWidgetHost;
    return host ? host->GetDialogListener() : nullptr;
}
} // namespace

Dialog::Dialog(Image* componentImage, Image* buttonImage, int id, bool modal, const std::string& header,
               const std::string& lines, const std::string& footer, int buttonMode)
    : mDialogListener(AppDialogListener()),
      mComponentImage(componentImage),
      mDialogHeader(header),
      mDialogFooter(footer),
      mDialogLines(lines),
      mButtonMode(buttonMode),
      mButtonHeight(buttonImage ? buttonImage->GetHeight() : kDefaultButtonHeight),
      mId(id),
      mIsModal(modal)
{
    mHasTransparencies = true;
    mHasAlpha = true;
    mPriority = 1;

    // Yes/no and OK/cancel both build two buttons with ids ID_YES and ID_NO, which equal ID_OK and
    // ID_CANCEL; only the captions differ.
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL)
    {
        const bool yesNo = buttonMode == BUTTONS_YES_NO;
        mYesButton = std::make_unique<DialogButton>(buttonImage, ID_YES, this);
        mYesButton->mLabel = yesNo ? AppString("ID_YES", DIALOG_YES_STRING) : AppString("ID_OK", DIALOG_OK_STRING);
        mNoButton = std::make_unique<DialogButton>(buttonImage, ID_NO, this);
        mNoButton->mLabel =
            yesNo ? AppString("ID_NO", DIALOG_NO_STRING) : AppString("ID_CANCEL", DIALOG_CANCEL_STRING);
    }
    else if (buttonMode == BUTTONS_FOOTER)
    {
        // Footer mode turns the footer text into the single button's caption, so Draw and
        // GetPreferredHeight do not lay it out as text; every other mode leaves both buttons null.
        mYesButton = std::make_unique<DialogButton>(buttonImage, ID_YES, this);
        mYesButton->mLabel = footer;
    }

    // Drawn buttons are light grey, so their labels turn black.
    const int label = buttonImage ? 255 : 0;
    // Seven RGB triples in COLOR_ enum order: header, lines, footer, the two button text colours,
    // background and outline.
    const int colors[][3] = {{255, 255, 255}, {255, 255, 0},  {255, 255, 255}, {label, label, label},
                             {label, label, label}, {80, 80, 80}, {255, 255, 255}};
    SetColorsRGB(colors, 7);
}

Dialog::~Dialog() = default;

void Dialog::SetButtonFont(Font* font)
{
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
    {
        if (button)
            button->SetFont(font);
    }
}

void Dialog::SetHeaderFont(Font* font)
{
    // Keeps its own duplicate, so the caller keeps ownership of font; null clears it and
    // EnsureFonts restores the size-14 default on the next draw or measure.
    mHeaderFont.reset(font ? font->Duplicate() : nullptr);
}

void Dialog::SetLinesFont(Font* font)
{
    mLinesFont.reset(font ? font->Duplicate() : nullptr);
}

// Runs at the start of Draw and GetPreferredHeight, so fonts are created lazily and a cleared font
// comes back.
void Dialog::EnsureFonts()
{
    if (!mHeaderFont)
        mHeaderFont.reset(ButtonWidget::CreateDefaultFont(kDialogFace, 14, true));
    if (!mLinesFont)
        mLinesFont.reset(ButtonWidget::CreateDefaultFont(kDialogFace, 12, true));
}

int Dialog::LinesSpacing()
{
    // The body's line step: the font's spacing plus mLineSpacingOffset; with no font only the
    // offset counts.
    return (mLinesFont ? mLinesFont->GetLineSpacing() : 0) + mLineSpacingOffset;
}

void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // The buttons become separate widgets in this manager, and RemovedFromManager takes them out
    // again so they leave along with the dialog.
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
    {
        if (button)
            manager->AddWidget(button);
    }
}

void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
    {
        if (button)
            manager->RemoveWidget(button);
    }
}

void Dialog::Update()
{
    Widget::Update();
}

void Dialog::OrderChanged()
{
    if (!mWidgetManager)
        return;
    // Last first, so the row keeps its order directly in front of the dialog.
    for (DialogButton* button : {mNoButton.get(), mYesButton.get()})
    {
        if (button)
            mWidgetManager->PutInFront(button, this);
    }
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    // Only the two button text colours are passed on to the buttons, mapped to their label and
    // hilite label indices; other indices affect the dialog alone.
    if (index != COLOR_BUTTON_TEXT && index != COLOR_BUTTON_TEXT_HILITE)
        return;
    const int buttonIndex = index == COLOR_BUTTON_TEXT ? ButtonWidget::COLOR_LABEL : ButtonWidget::COLOR_LABEL_HILITE;
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
    {
        if (button)
            button->SetColor(buttonIndex, color);
    }
}

void Dialog::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    if (!mYesButton)
        return;
    const WidgetInsets& c = mContentInsets;
    const WidgetInsets& b = mBackgroundInsets;
    // The row sits on the bottom edge inside both insets, using absolute mX and mY because the
    // buttons are siblings.
    const int buttonY = mY + mHeight - c.mBottom - b.mBottom - mButtonHeight;
    if (mNoButton)
    {
        // Two buttons split the content width minus side padding and the gap; e.g. width 300,
        // content insets 24, background insets 0, no side padding and spacing 8 give (300 - 48 -
        // 8) / 2 = 122, so yes starts at x + 24 and no at x + 154.
        const int width2 = (mWidth - 2 * mButtonSidePadding - c.mRight - b.mRight - b.mLeft - c.mLeft -
                            mButtonHorzSpacing) / 2;
        const int yesX = mX + b.mLeft + c.mLeft + mButtonSidePadding;
        mYesButton->Resize(yesX, buttonY, width2, mButtonHeight);
        mNoButton->Resize(yesX + width2 + mButtonHorzSpacing, buttonY, width2, mButtonHeight);
    }
    else
    {
        // A single button spans the whole content width without side padding.
        mYesButton->Resize(mX + b.mLeft + c.mLeft, buttonY, mWidth - c.mRight - b.mRight - b.mLeft - c.mLeft,
                           mButtonHeight);
    }
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    const WidgetInsets& c = mContentInsets;
    const WidgetInsets& b = mBackgroundInsets;

    if (mComponentImage)
    {
        g->DrawImageBox(Rect(b.mLeft, b.mTop, mWidth - b.mLeft - b.mRight, mHeight - b.mTop - b.mBottom),
                        mComponentImage);
    }
    else
    {
        // Without an image: an outline inset 12 pixels, a filled background one pixel inside it,
        // and two half-transparent black strips along the right and bottom edges.
        g->SetColor(GetColorRef(COLOR_OUTLINE));
        g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
        g->SetColor(GetColorRef(COLOR_BKG));
        g->FillRect(13, 13, mWidth - 26, mHeight - 26);
        g->SetColor(Color(0, 0, 0, 128));
        g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
        g->FillRect(24, mHeight - 12, mWidth - 24, 12);
    }

    int y = c.mTop + b.mTop;
    if (!mDialogHeader.empty() && mHeaderFont)
    {
        const int ascent = mHeaderFont->GetAscent();
        g->SetFont(mHeaderFont.get());
        g->SetColor(GetColorRef(COLOR_HEADER));
        // The baseline is the ascent below the content top, raised by the ascent padding; the next
        // y becomes top - padding + font height + mSpaceAfterHeader.
        const int baseline = y + ascent - mHeaderFont->GetAscentPadding();
        WriteCenteredLine(g, baseline, mDialogHeader);
        y = baseline - ascent + mHeaderFont->GetHeight() + mSpaceAfterHeader;
    }

    int linesHeight = 0;
    if (mLinesFont)
    {
        g->SetFont(mLinesFont.get());
        g->SetColor(GetColorRef(COLOR_LINES));
        // A 2-pixel margin each side and height 0; WriteWordWrapped returns the height it used,
        // which then places the footer.
        const Rect area(b.mLeft + c.mLeft + 2, y, mWidth - c.mRight - b.mLeft - c.mLeft - b.mRight - 4, 0);
        linesHeight = WriteWordWrapped(g, area, mDialogLines, LinesSpacing(), mTextAlign);
    }

    // In footer mode the footer is the button caption, so it is not drawn here; otherwise it sits
    // one header line step plus kButtonGap below the lines.
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER && mHeaderFont)
    {
        g->SetFont(mHeaderFont.get());
        g->SetColor(GetColorRef(COLOR_FOOTER));
        WriteCenteredLine(g, y + linesHeight + mHeaderFont->GetLineSpacing() + kButtonGap, mDialogFooter);
    }
}

int Dialog::GetPreferredHeight(int width)
{
    EnsureFonts();
    const WidgetInsets& c = mContentInsets;
    const WidgetInsets& b = mBackgroundInsets;
    int height = c.mBottom + c.mTop + b.mBottom + b.mTop;
    bool somethingBefore = false;

    if (!mDialogHeader.empty())
    {
        // Header height less the ascent padding, matching how Draw raises the header by that
        // padding; gaps are added only between pieces present, tracked by somethingBefore.
        if (mHeaderFont)
            height += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        somethingBefore = true;
    }
    if (!mDialogLines.empty())
    {
        if (somethingBefore)
            height += mSpaceAfterHeader;
        // A temporary Graphics exists only to measure; the width subtracts the same insets and
        // 4-pixel margin as Draw.
        Graphics g;
        g.SetFont(mLinesFont.get());
        if (mLinesFont)
            height += GetWordWrappedHeight(&g, width - c.mRight - c.mLeft - b.mRight - b.mLeft - 4, mDialogLines,
                                           LinesSpacing());
        somethingBefore = true;
    }
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER)
    {
        if (somethingBefore)
            height += kButtonGap;
        if (mHeaderFont)
            height += mHeaderFont->GetLineSpacing();
        somethingBefore = true;
    }
    // Buttons add a gap above when something precedes them, plus their height and a gap below;
    // e.g. no text, content insets 24 and background insets 0 give 48 + 24 + 8 = 80.
    if (mYesButton)
    {
        if (somethingBefore)
            height += kButtonGap;
        height += mButtonHeight + kButtonGap;
    }
    return height;
}

void Dialog::MouseDownButton(int x, int y, int button, int clickCount)
{
    // Only a single click starts dragging; it records the press point and shows the dragging
    // cursor until MouseUpButton.
    if (clickCount != 1)
        return;
    SetAppCursor(CURSOR_DRAGGING);
    mDragging = true;
    mPressX = x;
    mPressY = y;
}

void Dialog::MouseUpButton(int x, int y, int button, int clickCount)
{
    mDragging = false;
    SetAppCursor(CURSOR_POINTER);
}

void Dialog::ButtonPress(int id)
{
    // Only the dialog's own two button ids reach the listener, tagged with this dialog's id.
    if ((id == ID_YES || id == ID_NO) && mDialogListener)
        mDialogListener->DialogButtonPress(mId, id);
}

void Dialog::ButtonClick(int id)
{
    if (id != ID_YES && id != ID_NO)
        return;
    // Stored before notifying the listener; WaitForResult polls this value.
    mResult = id;
    if (mDialogListener)
        mDialogListener->DialogButtonClick(mId, id);
}

int Dialog::WaitForResult(bool kill)
{
    WidgetHost* app = GetApp() ? GetApp() : gWidgetHost.load();
    // Each pass runs one application step; the loop ends on a click, when the dialog leaves its
    // manager, or when the step returns false.
    while (app && mWidgetManager && mResult == kNoResult)
    {
        if (!app->UpdateAppStep())
            break;
    }
    // Read before the kill so the caller gets the clicked id, or kNoResult if the loop stopped
    // otherwise.
    const int result = mResult;
    if (kill && app)
        app->KillDialogById(mId);
    return result;
}
} // namespace Lumo
