#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/graphics/SharedImage.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"
#include "game/base/InventoryDB.h"
#include "game/rooms/ho/HOList.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lumo
{
class ButtonWidget;
class Image;
} // namespace Lumo

namespace GameScreens
{
// One inventory item in the drawer: its slot, where on the curve it stands and how big it is.
struct InvItemCell
{
    int mPosition = 6;       // 1..5 visible, 0 and 6 beyond the ends
    double mPathIndex = 0;   // keeps its fraction so that slow frames still move it
    float mSize = 20.0f;
    Lumo::Rect mRect;
    bool mRemoving = false;
    bool mSelected = false;
    float mBounceHeight = 0.0f;  // of the selected cell above its slot
    float mBounceSpeed = 0.0f;
    float mBounceAmplitude = 0.0f;
    GameState::InventoryItemPtr mItem;
    // Scripts add items by key alone; a key that names a picture shows that picture.
    Lumo::SharedImageHandle mKeyImage;

    // The item's own picture, else the key's; null for neither.
    Lumo::Image* GetImage() const;
    void StartBounce();
    void StepBounce(float f);
};

// An entry of the hidden-object list as the drawer shows it.
struct HOListItem
{
    std::string mName;
    int mCount = 0;
    bool mFound = false;
    bool mDone = false;
    float mProgress = 0.0f;  // of the cross-out stroke, 0..100
    float mTimer = 0.0f;
    Lumo::FloatColor mColor{1, 1, 1, 1};
    Lumo::FloatColor mStep;
};

// The panel at the bottom of the game screen: the list of items to find (mode 0) or the
// inventory laid along a curve with a magnifying dock (mode 1).
class DrawerWidget : public Lumo::Widget,
                     public Lumo::ButtonListener,
                     public GameState::InventoryDBEventListener,
                     public GamePlay::HOListListener
{
public:
    using Point = std::pair<double, double>;
    using Table = std::vector<std::pair<int, float>>;  // seven (path index, size) by position

    DrawerWidget();
    ~DrawerWidget() override;

    // The curve file's points; a damaged file gives the whole points it holds, none that are not
    // finite, and nothing for a count of 0 or less.
    static std::vector<Point> ParsePath(const uint8_t* data, size_t length);
    static std::vector<Table> BuildTables(int pointCount);

    void SetMode(int mode);
    void QueueCommand(int code);
    // The script's request to show the inventory. Made while the list shows, it waits for
    // inventory mode: the mode change would otherwise take the panel straight down again.
    void OpenInventory();
    int GetState() const { return mState; }
    int GetMode() const { return mMode; }
    bool IsOpen() const { return mOpen; }
    // The highest screen row the drawer covers while it is up and shown (its panel's top, or a
    // cell's riding above it); far below the screen while it is down or hidden. What must not lie
    // on the drawer stands above it.
    int CoveredTop();
    // CoveredTop's answer where the drawer covers nothing.
    static constexpr int kCoversNothing = std::numeric_limits<int>::max() / 2;
    void SetHOList(GamePlay::HOList* list) { mList = list; }
    void SetPath(std::vector<Point> path);

    // The inventory's events.
    void SetInventory(GameState::InventoryDB* inventory) override;
    void OnItemAdded(GameState::InventoryItemPtr item) override;
    void OnItemRemoved(GameState::InventoryItemPtr item) override;
    void OnInventoryCleared() override;
    void OnItemSelected(GameState::InventoryItemPtr item) override;
    void OnItemUnselected(GameState::InventoryItemPtr item) override;
    void OnSelectionsCleared() override;

    // The list's events.
    void OnListRebuilt() override;
    void OnEntryFound(const std::string& name) override;
    void SetEntryCount(const std::string& name, int count) override;
    bool HasEntry(const std::string& name) override;

    void ButtonClick(int id) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseUpButton(int x, int y, int button, int count) override;
    bool IsPointVisible(int x, int y) override;
    void Update() override;
    void UpdateFraction(float fraction) override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;

    const std::vector<InvItemCell>& GetCells() const { return mCells; }
    const std::vector<HOListItem>& GetEntries() const { return mEntries; }
    const std::vector<Lumo::Rect>& GetListSlots() const { return mSlots; }
    // The table the cells head for: the held item's slot swells while it is in view, else the slot
    // under the pointer, else none (table 0).
    int GetCurrentTable() const;
    // The handle that opens and closes the drawer, in its own coordinates.
    const Lumo::Rect& GetHandle() const { return mHandle; }
    Lumo::ButtonWidget* GetArrow(int id) const { return id == 0 ? mLeft.get() : mRight.get(); }

    void Relayout();
    void UpdateAnimation(float f);
    void DrawList(Lumo::Graphics* g);
    void DrawListEntry(Lumo::Graphics* g, int index);
    void DrawCells(Lumo::Graphics* g);
    // The item's picture fitted into the cell; under the pointer it glows and its description
    // shows in a band at the top of the screen.
    void DrawCellItem(Lumo::Graphics* g, Lumo::Image* image, const Lumo::Rect& rect, int index);

private:
    void CreateArrowButtons();
    void PlaceArrows();
    void BuildListSlots();
    void NextMode();
    void NextCommand();
    void StepState();
    void AddCell(GameState::InventoryItemPtr item);
    // Notes the slot under the pointer (0 for none).
    void ChooseTable(int x, int y);
    int CellAt(int x, int y) const;  // the visible cell under the point, or -1
    void SetArrowShown(Lumo::ButtonWidget* arrow, bool shown);
    void DrawDescription(Lumo::Graphics* g, const std::string& text);

    int mState = 5;
    int mMode = 2;
    bool mOpen = false;
    bool mHandleHover = false;
    bool mMoving = false;
    bool mOpenInInventoryMode = false;
    std::deque<int> mCommands;
    std::deque<int> mModes;
    Lumo::Rect mHandle{358, 54, 136, 42};
    std::vector<Point> mPath;
    std::vector<Table> mTables;
    // The slot under the pointer while the pointer is over the drawer, 0 otherwise. What is held
    // is read from the cells each time, never kept here, so no slot stays swollen for an item that
    // has gone.
    int mHoverTable = 0;
    std::vector<InvItemCell> mCells;
    std::vector<HOListItem> mEntries;
    std::vector<Lumo::Rect> mSlots;
    GamePlay::HOList* mList = nullptr;  // not owned
    std::unique_ptr<Lumo::ButtonWidget> mLeft;
    std::unique_ptr<Lumo::ButtonWidget> mRight;
    int mUpdates = 0;
};
} // namespace GameScreens
