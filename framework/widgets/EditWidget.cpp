/*
 * Implements a one-line text field whose state is a string, a cursor index, a selection anchor
 * (mHilitePos, -1 for none) and a first visible character (mLeftPos). KeyDown and KeyChar both
 * funnel into ProcessKey, which edits the string, then truncates, clamps, scrolls and asks the
 * listener to accept the result, keeping a snapshot for one-step undo. Mouse handlers map x
 * positions to character boundaries through GetCharAt, and Draw renders the visible text, then
 * redraws it clipped to the selection or caret box in highlight colours. Update blinks the caret
 * only while focused.
 */
#include "framework/widgets/EditWidget.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Lumo
{
namespace
{
enum
{
    KEY_BACK = 8,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_RIGHT = 39,
    KEY_DELETE = 46,
    KEY_A = 65,
    KEY_Y = 89,
};
enum
{
    CHAR_COPY = 3,
    CHAR_PASTE = 22,
    CHAR_CUT = 24,
    CHAR_UNDO = 26,
};
constexpr int kFastScrollStep = 10;

// Measures zero without a font, so width checks pass while no font is set.
int StringWidth(Font* font, const std::string& text)
{
    return font ? font->StringWidth(text) : 0;
}
} // namespace

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mEditListener(listener)
{
    const int colors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
    SetColorsRGB(colors, 5);
}

EditWidget::~EditWidget() = default;

void EditWidget::EnsureFont()
{
    // Creates the default size-10 font lazily; Draw and ProcessKey call this, so a font cleared by
    // SetFont comes back.
    if (!mFont)
        mFont.reset(ButtonWidget::CreateDefaultFont("Arial Unicode MS", 10, true));
}

void EditWidget::SetFont(Font* font, Font* widthCheckFont)
{
    mFont.reset(font ? font->Duplicate() : nullptr);
    // Earlier width-limit fonts are dropped; the new one gets width -1, so it trims against
    // mMaxPixels.
    ClearWidthLimitFonts();
    if (widthCheckFont)
        AddWidthLimitFont(widthCheckFont, -1);
}

void EditWidget::ClearWidthLimitFonts()
{
    mWidthCheckList.clear();
}

void EditWidget::AddWidthLimitFont(Font* font, int width)
{
    WidthLimit limit;
    // font must be non-null, as it is duplicated unconditionally; a width of 0 or less falls back
    // to mMaxPixels in EnforceWidthLimits.
    limit.mFont.reset(font->Duplicate());
    limit.mWidth = width;
    mWidthCheckList.push_back(std::move(limit));
}

void EditWidget::SetText(const std::string& text, bool leftPosToZero)
{
    mString = text;
    mCursorPos = TextLength();
    // With the cursor at the end, an anchor at 0 selects everything; empty text leaves anchor and
    // cursor equal, so nothing is selected.
    mHilitePos = 0;
    if (leftPosToZero)
        mLeftPos = 0;
    else
        ScrollToCursor(true);
    MarkDirty();
}

const std::string& EditWidget::GetDisplayText()
{
    if (mPasswordChar == 0)
        return mString;
    // The mask is rebuilt only when the length changed; e.g. a 5-character string with '*' as mask
    // shows as five asterisks.
    if (mPasswordDisplayString.size() != mString.size())
        mPasswordDisplayString.assign(mString.size(), mPasswordChar);
    return mPasswordDisplayString;
}

bool EditWidget::IsWordChar(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    // Bytes at 192 and above count as word characters, along with ASCII letters, digits and
    // underscore.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 192;
}

int EditWidget::VisibleWidthTo(int pos)
{
    if (pos <= mLeftPos)
        return 0;
    const std::string& display = GetDisplayText();
    // Measured on the display text, so a password mask's widths are used.
    return StringWidth(mFont.get(), display.substr(mLeftPos, pos - mLeftPos));
}

int EditWidget::GetCharAt(int x, int y)
{
    int pos = mLeftPos;
    for (int i = mLeftPos; i < TextLength(); ++i)
    {
        // A boundary is passed once x reaches 5 pixels beyond that character's midpoint; e.g.
        // widths 0 and 8 to positions 0 and 1 give midpoint 4, so x of 9 or more puts the cursor
        // after the first visible character.
        if (x >= (VisibleWidthTo(i) + VisibleWidthTo(i + 1)) / 2 + 5)
            pos = i + 1;
    }
    return pos;
}

void EditWidget::ScrollToCursor(bool fast)
{
    // E.g. fast, mLeftPos 25 with the cursor at 3 steps to 15, 5, then 0.
    const int step = fast ? kFastScrollStep : 1;
    while (mCursorPos < mLeftPos)
    {
        mLeftPos = std::max(mLeftPos - step, 0);
        MarkDirty();
    }
    // Below 9 pixels the usable width mWidth - 8 is not positive, so the rightward scroll is
    // skipped.
    if (mWidth < 9)
        return;
    // The first visible character never passes the last one, so one wide character stops it.
    while (VisibleWidthTo(mCursorPos) >= mWidth - 8 && mLeftPos < TextLength() - 1)
    {
        mLeftPos = std::min(mLeftPos + step, TextLength() - 1);
        MarkDirty();
    }
}

void EditWidget::SelectWordAtCursor()
{
    if (mCursorPos >= TextLength())
        return;
    mHilitePos = mCursorPos;
    // The anchor walks back to the word's start and the cursor forward past its end; e.g. "ab cd"
    // with the cursor at 1 selects 0 to 2.
    while (mHilitePos > 0 && IsWordChar(mString[mHilitePos - 1]))
        --mHilitePos;
    while (mCursorPos < TextLength() - 1 && IsWordChar(mString[mCursorPos + 1]))
        ++mCursorPos;
    if (mCursorPos < TextLength())
        ++mCursorPos;
}

void EditWidget::EnforceWidthLimits()
{
    // Drops characters from the end until the text fits, so an over-wide paste loses its tail.
    auto trim = [this](Font* font, int limit) {
        while (!mString.empty() && StringWidth(font, mString) > limit)
            mString.pop_back();
    };
    // With no width-limit fonts the main font checks mMaxPixels; otherwise each listed font checks
    // its own width or mMaxPixels, and the text must fit all of them.
    if (mWidthCheckList.empty())
    {
        if (mMaxPixels > 0)
            trim(mFont.get(), mMaxPixels);
        return;
    }
    for (WidthLimit& entry : mWidthCheckList)
    {
        const int limit = entry.mWidth > 0 ? entry.mWidth : mMaxPixels;
        if (limit > 0)
            trim(entry.mFont.get(), limit);
    }
}

bool EditWidget::CharDrawn(char ch)
{
    // Without any font nothing can be measured, so every character counts as drawn.
    return !mFont || mFont->CharWidth(ch) > 0;
}

bool EditWidget::KeyHeld(int key)
{
    return mWidgetManager && mWidgetManager->mKeyDown[key];
}

void EditWidget::DeleteSelection()
{
    const int from = std::min(mCursorPos, mHilitePos);
    const int to = std::max(mCursorPos, mHilitePos);
    mString = mString.substr(0, from) + mString.substr(to);
    mCursorPos = from;
    mHilitePos = -1;
}

void EditWidget::ProcessKey(int key, char ch)
{
    // Shift and control alone only modify other keys, so they change nothing.
    if (key == KEY_SHIFT || key == KEY_CONTROL)
        return;
    EnsureFont();
    const bool shift = KeyHeld(KEY_SHIFT);
    const bool ctrl = KeyHeld(KEY_CONTROL);
    bool clearSelection = !shift;
    bool changed = false;
    // Holding shift starts a selection at the current cursor when none exists, so arrow keys
    // extend from there.
    if (shift && mHilitePos == -1)
        mHilitePos = mCursorPos;
    // Snapshot used both to revert when AllowText rejects the result and as the undo state when
    // the edit counts as a change.
    const std::string oldString = mString;
    const int oldCursor = mCursorPos;
    const int oldHilite = mHilitePos;
    WidgetHost* app = GetApp();
    const unsigned char c = static_cast<unsigned char>(ch);

    if (c == CHAR_COPY || c == CHAR_CUT)
    {
        if (HasSelection())
        {
            const int from = std::min(mCursorPos, mHilitePos);
            const int to = std::max(mCursorPos, mHilitePos);
            if (app)
                app->CopyToClipboard(GetDisplayText().substr(from, to - from));
            if (c == CHAR_CUT)
            {
                DeleteSelection();
                changed = true;
            }
            else
            {
                clearSelection = false;
            }
        }
    }
    else if (c == CHAR_PASTE)
    {
        std::string clip = app ? app->GetClipboard() : std::string();
        // Only the clipboard's first line is pasted, and each character must be drawable by the
        // font and allowed by the listener.
        clip = clip.substr(0, clip.find_first_of("\r\n"));
        std::string pasted;
        for (char pc : clip)
        {
            if (CharDrawn(pc) && mEditListener->AllowChar(mId, pc))
                pasted += pc;
        }
        if (mHilitePos == -1)
        {
            mString.insert(static_cast<size_t>(mCursorPos), pasted);
        }
        else
        {
            const int from = std::min(mCursorPos, mHilitePos);
            const int to = std::max(mCursorPos, mHilitePos);
            mString = mString.substr(0, from) + pasted + mString.substr(to);
            mCursorPos = from;
            mHilitePos = -1;
        }
        // Either way the cursor ends just after the pasted text.
        mCursorPos += static_cast<int>(pasted.size());
        changed = true;
    }
    else if (c == CHAR_UNDO)
    {
        // Undo swaps current and saved state, so a second undo redoes; resetting mLastModifyIdx
        // makes the next keystroke start a new undo step.
        mLastModifyIdx = -1;
        std::swap(mString, mUndoString);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mHilitePos, mUndoHilitePos);
        clearSelection = false;
    }
    else if (key == KEY_BACK || key == KEY_DELETE)
    {
        if (HasSelection())
        {
            DeleteSelection();
            changed = true;
        }
        else if (key == KEY_BACK && !mString.empty())
        {
            if (mCursorPos > 0)
                mString.erase(static_cast<size_t>(mCursorPos - 1), 1);
            // At position 0 the cursor goes to -1 and is clamped back after the branches.
            --mCursorPos;
            mHilitePos = -1;
            // Backspaces continuing from the previous one share one undo step: e.g. backspace at 5
            // sets mLastModifyIdx to 3, so a following backspace at 4 gives 4 == 3 + 1 and keeps
            // the earlier snapshot.
            changed = oldCursor != mLastModifyIdx + 1;
            mLastModifyIdx = oldCursor - 2;
        }
        else if (key == KEY_DELETE && !mString.empty())
        {
            if (mCursorPos < TextLength())
                mString.erase(static_cast<size_t>(mCursorPos), 1);
            // Repeated deletes at the same cursor position count as one change.
            changed = mCursorPos != mLastModifyIdx;
            mLastModifyIdx = mCursorPos;
        }
    }
    else if (key == KEY_RETURN)
    {
        mEditListener->EditTextChanged(mId, mString);
    }
    else if (key == KEY_END)
    {
        mCursorPos = TextLength();
    }
    else if (key == KEY_HOME)
    {
        mCursorPos = 0;
    }
    else if (key == KEY_LEFT)
    {
        if (ctrl)
        {
            // Ctrl+Left skips separators, then the word before them, landing on its first
            // character.
            while (mCursorPos > 0 && !IsWordChar(mString[mCursorPos - 1]))
                --mCursorPos;
            while (mCursorPos > 0 && IsWordChar(mString[mCursorPos - 1]))
                --mCursorPos;
        }
        else if (shift || !HasSelection())
        {
            --mCursorPos;
        }
        else
        {
            mCursorPos = std::min(mCursorPos, mHilitePos);
        }
    }
    else if (key == KEY_RIGHT)
    {
        if (ctrl)
        {
            // Ctrl+Right runs to the word's last character and on through the following
            // separators, then the step below adds one; e.g. "ab cd" from 0 reaches 2 and ends at
            // 3, the start of "cd".
            while (mCursorPos < TextLength() - 1 && IsWordChar(mString[mCursorPos + 1]))
                ++mCursorPos;
            while (mCursorPos < TextLength() - 1 && !IsWordChar(mString[mCursorPos + 1]))
                ++mCursorPos;
        }
        // Without shift, a selection collapses to its right end instead of moving.
        if (shift || !HasSelection())
            ++mCursorPos;
        else
            mCursorPos = std::max(mCursorPos, mHilitePos);
    }
    else
    {
        // Without an application high bytes are allowed; bytes below 32 never insert.
        const bool allowHigh = app ? app->AllowHighChars() : true;
        const bool typed = c > 31 && (c <= 127 || allowHigh) && CharDrawn(ch) && mEditListener->AllowChar(mId, ch);
        if (typed)
        {
            if (!HasSelection())
            {
                mString.insert(static_cast<size_t>(mCursorPos), 1, ch);
                // Consecutive typing continues one undo step: a character at mLastModifyIdx + 1
                // takes no new snapshot.
                changed = mCursorPos != mLastModifyIdx + 1;
                mLastModifyIdx = mCursorPos;
            }
            else
            {
                const int from = std::min(mCursorPos, mHilitePos);
                const int to = std::max(mCursorPos, mHilitePos);
                mString = mString.substr(0, from) + ch + mString.substr(to);
                mCursorPos = from;
                changed = true;
            }
            ScrollToCursor(false);
            ++mCursorPos;
            mHilitePos = -1;
        }
        else
        {
            clearSelection = false;
        }
    }

    // Limits apply after every key: first the character count, then pixel widths, then cursor and
    // anchor are clamped to the shortened text.
    if (mMaxChars >= 0 && TextLength() > mMaxChars)
        mString.resize(static_cast<size_t>(mMaxChars));
    EnforceWidthLimits();
    mCursorPos = std::clamp(mCursorPos, 0, TextLength());
    if (mHilitePos > TextLength())
        mHilitePos = TextLength();
    // Moving the cursor restarts the blink with the caret shown.
    if (mCursorPos != oldCursor)
    {
        mBlinkAcc = 0;
        mShowingCursor = true;
    }
    ScrollToCursor(true);
    // Without shift the selection is dropped, and an empty one is always dropped.
    if (clearSelection || mHilitePos == mCursorPos)
        mHilitePos = -1;

    // A rejected result restores string, cursor and anchor; only an accepted change overwrites the
    // undo snapshot.
    if (!mEditListener->AllowText(mId, mString))
    {
        mString = oldString;
        mCursorPos = oldCursor;
        mHilitePos = oldHilite;
    }
    else if (changed)
    {
        mUndoString = oldString;
        mUndoCursor = oldCursor;
        mUndoHilitePos = oldHilite;
    }
    MarkDirty();
}

void EditWidget::KeyDown(int key)
{
    // Key codes from KEY_A to KEY_Y are not handled here, and the listener can veto any other; the
    // base class sees every key.
    if ((key < KEY_A || key > KEY_Y) && mEditListener->AllowKey(mId, key))
        ProcessKey(key, 0);
    Widget::KeyDown(key);
}

void EditWidget::KeyChar(char ch)
{
    ProcessKey(0, ch);
}

void EditWidget::MarkDirty()
{
    // Behind a translucent background whatever lies below must be drawn again too.
    if (GetColorRef(COLOR_BKG).mAlpha == 255)
        Widget::MarkDirty();
    else
        Widget::MarkDirtyFull();
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mHasFocus)
        return;
    // The caret toggles once the counter exceeds mBlinkDelay, every 41 updates with the default
    // 40.
    if (++mBlinkAcc > mBlinkDelay)
    {
        MarkDirty();
        mBlinkAcc = 0;
        mShowingCursor = !mShowingCursor;
    }
}

void EditWidget::GotFocus()
{
    Widget::GotFocus();
    mShowingCursor = true;
    mBlinkAcc = 0;
    MarkDirty();
}

void EditWidget::LostFocus()
{
    Widget::LostFocus();
    mShowingCursor = false;
    MarkDirty();
}

void EditWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    ScrollToCursor(false);
}

void EditWidget::MouseEnter()
{
    SetAppCursor(CURSOR_TEXT);
}

void EditWidget::MouseLeave()
{
    SetAppCursor(CURSOR_POINTER);
}

void EditWidget::MouseDownButton(int x, int y, int button, int clickCount)
{
    mHilitePos = -1;
    // A click places the cursor and clears the selection; a double click selects the word and is
    // remembered so the release reselects it.
    mCursorPos = GetCharAt(x, y);
    if (clickCount > 1)
    {
        mHadDoubleClick = true;
        SelectWordAtCursor();
    }
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseDrag(int x, int y)
{
    if (mHilitePos == -1)
        mHilitePos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mHilitePos == mCursorPos)
        mHilitePos = -1;
    if (mHadDoubleClick)
    {
        mHilitePos = -1;
        mCursorPos = GetCharAt(x, y);
        mHadDoubleClick = false;
        SelectWordAtCursor();
    }
    MarkDirty();
}

void EditWidget::Draw(Graphics* g)
{
    EnsureFont();
    g->SetColor(GetColorRef(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    if (mFont)
    {
        const std::string& display = GetDisplayText();
        // Only text from the first visible character is drawn, 4 pixels in, clipped to the inner
        // width and vertically centred.
        const std::string shown = mLeftPos < static_cast<int>(display.size()) ? display.substr(mLeftPos) : "";
        const int fontHeight = mFont->GetHeight();
        const int top = (mHeight - fontHeight) / 2;
        const int baseline = top + mFont->GetAscent();

        Graphics text(*g);
        text.SetFont(mFont.get());
        text.ClipRect(4, 0, mWidth - 8, mHeight);
        text.SetColor(GetColorRef(COLOR_TEXT));
        text.DrawString(shown, 4, baseline);

        // The caret is the selection box of a 2-pixel-wide empty selection.
        const int cursorWidth = VisibleWidthTo(mCursorPos);
        // E.g. cursor at 30 pixels, no selection: a shown caret gives a box at x 34 of width 2; a
        // hidden one gives left = right = 32, width 0. With a selection the box spans cursor to
        // anchor.
        int left = cursorWidth + (mShowingCursor ? 0 : 2);
        int right = mHilitePos == -1 ? cursorWidth + 2 : VisibleWidthTo(mHilitePos);
        left = std::clamp(left, 0, std::max(mWidth - 8, 0));
        right = std::clamp(right, 0, std::max(mWidth - 8, 0));
        const Rect box(4 + std::min(left, right), top, std::abs(right - left), fontHeight);
        Graphics selection(*g);
        selection.SetFont(mFont.get());
        // The text is drawn again clipped to the box, so selected text takes the highlight text
        // colour; without focus the box is not filled and the text keeps its colour.
        selection.ClipRect(box);
        if (mHasFocus || mDrawSelOverride)
        {
            selection.SetColor(GetColorRef(COLOR_HILITE));
            selection.FillRect(box);
            selection.SetColor(GetColorRef(COLOR_HILITE_TEXT));
        }
        else
        {
            selection.SetColor(GetColorRef(COLOR_TEXT));
        }
        selection.DrawString(shown, 4, baseline);
    }

    g->SetColor(GetColorRef(COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}
} // namespace Lumo
