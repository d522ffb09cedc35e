#pragma once

#include "editor/EditorScreen.h"
#include "framework/base/types/Rect.h"
#include "framework/widgets/Widget.h"

#include <string>
#include <vector>

namespace Lumo
{
class Image;
}

namespace KorvoEdit
{
// One place on the ribbon: a tool button, or a separator (id -1) that only makes room.
struct ToolbarButton
{
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::string mCaption;           // the tooltip
    Lumo::Image* mImage = nullptr;  // not owned; may be null
    int mCommandId = -1;
    bool mSeparator = false;
};

// The tool bar in the top-left corner. Closed, only the chosen tool shows; a click opens it,
// sliding right, with every tool and a tooltip for the one the mouse rests on. A press reports
// the tool to the shell, the release after it closes the ribbon again.
class ToolRibbonBar : public Lumo::Widget
{
public:
    enum TooltipState
    {
        TOOLTIP_NONE,
        TOOLTIP_WAITING,
        TOOLTIP_SHOWN,
    };

    ToolRibbonBar();
    ~ToolRibbonBar() override;

    virtual int GetSelectedIndex();
    // Null makes the ribbon's own "Arial" 12.
    virtual void SetFont(Lumo::Font* font);
    virtual void DrawBevel(Lumo::Graphics* g, const Lumo::Rect& rect, int alpha);
    virtual void DrawRaisedBevel(Lumo::Graphics* g, const Lumo::Rect& rect, bool pressed);
    virtual void DrawSelectedBevel(Lumo::Graphics* g, const Lumo::Rect& rect);
    virtual void SetButtonMetrics(int buttonWidth, int buttonHeight, int separatorWidth, int margin);
    virtual void RemoveAllButtons();
    virtual void AddButton(int commandId, const std::string& caption, Lumo::Image* image);
    virtual void AddSeparator();
    // The first button with the id; no such button keeps the selection.
    virtual void SelectButton(int commandId);
    virtual void Layout();

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

    std::vector<ToolbarButton> mButtons;
    int mState = PANEL_CLOSED;  // a PanelState
    int mSelected = 0;
    int mHovered = -1;
    int mTooltipState = TOOLTIP_NONE;
    int mTooltipWait = 0;  // fifth ticks the mouse has rested
    int mTooltipX = 0;
    int mTooltipY = 0;
    int mOpenX = 0;
    int mClosedX = 0;
    int mButtonWidth = 32;
    int mButtonHeight = 32;
    int mSeparatorWidth = 12;
    int mMargin = 4;
    PanelFont mFont;

private:
    // A tool button, not a separator, at the index.
    bool IsTool(int index) const;
    // The button drawn at the rectangle: its image tinted, or the bevel without one.
    void DrawButton(Lumo::Graphics* g, const ToolbarButton& button, const Lumo::Rect& rect, const Lumo::Color& tint,
                    int bevel);
    void TooltipWaits(int x, int y);
};
} // namespace KorvoEdit
