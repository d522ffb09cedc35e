/*
 * Edits the hot spots of a navigation room inside the editor shell: on activation it adds mode
 * buttons to the ribbon and a layer pane to the dock, it draws the model's polygons, and it turns
 * mouse and key input into selecting, dragging, adding and deleting spots and points. The Action,
 * Text and Cursor property rows are shared by all editors and point straight into the model's
 * hot-spot vector, so each step that changes or may reallocate that vector unbinds or rebinds them
 * first. Changes are tracked by a flag and by comparison with a baseline copy taken on activation.
 * A shared alive flag lets code that runs after a modal box tell whether the editor was destroyed
 * meanwhile.
 */
#include "game/rooms/nav/HotSpotEditor.h"

#include "game/rooms/MasterGameState.h"

#include "editor/EditorScreen.h"
#include "editor/EditorShell.h"
#include "editor/PropertiesPane.h"
#include "editor/PropertyTypes.h"
#include "editor/ToolDock.h"
#include "editor/ToolRibbonBar.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/MessageBoxes.h"
#include "game/base/dialogs/SelectActionDlg.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/nav/NavRoomModel.h"

#include <algorithm>
#include <utility>

namespace GameState
{
namespace
{
// How near a click must fall to a point of the selected polygon to grab it; passed to PointNear.
constexpr float kPickRadius = 6.0f;
constexpr int kListLead = 24;  // lines kept above the selected one when the list scrolls to it

const char* const kQuestion = "Hotspots have been modified.  Would you like to save the changes?";

struct RibbonButton
{
    int mId;
    const char* mCaption;
    const char* mImage;
};
const RibbonButton kRibbonButtons[] = {
    {HotSpotEditor::MODE_SELECTION, "Selection Mode", "images/selection"},
    {HotSpotEditor::MODE_EDIT_POINTS, "Edit Mode", "images/point"},
    {HotSpotEditor::MODE_NEW, "New Hotspot", "images/new"},
};

// The Cursor row's choices; each pair carries its own code, so their order differs from the enum's
// and only shapes the menu.
const std::pair<const char*, int> kCursorValues[] = {
    {"NONE", HotSpot::kNone},     {"UP", HotSpot::kUp},           {"DOWN", HotSpot::kDown},
    {"LEFT", HotSpot::kLeft},     {"RIGHT", HotSpot::kRight},     {"FORWARD", HotSpot::kForward},
    {"BACK", HotSpot::kBack},     {"PICKUP", HotSpot::kPickup},   {"INTERACT", HotSpot::kInteract},
    {"DISABLED", HotSpot::kDisabled},
};

// The "Action", "Text" and "Cursor" rows every hot-spot editor shares. They point into one
// editor's hot-spot list at a time, and never into one that changed: the editor that bound them
// binds them anew or unbinds them whenever its list changes, and when it dies.
struct SharedRows
{
    KorvoEdit::SharedPropertyRef mActionRef;
    KorvoEdit::SharedPropertyRef mTextRef;
    KorvoEdit::SharedPropertyRef mCursorRef;
    KorvoEdit::DropDownStringProperty* mAction = nullptr;
    KorvoEdit::StringProperty* mText = nullptr;
    KorvoEdit::EnumProperty* mCursor = nullptr;
    const HotSpotEditor* mBoundBy = nullptr;
    const HotSpot* mBoundSpot = nullptr;
    int mEditors = 0;  // the rows go with the last editor

    void Make()
    {
        // The rows are made once and reused by later calls until Release drops them.
        if (mAction)
            return;
        mAction = new KorvoEdit::DropDownStringProperty("Action", nullptr);
        mActionRef = KorvoEdit::SharedPropertyRef::Make(mAction);
        mText = new KorvoEdit::StringProperty("Text", nullptr);
        mTextRef = KorvoEdit::SharedPropertyRef::Make(mText);
        mCursor = new KorvoEdit::EnumProperty("Cursor", nullptr);
        mCursorRef = KorvoEdit::SharedPropertyRef::Make(mCursor);
    }
    void Bind(const HotSpotEditor* editor, HotSpot* spot)
    {
        // Without a spot the rows count as bound by no editor, so no editor's UnbindRows or Update
        // takes them as its own.
        mBoundBy = spot ? editor : nullptr;
        mBoundSpot = spot;
        if (!mAction)
            return;
        // The rows write straight into the spot's fields, so these pointers hold only while the
        // hot-spot vector keeps its storage.
        mAction->mValue = spot ? &spot->mAction : nullptr;
        mText->mValue = spot ? &spot->mMouseOverText : nullptr;
        mCursor->mValue = spot ? &spot->mCursor : nullptr;
    }
    void Release()
    {
        Bind(nullptr, nullptr);
        mActionRef.Release();
        mTextRef.Release();
        mCursorRef.Release();
        mAction = nullptr;
        mText = nullptr;
        mCursor = nullptr;
    }
};

SharedRows& Rows()
{
    // One set for the whole program, made on first use.
    static SharedRows rows;
    return rows;
}

// What the file keeps of a hot spot.
bool SameInFile(const HotSpot& a, const HotSpot& b)
{
    // mEnabled is left out, so toggling it alone does not count as a change.
    return a.mPolygon == b.mPolygon && a.mAction == b.mAction && a.mMouseOverText == b.mMouseOverText &&
           a.mCursor == b.mCursor;
}

KorvoEdit::EditorShell* Shell()
{
    return KorvoEdit::EditorShell::Instance();
}

KorvoEdit::PropertiesPane* PropertiesPane()
{
    return Shell() ? Shell()->GetPropertiesPane() : nullptr;
}

KorvoEdit::ToolRibbonBar* Ribbon()
{
    return Shell() ? Shell()->GetToolRibbonBar() : nullptr;
}

KorvoEdit::ToolDock* Dock()
{
    return Shell() ? Shell()->GetToolDock() : nullptr;
}

// Nothing below a modal box updates while it is open: the room and its model, which own the
// editor that asks, cannot be closed by the game running underneath.
class FreezeBelowModal
{
public:
    // Without an app or widget manager nothing is changed, and the destructor restores nothing.
    FreezeBelowModal() : mManager(Lumo::gLumoApp ? Lumo::gLumoApp->mWidgetManager.get() : nullptr)
    {
        if (!mManager)
            return;
        mSaved = mManager->mDefaultBelowModalRemoveMask;
        // Adding the update flag to the mask that widgets below a modal lose stops their Update
        // while the box runs; the destructor puts the saved mask back.
        mManager->mDefaultBelowModalRemoveMask |= Lumo::WIDGETFLAGS_UPDATE;
    }
    ~FreezeBelowModal()
    {
        if (mManager)
            mManager->mDefaultBelowModalRemoveMask = mSaved;
    }

private:
    Lumo::WidgetManager* mManager;
    int mSaved = 0;
};
} // namespace

HotSpotEditor::HotSpotEditor(NavRoomModel* model) : mModel(model)
{
    Resize(0, 0, KorvoEdit::ScreenWidth(), KorvoEdit::ScreenHeight());
    // Counts live editors so that the last destructor releases the shared rows.
    ++Rows().mEditors;
}

// The alive flag is cleared first, so a modal box still open in AskToSave or MouseUpButton returns
// without touching this editor; then the rows and shell parts are let go.
HotSpotEditor::~HotSpotEditor()
{
    *mAlive = false;
    UnbindRows();
    LeaveShell();
    if (--Rows().mEditors == 0)
        Rows().Release();
}

void HotSpotEditor::LeaveShell()
{
    if (KorvoEdit::ToolRibbonBar* ribbon = Ribbon())
    {
        // Our buttons, or buttons showing our pictures, which go with us.
        const bool ours = Shell()->GetActivePlugin() == this ||
                          std::any_of(ribbon->mButtons.begin(), ribbon->mButtons.end(), [this](const auto& button) {
                              return std::any_of(mRibbonImages.begin(), mRibbonImages.end(), [&button](const auto& image) {
                                  return image && image.get() == button.mImage;
                              });
                          });
        // Buttons are cleared only when this editor is the active plugin or a button shows one of
        // its images, which are freed with it; another plugin's buttons stay.
        if (ours)
            ribbon->RemoveAllButtons();
    }
    KorvoEdit::ToolDock* dock = Dock();
    // The dock is cleared only when it holds this editor's layer pane.
    if (dock && mLayerPane &&
        std::any_of(dock->mPanes.begin(), dock->mPanes.end(),
                    [this](const KorvoEdit::ToolDock::Pane& pane) { return pane.mWidget == mLayerPane.get(); }))
        dock->RemoveAllPanes();
}

void HotSpotEditor::SetActionList(std::vector<std::string> names)
{
    mActionNames = std::move(names);
}

bool HotSpotEditor::IsHotSpot(int index) const
{
    // The bounds check made before each Spot call; false without a model.
    return mModel && index >= 0 && index < static_cast<int>(mModel->GetHotSpots().size());
}

HotSpot& HotSpotEditor::Spot(int index)
{
    return mModel->GetHotSpots()[static_cast<size_t>(index)];
}

void HotSpotEditor::UnbindRows()
{
    if (Rows().mBoundBy == this)
        Rows().Bind(nullptr, nullptr);
}

bool HotSpotEditor::IsModified() const
{
    // Once the flag is set, or without a baseline, the flag alone answers; otherwise the list is
    // compared with the baseline by SameInFile, so a different count of spots counts as changed
    // and an edit undone by hand does not.
    if (mModified || !mModel || !mHasBaseline)
        return mModified;
    const std::vector<HotSpot>& spots = mModel->GetHotSpots();
    return !std::equal(spots.begin(), spots.end(), mBaseline.begin(), mBaseline.end(), SameInFile);
}

void HotSpotEditor::SetToolMode(int mode)
{
    mMode = mode;
    if (mode == MODE_NEW)
    {
        // The next click starts a hot spot; the rows of the last one go.
        ShowProperties(-1);
        mSelectedPoint = -1;
    }
}

void HotSpotEditor::Activate()
{
    Lumo::Font* font = KorvoEdit::EditorPaneFont();
    KorvoEdit::PropertiesPane* pane = PropertiesPane();
    KorvoEdit::ToolRibbonBar* ribbon = Ribbon();
    KorvoEdit::ToolDock* dock = Dock();
    UnbindRows();
    if (pane)
    {
        pane->Clear();
        pane->SetFont(font);
    }
    if (ribbon)
        ribbon->RemoveAllButtons();
    if (dock)
        dock->SetFont(font);

    for (const RibbonButton& button : kRibbonButtons)
    {
        // Images load once and are reused until Deactivate frees them.
        if (!mRibbonImages[button.mId] && Lumo::gLumoApp)
            mRibbonImages[button.mId].reset(Lumo::gLumoApp->GetImage(button.mImage));
    }
    if (ribbon)
    {
        ribbon->RemoveAllButtons();
        for (const RibbonButton& button : kRibbonButtons)
            ribbon->AddButton(button.mId, button.mCaption, mRibbonImages[button.mId].get());
    }

    if (!mLayerPane)
        mLayerPane = std::make_unique<KorvoEdit::LayerPane>(this);
    mLayerPane->SetFont(font);
    if (dock)
        dock->AddPane("Hot Spots", mLayerPane.get());
    RefreshLayerList();

    // The list as it stands on activation becomes the baseline that IsModified compares with.
    if (mModel)
        mBaseline = mModel->GetHotSpots();
    mHasBaseline = mModel != nullptr;
}

void HotSpotEditor::Deactivate()
{
    UnbindRows();
    if (KorvoEdit::PropertiesPane* pane = PropertiesPane())
        pane->Clear();
    if (KorvoEdit::ToolRibbonBar* ribbon = Ribbon())
        ribbon->RemoveAllButtons();
    if (KorvoEdit::ToolDock* dock = Dock())
        dock->RemoveAllPanes();
    for (auto& image : mRibbonImages)
        image.reset();
}

void HotSpotEditor::AddedToManager(Lumo::WidgetManager* manager)
{
    IEditorPlugin::AddedToManager(manager);
    manager->SetFocus(this);
}

void HotSpotEditor::RemovedFromManager(Lumo::WidgetManager* manager)
{
    IEditorPlugin::RemovedFromManager(manager);
    mSelected = -1;
    mSelectedPoint = -1;
    mMode = MODE_SELECTION;
    mDraggingPoint = false;
    mDraggingPolygon = false;
    // The rows may outlive a reload below; they must not point into the list it replaces.
    UnbindRows();
    if (mModel && IsModified())
        AskToSave();
}

void HotSpotEditor::AskToSave()
{
    // This copy outlives the editor if it is destroyed while the box is open; the check after the
    // box relies on it.
    const std::shared_ptr<bool> alive = mAlive;
    FreezeBelowModal freeze;
    // A Lua timer still runs below the box: a room it lets go stays alive until the box returns.
    RoomDeletionHold hold;
    const bool yes = GameScreens::ShowConfirmBox(kQuestion, this);
    // The editor or its model may be gone once the box returns.
    if (!*alive || !mModel)
        return;
    if (yes && !mModel->SaveNavLayer())
    {
        // The edits stay in the scene and the flag stays set: the next leave asks again.
        mModified = true;
        GameScreens::ShowMessageBox("The hot spots could not be saved to \"" + mModel->GetNavLayerPath() + "\".", this);
        return;
    }
    // A good save and a refusal both clear the flag; a refusal also reloads the layer from its
    // file, and either way the baseline becomes the list as it now stands.
    mModified = false;
    if (!yes)
    {
        mModel->LoadNavLayer();
        RefreshLayerList();
    }
    mBaseline = mModel->GetHotSpots();
}

void HotSpotEditor::RefreshLayerList()
{
    if (!mLayerPane || !mLayerPane->GetList())
        return;
    Lumo::ListWidget* list = mLayerPane->GetList();
    // One line per spot, in model order and captioned by its action, so a list index is a spot
    // index.
    list->RemoveAll();
    if (!mModel)
        return;
    for (const HotSpot& spot : mModel->GetHotSpots())
        list->AddLine(spot.mAction, false);
}

void HotSpotEditor::ShowProperties(int index)
{
    // Any index outside the list, such as a click on empty space, clears the selection.
    if (!IsHotSpot(index))
        index = -1;
    mSelected = index;
    UnbindRows();
    KorvoEdit::PropertiesPane* pane = PropertiesPane();
    if (pane)
        pane->Clear();
    RefreshLayerList();
    if (mLayerPane && mLayerPane->GetList())
    {
        Lumo::ListWidget* list = mLayerPane->GetList();
        list->SetSelect(index);
        // Keeps kListLead lines above the selected one: index 30 gives top 6, while indexes below
        // 24 and -1 give 0.
        const double top = std::max(index - kListLead, 0);
        if (list->mScrollbar)
            list->mScrollbar->SetValue(top);
        list->ScrollPositionChanged(1, top);
    }
    if (index == -1)
        return;

    SharedRows& rows = Rows();
    rows.Make();
    rows.Bind(this, &Spot(index));
    // Choices are rebuilt on each selection, so the current action list always shows.
    rows.mAction->ClearChoices();
    for (const std::string& name : mActionNames)
        rows.mAction->AddChoice(name);
    rows.mCursor->ClearValues();
    for (const auto& value : kCursorValues)
        rows.mCursor->AddValue(value.first, value.second);
    if (!pane)
        return;
    pane->AddProperty(rows.mActionRef, -1);
    pane->AddProperty(rows.mTextRef, -1);
    pane->AddProperty(rows.mCursorRef, -1);
    pane->Relayout();
    pane->Relayout();
    pane->ExpandAll();
    pane->Relayout();
}

void HotSpotEditor::Update()
{
    IEditorPlugin::Update();
    // The model may change the list under the editor (a scene loaded again): the selection and
    // the rows follow it.
    const bool rowsMoved = Rows().mBoundBy == this && (!IsHotSpot(mSelected) || Rows().mBoundSpot != &Spot(mSelected));
    if (rowsMoved || (mSelected != -1 && !IsHotSpot(mSelected)))
        ShowProperties(mSelected);
    // ShowProperties above leaves mSelected valid or -1, so Spot is reached only with a valid
    // index; a point past the polygon's end is dropped.
    if (mSelectedPoint != -1 && (mSelected == -1 || mSelectedPoint >= static_cast<int>(Spot(mSelected).mPolygon.size())))
        mSelectedPoint = -1;
}

void HotSpotEditor::Draw(Lumo::Graphics* g)
{
    if (!mModel)
        return;
    mModel->DrawHotSpots(g, mSelected);
    g->SetColor(Lumo::Color(170, 255, 170));
    mModel->DrawPoints(mSelected, g, mSelectedPoint);
}

void HotSpotEditor::MouseDownButton(int x, int y, int button, int clickCount)
{
    mLastX = x;
    mLastY = y;
    if (mMode == MODE_NEW || !mModel)
        return;
    const int hit = mModel->HotSpotAt(x, y);
    // With no spot selected, a click only selects; no drag starts.
    if (!IsHotSpot(mSelected))
    {
        ShowProperties(hit);
        mDraggingPoint = false;
        mDraggingPolygon = false;
        return;
    }
    const Lumo::TPoint<int> at(x, y);
    const int point = mModel->PointNear(mSelected, x, y, kPickRadius);
    const int edge = mModel->EdgeNear(mSelected, at);
    // Order of preference: grab a nearby point; in edit mode, insert a point on a nearby edge and
    // drag it; select another spot or none; else drag the whole polygon.
    if (point >= 0)
    {
        mSelectedPoint = point;
        mDraggingPoint = true;
    }
    else if (edge >= 0 && mMode == MODE_EDIT_POINTS)
    {
        mSelectedPoint = mModel->InsertPoint(mSelected, edge, at);
        mDraggingPoint = true;
    }
    else if (hit != mSelected)
    {
        ShowProperties(hit);
        mSelectedPoint = -1;
        mDraggingPoint = false;
        mDraggingPolygon = false;
    }
    else
    {
        mDraggingPolygon = true;
    }
}

void HotSpotEditor::MouseDrag(int x, int y)
{
    if (!IsHotSpot(mSelected))
        return;
    std::vector<Lumo::TPoint<int>>& polygon = Spot(mSelected).mPolygon;
    if (mDraggingPoint && mSelectedPoint >= 0 && mSelectedPoint < static_cast<int>(polygon.size()))
    {
        // A dragged point jumps to the mouse, while the polygon below moves by the change since
        // the last position.
        polygon[static_cast<size_t>(mSelectedPoint)] = Lumo::TPoint<int>(x, y);
        mModified = true;
    }
    else if (mDraggingPolygon)
    {
        for (Lumo::TPoint<int>& p : polygon)
        {
            // Moving from (100,50) to (104,48) shifts every point by (4,-2); the new position is
            // then the base of the next step.
            p.mX += x - mLastX;
            p.mY += y - mLastY;
        }
        mLastX = x;
        mLastY = y;
        mModified = true;
    }
}

void HotSpotEditor::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mWidgetManager)
        mWidgetManager->SetFocus(this);
    mDraggingPoint = false;
    mDraggingPolygon = false;
    if (button == BUTTON_RIGHT)
    {
        // In new-spot mode a right click ends the spot being drawn and asks for its action.
        if (mMode == MODE_NEW && IsHotSpot(mSelected))
        {
            const std::shared_ptr<bool> alive = mAlive;
            auto* chooser = new Dialogs::SelectActionDlg();
            chooser->mTargetY = mHeight / 2 - 200;
            for (const std::string& name : mActionNames)
                chooser->AddAction(name);
            mMouseVisible = false;
            // The index is kept so that the answer goes only to the spot selected when the chooser
            // opened.
            const int chosenFor = mSelected;
            const std::string action = chooser->Run();
            // The editor may have been destroyed while the chooser ran; then none of it is
            // touched.
            if (!*alive)
                return;
            mMouseVisible = true;
            // The list may have changed while the chooser was open.
            if (!action.empty() && chosenFor == mSelected && IsHotSpot(mSelected))
            {
                Spot(mSelected).mAction = action;
                RefreshLayerList();
                if (mLayerPane && mLayerPane->GetList())
                    mLayerPane->GetList()->SetSelect(mSelected);
            }
        }
        // Any right click returns to selection mode and marks that button in the ribbon.
        mMode = MODE_SELECTION;
        if (KorvoEdit::ToolRibbonBar* ribbon = Ribbon())
            ribbon->SelectButton(MODE_SELECTION);
        return;
    }
    if (button != BUTTON_LEFT || mMode != MODE_NEW || !mModel)
        return;
    if (!IsHotSpot(mSelected))
    {
        std::vector<HotSpot>& spots = mModel->GetHotSpots();
        // The first left click in new-spot mode starts a spot with one point; later clicks append
        // points to it.
        spots.emplace_back();
        spots.back().mPolygon.emplace_back(x, y);
        // The list grew, and may have moved: the rows are bound anew.
        ShowProperties(static_cast<int>(spots.size()) - 1);
    }
    else
    {
        Spot(mSelected).mPolygon.emplace_back(x, y);
    }
    mModified = true;
}

void HotSpotEditor::KeyUp(int key)
{
    // Delete acts on key release and only with a spot selected.
    if (key != KEY_DELETE || !IsHotSpot(mSelected))
        return;
    std::vector<Lumo::TPoint<int>>& polygon = Spot(mSelected).mPolygon;
    // In edit mode with a point selected only that point goes; otherwise the whole spot is erased.
    if (mMode == MODE_EDIT_POINTS && mSelectedPoint >= 0 && mSelectedPoint < static_cast<int>(polygon.size()))
    {
        polygon.erase(polygon.begin() + mSelectedPoint);
    }
    else
    {
        // The rows are unbound before the erase, which shifts later spots and would leave them
        // pointing at the wrong spot or past the end.
        UnbindRows();
        std::vector<HotSpot>& spots = mModel->GetHotSpots();
        spots.erase(spots.begin() + mSelected);
        RefreshLayerList();
        ShowProperties(-1);
    }
    mModified = true;
    mSelectedPoint = -1;
}
} // namespace GameState
