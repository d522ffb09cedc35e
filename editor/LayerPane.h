#pragma once

#include "editor/EditorScreen.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/Widget.h"

#include <array>
#include <memory>

namespace Lumo
{
class ButtonWidget;
class Image;
class ListWidget;
class ScrollbarWidget;
}

namespace KorvoEdit
{
// What a plug-in hears of its layer pane: a z-order button or a line chosen, with the list's
// selected line (-1 when none) or the line clicked.
class LayerPaneListener
{
public:
    virtual ~LayerPaneListener() = default;

    virtual void MoveLayerForward(int line) = 0;
    virtual void SendLayerToBack(int line) = 0;
    virtual void BringLayerToFront(int line) = 0;
    virtual void MoveLayerBackward(int line) = 0;
    virtual void LayerSelected(int line) = 0;
};

// A dock pane listing the layers of what a plug-in edits, one line each, with four buttons that
// move a layer in the z-order. It holds no layer data: the plug-in fills the list and decides
// what a click selects. Without a listener a clicked line selects itself.
class LayerPane : public Lumo::Widget, public Lumo::ButtonListener, public Lumo::ListListener
{
public:
    enum
    {
        BUTTON_SEND_BACK = 0,
        BUTTON_MOVE_FORWARD = 1,
        BUTTON_BRING_FRONT = 2,
        BUTTON_MOVE_BACKWARD = 3,
        kWidth = 175,
        kButtonSize = 32,
        kListWidth = 160,
    };

    explicit LayerPane(LayerPaneListener* listener);
    ~LayerPane() override;

    // Null makes the pane's own "Arial" 12; the list takes the font and its height changes with it.
    virtual void SetFont(Lumo::Font* font);
    virtual Lumo::Font* GetFont();
    virtual void CreateChildren();
    virtual void DrawGradient(Lumo::Graphics* g);

    void Draw(Lumo::Graphics* g) override;
    void ButtonClick(int id) override;
    void ListClicked(int id, int lineIndex, int clickCount) override;

    Lumo::ListWidget* GetList() const { return mList.get(); }
    Lumo::ButtonWidget* GetButton(int id) const { return mButtons[id].get(); }

    LayerPaneListener* mListener;  // not owned; may be null

private:
    void PlaceList();

    PanelFont mFont;
    std::unique_ptr<Lumo::ListWidget> mList;
    std::unique_ptr<Lumo::ScrollbarWidget> mScrollbar;
    std::array<std::unique_ptr<Lumo::ButtonWidget>, 4> mButtons;
    std::array<std::unique_ptr<Lumo::Image>, 4> mImages;  // by button id
};
} // namespace KorvoEdit
