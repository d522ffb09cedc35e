#pragma once

#include "framework/widgets/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class EditListener;
class Font;

// The one-line text field: a scrolling view with its own blinking caret, mouse and keyboard
// selection, word jumps, clipboard, one level of undo, an optional password mask and limits on
// characters and pixel width. Editing keys arrive as key codes, text as characters.
class EditWidget : public Widget
{
public:
    enum
    {
        COLOR_BKG,
        COLOR_OUTLINE,
        COLOR_TEXT,
        COLOR_HILITE,
        COLOR_HILITE_TEXT,
    };

    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    virtual void ProcessKey(int key, char ch);
    virtual void SelectWordAtCursor();
    // Keeps duplicates; the width-limit font, when given, trims the text to the maximum width.
    virtual void SetFont(Font* font, Font* widthCheckFont = nullptr);
    // Selects the whole new text.
    virtual void SetText(const std::string& text, bool leftPosToZero = true);
    virtual bool IsWordChar(char ch);
    // The character boundary nearest to x among the visible characters.
    virtual int GetCharAt(int x, int y);
    // Moves the first visible character until the cursor shows; 10 characters a step when fast.
    virtual void ScrollToCursor(bool fast);

    void MarkDirty() override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char ch) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    const std::string& GetDisplayText();
    void ClearWidthLimitFonts();
    void AddWidthLimitFont(Font* font, int width);
    void EnforceWidthLimits();

    struct WidthLimit
    {
        std::unique_ptr<Font> mFont;
        int mWidth = -1;
    };

    int mId;
    std::string mString;
    std::string mPasswordDisplayString;
    std::unique_ptr<Font> mFont;
    std::vector<WidthLimit> mWidthCheckList;
    EditListener* mEditListener;
    bool mShowingCursor = false;
    bool mDrawSelOverride = false;
    bool mHadDoubleClick = false;
    int mCursorPos = 0;
    int mHilitePos = -1;
    int mBlinkAcc = 0;
    int mBlinkDelay = 40;
    int mLeftPos = 0;
    int mMaxChars = -1;
    int mMaxPixels = -1;
    char mPasswordChar = 0;
    std::string mUndoString;
    int mUndoCursor = 0;
    int mUndoHilitePos = 0;
    int mLastModifyIdx = 0;

private:
    void EnsureFont();
    bool HasSelection() const { return mHilitePos != -1 && mHilitePos != mCursorPos; }
    void DeleteSelection();
    // Width of the display text from the first visible character to pos (0 before it).
    int VisibleWidthTo(int pos);
    bool CharDrawn(char ch);
    bool KeyHeld(int key);
    int TextLength() const { return static_cast<int>(mString.size()); }
};
} // namespace Lumo
