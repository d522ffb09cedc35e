/*
 * Drives the panel at the foot of the screen, which shows either a hidden-object list (mode 0) or
 * the inventory (mode 1). SetMode, OpenInventory and handle clicks queue command codes. Every
 * fifth Update, StepState runs the current state and NextCommand takes the next one. State 5 calls
 * NextMode, which changes mode. Inventory cells ride a curve read from InventoryPath.dat;
 * positions 1–5 are visible, while 0 and 6 lie off the ends. UpdateFraction eases each cell toward
 * the table chosen by the held or hovered cell, Relayout closes gaps and sets the arrows, and Draw
 * paints the pane with either the list or the cells.
 */
#include "game/rooms/DrawerWidget.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Buffer.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/QuipDatabase.h"
#include "game/rooms/TextOverButtonWidget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GameScreens
{
namespace
{
// Fifteen list entries fit, as three rows of five built by BuildListSlots.
constexpr int kSlots = 15;
// The panel's y when lowered and when raised. Their difference of 141 is the band the raised panel
// shows, which PlaceArrows keeps the arrows inside.
constexpr int kDownY = 768;
constexpr int kUpY = 627;
constexpr int kBandWidth = 1024;  // the item description's band at the top of the screen
constexpr int kBandHeight = 62;
// A new count flashes green and fades to white; a found entry fades to grey once its
// strike-through completes.
const Lumo::FloatColor kWhite(1, 1, 1, 1);
const Lumo::FloatColor kGreen(0, 0.8156863f, 0, 1);
const Lumo::FloatColor kGrey(0.7529f, 0.7529f, 0.7529f, 0.9412f);

// Line height and column width of the list, alike for every drawer.
int gLineHeight = 0;
int gColumnWidth = 0;

// Returns a per-unit step, not a colour: AddScaled adds it f times per frame. With share 0.01 and
// mTimer 100, as in SetEntryCount, green reaches white exactly when the timer runs out.
Lumo::FloatColor StepTowards(const Lumo::FloatColor& from, const Lumo::FloatColor& to, float share)
{
    return {(to.mRed - from.mRed) * share, (to.mGreen - from.mGreen) * share, (to.mBlue - from.mBlue) * share,
            (to.mAlpha - from.mAlpha) * share};
}

void AddScaled(Lumo::FloatColor& color, const Lumo::FloatColor& step, float f)
{
    color.mRed += step.mRed * f;
    color.mGreen += step.mGreen * f;
    color.mBlue += step.mBlue * f;
    color.mAlpha += step.mAlpha * f;
}

Lumo::Color ToColor(const Lumo::FloatColor& c)
{
    // Clamping keeps fade overshoot from wrapping a channel past 255 or below 0.
    auto channel = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return Lumo::Color(channel(c.mRed), channel(c.mGreen), channel(c.mBlue), channel(c.mAlpha));
}

// A missing image has zero size, so the panel and the arrows size to nothing instead of failing.
int Width(Lumo::Image* image) { return image ? image->GetWidth() : 0; }
int Height(Lumo::Image* image) { return image ? image->GetHeight() : 0; }

} // namespace

Lumo::Image* InvItemCell::GetImage() const
{
    Lumo::Image* own = mItem ? mItem->GetImage().GetImage() : nullptr;
    // Falls back to the shared image AddCell looked up by the item's name.
    return own ? own : mKeyImage.GetImage();
}

void InvItemCell::StartBounce()
{
    // A leap starts upward at speed 12.
    mBounceSpeed = 12.0f;
    mBounceAmplitude = 12.0f;
    mBounceHeight = 0.0f;
}

void InvItemCell::StepBounce(float f)
{
    // Gravity lowers the speed by 1.5 per call, not scaled by f. Example: the amplitude goes 12 →
    // 6 → 3, and the third landing's 1.5 stops the bounce.
    mBounceHeight += f * mBounceSpeed;
    if (mBounceHeight < 0.0f)
    {
        // Each landing halves the next leap, until it is too small to see.
        mBounceHeight = std::fabs(mBounceHeight);
        mBounceAmplitude *= 0.5f;
        mBounceSpeed = mBounceAmplitude;
        if (mBounceAmplitude <= 1.5f)
            mBounceSpeed = mBounceHeight = mBounceAmplitude = 0.0f;
    }
    if (mBounceHeight > 0.0f)
        mBounceSpeed -= 1.5f;
}

// Order matters: the pane gives the size; font metrics come before the list slots that use them;
// the path comes before the tables sized from it; and the arrows are placed again once the path is
// known.
DrawerWidget::DrawerWidget()
{
    Resize(0, kDownY, Width(IMAGE_ROOM_GUI_VELL_HO_LIST_PANE), Height(IMAGE_ROOM_GUI_VELL_HO_LIST_PANE));
    // The swollen inventory cells may reach above the panel's top edge.
    mClip = false;
    CreateArrowButtons();
    if (FONT_ARIAL_14)
    {
        gLineHeight = FONT_ARIAL_14->GetHeight();
        gColumnWidth = FONT_ARIAL_14->StringWidth("WWWWWWW");
    }
    BuildListSlots();
    Lumo::Buffer buffer;
    if (Lumo::gLumoApp && Lumo::gLumoApp->ReadBufferFromFile("data/HUD/InventoryPath.dat", &buffer))
        mPath = ParsePath(buffer.GetDataPtr(), static_cast<size_t>(buffer.GetDataLen()));
    mTables = BuildTables(static_cast<int>(mPath.size()));
    PlaceArrows();
}

DrawerWidget::~DrawerWidget()
{
    // Children are detached before the arrows are released to SafeDeleteWidget. Releasing the
    // unique_ptrs keeps them from deleting the arrows a second time.
    RemoveAllWidgets(false);
    if (Lumo::gLumoApp)
    {
        Lumo::gLumoApp->SafeDeleteWidget(mLeft.release());
        Lumo::gLumoApp->SafeDeleteWidget(mRight.release());
    }
}

// Format: a little-endian int32 count, then for each point two little-endian doubles, x then y, 16
// bytes in all. Example: 36 bytes hold at most (36-4)/16 = 2 points, whatever the count says.
std::vector<DrawerWidget::Point> DrawerWidget::ParsePath(const uint8_t* data, size_t length)
{
    std::vector<Point> path;
    if (!data || length < 4)
        return path;
    const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                               static_cast<uint32_t>(data[2]) << 16 |
                                               static_cast<uint32_t>(data[3]) << 24);
    if (count <= 0)
        return path;
    // A count beyond the bytes reads only the points present.
    const size_t present = std::min(static_cast<size_t>(count), (length - 4) / 16);
    path.reserve(present);
    for (size_t i = 0; i < present; ++i)
    {
        double xy[2];
        for (int k = 0; k < 2; ++k)
        {
            uint64_t bits = 0;
            // Starting from the highest byte puts the first byte in the lowest bits, which is
            // little-endian order.
            for (int b = 7; b >= 0; --b)
                bits = bits << 8 | data[4 + 16 * i + 8 * k + b];
            std::memcpy(&xy[k], &bits, sizeof(double));
        }
        // A point that is not finite would give cells no place: it is left out.
        if (std::isfinite(xy[0]) && std::isfinite(xy[1]))
            path.emplace_back(xy[0], xy[1]);
    }
    return path;
}

// Builds six tables of (path index, size) for positions 0–6. Table 0 and table 3 are the base,
// centred on n/2; table k for 1, 2, 4 and 5 peaks at position k. Example, n = 1000: base positions
// 1–5 sit at 240, 360, 500, 640 and 760 with sizes 60–100. Table 1 puts position 1 at 290 (size
// 100) and position 2 at 430 (size 80).
std::vector<DrawerWidget::Table> DrawerWidget::BuildTables(int n)
{
    const int c = n / 2;
    const Table base = {{-1, 20.f}, {c - 260, 60.f}, {c - 140, 80.f}, {c, 100.f},
                        {c + 140, 80.f}, {c + 260, 60.f}, {n, 20.f}};
    const int peak[6] = {0, base[1].first + 50, base[2].first + 25, base[3].first, base[4].first - 25,
                         base[5].first - 50};
    // Distance and size of the slots around the peak, by how far they lie from it.
    const int away[5] = {0, 140, 260, 360, 440};
    const float size[5] = {100.f, 80.f, 60.f, 40.f, 20.f};
    std::vector<Table> tables{base};
    for (int k = 1; k <= 5; ++k)
    {
        if (k == 3)
        {
            tables.push_back(base);
            continue;
        }
        Table t = base;
        for (int pos = 1; pos <= 5; ++pos)
        {
            const int d = std::abs(pos - k);
            t[pos] = {peak[k] + (pos < k ? -away[d] : away[d]), size[d]};
        }
        tables.push_back(t);
    }
    return tables;
}

void DrawerWidget::SetPath(std::vector<Point> path)
{
    // Cells keep their current path index and ease toward the new tables.
    mPath = std::move(path);
    mTables = BuildTables(static_cast<int>(mPath.size()));
    PlaceArrows();
}

// Button id 0 is the left arrow and id 1 the right, which ButtonClick relies on. Both start hidden
// until Relayout shows them.
void DrawerWidget::CreateArrowButtons()
{
    auto make = [this](int id, Lumo::Image* normal, Lumo::Image* over, int x) {
        auto arrow = std::make_unique<Lumo::ButtonWidget>(id, this);
        arrow->mNormalImage = normal;
        arrow->mOverImage = over;
        arrow->Resize(x, 0, Width(normal), Height(normal));
        arrow->SetVisible(false);
        AddWidget(arrow.get());
        return arrow;
    };
    mLeft = make(0, IMAGE_ROOM_GUI_INV_SCROLL_LEFT, IMAGE_ROOM_GUI_INV_SCROLL_LEFT_MOUSE_OVER, 78);
    mRight = make(1, IMAGE_ROOM_GUI_INV_SCROLL_RIGHT, IMAGE_ROOM_GUI_INV_SCROLL_RIGHT_MOUSE_OVER,
                  776 - Width(IMAGE_ROOM_GUI_INV_SCROLL_RIGHT));
    PlaceArrows();
}

void DrawerWidget::PlaceArrows()
{
    // Each arrow stands level with its end of the curve, kept inside the band the raised panel
    // shows: an arrow below the screen would leave the items past the fifth out of reach.
    const int shown = kDownY - kUpY;
    // Example: a 40-pixel arrow with its path end at y 200 has its middle clamped to 141-20 = 121.
    // It then stands at y 101 with its bottom at 141.
    auto place = [&](Lumo::ButtonWidget* arrow, const Point* end) {
        if (!arrow)
            return;
        const int h = arrow->mHeight;
        int middle = end ? static_cast<int>(end->second) : shown / 2;
        middle = std::max(h / 2, std::min(middle, shown - (h - h / 2)));
        arrow->Move(arrow->mX, middle - h / 2);
    };
    place(mLeft.get(), mPath.empty() ? nullptr : &mPath.front());
    place(mRight.get(), mPath.empty() ? nullptr : &mPath.back());
}

// Entry i goes to row i/5 and column i%5. Columns are w+2 apart around the panel's centre, shifted
// 36 pixels left, and rows are h+1 apart.
void DrawerWidget::BuildListSlots()
{
    const int h = gLineHeight;
    const int w = gColumnWidth;
    mSlots.clear();
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 5; ++i)
            mSlots.emplace_back(i * (w + 2) + mWidth / 2 - 5 * w / 2 - 36, mHeight - (3 * h + 35) + (h + 1) * r, w, h);
}

// Switching queues a lower (1, which ends in state 5 and so NextMode), then a raise for the list
// or a lower for the inventory. Example: from inventory, SetMode(0) queues 1 and 2; the panel
// drops, changes to list mode and rises.
void DrawerWidget::SetMode(int mode)
{
    if ((mode != 0 && mode != 1) || mode == mMode)
        return;
    mModes.push_back(mode);
    QueueCommand(1);
    QueueCommand(mode == 0 ? 2 : 0);
}

void DrawerWidget::QueueCommand(int code)
{
    if (code >= 0 && code <= 5)
        mCommands.push_back(code);
}

// A pending switch to inventory mode ends lowered, so the flag asks NextMode to queue one more
// raise after that.
void DrawerWidget::OpenInventory()
{
    if (!mOpen)
        QueueCommand(2);
    if (mMode != 1 || !mModes.empty())
        mOpenInInventoryMode = true;
}

void DrawerWidget::NextMode()
{
    if (mModes.empty())
        return;
    mMode = mModes.front();
    mModes.pop_front();
    if (mMode == 0)
    {
        RemoveAllWidgets(false);
    }
    else
    {
        AddWidget(mLeft.get());
        AddWidget(mRight.get());
        // After the mode's own "stay down".
        if (mOpenInInventoryMode)
            QueueCommand(2);
        mOpenInInventoryMode = false;
    }
}

// Returns the screen y of the highest point the open panel covers. A bouncing held cell can reach
// above the panel. Example: panel at 627 with a cell at -20 lifted 10 gives 597.
int DrawerWidget::CoveredTop()
{
    if (!mOpen)
        return kCoversNothing;
    for (Lumo::WidgetContainer* up = this; up; up = up->mParent)
        if (auto* widget = dynamic_cast<Lumo::Widget*>(up); widget && !widget->mVisible)
            return kCoversNothing;
    int top = 0;
    for (const InvItemCell& cell : mCells)
        if (cell.mRect.mWidth > 0 && cell.mRect.mHeight > 0)
            top = std::min(top, cell.mRect.mY - (cell.mSelected ? static_cast<int>(cell.mBounceHeight) : 0));
    return GetAbsolutePosition().mY + top;
}

void DrawerWidget::NextCommand()
{
    // With nothing queued the state stays at 4, and StepState polls again on later steps.
    if (mCommands.empty())
        return;
    mState = mCommands.front();
    mCommands.pop_front();
}

// Moves are immediate jumps. States 0 and 3 lower the panel and idle; 1 lowers, then 5 changes
// mode and takes the next command; 2 raises and idles.
void DrawerWidget::StepState()
{
    switch (mState)
    {
    case 0:
    case 3:
        Move(mX, kDownY);
        mOpen = false;
        mState = 4;
        break;
    case 1:
        Move(mX, kDownY);
        mOpen = false;
        mState = 5;
        break;
    case 2:
        Move(mX, kUpY);
        mOpen = true;
        mState = 4;
        break;
    case 4:
        NextCommand();
        break;
    case 5:
        NextMode();
        NextCommand();
        break;
    default:
        break;
    }
}

void DrawerWidget::Update()
{
    Widget::Update();
    // The post-increment makes the very first update step the state machine.
    if (mUpdates++ % 5 == 0)
        StepState();
    // Without paced fractions (a window) no fraction comes: each update is a whole frame, or the
    // cells would never move and no name would be crossed out.
    if (!Lumo::gLumoApp || !Lumo::gLumoApp->IsFractionPaced())
        UpdateFraction(1.0f);
}

void DrawerWidget::AddCell(GameState::InventoryItemPtr item)
{
    InvItemCell cell;
    cell.mItem = std::move(item);
    if (cell.mItem && !cell.mItem->GetImage().GetImage() && Lumo::gLumoApp)
        cell.mKeyImage = Lumo::gLumoApp->GetSharedImage(cell.mItem->GetName());
    // A new cell starts at position 6, past the right end. Relayout pulls it in one position per
    // pass.
    cell.mPosition = 6;
    cell.mPathIndex = mTables[0][6].first;
    cell.mSize = mTables[0][6].second;
    // A cell built for an item already held (a continued game's, or one chosen while no drawer
    // listened) shows it held, at the pointer too: no selection event comes for it.
    cell.mSelected = cell.mItem && cell.mItem->IsSelected();
    mCells.push_back(std::move(cell));
}

void DrawerWidget::SetInventory(GameState::InventoryDB* inventory)
{
    mCells.clear();
    if (inventory)
        for (int i = 0; i < inventory->GetItemCount(); ++i)
            AddCell(inventory->GetItem(i));
    Relayout();
}

void DrawerWidget::OnItemAdded(GameState::InventoryItemPtr item)
{
    AddCell(std::move(item));
    Relayout();
}

// An item that leaves the inventory (used up while held, say) is held no more: its cell shrinks
// away unmarked, and nothing rides the pointer for it.
void DrawerWidget::OnItemRemoved(GameState::InventoryItemPtr item)
{
    // Every cell holding that item is marked. UpdateFraction shrinks it to zero, and then Relayout
    // erases it.
    for (InvItemCell& cell : mCells)
        if (cell.mItem == item)
        {
            cell.mRemoving = true;
            cell.mSelected = false;
        }
}

void DrawerWidget::OnInventoryCleared()
{
    for (InvItemCell& cell : mCells)
    {
        cell.mRemoving = true;
        cell.mSelected = false;
    }
}

void DrawerWidget::OnItemSelected(GameState::InventoryItemPtr item)
{
    for (InvItemCell& cell : mCells)
    {
        if (cell.mItem != item)
            continue;
        // Only the first matching cell is raised and starts bouncing.
        cell.mSelected = true;
        cell.StartBounce();
        return;
    }
}

void DrawerWidget::OnItemUnselected(GameState::InventoryItemPtr item)
{
    for (InvItemCell& cell : mCells)
        if (cell.mItem == item)
            cell.mSelected = false;
    // Resets the hover table so the cells ease back to the base table until the pointer moves
    // again.
    mHoverTable = 0;
}

void DrawerWidget::OnSelectionsCleared()
{
    for (InvItemCell& cell : mCells)
        cell.mSelected = false;
    mHoverTable = 0;
}

void DrawerWidget::OnListRebuilt()
{
    mEntries.clear();
    if (!mList)
        return;
    for (int i = 0; i < mList->GetItemCount(); ++i)
    {
        HOListItem entry;
        entry.mName = mList->GetItemName(i);
        entry.mCount = mList->GetItemRemaining(i);
        // An entry with nothing left arrives already found and white, so its strike-through starts
        // at once.
        if (entry.mCount <= 0)
        {
            entry.mCount = 0;
            entry.mFound = true;
            entry.mColor = kWhite;
        }
        mEntries.push_back(std::move(entry));
    }
}

void DrawerWidget::OnEntryFound(const std::string& name)
{
    for (HOListItem& entry : mEntries)
        if (entry.mName == name)
            return SetEntryCount(name, entry.mCount - 1);
}

void DrawerWidget::SetEntryCount(const std::string& name, int count)
{
    for (HOListItem& entry : mEntries)
    {
        if (entry.mName != name)
            continue;
        entry.mCount = count;
        entry.mColor = kGreen;
        entry.mStep = StepTowards(kGreen, kWhite, 0.01f);
        entry.mTimer = 100;
        // At zero the entry is found, and UpdateAnimation starts drawing its strike-through.
        if (count <= 0)
            entry.mFound = true;
        return;
    }
}

bool DrawerWidget::HasEntry(const std::string& name)
{
    // Only the first kSlots entries count, since those are the ones drawn.
    const size_t shown = std::min(mEntries.size(), static_cast<size_t>(kSlots));
    return std::any_of(mEntries.begin(), mEntries.begin() + static_cast<std::ptrdiff_t>(shown),
                       [&](const HOListItem& e) { return e.mName == name; });
}

void DrawerWidget::ButtonClick(int id)
{
    const int count = static_cast<int>(mCells.size());
    // Id 1 shifts cells one position left, starting at the cell in position 1, and id 0 shifts
    // them right, starting at the cell in position 5. Relayout then closes gaps and updates the
    // arrows.
    if (id == 1)
    {
        for (int i = 0; i < count; ++i)
        {
            if (mCells[i].mPosition != 1)
                continue;
            for (int j = i; j < count && j <= 5; ++j)
                --mCells[j].mPosition;
            break;
        }
    }
    else if (id == 0)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            if (mCells[i].mPosition != 5)
                continue;
            for (int j = i; j >= 0 && j >= i - 5; --j)
                ++mCells[j].mPosition;
            break;
        }
    }
    Relayout();
}

void DrawerWidget::MouseEnter()
{
    mHandleHover = true;
}

void DrawerWidget::MouseLeave()
{
    mHandleHover = false;
    mHoverTable = 0;
}

void DrawerWidget::MouseMove(int x, int y)
{
    ChooseTable(x, y);
    mHandleHover = mHandle.Contains(x, y);
}

int DrawerWidget::CellAt(int x, int y) const
{
    for (size_t i = 0; i < mCells.size(); ++i)
    {
        const InvItemCell& cell = mCells[i];
        const Lumo::Rect& r = cell.mRect;
        // Only visible positions count. The hit box extends 25 pixels past each side, and the
        // first cell in list order wins where boxes overlap. Coordinates are local to the drawer.
        if (cell.mPosition >= 1 && cell.mPosition <= 5 && r.mX - 25 <= x && x < r.mX - 25 + r.mWidth + 50 &&
            r.mY <= y && y < r.mY + r.mHeight)
            return static_cast<int>(i);
    }
    return -1;
}

void DrawerWidget::ChooseTable(int x, int y)
{
    const int hit = CellAt(x, y);
    mHoverTable = hit < 0 ? 0 : mCells[static_cast<size_t>(hit)].mPosition;
}

int DrawerWidget::GetCurrentTable() const
{
    // The first held cell decides while it stands in a visible slot, wherever the pointer is.
    const auto held = std::find_if(mCells.begin(), mCells.end(), [](const InvItemCell& c) { return c.mSelected; });
    if (held != mCells.end() && held->mPosition >= 1 && held->mPosition <= 5)
        return held->mPosition;
    // A hover value outside the tables falls back to the base table.
    return mHoverTable >= 0 && mHoverTable < static_cast<int>(mTables.size()) ? mHoverTable : 0;
}

void DrawerWidget::MouseUpButton(int x, int y, int button, int count)
{
    // The click clears every selection and then selects the cell's item, unless it was already
    // held. So clicking the held item drops it, and clicking another swaps them.
    if (mMode == 1)
    {
        Lumo::GameServices* services = Lumo::GetGameServices();
        const int hit = CellAt(x, y);
        if (services && hit >= 0 && !mCells[hit].mRemoving && mCells[hit].mItem)
        {
            GameState::InventoryDB& inventory = services->GetInventory();
            const std::string key = mCells[hit].mItem->GetName();
            const bool selected = inventory.IsSelected(key);
            inventory.ClearSelections();
            if (selected)
                inventory.UnSelectItem(key);
            else
                inventory.SetSelected(key);
        }
    }
    // The lowered panel lies wholly below the screen, its handle with it. Only in inventory mode
    // does anything raise it again (the script's OpenInventory); a list the handle lowered would
    // be gone until the game is left, and the next list-mode room would find it still down.
    if (!mHandle.Contains(x, y) || mMode != 1 || !mModes.empty())
        return;
    // The handle toggles the panel. A pending raise is followed by a lower, a pending lower by a
    // raise, and when idle the direction follows mOpen.
    if (mState == 2)
        QueueCommand(3);
    else if (mState == 3)
        QueueCommand(2);
    else if (mState == 4)
        QueueCommand(mOpen ? 3 : 2);
}

bool DrawerWidget::IsPointVisible(int x, int y)
{
    // Only pane pixels with alpha 170 or more belong to the drawer, so clicks on faint parts reach
    // what lies beneath.
    return PixelAlpha(IMAGE_ROOM_GUI_VELL_HO_LIST_PANE, x, y) >= 170;
}

void DrawerWidget::UpdateFraction(float f)
{
    // The list animates only in list mode.
    if (mMode == 0)
        UpdateAnimation(f);
    const int n = static_cast<int>(mPath.size());
    const Table& table = mTables[static_cast<size_t>(GetCurrentTable())];
    // Index and size move at most 5·f per call. Example: f = 1 takes an index from 240 toward 290
    // by 245, 250, and so on. A removed cell's size heads to 0.
    const float move = 5.0f * f;
    bool moved = false;
    for (InvItemCell& cell : mCells)
    {
        if (cell.mPosition < 0 || cell.mPosition > 6)
            continue;
        const auto [targetIndex, targetSize] = table[static_cast<size_t>(cell.mPosition)];
        if (cell.mPathIndex != targetIndex)
        {
            const double remaining = targetIndex - cell.mPathIndex;
            if (std::fabs(remaining) <= move)
                cell.mPathIndex = targetIndex;
            else
                cell.mPathIndex += remaining > 0 ? move : -move;
            moved = true;
        }
        const float wanted = cell.mRemoving ? 0.0f : targetSize;
        if (cell.mSize != wanted)
        {
            if (std::fabs(wanted - cell.mSize) <= move)
                cell.mSize = wanted;
            else
                cell.mSize += wanted > cell.mSize ? move : -move;
            moved = true;
        }
        const int index = static_cast<int>(cell.mPathIndex);
        if (index >= 0 && index < n)
        {
            const double s = cell.mSize;
            const Point& p = mPath[static_cast<size_t>(index)];
            cell.mRect = Lumo::Rect(static_cast<int>(p.first - s / 2), static_cast<int>(p.second - s / 2),
                                    static_cast<int>(s), static_cast<int>(s));
        }
        else
        {
            cell.mRect = Lumo::Rect();
        }
        if (cell.mSelected)
            cell.StepBounce(f);
    }
    // When a motion settles, Relayout runs again. This lets its one-step shifts chain and drops
    // cells that have shrunk away.
    if (!moved && mMoving)
        Relayout();
    mMoving = moved;
    MarkDirty();
}

// Pass one moves any cell more than one position past its predecessor back by one. Example: three
// new cells at 6, 6, 6 become 5, 6, 6, then 4, 5, 6, one pass each time motion settles. The left
// arrow shows when a cell is at 0, the right when a cell stays at 6.
void DrawerWidget::Relayout()
{
    // Cells that shrank away leave once each, found by their flag rather than by stored indices.
    mCells.erase(std::remove_if(mCells.begin(), mCells.end(),
                                [](const InvItemCell& c) { return c.mRemoving && c.mSize <= 0.0f; }),
                 mCells.end());
    SetArrowShown(mLeft.get(), false);
    SetArrowShown(mRight.get(), false);
    // A front cell at 0 or 1 is the baseline for pass one; a front cell further right is compared
    // with 0.
    int b = !mCells.empty() && mCells.front().mPosition <= 1 ? mCells.front().mPosition : 0;
    bool moved = false;
    for (InvItemCell& cell : mCells)
    {
        if (cell.mPosition == 0)
            SetArrowShown(mLeft.get(), true);
        if (cell.mPosition - b > 1)
        {
            --cell.mPosition;
            moved = true;
        }
        b = cell.mPosition;
        if (cell.mPosition == 6)
            SetArrowShown(mRight.get(), true);
    }
    if (moved)
        return;
    // Only when pass one moved nothing, this pass shifts cells right to fill empty visible
    // positions. Example: four cells at 0, 1, 2, 3 become 1, 2, 3, 4, all visible.
    int m = std::min(static_cast<int>(mCells.size()), 5);
    for (auto it = mCells.rbegin(); it != mCells.rend(); ++it)
    {
        if (m - it->mPosition < 1)
        {
            --m;
        }
        else
        {
            m = it->mPosition;
            ++it->mPosition;
        }
    }
}

void DrawerWidget::SetArrowShown(Lumo::ButtonWidget* arrow, bool shown)
{
    if (arrow)
        arrow->SetVisible(shown);
}

void DrawerWidget::UpdateAnimation(float f)
{
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        HOListItem& entry = mEntries[i];
        if (entry.mFound && !entry.mDone)
        {
            // The strike-through grows 0.5 per unit and completes after 200 units. It then fades
            // to grey over 40 units at share 0.025, which reaches grey exactly when the timer
            // ends.
            entry.mProgress += 0.5f * f;
            if (entry.mProgress >= 100)
            {
                entry.mProgress = 100;
                entry.mDone = true;
                entry.mStep = StepTowards(entry.mColor, kGrey, 0.025f);
                entry.mTimer = 40;
            }
        }
        if (entry.mTimer <= 0)
            continue;
        entry.mTimer -= f;
        AddScaled(entry.mColor, entry.mStep, f);
        if (entry.mTimer > 0)
            continue;
        // A timer ending on an entry that is not done ends its green flash, and the entry snaps to
        // white.
        if (!entry.mDone)
        {
            entry.mColor = kWhite;
            continue;
        }
        entry.mColor = kGrey;
        // Finished entries are dropped only while more remain than fit, and the last entry takes
        // the freed slot.
        if (mEntries.size() > kSlots)
        {
            // The next item to find takes the freed slot.
            mEntries[i] = mEntries.back();
            mEntries.pop_back();
        }
    }
}

void DrawerWidget::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    // The panel is drawn in both modes: it takes the clicks where it is opaque in both, and the
    // inventory's cells sit on it as the list's names do.
    if (mMode == 0 || mMode == 1)
    {
        Lumo::Image* pane = mHandleHover ? IMAGE_ROOM_GUI_VELL_HO_LIST_PANE_MOUSEOVER : IMAGE_ROOM_GUI_VELL_HO_LIST_PANE;
        if (pane)
            g->DrawImage(pane, 0, 0);
    }
    if (mMode == 0)
        DrawList(g);
    else if (mMode == 1)
    {
        // The cells are drawn here: nothing else draws the inventory.
        DrawCells(g);
        // The selected item follows the pointer above the room and the HUD.
        if (std::any_of(mCells.begin(), mCells.end(), [](const InvItemCell& cell) { return cell.mSelected; }))
            DeferOverlay(3);
    }
}

void DrawerWidget::DrawList(Lumo::Graphics* g)
{
    const int shown = std::min(static_cast<int>(mEntries.size()), kSlots);
    for (int i = 0; i < shown && i < static_cast<int>(mSlots.size()); ++i)
        DrawListEntry(g, i);
}

void DrawerWidget::DrawListEntry(Lumo::Graphics* g, int index)
{
    if (!FONT_ROOM_GUI_LIST)
        return;
    const HOListItem& entry = mEntries[static_cast<size_t>(index)];
    const Lumo::Rect& slot = mSlots[static_cast<size_t>(index)];
    g->SetFont(FONT_ROOM_GUI_LIST);
    g->SetColor(ToColor(entry.mColor));
    std::string text = entry.mName;
    // The count suffix shows only for two or more.
    if (entry.mCount >= 2)
        text += " ^7777ff^x" + std::to_string(entry.mCount);
    g->WriteWordWrapped(slot, text, -1, 0);
    if (!entry.mFound || !IMAGE_ROOM_GUI_ITEM_MARK_OUT)
        return;
    Lumo::Image* mark = IMAGE_ROOM_GUI_ITEM_MARK_OUT;
    const int w = FONT_ROOM_GUI_LIST->StringWidth(entry.mName);
    // The visible length of the mark grows with progress and is capped at the mark's width.
    // Example: a name 120 pixels wide at progress 50 shows 60 pixels, taken from the mark's right
    // end and drawn ending at the name's computed right edge.
    const int length = std::min(static_cast<int>(entry.mProgress / 100.0f * w), mark->GetWidth());
    if (length <= 0)
        return;
    const int right = slot.mX + slot.mWidth / 2 + w / 2;
    const int y = slot.mY + (slot.mHeight - mark->GetHeight()) / 2;
    g->DrawImage(mark, right - length, y, Lumo::Rect(mark->GetWidth() - length, 0, length, mark->GetHeight()));
}

void DrawerWidget::DrawCells(Lumo::Graphics* g)
{
    for (const InvItemCell& cell : mCells)
    {
        if (cell.mRect.mWidth <= 0 || cell.mRect.mHeight <= 0)
            continue;
        Lumo::Rect r = cell.mRect;
        // A held cell is lifted by its bounce, matching what CoveredTop reports.
        if (cell.mSelected)
            r.mY -= static_cast<int>(cell.mBounceHeight);
        // The colour set here is the shadow's: white under a held item and black otherwise.
        g->SetColor(cell.mSelected ? Lumo::Color::White : Lumo::Color::Black);
        if (Lumo::Image* shadow = IMAGE_ROOM_GUI_ITEM_DROP_SHADOW)
            g->DrawImage(shadow, r, shadow->GetCelRect(0));
        DrawCellItem(g, cell.GetImage(), r, static_cast<int>(&cell - mCells.data()));
        if (cell.mItem && cell.mItem->GetCount() > 1 && FONT_ARIAL_14)
        {
            const std::string count = std::to_string(cell.mItem->GetCount());
            g->SetFont(FONT_ARIAL_14);
            const int y = r.mY + r.mHeight;
            g->SetColor(Lumo::Color::Black);
            // Four copies offset by one pixel diagonally give the white count a black outline.
            for (int d = 0; d < 4; ++d)
                g->WriteString(count, r.mX + (d & 1 ? 1 : -1), y + (d & 2 ? 1 : -1), r.mWidth, 1);
            g->SetColor(Lumo::Color::White);
            g->WriteString(count, r.mX, y, r.mWidth, 1);
        }
    }
}

void DrawerWidget::DrawCellItem(Lumo::Graphics* g, Lumo::Image* image, const Lumo::Rect& r, int index)
{
    const int mouseX = mWidgetManager ? mWidgetManager->mMouseX - mX : -1;
    const int mouseY = mWidgetManager ? mWidgetManager->mMouseY - mY : -1;
    // Neighbouring cells overlap: the one a click would pick is the one hovered.
    const bool hovered = CellAt(mouseX, mouseY) == index;
    // The image is scaled to fit and centred. Example: 200×100 in 80×80 gives a scale of 0.4,
    // drawn at 80×40 and 20 pixels down.
    if (image && image->GetWidth() > 0 && image->GetHeight() > 0)
    {
        const double scale = std::min(static_cast<double>(r.mWidth) / image->GetWidth(),
                                      static_cast<double>(r.mHeight) / image->GetHeight());
        const int w = static_cast<int>(image->GetWidth() * scale);
        const int h = static_cast<int>(image->GetHeight() * scale);
        const Lumo::Rect dest(r.mX + (r.mWidth - w) / 2, r.mY + (r.mHeight - h) / 2, w, h);
        g->DrawImage(image, dest, image->GetCelRect(0));
        if (hovered)
        {
            // A second additive pass at half-alpha white brightens the hovered item, and the scope
            // restores the drawing state afterwards.
            Lumo::GraphicsStateScope scope(g);
            g->SetColor(Lumo::Color(255, 255, 255, 127));
            g->SetColorizeImages(true);
            g->SetDrawMode(Lumo::DrawModeAdditive);
            g->DrawImage(image, dest, image->GetCelRect(0));
        }
    }
    // An item without a picture (scripts add items by key alone) still tells what it is.
    const InvItemCell& cell = mCells[static_cast<size_t>(index)];
    if (hovered && cell.mItem)
        DrawDescription(g, QuipDatabase::Instance().GetQuip(cell.mItem->GetName()));
}

void DrawerWidget::DrawDescription(Lumo::Graphics* g, const std::string& text)
{
    if (text.empty() || !FONT_ARIAL_18)
        return;
    // The band lies at the top of the screen, far outside the drawer.
    Lumo::GraphicsStateScope scope(g);
    g->SetDrawMode(Lumo::DrawModeNormal);
    g->SetColorizeImages(false);
    g->ClearClipRect();
    // Offsetting by -mX and -mY turns the screen origin into local coordinates, and clearing the
    // clip lets the band draw outside the drawer.
    const Lumo::Rect band(-mX, -mY, kBandWidth, kBandHeight);
    g->SetColor(Lumo::Color(0, 0, 0, 170));
    g->FillRect(band);
    g->SetFont(FONT_ARIAL_18);
    g->SetColor(Lumo::Color::White);
    const int margin = 12;
    const Lumo::Rect inner(band.mX + margin, band.mY, band.mWidth - 2 * margin, band.mHeight);
    const int height = g->GetWordWrappedHeight(inner.mWidth, text);
    // The text is centred vertically in the band, and a text taller than the band starts at its
    // top.
    g->WriteWordWrapped(Lumo::Rect(inner.mX, inner.mY + std::max(0, (inner.mHeight - height) / 2), inner.mWidth,
                                   inner.mHeight),
                        text, -1, 0);
}

void DrawerWidget::DrawOverlay(Lumo::Graphics* g)
{
    if (!mWidgetManager)
        return;
    for (const InvItemCell& cell : mCells)
    {
        // Only the first held cell is drawn. Its image is scaled so that the longer side is 50
        // pixels, centred 40 pixels right of and below the pointer, and then brightened
        // additively.
        Lumo::Image* image = cell.mSelected ? cell.GetImage() : nullptr;
        if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
            continue;
        Lumo::GraphicsStateScope scope(g);
        g->ClearClipRect();
        const double scale = 50.0 / std::max(image->GetWidth(), image->GetHeight());
        const int w = static_cast<int>(image->GetWidth() * scale);
        const int h = static_cast<int>(image->GetHeight() * scale);
        const Lumo::Rect dest(mWidgetManager->mMouseX + 40 - w / 2 - mX, mWidgetManager->mMouseY + 40 - h / 2 - mY, w, h);
        g->DrawImage(image, dest, image->GetCelRect(0));
        g->SetColor(Lumo::Color(255, 255, 255, 200));
        g->SetColorizeImages(true);
        g->SetDrawMode(Lumo::DrawModeAdditive);
        g->DrawImage(image, dest, image->GetCelRect(0));
        return;
    }
}
} // namespace GameScreens
