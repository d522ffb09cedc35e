#pragma once

#include "editor/IEditorPlugin.h"
#include "editor/LayerPane.h"
#include "game/rooms/nav/HotSpot.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class Image;
}

namespace GameState
{
class NavRoomModel;

// The developer's editor of a navigation scene's hot spots, owned by the scene's model and bound
// to F3 by the navigation room view. Edits go straight into the model's hot-spot list; when the
// editor leaves the screen with changes it asks whether to write them to the scene's file or to
// read the file again. Three modes, chosen on the ribbon: new hot spot (left clicks add points,
// a right click ends it with the action chooser), edit points (a press on an edge inserts a
// point), selection.
class HotSpotEditor : public KorvoEdit::IEditorPlugin, public KorvoEdit::LayerPaneListener
{
public:
    enum Mode
    {
        MODE_NEW,
        MODE_EDIT_POINTS,
        MODE_SELECTION,
    };
    enum
    {
        KEY_DELETE = 46,
        BUTTON_LEFT = 0,
        BUTTON_RIGHT = 1,
    };

    explicit HotSpotEditor(NavRoomModel* model);
    ~HotSpotEditor() override;

    // The actions offered for a hot spot: those the room script registered, in name order.
    virtual void SetActionList(std::vector<std::string> names);
    const std::vector<std::string>& GetActionList() const { return mActionNames; }
    // One line per hot spot: its action.
    virtual void RefreshLayerList();
    // Selects the hot spot (-1 or a bad index: none) and shows its rows in the properties pane.
    virtual void ShowProperties(int index);

    void ToolButtonClicked(int commandId) override { SetToolMode(commandId); }
    void SetToolMode(int mode);
    void Activate() override;
    void Deactivate() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void KeyUp(int key) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    // The z-order buttons mean nothing for hot spots.
    void MoveLayerForward(int line) override {}
    void SendLayerToBack(int line) override {}
    void BringLayerToFront(int line) override {}
    void MoveLayerBackward(int line) override {}
    void LayerSelected(int line) override { ShowProperties(line); }

    // Set by mouse and key edits; edits in the pane and the chooser are found by comparing the
    // hot spots with those of the last activation, save or reload.
    bool IsModified() const;
    int GetMode() const { return mMode; }
    int GetSelectedHotSpot() const { return mSelected; }
    int GetSelectedPoint() const { return mSelectedPoint; }
    KorvoEdit::LayerPane* GetLayerPane() const { return mLayerPane.get(); }

private:
    // Whether the index names a hot spot, and that hot spot.
    bool IsHotSpot(int index) const;
    HotSpot& Spot(int index);
    // The shared rows stop pointing into the hot-spot list when this editor bound them.
    void UnbindRows();
    // The question on leaving, and the save or the reload it answers for.
    void AskToSave();
    // Takes our images and pane out of the shell's ribbon and dock.
    void LeaveShell();

    NavRoomModel* mModel;  // not owned
    std::vector<std::string> mActionNames;
    std::unique_ptr<KorvoEdit::LayerPane> mLayerPane;
    std::array<std::unique_ptr<Lumo::Image>, 3> mRibbonImages;  // by command id
    std::vector<HotSpot> mBaseline;  // the hot spots as last activated, saved or reloaded
    bool mHasBaseline = false;
    bool mModified = false;
    int mMode = MODE_SELECTION;
    int mSelected = -1;
    int mSelectedPoint = -1;
    int mLastX = 0;
    int mLastY = 0;
    bool mDraggingPolygon = false;
    bool mDraggingPoint = false;
    // Cleared by the destructor: a modal wait that outlives the editor touches nothing after.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
} // namespace GameState
