/*
 * Holds the text as logical lines and shows it as physical lines. AddWrappedLine splits a logical
 * line into physical lines and records each one's origin in mLineMap, so the two stay the same
 * length. AddLine wraps only the new line and trims old history past mMaxLines. Resize rewraps
 * everything and keeps the top logical line at the top. Selection runs from the anchor mHilitePos
 * to mCursorPos in physical coordinates. Draw reads mPosition, which the scroll bar sets through
 * ScrollPositionChanged.
 */
#include "framework/widgets/TextWidget.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ScrollbarWidget.h"

#include <algorithm>

namespace Lumo
{
namespace
{
// Trimming drops this many lines more than needed, so it does not happen on every line.
constexpr int kTrimSlack = 10;
} // namespace

TextWidget::TextWidget() = default;

TextWidget::~TextWidget() = default;

bool TextWidget::HasFont()
{
    return mFont && mFont->GetHeight() > 0;
}

double TextWidget::FirstVisible()
{
    // Hit testing reads the scroll bar directly; only without a bar does it fall back to
    // mPosition, which is what Draw uses.
    return mScrollbar ? mScrollbar->mValue : mPosition;
}

std::vector<std::string> TextWidget::GetLines()
{
    // Returns a copy.
    return mLogicalLines;
}

void TextWidget::SetLines(const std::vector<std::string>& lines)
{
    // Only the model changes; physical lines and selection stay as they are until the next Resize
    // rewraps.
    mLogicalLines = lines;
}

void TextWidget::Clear()
{
    mLogicalLines.clear();
    mPhysicalLines.clear();
    mLineMap.clear();
    mPosition = 0.0;
    if (mScrollbar)
        mScrollbar->SetMaxValue(0);
    MarkDirty();
}

int TextWidget::GetStringWidth(const std::string& text)
{
    return mFont ? mFont->StringWidth(text) : 0;
}

int TextWidget::GetCharAt(const std::string& text, int x)
{
    int pos = 0;
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
    {
        // The boundary after character i is taken once x reaches the midpoint of that character:
        // with prefix widths 0, 6, 12 for "ab", x 4 passes the midpoint 3 and gives 1, but not 9,
        // so the result is 1.
        if (x >= (GetStringWidth(text.substr(0, i)) + GetStringWidth(text.substr(0, i + 1))) / 2)
            pos = i + 1;
    }
    return pos;
}

Color TextWidget::GetLastColor(const std::string& text)
{
    // The code is 0xFF and three bytes red, green, blue; a code cut short by the end does not count.
    if (text.size() < 4)
        return Color(0, 0, 0);
    // Searching back from size - 4 finds only a code whose three colour bytes all lie inside the
    // text: for size 10 the search starts at 6, leaving bytes 7 to 9.
    const size_t at = text.rfind('\xFF', text.size() - 4);
    if (at == std::string::npos)
        return Color(0, 0, 0);
    auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    return Color(byte(at + 1), byte(at + 2), byte(at + 3));
}

void TextWidget::DrawColoredString(Graphics* g, const std::string& text, int x, int y, bool forceBlack)
{
    // Without forceBlack, the text keeps whatever colour the Graphics already has.
    if (forceBlack)
        g->SetColor(Color(0, 0, 0));
    if (!text.empty())
        g->DrawString(text, x, y);
}

void TextWidget::DrawLineWithSelection(Graphics* g, const std::string& text, int x, int y, int selFrom, int selTo)
{
    // The line is drawn in black first, then the selection box is filled over it, and the text is
    // redrawn in white clipped to the box; reordering these steps would hide either the box or the
    // text.
    DrawColoredString(g, text, x, y, true);
    if (selFrom >= selTo)
        return;
    const int x1 = x + GetStringWidth(text.substr(0, selFrom));
    const int x2 = x + GetStringWidth(text.substr(0, selTo));
    // y is the baseline, so the box starts one ascent above it and spans the font height.
    const Rect box(x1, y - mFont->GetAscent(), x2 - x1, mFont->GetHeight());
    g->SetColor(Color(0, 0, 128));
    g->FillRect(box);
    Graphics selected(*g);
    selected.ClipRect(box);
    selected.SetColor(Color(255, 255, 255));
    DrawColoredString(&selected, text, x, y, false);
}

void TextWidget::AddWrappedLine(int logicalIndex, const std::string& text)
{
    auto emit = [this, logicalIndex](const std::string& line) {
        mPhysicalLines.push_back(line);
        mLineMap.push_back(logicalIndex);
    };
    // The 4-pixel margin on each side matches the clip that Draw uses.
    const int available = mWidth - 8;
    // Without a font nothing can be measured, so nothing wraps.
    if (!HasFont() || GetStringWidth(text) <= available)
    {
        emit(text);
        return;
    }
    std::string current;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t wordStart = std::min(text.find_first_not_of(' ', start), text.size());
        const size_t wordEnd = std::min(text.find(' ', wordStart), text.size());
        // The candidate carries the spaces before the word, so they survive inside a line; a new
        // line instead starts at the word itself.
        const std::string candidate = current + text.substr(start, wordEnd - start);
        if (GetStringWidth(candidate) > available)
        {
            emit(current);
            current = text.substr(wordStart, wordEnd - wordStart);
        }
        else
        {
            current = candidate;
        }
        start = wordEnd;
    }
    // Emits the last partial line.
    if (!current.empty() || text.empty())
        emit(current);
}

void TextWidget::AddLine(const std::string& text)
{
    // Taken before the append, because the append raises the maximum and the view would then no
    // longer count as at the bottom.
    const bool atBottom = mScrollbar ? mScrollbar->IsAtBottom() : true;
    mLogicalLines.push_back(text.empty() ? std::string(" ") : text);

    const int count = static_cast<int>(mLogicalLines.size());
    if (count > mMaxLines)
    {
        // The line just added always stays, whatever the maximum.
        const int dropped = std::min(count - mMaxLines + kTrimSlack, count - 1);
        mLogicalLines.erase(mLogicalLines.begin(), mLogicalLines.begin() + dropped);
        // The index of the first physical line whose logical origin survives; the new line is not
        // wrapped yet, so only older lines are counted.
        const int physical = static_cast<int>(
            std::find_if(mLineMap.begin(), mLineMap.end(), [dropped](int origin) { return origin >= dropped; }) -
            mLineMap.begin());
        mPhysicalLines.erase(mPhysicalLines.begin(), mPhysicalLines.begin() + physical);
        mLineMap.erase(mLineMap.begin(), mLineMap.begin() + physical);
        for (int& origin : mLineMap)
            origin -= dropped;
        // Selection and view are in physical lines: they move up by the physical lines dropped.
        for (TextPos* end : {&mHilitePos, &mCursorPos})
        {
            end->mLine -= physical;
            if (end->mLine < 0)
                *end = TextPos();
        }
        if (mScrollbar)
            mScrollbar->SetValue(mScrollbar->mValue - physical);
    }

    // After trimming, the new line is the last index.
    AddWrappedLine(static_cast<int>(mLogicalLines.size()) - 1, mLogicalLines.back());
    if (mScrollbar)
    {
        mScrollbar->SetMaxValue(PhysicalCount());
        if (atBottom)
            mScrollbar->GoToBottom();
    }
    MarkDirty();
}

void TextWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    const int fontHeight = HasFont() ? mFont->GetHeight() : 0;
    // Lines per page: height 216 with a 16-pixel font gives 208 / 16 = 13. A widget no taller than
    // the font plus 16 gets 1.
    mPageSize = fontHeight > 0 && fontHeight + 16 < mHeight ? (mHeight - 8) / static_cast<double>(fontHeight) : 1.0;

    const int firstLine = mScrollbar ? static_cast<int>(mScrollbar->mValue) : 0;
    // The logical line at the top before rewrapping, so it is still at the top afterwards.
    const int firstLogical = firstLine >= 0 && firstLine < PhysicalCount() ? mLineMap[firstLine] : 0;
    int newFirst = 0;
    mPhysicalLines.clear();
    mLineMap.clear();
    for (int i = 0; i < static_cast<int>(mLogicalLines.size()); ++i)
    {
        // The first physical line of that logical line after the rewrap.
        if (i == firstLogical)
            newFirst = PhysicalCount();
        AddWrappedLine(i, mLogicalLines[i]);
    }

    if (!mScrollbar)
        return;
    // Measured against the old maximum and page, before they change.
    const bool atBottom = mScrollbar->IsAtBottom();
    mScrollbar->SetMaxValue(PhysicalCount());
    mScrollbar->SetPageSize(static_cast<int>(mPageSize));
    mScrollbar->SetValue(newFirst);
    if (mStickToBottom && atBottom)
        mScrollbar->GoToBottom();
}

void TextWidget::GetPositionAt(int x, int y, int& charIndex, int& line)
{
    // Above the text it snaps to the start; with no lines the outputs are left untouched.
    if (y < 0)
    {
        charIndex = 0;
        line = 0;
        return;
    }
    if (mPhysicalLines.empty())
        return;
    const int fontHeight = HasFont() ? mFont->GetHeight() : 0;
    const int at = fontHeight > 0 ? static_cast<int>(y / static_cast<double>(fontHeight) + FirstVisible()) : 0;
    if (at < PhysicalCount())
    {
        charIndex = GetCharAt(mPhysicalLines[at], x);
        line = at;
        return;
    }
    // Below the last line it snaps to that line's end.
    line = PhysicalCount() - 1;
    charIndex = static_cast<int>(mPhysicalLines[line].size());
}

void TextWidget::MouseDown(int x, int y, int code)
{
    Widget::MouseDown(x, y, code);
    // Takes off the 4-pixel text margin; anchor and cursor start equal, so the selection begins
    // empty.
    GetPositionAt(x - 4, y - 4, mHilitePos.mChar, mHilitePos.mLine);
    mCursorPos = mHilitePos;
    MarkDirty();
}

void TextWidget::MouseDrag(int x, int y)
{
    // Only the cursor end moves, so dragging grows the selection from the anchor.
    GetPositionAt(x - 4, y - 4, mCursorPos.mChar, mCursorPos.mLine);
    MarkDirty();
}

void TextWidget::ScrollPositionChanged(int id, double value)
{
    mPosition = value;
    MarkDirty();
}

bool TextWidget::IsSelectionReversed()
{
    return mCursorPos.mLine < mHilitePos.mLine ||
           (mCursorPos.mLine == mHilitePos.mLine && mCursorPos.mChar < mHilitePos.mChar);
}

void TextWidget::GetSelectionRange(int line, int& from, int& to)
{
    const int length = line >= 0 && line < PhysicalCount() ? static_cast<int>(mPhysicalLines[line].size()) : 0;
    // Ends are clamped to the line: after Clear or SetLines they may point past the text.
    auto endOn = [line, length](const TextPos& end) {
        if (end.mLine > line)
            return length;
        if (end.mLine == line)
            return std::clamp(end.mChar, 0, length);
        return 0;
    };
    from = endOn(mHilitePos);
    to = endOn(mCursorPos);
    if (IsSelectionReversed())
        std::swap(from, to);
}

std::string TextWidget::GetSelectedText()
{
    const bool reversed = IsSelectionReversed();
    // Clamped so that stale ends only ever index existing lines.
    const int first = std::max(reversed ? mCursorPos.mLine : mHilitePos.mLine, 0);
    const int last = std::min(reversed ? mHilitePos.mLine : mCursorPos.mLine, PhysicalCount() - 1);
    std::string selected;
    for (int line = first; line <= last; ++line)
    {
        int from = 0;
        int to = 0;
        GetSelectionRange(line, from, to);
        // Physical lines are joined with CR LF, so a wrapped logical line gains breaks.
        if (line != first)
            selected += "\r\n";
        selected += mPhysicalLines[line].substr(from, std::max(to - from, 0));
    }
    return selected;
}

void TextWidget::Draw(Graphics* g)
{
    // The background is cleared even with no font.
    g->SetColor(Color(255, 255, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    if (!HasFont())
        return;

    Graphics text(*g);
    text.ClipRect(4, 4, mWidth - 8, mHeight - 8);
    text.SetColor(Color(0, 0, 0));
    text.SetFont(mFont);
    const int fontHeight = mFont->GetHeight();
    const int first = std::max(static_cast<int>(mPosition), 0);
    // Draws up to two lines past the page so a partly shown bottom line still appears; the clip
    // cuts it.
    const int last = std::min(first + static_cast<int>(mPageSize) + 1, PhysicalCount() - 1);
    for (int i = first; i <= last; ++i)
    {
        int from = 0;
        int to = 0;
        GetSelectionRange(i, from, to);
        // The baseline is the ascent plus one font height per row below the first, plus the top
        // margin.
        DrawLineWithSelection(&text, mPhysicalLines[i], 4, mFont->GetAscent() + fontHeight * (i - first) + 4, from,
                              to);
    }
}
} // namespace Lumo
