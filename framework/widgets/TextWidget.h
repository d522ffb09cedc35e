#pragma once

#include "framework/base/types/Color.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/Widget.h"

#include <string>
#include <vector>

namespace Lumo
{
class Font;
class ScrollbarWidget;

// A read-only, scrolling text view with word wrapping, a bounded history and mouse selection
// across lines. Lines are added at the bottom; the view follows the bottom while it is there.
// The logical lines are the model; the physical (wrapped) lines are rebuilt on every Resize.
// The owner sets the font and the scroll bar and makes the view the bar's listener.
class TextWidget : public Widget, public ScrollListener
{
public:
    // A character index in a physical line.
    struct TextPos
    {
        int mChar = 0;
        int mLine = 0;
    };

    TextWidget();
    ~TextWidget() override;

    virtual std::vector<std::string> GetLines();
    virtual void SetLines(const std::vector<std::string>& lines);
    virtual void Clear();
    virtual void DrawColoredString(Graphics* g, const std::string& text, int x, int y, bool forceBlack);
    virtual void DrawLineWithSelection(Graphics* g, const std::string& text, int x, int y, int selFrom, int selTo);
    virtual int GetCharAt(const std::string& text, int x);
    virtual int GetStringWidth(const std::string& text);
    virtual Color GetLastColor(const std::string& text);
    virtual void AddWrappedLine(int logicalIndex, const std::string& text);
    virtual void AddLine(const std::string& text);
    virtual bool IsSelectionReversed();
    // The selected characters [from, to) of a physical line; an empty range outside the selection.
    virtual void GetSelectionRange(int line, int& from, int& to);
    virtual void GetPositionAt(int x, int y, int& charIndex, int& line);
    virtual std::string GetSelectedText();

    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void KeyDown(int key) override {}
    void MouseDown(int x, int y, int code) override;
    void MouseDrag(int x, int y) override;
    void ScrollPositionChanged(int id, double value) override;

    Font* mFont = nullptr;
    ScrollbarWidget* mScrollbar = nullptr;
    std::vector<std::string> mLogicalLines;
    std::vector<std::string> mPhysicalLines;
    std::vector<int> mLineMap;  // the logical line of each physical line
    double mPosition = 0.0;
    double mPageSize = 0.0;
    bool mStickToBottom = true;
    TextPos mHilitePos;
    TextPos mCursorPos;
    int mMaxLines = 2048;

private:
    bool HasFont();
    int PhysicalCount() const { return static_cast<int>(mPhysicalLines.size()); }
    double FirstVisible();
};
} // namespace Lumo
