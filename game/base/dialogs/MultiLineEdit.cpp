/*
 * Turns the one-line edit widget into a word-wrapped text area. Every position is found by
 * measurement: WrappedHeight wraps a prefix of the text on a Graphics with no target and reports
 * its height and the width of its last line. The caret position, the hit test and the scrolling
 * are all derived from that. Draw writes the whole text shifted up by mScrollY, then paints the
 * selection or caret as boxes and writes the text again inside them.
 */
#include "game/base/dialogs/MultiLineEdit.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Font.h"
#include "framework/widgets/ButtonWidget.h"

#include <algorithm>
#include <vector>

namespace KorvoEdit
{
MultiLineEdit::MultiLineEdit(int id, Lumo::EditListener* listener) : EditWidget(id, listener)
{
}

Lumo::Font* MultiLineEdit::TextFont()
{
    if (!mFont)
        mFont.reset(Lumo::ButtonWidget::CreateDefaultFont("Arial Unicode MS", 10, true));
    return mFont.get();
}

int MultiLineEdit::WrappedHeight(int length, int* lastWidth)
{
    // A Graphics with no target, used only to measure.
    Lumo::Graphics measure(nullptr);
    measure.SetFont(TextFont());
    measure.mWriteColoredString = false;  // typed carets are text
    *lastWidth = 0;
    // The prefix is wrapped at WrapWidth, as Draw wraps the full text, so both agree on where
    // lines break.
    return measure.WriteWordWrapped(Lumo::Rect(0, 0, WrapWidth(), 0), mString.substr(0, length), -1, -1, nullptr,
                                    -1, lastWidth);
}

void MultiLineEdit::SetText(const std::string& text, bool scrollToStart)
{
    mString = text;
    mCursorPos = static_cast<int>(mString.size());
    // -1 means there is no selection.
    mHilitePos = -1;
    if (scrollToStart)
        mScrollY = 0;
    else
        ScrollToCursor(true);
    MarkDirty();
}

Lumo::Point MultiLineEdit::GetCaretPosition(int index)
{
    Lumo::Font* font = TextFont();
    // An empty text still has its first line at the top.
    if (!font || index <= 0)
        return Lumo::Point(0, 0);
    int lastWidth = 0;
    const int height = WrappedHeight(index, &lastWidth);
    // Subtracting one font height from the wrapped height gives the top of the prefix's last line,
    // clamped at 0.
    return Lumo::Point(lastWidth, std::max(height - font->GetHeight(), 0));
}

int MultiLineEdit::GetCharAt(int x, int y)
{
    const int length = static_cast<int>(mString.size());
    // 4 is the text's left inset; y is moved into unscrolled text coordinates.
    const int textX = x - 4;
    const int textY = y + mScrollY;
    // Prefixes are measured from one character up; the first whose wrapped height passes the
    // point's y ends on the point's line.
    for (int n = 1; n <= length; ++n)
    {
        int lastWidth = 0;
        const int height = WrappedHeight(n, &lastWidth);
        if (height <= textY)
            continue;
        // The first n characters already reach past x, so the point falls before character n.
        if (lastWidth > textX)
            return n - 1;
        int nextWidth = 0;
        // If one more character starts a new line, n is the last position on this line and the
        // point lies past its text.
        if (n == length || WrappedHeight(n + 1, &nextWidth) > height)
            return n;
    }
    return length;
}

void MultiLineEdit::ScrollToCursor(bool fast)
{
    // The view never scrolls sideways.
    mLeftPos = 0;
    Lumo::Font* font = TextFont();
    if (!font)
        return;
    const int caretY = GetCaretPosition(mCursorPos).mY;
    int scroll = mScrollY;
    // Example: with the caret's top at 40, a font 16 high, a view 50 high and scroll 0, 56 > 50,
    // so scroll becomes 6.
    if (caretY < scroll)
        scroll = caretY;
    else if (caretY + font->GetHeight() > scroll + mHeight)
        scroll = caretY + font->GetHeight() - mHeight;
    scroll = std::max(scroll, 0);
    // The widget is marked dirty only when the scroll actually changes.
    if (scroll != mScrollY)
    {
        mScrollY = scroll;
        MarkDirty();
    }
}

void MultiLineEdit::Draw(Lumo::Graphics* g)
{
    Lumo::Font* font = TextFont();
    g->SetColor(GetColorRef(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    if (font)
    {
        // The rect has zero height; text above the view is drawn at negative y and clipped away.
        const Lumo::Rect area(4, -mScrollY, WrapWidth(), 0);
        auto writeText = [&](const Lumo::Rect& clip, const Lumo::Color& color) {
            Lumo::Graphics text(*g);
            text.SetFont(font);
            text.mWriteColoredString = false;
            text.ClipRect(4, 0, WrapWidth(), mHeight);
            text.ClipRect(clip);
            text.SetColor(color);
            text.WriteWordWrapped(area, mString);
        };
        // The plain text is written first; selected parts are written over it later.
        writeText(Lumo::Rect(0, 0, mWidth, mHeight), GetColorRef(COLOR_TEXT));

        // The selection, or the caret as a two-pixel selection, line by line.
        const int height = font->GetHeight();
        const int spacing = font->GetLineSpacing();
        const bool selection = mHilitePos != -1 && mHilitePos != mCursorPos;
        std::vector<Lumo::Rect> boxes;
        if (selection)
        {
            const Lumo::Point from = GetCaretPosition(std::min(mCursorPos, mHilitePos));
            const Lumo::Point to = GetCaretPosition(std::max(mCursorPos, mHilitePos));
            if (from.mY == to.mY)
            {
                // On a single line, the box runs from the start caret to the end caret.
                boxes.emplace_back(4 + from.mX, from.mY, to.mX - from.mX, height);
            }
            else
            {
                boxes.emplace_back(4 + from.mX, from.mY, WrapWidth() - from.mX, height);
                // Each whole line in between gets a full-width box, stepping by the font's line
                // spacing.
                for (int y = from.mY + spacing; y < to.mY; y += spacing)
                    boxes.emplace_back(4, y, WrapWidth(), height);
                boxes.emplace_back(4, to.mY, to.mX, height);
            }
        }
        else if (mHasFocus && mShowingCursor)
        {
            const Lumo::Point caret = GetCaretPosition(mCursorPos);
            boxes.emplace_back(4 + caret.mX, caret.mY, 2, height);
        }
        for (Lumo::Rect box : boxes)
        {
            box.mY -= mScrollY;
            // Without focus, boxes are drawn only when mDrawSelOverride is set.
            if (!mHasFocus && !mDrawSelOverride)
                continue;
            Lumo::Graphics fill(*g);
            fill.ClipRect(4, 0, WrapWidth(), mHeight);
            fill.SetColor(GetColorRef(COLOR_HILITE));
            fill.FillRect(box);
            // The text is written again, clipped to the box, in the highlight text colour; the
            // caret box gets no text.
            if (selection)
                writeText(box, GetColorRef(COLOR_HILITE_TEXT));
        }
    }

    g->SetColor(GetColorRef(COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}
} // namespace KorvoEdit
