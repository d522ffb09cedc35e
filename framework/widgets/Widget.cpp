/*
 * Base widget behaviour: bounds, visibility and enablement with dirty marking and a manager
 * refresh of mouse-over, an indexed colour table and a cursor set through the manager's host. Raw
 * mouse codes are decoded into button and click count, then passed to MouseDownButton and
 * MouseUpButton. Also holds text helpers that set the coloured-string switch for one call,
 * digit-strip numbers and flag-driven layout relative to another widget.
 */
#include "framework/widgets/Widget.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"

#include <algorithm>
#include <cstdlib>

namespace Lumo
{
namespace
{
// Key codes KeyDown compares against and looks up in the manager's mKeyDown table.
constexpr int kKeyTab = 9;
constexpr int kKeyShift = 16;

// A code's button and click count: 3 is the middle button, negative codes count right clicks.
void DecodeMouseCode(int code, int& button, int& clickCount)
{
    // Code 3 is always one middle click, never a triple left click; -2 is a right double click,
    // and 2 a left double click.
    if (code == 3)
    {
        button = 2;
        clickCount = 1;
    }
    else if (code < 0)
    {
        button = 1;
        clickCount = -code;
    }
    else
    {
        button = 0;
        clickCount = code;
    }
}

// Puts the toolkit's coloured-string switch into the Graphics for one text call.
class ColoredStringScope
{
public:
    // Saves the Graphics' own setting, applies the widget-wide one and restores it on destruction,
    // so the change lasts only as long as the scope.
    explicit ColoredStringScope(Graphics* g) : mGraphics(g), mSaved(g->mWriteColoredString)
    {
        g->mWriteColoredString = Widget::sWriteColoredString;
    }
    ~ColoredStringScope() { mGraphics->mWriteColoredString = mSaved; }

private:
    Graphics* mGraphics;
    bool mSaved;
};
} // namespace

// Toolkit-wide default copied into each Graphics around WriteString and WriteWordWrapped.
bool Widget::sWriteColoredString = true;

Widget::Widget() = default;

Widget::~Widget()
{
    // Unlinks from the parent so it holds no dangling child.
    if (mParent)
        mParent->RemoveWidget(this);
}

void Widget::SetVisible(bool visible)
{
    if (mVisible == visible)
        return;
    mVisible = visible;
    // Showing uses MarkDirty, hiding MarkDirtyFull; an unchanged state skips both and the refresh.
    if (visible)
        MarkDirty();
    else
        MarkDirtyFull();
    if (mWidgetManager)
        mWidgetManager->RefreshMouseOver();
}

void Widget::SetColors(const int colors[][4], int count)
{
    // The table is rebuilt from index 0, with SetColor growing it entry by entry.
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColorsRGB(const int colors[][3], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2]));
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= mColors.size())
        mColors.resize(index + 1, Color(0, 0, 0));
    mColors[index] = color;
    MarkDirty();
}

Color Widget::GetColor(int index, const Color& defaultColor)
{
    if (index < 0 || static_cast<size_t>(index) >= mColors.size())
        return defaultColor;
    return mColors[index];
}

const Color& Widget::GetColorRef(int index)
{
    // A static, so the returned reference outlives the call when the index is out of range.
    static const Color sBlack(0, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= mColors.size())
        return sBlack;
    return mColors[index];
}

void Widget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled)
        return;
    mDisabled = disabled;
    if (disabled && mWidgetManager)
        mWidgetManager->ForgetWidget(this);
    MarkDirty();
    if (!disabled && mWidgetManager && Contains(mWidgetManager->mMouseX, mWidgetManager->mMouseY))
        mWidgetManager->MousePosition(mWidgetManager->mMouseX, mWidgetManager->mMouseY);
}

void Widget::ShowHandCursor(bool show)
{
    SetAppCursor(show ? CURSOR_HAND : CURSOR_POINTER);
}

WidgetHost* Widget::GetApp()
{
    return mWidgetManager ? mWidgetManager->mApp : nullptr;
}

void Widget::SetAppCursor(int cursor)
{
    if (WidgetHost* app = GetApp())
        app->SetCursor(cursor);
}

void Widget::ResizeRect(const Rect& rect)
{
    Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Widget::Resize(int x, int y, int width, int height)
{
    // An unchanged rectangle does nothing; otherwise MarkDirtyFull runs on the old bounds and
    // MarkDirty on the new ones.
    if (mX == x && mY == y && mWidth == width && mHeight == height)
        return;
    MarkDirtyFull();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mWidgetManager)
        mWidgetManager->RefreshMouseOver();
}

void Widget::Move(int x, int y)
{
    Resize(x, y, mWidth, mHeight);
}

bool Widget::WantsFocus()
{
    return mWantsFocus;
}

void Widget::DrawOverlayAt(Graphics* g, int priority)
{
    // The base ignores the priority.
    DrawOverlay(g);
}

void Widget::GotFocus()
{
    mHasFocus = true;
}

void Widget::LostFocus()
{
    mHasFocus = false;
}

void Widget::KeyDown(int key)
{
    if (key != kKeyTab || !mWidgetManager)
        return;
    // Shift held picks the previous widget in the tab chain; a missing link leaves focus where it
    // is.
    Widget* target = mWidgetManager->mKeyDown[kKeyShift] ? mTabPrev : mTabNext;
    if (target)
        mWidgetManager->SetFocus(target);
}

void Widget::MouseDown(int x, int y, int code)
{
    int button = 0;
    int clickCount = 0;
    DecodeMouseCode(code, button, clickCount);
    MouseDownButton(x, y, button, clickCount);
}

void Widget::MouseUp(int x, int y, int code)
{
    // The coordinate-only handler runs before the decoded button handler.
    MouseUpAt(x, y);
    int button = 0;
    int clickCount = 0;
    DecodeMouseCode(code, button, clickCount);
    MouseUpButton(x, y, button, clickCount);
}

Rect Widget::WriteCenteredLineWithShadow(Graphics* g, int y, const std::string& text, const Color& color,
                                         const Color& shadowColor, const Point& shadowOffset)
{
    Font* font = g->GetFont();
    if (!font)
        return Rect();
    const int width = font->StringWidth(text);
    // The text is centred on the widget's width and y is a baseline. A shadow at (2, 2) on text
    // 100 wide and 20 high returns a rect 102 by 22; at (-2, 1) the rect also starts 2 pixels
    // further left.
    const int x = (mWidth - width) / 2;
    g->SetColor(shadowColor);
    g->DrawString(text, x + shadowOffset.mX, y + shadowOffset.mY);
    g->SetColor(color);
    g->DrawString(text, x, y);
    return Rect(x + std::min(shadowOffset.mX, 0), y + std::min(shadowOffset.mY, 0) - font->GetAscent(),
                width + std::abs(shadowOffset.mX), font->GetHeight() + std::abs(shadowOffset.mY));
}

Rect Widget::WriteCenteredLine(Graphics* g, int y, const std::string& text)
{
    Font* font = g->GetFont();
    if (!font)
        return Rect();
    const int width = font->StringWidth(text);
    const int x = (mWidth - width) / 2;
    g->DrawString(text, x, y);
    return Rect(x, y - font->GetAscent(), width, font->GetHeight());
}

int Widget::WriteString(Graphics* g, const std::string& text, int x, int y, int width, int justification,
                        bool drawString, int offset, int length)
{
    // The coloured-string switch holds only for this call.
    ColoredStringScope colored(g);
    return g->WriteString(text, x, y, width, justification, drawString, offset, length);
}

int Widget::WriteWordWrapped(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                             int justification)
{
    ColoredStringScope colored(g);
    return g->WriteWordWrapped(rect, text, lineSpacing, justification);
}

int Widget::GetWordWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing)
{
    // Passed straight through, with no coloured-string scope.
    return g->GetWordWrappedHeight(width, text, lineSpacing);
}

int Widget::GetNumDigits(int number)
{
    // Unsigned, so that the most negative int counts its digits too.
    unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    // Starts at 1, so 0 has one digit; -1234 gives 4.
    int digits = 1;
    while (magnitude >= 10)
    {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

void Widget::WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing)
{
    if (!strip)
        return;
    // The strip holds the digits 0 to 9 in ten equal cells.
    const int cellWidth = strip->GetWidth() / 10;
    const int cellHeight = strip->GetHeight();
    // Only the magnitude is drawn; no sign.
    const unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    unsigned divisor = 1;
    // 10 to the power digits - 1: 345 gives 100.
    for (int i = 1; i < GetNumDigits(number); ++i)
        divisor *= 10;
    int offset = 0;
    for (; divisor > 0; divisor /= 10)
    {
        const int digit = static_cast<int>((magnitude / divisor) % 10);
        Graphics cell(*g);
        cell.ClipRect(x + offset, y, cellWidth, cellHeight);
        // The strip is shifted left by the digit's cell and clipped to one cell: cells 12 wide and
        // digit 7 draw the strip at x + offset - 84.
        cell.DrawImage(strip, x + offset - cellWidth * digit, y);
        offset += cellWidth + spacing;
    }
}

bool Widget::Contains(int x, int y)
{
    return GetRect().Contains(x, y);
}

Rect Widget::GetInsetRect()
{
    // Parent coordinates, shrunk by each inset.
    return Rect(mX + mInsets.mLeft, mY + mInsets.mTop, mWidth - mInsets.mLeft - mInsets.mRight,
                mHeight - mInsets.mTop - mInsets.mBottom);
}

void Widget::LayoutRelative(int flags, Widget* other, int x, int y, int width, int height)
{
    const bool isParent = other == mParent;
    // A parent's origin counts as 0, 0 because this widget's coordinates are relative to it.
    const int ox = isParent ? 0 : other->mX;
    const int oy = isParent ? 0 : other->mY;
    const int ow = other->mWidth;
    const int oh = other->mHeight;
    int nx = mX;
    int ny = mY;
    int nw = mWidth;
    int nh = mHeight;
    // Flags apply in this order, so a later flag overrides an earlier one. Sizes come first so the
    // edge and centre flags see the new size: LAY_Below with y 5 against a widget at y 20 and 30
    // high gives top 55.
    if (flags & LAY_SameWidth) nw = ow + width;
    if (flags & LAY_SameHeight) nh = oh + height;
    if (flags & LAY_SetLeft) nx = x;
    if (flags & LAY_SetTop) ny = y;
    if (flags & LAY_SetWidth) nw = width;
    if (flags & LAY_SetHeight) nh = height;
    if (flags & LAY_Above) ny = oy + y - nh;
    if (flags & LAY_Below) ny = oy + oh + y;
    if (flags & LAY_Right) nx = ox + ow + x;
    if (flags & LAY_Left) nx = ox + x - nw;
    if (flags & LAY_SameLeft) nx = ox + x;
    if (flags & LAY_SameRight) nx = ox + ow + x - nw;
    if (flags & LAY_SameTop) ny = oy + y;
    if (flags & LAY_SameBottom) ny = oy + oh + y - nh;
    if (flags & LAY_GrowToRight) nw = ox + ow + width - nx;
    if (flags & LAY_GrowToLeft) nw = ox + width - nx;
    if (flags & LAY_GrowToTop) nh = oy + height - ny;
    if (flags & LAY_GrowToBottom) nh = oy + oh + height - ny;
    if (flags & LAY_HCenter) nx = ox + x + (ow - nw) / 2;
    if (flags & LAY_VCenter) ny = oy + y + (oh - nh) / 2;
    Resize(nx, ny, nw, nh);
}

void Widget::DeferOverlay(int priority)
{
    if (mWidgetManager)
        mWidgetManager->DeferOverlayDraw(this, priority);
}

void Widget::AddedToManagerTakingFocus(WidgetManager* manager)
{
    // The base AddedToManager runs, not an override, before focus is taken and mWantsFocus is set.
    Widget::AddedToManager(manager);
    manager->SetFocus(this);
    mWantsFocus = true;
}

void Widget::RemovedFromManagerDeleting(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    // The widget goes to the host's SafeDeleteWidget; with no host this step is skipped.
    if (manager->mApp)
        manager->mApp->SafeDeleteWidget(this);
}

void Widget::SharedWidgetUpdateForward()
{
    // Calls the base Update explicitly, bypassing any override.
    Widget::Update();
}
} // namespace Lumo
