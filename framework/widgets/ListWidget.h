#pragma once

#include "framework/app/types/Color.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/Widget.h"

#include <string>
#include <vector>

namespace Lumo
{
class Font;
class ListListener;
class ScrollbarWidget;

// A column of text lines with a colour each, a hilite that follows the mouse and a selection
// the owner sets, scrolled by an optional scroll bar. Lists linked through mPrev and mNext form
// the columns of one table: lines, colours, hilite, selection, scrolling and sorting are shared.
// The owner links columns and the bar; the list deletes neither.
class ListWidget : public Widget, public ScrollListener
{
public:
    enum
    {
        COLOR_BKG,
        COLOR_OUTLINE,
        COLOR_TEXT,
        COLOR_HILITE,
        COLOR_SELECT,
        COLOR_SELECT_TEXT,
    };
    enum { JUSTIFY_LEFT, JUSTIFY_CENTER, JUSTIFY_RIGHT };

    ListWidget(int id, Font* font, ListListener* listener);
    ~ListWidget() override;

    virtual std::string GetSortKey(int index);
    virtual void Sort(bool ascending);
    // Empty outside the lines.
    virtual std::string GetLine(int index);
    virtual int AddLine(const std::string& line, bool alphabetical);
    virtual void SetLine(int index, const std::string& line);
    virtual int GetLineCount();
    virtual int FindLine(const std::string& line);
    virtual void SetLineColorByText(const std::string& line, const Color& color);
    virtual void SetLineColor(int index, const Color& color);
    virtual void RemoveLine(int index);
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetContentHeight();
    virtual void SetSelect(int index);

    void SetHilite(int index, bool notify = false);
    // The background of the selected line (and of the hilited one when hilites show as
    // selections), clipped to the rows: a fill in the selection colour.
    virtual void DrawSelectedRow(Graphics* g, const Rect& row);

    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OrderChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseWheel(int delta) override;
    void ScrollPositionChanged(int id, double value) override;

    int mId;
    Font* mFont;
    ScrollbarWidget* mScrollbar = nullptr;
    int mJustify = JUSTIFY_LEFT;
    std::vector<std::string> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0.0;
    double mPageSize = 0.0;
    int mHiliteIdx = -1;
    int mSelectIdx = -1;
    ListListener* mListener;
    ListWidget* mPrev = nullptr;
    ListWidget* mNext = nullptr;
    bool mSortFromChild = false;
    bool mDrawOutline = true;
    int mMaxNumericPlaces = 0;
    int mItemHeight;
    bool mDrawSelectWhenHilited = false;
    bool mDoFingerWhenHilited = true;

private:
    ListWidget* FirstColumn();
    // Calls visit on every column of the table, first to last.
    template <typename Visit>
    void ForEachColumn(Visit visit);
    int RowPitch();
    bool IsLine(int index) const { return index >= 0 && index < static_cast<int>(mLines.size()); }
};
} // namespace Lumo
