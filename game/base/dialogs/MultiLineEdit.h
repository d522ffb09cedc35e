#pragma once

#include "framework/base/types/Rect.h"
#include "framework/widgets/EditWidget.h"

#include <string>

namespace KorvoEdit
{
// An edit field whose text wraps at spaces inside (4, 0, width - 8, height) instead of scrolling
// sideways; it scrolls down to keep the caret in view. It edits like the one-line field.
class MultiLineEdit : public Lumo::EditWidget
{
public:
    MultiLineEdit(int id, Lumo::EditListener* listener);

    // The cursor and the selection go to the end; the view to the start when asked, else to the
    // cursor.
    void SetText(const std::string& text, bool scrollToStart = true) override;
    // The index under a point of the widget: within the first wrapped line that reaches below
    // the point, the first character whose text from the line's start is wider than the point's
    // distance from the text's left edge; the line's end when none is.
    int GetCharAt(int x, int y) override;
    // Where the caret stands before the character at index, from the top-left corner of the
    // text (unscrolled): x after the text of its wrapped line, y the top of that line.
    Lumo::Point GetCaretPosition(int index);
    void ScrollToCursor(bool fast) override;
    void Draw(Lumo::Graphics* g) override;

    int mScrollY = 0;  // pixels of text above the view

private:
    Lumo::Font* TextFont();
    int WrapWidth() const { return mWidth - 8; }
    // The height of text[0, length) wrapped to the field, and the width of its last line.
    int WrappedHeight(int length, int* lastWidth);
};
} // namespace KorvoEdit
