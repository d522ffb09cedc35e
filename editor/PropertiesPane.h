#pragma once

#include "editor/EditorScreen.h"
#include "editor/Property.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/Widget.h"

#include <map>
#include <memory>
#include <vector>

namespace Lumo
{
class ScrollbarWidget;
}

namespace KorvoEdit
{
// The plus or minus box left of a row that has children; its id is the row's index.
class CollapseButton : public Lumo::ButtonWidget
{
public:
    CollapseButton(int row, Lumo::ButtonListener* listener);

    void Draw(Lumo::Graphics* g) override;

    bool mExpanded = false;
    int mLayoutPass = 0;  // the pane's last layout that placed it
};

// The widget that holds the pane's laid-out rows and is moved to scroll. It draws only the rows
// that lie in what the pane shows: a pane may hold thousands, a screen shows some fifty.
class PaneContent : public Lumo::Widget
{
public:
    void DrawAll(Lumo::WidgetFlagState& state, Lumo::Graphics* g) override;

private:
    std::vector<Lumo::Widget*> mSkipped;  // kept between passes, so drawing allocates nothing
};

// The editor's inspector: a scrolling column of rows, each bound to a variable of the edited
// object, nested under parent rows that collapse. Rows are shared through counted handles; the
// pane's records hold one each. Nothing is laid out until Relayout, which also makes the dock
// follow the pane's width.
class PropertiesPane : public Lumo::Widget, public Lumo::ButtonListener, public Lumo::ScrollListener
{
public:
    // One row record: the row, its children's indices in order, and whether they show.
    struct Row
    {
        std::vector<int> mChildren;
        bool mExpanded = false;
        SharedPropertyRef mProperty;
    };

    PropertiesPane();
    ~PropertiesPane() override;

    // Null makes the pane's own "Arial" 12; every row takes the pane's font.
    virtual void SetFont(Lumo::Font* font);
    virtual Lumo::Font* GetFont();
    // Parent -1 adds a top row. The new row's index; -1 (nothing added) for an empty handle or a
    // parent that is no row.
    virtual int AddProperty(const SharedPropertyRef& property, int parent = -1);
    // Drops every row record; rows no one else holds are deleted.
    virtual void Clear();
    virtual void Relayout();
    virtual void ExpandAll();
    virtual void DrawGradient(Lumo::Graphics* g, int x, int y, int width, int height, const Lumo::Color& bottom,
                              const Lumo::Color& top);
    // Places the row at (x, y) and its expanded children below it, 15 further right; the y
    // below them.
    virtual int LayoutRow(int row, int x, int y);
    // Lays out every row and gives them all the common row width, returned, and the divider.
    virtual int GetNameColumnWidth();
    virtual int GetRowHeight(int row);
    virtual int GetTotalHeight();

    void Draw(Lumo::Graphics* g) override;
    void ButtonPress(int id) override;
    void ScrollPositionChanged(int id, double value) override;

    Property* GetRow(int row);

    PanelFont mFont;
    std::unique_ptr<PaneContent> mContent;
    std::unique_ptr<Lumo::ScrollbarWidget> mScrollbar;
    std::vector<int> mTopRows;
    std::vector<Row> mRows;
    std::map<int, std::unique_ptr<CollapseButton>> mCollapseButtons;

private:
    CollapseButton* FindCollapseButton(int row);
    // Takes out of the content what the layout pass did not place.
    void RemoveUnplaced();

    int mLayoutPass = 0;
};
} // namespace KorvoEdit
