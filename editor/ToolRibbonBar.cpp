/*
 * A tool ribbon whose closed form shows only the selected tool, the rest of the buttons lying
 * off-screen to the left. Layout places the buttons and works out the closed x position; Update
 * acts on every fifth tick, sliding the ribbon 55 pixels and counting down the tooltip. A release
 * on the hovered ribbon opens it, a press on an open ribbon selects a tool and reports it to the
 * shell, and the next release reports the click and closes it again. Draw picks a tint and bevel
 * per button from the state, and the tooltip is drawn later in DrawOverlay when Draw defers it.
 */
#include "editor/ToolRibbonBar.h"

#include "editor/EditorShell.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"

#include <algorithm>

namespace KorvoEdit
{
namespace
{
// Update does anything only when mUpdateCount is a multiple of this.
constexpr int kTicksPerStep = 5;
// Pixels moved per acting tick: from a closed x of -76 the ribbon reaches 0 in two ticks, -21 and
// then 0.
constexpr int kRibbonSlideStep = 55;
// The count must pass this, so the tooltip shows after 11 acting ticks of rest, 55 update ticks.
constexpr int kTooltipDelay = 10;

// Chooses the look DrawButton gives a button that has no image.
enum BevelKind
{
    BEVEL_FAINT,
    BEVEL_RAISED,
    BEVEL_PRESSED,
    BEVEL_SELECTED,
};

// The bevel's fill, then its light and dark edges, all in the alpha given.
void FillBevel(Lumo::Graphics* g, const Lumo::Rect& r, const Lumo::Color& fill, int alpha)
{
    // Drawn in order, each over the last: the fill, white top and left edges one pixel short so
    // the dark corners win, black bottom and right edges, then a grey line just inside them.
    const struct
    {
        Lumo::Color mColor;
        Lumo::Rect mRect;
    } parts[] = {
        {Lumo::Color(fill.mRed, fill.mGreen, fill.mBlue, alpha), r},
        {Lumo::Color(255, 255, 255, alpha), Lumo::Rect(r.mX, r.mY, r.mWidth - 1, 1)},
        {Lumo::Color(255, 255, 255, alpha), Lumo::Rect(r.mX, r.mY, 1, r.mHeight - 1)},
        {Lumo::Color(0, 0, 0, alpha), Lumo::Rect(r.mX, r.mY + r.mHeight - 1, r.mWidth, 1)},
        {Lumo::Color(0, 0, 0, alpha), Lumo::Rect(r.mX + r.mWidth - 1, r.mY, 1, r.mHeight)},
        {Lumo::Color(132, 132, 132, alpha), Lumo::Rect(r.mX + 1, r.mY + r.mHeight - 2, r.mWidth - 2, 1)},
        {Lumo::Color(132, 132, 132, alpha), Lumo::Rect(r.mX + r.mWidth - 2, r.mY + 1, 1, r.mHeight - 2)},
    };
    for (const auto& part : parts)
    {
        g->SetColor(part.mColor);
        g->FillRect(part.mRect);
    }
}
} // namespace

ToolRibbonBar::ToolRibbonBar() = default;

ToolRibbonBar::~ToolRibbonBar() = default;

bool ToolRibbonBar::IsTool(int index) const
{
    return index >= 0 && index < static_cast<int>(mButtons.size()) && !mButtons[index].mSeparator;
}

int ToolRibbonBar::GetSelectedIndex()
{
    return mSelected;
}

void ToolRibbonBar::SetFont(Lumo::Font* font)
{
    mFont.Set(font);
}

// Nothing is moved here; the sizes apply at the next Layout.
void ToolRibbonBar::SetButtonMetrics(int buttonWidth, int buttonHeight, int separatorWidth, int margin)
{
    mButtonWidth = buttonWidth;
    mButtonHeight = buttonHeight;
    mSeparatorWidth = separatorWidth;
    mMargin = margin;
}

void ToolRibbonBar::RemoveAllButtons()
{
    // mSelected is kept; Draw checks its range and MouseUpButton checks it with IsTool.
    mButtons.clear();
    mHovered = -1;
    Layout();
}

void ToolRibbonBar::AddButton(int commandId, const std::string& caption, Lumo::Image* image)
{
    ToolbarButton button;
    button.mCaption = caption;
    button.mImage = image;
    button.mCommandId = commandId;
    mButtons.push_back(button);
    Layout();
}

void ToolRibbonBar::AddSeparator()
{
    ToolbarButton separator;
    // A separator keeps command id -1, which MouseMove never hovers.
    separator.mSeparator = true;
    mButtons.push_back(separator);
    Layout();
}

void ToolRibbonBar::SelectButton(int commandId)
{
    // Only a match changes the selection; the id -1 matches the first separator.
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        if (mButtons[i].mCommandId == commandId)
        {
            mSelected = static_cast<int>(i);
            MarkDirty();
            return;
        }
    }
}

void ToolRibbonBar::Layout()
{
    int x = mMargin;
    for (ToolbarButton& button : mButtons)
    {
        button.mX = x;
        button.mY = mMargin;
        button.mWidth = button.mSeparator ? mSeparatorWidth : mButtonWidth;
        button.mHeight = mButtonHeight;
        x += button.mWidth;
    }
    // The total width of every button and separator.
    const int sum = x - mMargin;
    // Example: three 32 pixel buttons and a 12 pixel separator give a sum of 108 and a closed x of
    // -76; the ribbon is 116 wide, so closed it shows from 0 to 40, one button and its margins.
    mClosedX = mMargin + mButtonWidth - (mMargin + sum);
    // At least tall enough for 32 pixels plus both margins: the defaults give 40.
    Resize(mState == PANEL_CLOSED ? mClosedX : 0, 0, sum + 2 * mMargin, std::max(mButtonHeight, 32 + 2 * mMargin));
}

void ToolRibbonBar::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    Layout();
}

void ToolRibbonBar::Update()
{
    Widget::Update();
    if (mUpdateCount % kTicksPerStep != 0)
        return;
    // Snapshots, so the ribbon is marked dirty only when this tick changes something.
    const int state = mState;
    const int tooltip = mTooltipState;
    switch (mState)
    {
    case PANEL_CLOSED:
        // A closed ribbon becomes hovered when the mouse rests on its visible part.
        if (mIsOver && MouseOnScreen(mWidgetManager))
            mState = PANEL_HOVERED;
        break;
    case PANEL_OPENING:
    {
        int x = mX + kRibbonSlideStep;
        if (x > mOpenX)
        {
            x = mOpenX;
            mState = PANEL_OPEN;
        }
        Move(x, mY);
        break;
    }
    case PANEL_CLOSING:
    {
        int x = mX - kRibbonSlideStep;
        if (x < mClosedX)
        {
            x = mClosedX;
            // A mouse still over the ribbon leaves it hovered rather than closed.
            mState = mIsOver ? PANEL_HOVERED : PANEL_CLOSED;
        }
        Move(x, mY);
        break;
    }
    default:
        break;
    }
    // No tooltip while closed or sliding; otherwise a waiting one counts towards kTooltipDelay.
    if (mState == PANEL_CLOSED || mState == PANEL_OPENING || mState == PANEL_CLOSING)
    {
        mTooltipState = TOOLTIP_NONE;
    }
    else if (mTooltipState == TOOLTIP_WAITING && ++mTooltipWait > kTooltipDelay)
    {
        mTooltipState = TOOLTIP_SHOWN;
    }
    if (state != mState || tooltip != mTooltipState)
        MarkDirty();
}

void ToolRibbonBar::MouseEnter()
{
    if (mState == PANEL_CLOSED && MouseOnScreen(mWidgetManager))
        mState = PANEL_HOVERED;
    MarkDirty();
}

void ToolRibbonBar::MouseLeave()
{
    // Only a hover ends; an open ribbon stays open.
    if (mState == PANEL_HOVERED)
        mState = PANEL_CLOSED;
    MarkDirty();
}

void ToolRibbonBar::TooltipWaits(int x, int y)
{
    // Each move restarts the count, so a tooltip appears only once the mouse rests; the point is
    // where DrawOverlay puts it.
    mTooltipState = TOOLTIP_WAITING;
    mTooltipWait = 0;
    mTooltipX = x;
    mTooltipY = y;
    MarkDirty();
}

void ToolRibbonBar::MouseMove(int x, int y)
{
    if (mState == PANEL_HOVERED)
    {
        // Hovered, only the selected tool shows, so its tooltip is the one offered.
        mHovered = mSelected;
        TooltipWaits(x, y);
        return;
    }
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        const ToolbarButton& button = mButtons[i];
        if (!button.mSeparator && button.mCommandId != -1 &&
            Lumo::Rect(button.mX, button.mY, button.mWidth, button.mHeight).Contains(x, y))
        {
            mHovered = static_cast<int>(i);
            TooltipWaits(x, y);
            return;
        }
    }
    // Outside every tool there is no hover and no tooltip.
    mHovered = -1;
    mTooltipState = TOOLTIP_NONE;
    MarkDirty();
}

void ToolRibbonBar::MouseDownButton(int x, int y, int button, int clickCount)
{
    // Presses count only on an open ribbon.
    if (mState != PANEL_OPEN)
        return;
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        const ToolbarButton& tool = mButtons[i];
        if (!tool.mSeparator && Lumo::Rect(tool.mX, tool.mY, tool.mWidth, tool.mHeight).Contains(x, y))
        {
            // The selection changes before the shell hears of the press.
            mSelected = static_cast<int>(i);
            MarkDirty();
            if (EditorShell* shell = EditorShell::Instance())
                shell->ForwardToolButtonDown(tool.mCommandId);
            return;
        }
    }
}

void ToolRibbonBar::MouseUpButton(int x, int y, int button, int clickCount)
{
    // A release while opening or closing only repaints.
    if (mState == PANEL_HOVERED)
    {
        mState = PANEL_OPENING;
    }
    else if (mState == PANEL_OPEN)
    {
        // An open ribbon closes on any release; the click is reported only when the selection is a
        // tool.
        if (IsTool(mSelected))
        {
            if (EditorShell* shell = EditorShell::Instance())
                shell->ForwardToolButtonClicked(mButtons[mSelected].mCommandId);
        }
        mState = PANEL_CLOSING;
    }
    MarkDirty();
}

void ToolRibbonBar::DrawBevel(Lumo::Graphics* g, const Lumo::Rect& rect, int alpha)
{
    FillBevel(g, rect, Lumo::Color(212, 212, 212), alpha);
}

void ToolRibbonBar::DrawRaisedBevel(Lumo::Graphics* g, const Lumo::Rect& rect, bool pressed)
{
    FillBevel(g, rect, pressed ? Lumo::Color(0, 0, 255) : Lumo::Color(212, 212, 212), 255);
}

void ToolRibbonBar::DrawSelectedBevel(Lumo::Graphics* g, const Lumo::Rect& rect)
{
    FillBevel(g, rect, Lumo::Color(0, 255, 0), 255);
}

void ToolRibbonBar::DrawButton(Lumo::Graphics* g, const ToolbarButton& button, const Lumo::Rect& rect,
                               const Lumo::Color& tint, int bevel)
{
    // A button with an image is drawn as that image, stretched to the rectangle and tinted; the
    // bevel is drawn only without one.
    if (button.mImage)
    {
        Lumo::GraphicsStateScope scope(g);
        g->SetColorizeImages(true);
        g->SetColor(tint);
        g->DrawImage(button.mImage, rect.mX, rect.mY, rect.mWidth, rect.mHeight);
        return;
    }
    switch (bevel)
    {
    case BEVEL_FAINT: DrawBevel(g, rect, 100); break;
    case BEVEL_RAISED: DrawRaisedBevel(g, rect, false); break;
    case BEVEL_PRESSED: DrawRaisedBevel(g, rect, true); break;
    case BEVEL_SELECTED: DrawSelectedBevel(g, rect); break;
    // An unknown bevel kind draws nothing.
    default: break;
    }
}

void ToolRibbonBar::Draw(Lumo::Graphics* g)
{
    const bool hasSelected = mSelected >= 0 && mSelected < static_cast<int>(mButtons.size());
    // The rightmost button slot, which Layout leaves on screen when the ribbon is closed.
    const Lumo::Rect shown(mWidth - mMargin - mButtonWidth, mMargin, mButtonWidth, mButtonHeight);
    if (mState == PANEL_CLOSED)
    {
        if (hasSelected)
            DrawButton(g, mButtons[mSelected], shown, Lumo::Color(255, 255, 255, 100), BEVEL_FAINT);
        return;
    }
    g->SetColor(Lumo::Color(200, 200, 200));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(Lumo::Color(0, 0, 0));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    // Hovered, only the selected tool is drawn, in its pressed look.
    if (mState == PANEL_HOVERED)
    {
        if (hasSelected)
            DrawButton(g, mButtons[mSelected], shown, Lumo::Color(208, 255, 208), BEVEL_PRESSED);
    }
    else
    {
        for (size_t i = 0; i < mButtons.size(); ++i)
        {
            const ToolbarButton& button = mButtons[i];
            const Lumo::Rect rect(button.mX, button.mY, button.mWidth, button.mHeight);
            const int index = static_cast<int>(i);
            // Selected buttons are green and hovered ones pressed blue; other tools are raised and
            // separators left blank.
            if (index == mSelected)
                DrawButton(g, button, rect, Lumo::Color(208, 255, 208), BEVEL_SELECTED);
            else if (index == mHovered)
                DrawButton(g, button, rect, Lumo::Color(208, 208, 255), BEVEL_PRESSED);
            else if (!button.mSeparator)
                DrawButton(g, button, rect, Lumo::Color(255, 255, 255), BEVEL_RAISED);
        }
    }
    if (mTooltipState == TOOLTIP_SHOWN)
        DeferOverlay(2);
}

void ToolRibbonBar::DrawOverlay(Lumo::Graphics* g)
{
    Lumo::Font* font = mFont.Get();
    // Nothing without a font or a hovered button.
    if (!font || mHovered < 0 || mHovered >= static_cast<int>(mButtons.size()))
        return;
    const std::string& caption = mButtons[mHovered].mCaption;
    const int height = font->GetHeight();
    // The box sits just above the point where the mouse rested, five pixels wider than the
    // caption.
    const Lumo::Rect box(mTooltipX, mTooltipY - height, font->StringWidth(caption) + 5, height);
    g->SetColor(Lumo::Color(255, 255, 225));
    g->FillRect(box);
    g->SetFont(font);
    g->SetColor(Lumo::Color(0, 0, 0));
    g->WriteString(caption, box.mX, box.mY + font->GetAscent(), box.mWidth, 0);
    g->SetColor(Lumo::Color(100, 100, 100));
    g->DrawRect(box.mX, box.mY, box.mWidth - 1, box.mHeight - 1);
}
} // namespace KorvoEdit
