/*
 * Exercises DrawerWidget through its public hooks: path parsing and layout tables as static
 * functions, the handle and mode slides driven by Update, the hidden-object list through a test
 * HOList, and the inventory cells fed by an InventoryDB whose listener is the drawer. Most tests
 * give the drawer a straight 1000-point path, then step it with Update, UpdateFraction or
 * UpdateAnimation until it settles, before checking positions, pixels or the text a font recorded.
 * Tests that attach the drawer to the manager or to the fixture's services detach it at the end,
 * so later tests start without a listener or widget pointing at a dead drawer.
 */
#include "HUDTestSupport.h"

#include "framework/widgets/ButtonWidget.h"
#include "game/base/QuipDatabase.h"
#include "game/rooms/DrawerWidget.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using GameScreens::DrawerWidget;

// A list of names with the copies left to find.
class FakeList : public GamePlay::HOList
{
public:
    // The three overrides read mItems directly and do not check the index, so callers must stay
    // below GetItemCount.
    int GetItemCount() override { return static_cast<int>(mItems.size()); }
    std::string GetItemName(int index) override { return mItems[static_cast<size_t>(index)].first; }
    int GetItemRemaining(int index) override { return mItems[static_cast<size_t>(index)].second; }
    // Each pair is a name and its starting number of copies; the tests never change it after
    // OnListRebuilt.
    std::vector<std::pair<std::string, int>> mItems;
};

// Builds a path file's bytes: a 4-byte little-endian count, then each point's first and second
// value as the little-endian bytes of a double. The count is written as given, so it can disagree
// with the points; e.g. PathFile(1000, Line(3)) is 4 + 48 = 52 bytes claiming 1000 points.
std::string PathFile(int count, const std::vector<std::pair<double, double>>& points)
{
    // Sized from the points alone, never from count, which is what lets the damaged-file cases
    // mismatch.
    std::string bytes(4 + 16 * points.size(), '\0');
    // A negative count goes out as its two's-complement bytes through the uint32_t cast.
    for (int b = 0; b < 4; ++b)
        bytes[static_cast<size_t>(b)] = static_cast<char>((static_cast<uint32_t>(count) >> (8 * b)) & 0xFF);
    for (size_t i = 0; i < points.size(); ++i)
    {
        for (int k = 0; k < 2; ++k)
        {
            const double v = k ? points[i].second : points[i].first;
            uint64_t bits;
            // Copies the double's bit pattern into an integer so the shifts can emit it low byte
            // first.
            std::memcpy(&bits, &v, 8);
            for (int b = 0; b < 8; ++b)
                bytes[4 + 16 * i + 8 * k + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
        }
    }
    return bytes;
}

// n points along a horizontal line at height 120, starting at x 100 and stepping half a pixel;
// Line(1000) ends at x 599.5, and point 240 sits at x 220.
std::vector<std::pair<double, double>> Line(int n)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(100 + i * 0.5, 120);
    return points;
}

class DrawerWidgetTest : public RoomTest::HUDFixture
{
protected:
    // Frames until the cells stop moving, at the given fraction of an update per frame.
    void Settle(DrawerWidget& drawer, float fraction = 1.0f, int frames = 20000)
    {
        // Callers that pass a small fraction scale frames up by the same factor, so every run
        // covers the same simulated time.
        for (int i = 0; i < frames; ++i)
            drawer.UpdateFraction(fraction);
    }
    // The drawer on the screen's lower edge, holding the rope and its picture.
    void ShowWithRope(DrawerWidget& drawer)
    {
        drawer.SetPath(Line(1000));
        Manager().AddWidget(&drawer);
        // Drawer coordinates map to the screen 600 pixels lower; the pointer tests add 600 to a
        // cell's mRect.mY to hit it.
        drawer.Move(0, 600);
        // The listener is set first so the drawer hears the AddItem that follows and makes a cell
        // for the rope.
        mServices.mInventory.SetListener(&drawer);
        mServices.mInventory.AddItem("rope", mApp.GetSharedImage("rope.png"));
    }
    std::vector<int> Positions(const DrawerWidget& drawer)
    {
        std::vector<int> positions;
        for (const auto& cell : drawer.GetCells())
            positions.push_back(cell.mPosition);
        return positions;
    }
    std::vector<std::string> Names(const DrawerWidget& drawer)
    {
        std::vector<std::string> names;
        for (const auto& cell : drawer.GetCells())
            names.push_back(cell.mItem->GetName());
        return names;
    }
    // Draws one list entry into a scratch 1024x768 image and joins the texts the list font
    // recorded, with no separator; that is why a name with its count reads "lanternx3".
    std::string DrawnEntry(DrawerWidget& drawer, int index)
    {
        auto& font = Font(FONT_ROOM_GUI_LIST);
        // Cleared first so only this entry's draws are collected.
        font.mDraws.clear();
        Lumo::MemoryImage screen(nullptr);
        screen.Create(1024, 768);
        Lumo::Graphics g(&screen);
        drawer.DrawListEntry(&g, index);
        std::string text;  // the words, as the font drew them
        for (const std::string& part : font.Texts())
            text += part;
        return text;
    }

    // An inventory apart from mServices.mInventory, for tests that need only the drawer's cells
    // and not the manager or the fixture's services.
    GameState::InventoryDB mInventory;
};

TEST_F(DrawerWidgetTest, DamagedPathFilesGiveThePointsTheyHold)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        std::string bytes;
        size_t points;
    };
    // The cases expect ParsePath to keep only whole, finite points, bounded both by the count and
    // by the bytes present. "torn point" keeps 4 + 32 + 9 = 45 bytes, so the third point is cut
    // off inside its second value and two survive; "count torn" is 2 bytes, too short for the
    // count itself; "negative count" yields 0 points; "not finite" drops the NaN and infinity
    // points, leaving 2 of 4.
    const Case cases[] = {
        {"whole", PathFile(3, Line(3)), 3},
        {"count beyond the bytes", PathFile(1000, Line(3)), 3},
        {"count below the points", PathFile(2, Line(3)), 2},
        {"count 0", PathFile(0, Line(3)), 0},
        {"negative count", PathFile(-5, Line(3)), 0},
        {"torn point", PathFile(3, Line(3)).substr(0, 4 + 16 * 2 + 9), 2},
        {"count torn", std::string("\x03\x00", 2), 0},
        {"not finite", PathFile(4, {{1, 2}, {nan, 3}, {4, inf}, {5, 6}}), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto path =
            DrawerWidget::ParsePath(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(path.size(), c.points);
    }
    // A null buffer with zero length gives an empty path.
    EXPECT_TRUE(DrawerWidget::ParsePath(nullptr, 0).empty());
}

TEST_F(DrawerWidgetTest, LayoutTablesSwellAroundTheSlotUnderThePointer)
{
    // Each table is a list of pairs running from -1 to 1000, the length passed in. The second
    // values peak at 100: table 0 at index 500, table 1 at 290 and table 5 at 710, with table 3
    // equal to table 0. Table 0's {240, 60} is where the first settled cell lands in
    // CellsSettleInTheirSlotsAtAnyFrameRate.
    const auto tables = DrawerWidget::BuildTables(1000);
    ASSERT_EQ(tables.size(), 6u);
    EXPECT_EQ(tables[0], (DrawerWidget::Table{{-1, 20}, {240, 60}, {360, 80}, {500, 100}, {640, 80}, {760, 60},
                                              {1000, 20}}));
    EXPECT_EQ(tables[3], tables[0]);
    EXPECT_EQ(tables[1], (DrawerWidget::Table{{-1, 20}, {290, 100}, {430, 80}, {550, 60}, {650, 40}, {730, 20},
                                              {1000, 20}}));
    EXPECT_EQ(tables[5], (DrawerWidget::Table{{-1, 20}, {270, 20}, {350, 40}, {450, 60}, {570, 80}, {710, 100},
                                              {1000, 20}}));
}

TEST_F(DrawerWidgetTest, HandleTogglesTheInventoryAndIgnoresClicksWhileMoving)
{
    DrawerWidget drawer;
    auto run = [&](int updates) {
        for (int i = 0; i < updates; ++i)
            drawer.Update();
    };
    // After mode 1 and OpenInventory, 40 updates bring the drawer to state 4, resting open.
    drawer.SetMode(1);
    drawer.OpenInventory();
    run(40);
    ASSERT_TRUE(drawer.IsOpen());
    ASSERT_EQ(drawer.GetState(), 4);
    // (400, 70) lies on the handle; each slide ends within 15 updates, closed with mY at 768, the
    // screen's bottom, and open with mY at 627, showing 141 pixels.
    drawer.MouseUpButton(400, 70, 1, 1);
    run(15);
    EXPECT_FALSE(drawer.IsOpen());
    EXPECT_EQ(drawer.mY, 768);
    drawer.MouseUpButton(400, 70, 1, 1);
    run(15);
    EXPECT_TRUE(drawer.IsOpen());
    EXPECT_EQ(drawer.mY, 627);
    // Outside the handle nothing happens.
    drawer.MouseUpButton(10, 10, 1, 1);
    run(15);
    EXPECT_TRUE(drawer.IsOpen());
    // While a mode change moves the panel, the handle does nothing; the list comes up and stays.
    drawer.SetMode(0);
    drawer.Update();
    drawer.MouseUpButton(400, 70, 1, 1);
    run(40);
    EXPECT_EQ(drawer.GetMode(), 0);
    EXPECT_TRUE(drawer.IsOpen());
}

// Nothing raises a lowered list again (its handle lies below the screen with it, and the next
// room asks for the mode it already has): clicks on the list, the handle among them, leave it up.
TEST_F(DrawerWidgetTest, ClicksOnTheListNeverTakeItAway)
{
    DrawerWidget drawer;
    Manager().AddWidget(&drawer);
    drawer.SetMode(0);
    for (int i = 0; i < 20; ++i)
        drawer.Update();
    ASSERT_TRUE(drawer.IsOpen());
    const Lumo::Rect handle = drawer.GetHandle();
    for (int click = 0; click < 6; ++click)
    {
        // GetHandle is in drawer coordinates, so y adds drawer.mY; x steps 20 pixels along the
        // handle and y shifts by 0 to 2 to vary the spot.
        const int x = handle.mX + 16 + 20 * click;
        const int y = drawer.mY + handle.mY + handle.mHeight / 2 + click % 3;
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
        for (int i = 0; i < 7; ++i)
            drawer.Update();
    }
    for (int i = 0; i < 40; ++i)
        drawer.Update();
    EXPECT_TRUE(drawer.IsOpen());
    EXPECT_EQ(drawer.mY, 627);
    Manager().RemoveWidget(&drawer);
}

TEST_F(DrawerWidgetTest, CopiesCountDownToACrossOut)
{
    FakeList list;
    list.mItems = {{"lantern", 3}, {"key", 1}};
    DrawerWidget drawer;
    drawer.SetHOList(&list);
    drawer.OnListRebuilt();
    // Three copies draw as the name plus "x3"; each OnEntryFound takes one copy, and with one left
    // the count is no longer drawn, yet the entry is marked found only when the last copy goes.
    EXPECT_EQ(DrawnEntry(drawer, 0), "lanternx3");
    drawer.OnEntryFound("lantern");
    EXPECT_EQ(DrawnEntry(drawer, 0), "lanternx2");
    drawer.OnEntryFound("lantern");
    EXPECT_EQ(DrawnEntry(drawer, 0), "lantern");
    EXPECT_FALSE(drawer.GetEntries()[0].mFound);
    drawer.OnEntryFound("lantern");
    EXPECT_TRUE(drawer.GetEntries()[0].mFound);
    drawer.OnEntryFound("nothing such");  // ignored
    EXPECT_TRUE(drawer.HasEntry("key"));
    // HasEntry compares names exactly, case included.
    EXPECT_FALSE(drawer.HasEntry("Key"));
    // 250 animation steps finish the cross-out (progress 100) and its colour change; the untouched
    // "key" entry keeps its red channel at 1.
    for (int i = 0; i < 250; ++i)
        drawer.UpdateAnimation(1.0f);
    EXPECT_FLOAT_EQ(drawer.GetEntries()[0].mProgress, 100.0f);
    EXPECT_FLOAT_EQ(drawer.GetEntries()[0].mColor.mAlpha, 0.9412f);
    EXPECT_FLOAT_EQ(drawer.GetEntries()[1].mColor.mRed, 1.0f);
}

TEST_F(DrawerWidgetTest, TheSixteenthItemTakesTheSlotOfTheFirstFound)
{
    FakeList list;
    // Sixteen items but fifteen entries, so item15 waits off the list.
    for (int i = 0; i < 16; ++i)
        list.mItems.emplace_back("item" + std::to_string(i), 1);
    DrawerWidget drawer;
    drawer.SetHOList(&list);
    drawer.OnListRebuilt();
    EXPECT_FALSE(drawer.HasEntry("item15"));
    drawer.OnEntryFound("item0");
    // After 199 steps the found entry still holds slot 0; by 241 steps it has gone and the waiting
    // item15 has taken its slot, keeping fifteen entries.
    for (int i = 0; i < 199; ++i)
        drawer.UpdateAnimation(1.0f);
    EXPECT_EQ(drawer.GetEntries()[0].mName, "item0");  // crossed out, fading
    for (int i = 0; i < 42; ++i)
        drawer.UpdateAnimation(1.0f);
    ASSERT_EQ(drawer.GetEntries().size(), 15u);
    EXPECT_EQ(drawer.GetEntries()[0].mName, "item15");
    EXPECT_TRUE(drawer.HasEntry("item15"));
}

TEST_F(DrawerWidgetTest, CellsSettleInTheirSlotsAtAnyFrameRate)
{
    // Once with whole updates and once with tenths; frames scale as 4000 / fraction (4000, then
    // 40000), so both runs cover the same simulated time and must end in the same layout.
    for (float fraction : {1.0f, 0.1f})
    {
        SCOPED_TRACE(fraction);
        DrawerWidget drawer;
        drawer.SetPath(Line(1000));
        // Reset empties the shared inventory so the second run starts with no leftover items.
        mInventory.Reset();
        mInventory.SetListener(&drawer);
        mInventory.AddItem("rope", {});
        mInventory.AddItem("coin", {});
        Settle(drawer, fraction, static_cast<int>(4000 / fraction));
        EXPECT_EQ(Positions(drawer), (std::vector<int>{1, 2}));
        const auto& first = drawer.GetCells()[0];
        // Path index 240 on Line(1000) is x 100 + 240 * 0.5 = 220 at y 120; a 60-pixel cell
        // centred there has mRect (190, 90, 60, 60).
        EXPECT_EQ(static_cast<int>(first.mPathIndex), 240);
        EXPECT_EQ(first.mRect, Lumo::Rect(220 - 30, 90, 60, 60));
        mInventory.AddItem("lamp", {});
        EXPECT_EQ(drawer.GetCells()[2].mPathIndex, 1000);  // it comes in from beyond the right end
        Settle(drawer, fraction, static_cast<int>(4000 / fraction));
        EXPECT_EQ(Positions(drawer), (std::vector<int>{1, 2, 3}));
        mInventory.SetListener(nullptr);
    }
}

// Past five items the arrows scroll; they stand on the raised panel, where the pointer reaches
// them, and walking them brings every item into view and back.
TEST_F(DrawerWidgetTest, WithManyItemsTheArrowsOnThePanelReachEveryItem)
{
    DrawerWidget drawer;
    drawer.SetPath(Line(1000));
    Manager().AddWidget(&drawer);
    mServices.mInventory.SetListener(&drawer);
    const std::vector<std::string> keys = {"rope", "coin", "lamp", "map", "key", "oar", "net", "hook"};
    for (const std::string& key : keys)
        mServices.mInventory.AddItem(key, {});
    drawer.SetMode(1);
    drawer.OpenInventory();
    for (int i = 0; i < 40; ++i)
        drawer.Update();
    Settle(drawer);
    ASSERT_EQ(drawer.mY, 627);
    // 768 - 627 = 141 pixels of the raised drawer are on screen; each arrow must lie wholly inside
    // them.
    const int shown = 768 - drawer.mY;
    auto visible = [&](size_t index) {
        const int position = drawer.GetCells()[index].mPosition;
        return position >= 1 && position <= 5;
    };
    // Clicks arrow id at its centre through the manager until the target cell reaches a visible
    // position, giving up after ten clicks; a result above 0 shows the cell started hidden and the
    // arrow brought it in.
    auto walk = [&](int id, size_t target) {
        int clicks = 0;
        for (; clicks < 10 && !visible(target); ++clicks)
        {
            Lumo::ButtonWidget* arrow = drawer.GetArrow(id);
            EXPECT_TRUE(arrow->mVisible);
            EXPECT_GE(arrow->mY, 0);
            EXPECT_LE(arrow->mY + arrow->mHeight, shown);
            const int x = drawer.mX + arrow->mX + arrow->mWidth / 2;
            const int y = drawer.mY + arrow->mY + arrow->mHeight / 2;
            Manager().MouseMove(x, y);
            Manager().MouseDown(x, y, 1);
            Manager().MouseUp(x, y, 1);
            Settle(drawer);
        }
        return clicks;
    };
    EXPECT_FALSE(visible(keys.size() - 1));
    EXPECT_GT(walk(1, keys.size() - 1), 0);
    EXPECT_TRUE(visible(keys.size() - 1));
    EXPECT_FALSE(visible(0));
    EXPECT_GT(walk(0, 0), 0);
    EXPECT_TRUE(visible(0));
    mServices.mInventory.SetListener(nullptr);
    Manager().RemoveWidget(&drawer);
}

TEST_F(DrawerWidgetTest, RemovedCellsLeaveOnceEachAndTheRightOnes)
{
    DrawerWidget drawer;
    drawer.SetPath(Line(1000));
    mInventory.SetListener(&drawer);
    for (const char* key : {"rope", "coin", "lamp", "map"})
        mInventory.AddItem(key, {});
    Settle(drawer);
    // Removal starts the coin cell's shrink, and the second SetListener on the same drawer arrives
    // during it.
    mInventory.RemoveItem("coin");
    // A new inventory handed over mid-shrink must not let a stale removal take another cell.
    mInventory.SetListener(&drawer);
    Settle(drawer);
    mInventory.RemoveItem("rope");
    drawer.UpdateFraction(1.0f);
    // Added one update after the rope's removal, so the add overlaps an unfinished removal.
    mInventory.AddItem("key", {});
    Settle(drawer);
    // Only rope and coin leave, each once, and the rest close up to positions 1, 2, 3.
    EXPECT_EQ(Names(drawer), (std::vector<std::string>{"lamp", "map", "key"}));
    EXPECT_EQ(Positions(drawer), (std::vector<int>{1, 2, 3}));
    mInventory.SetListener(nullptr);
}

TEST_F(DrawerWidgetTest, SelectionUsesSlackBesideTheCell)
{
    DrawerWidget drawer;
    drawer.SetPath(Line(1000));
    mServices.mInventory.SetListener(&drawer);
    mServices.mInventory.AddItem("rope", {});
    mServices.mInventory.AddItem("coin", {});
    drawer.SetMode(1);
    for (int i = 0; i < 20; ++i)
        drawer.Update();
    Settle(drawer);
    const Lumo::Rect r = drawer.GetCells()[0].mRect;
    // A click 26 pixels left of the cell misses and one 25 pixels left selects, so the hit area
    // reaches 25 pixels past the cell's left edge. Selecting switches to table 1; a click on the
    // selected cell deselects it and returns to table 0.
    drawer.MouseUpButton(r.mX - 26, r.mY + 5, 1, 1);
    EXPECT_FALSE(mServices.mInventory.IsSelected("rope"));
    drawer.MouseUpButton(r.mX - 25, r.mY + 5, 1, 1);
    EXPECT_TRUE(mServices.mInventory.IsSelected("rope"));
    EXPECT_TRUE(drawer.GetCells()[0].mSelected);
    EXPECT_EQ(drawer.GetCurrentTable(), 1);
    drawer.MouseUpButton(r.mX + 5, r.mY + 5, 1, 1);
    EXPECT_FALSE(mServices.mInventory.IsSelected("rope"));
    EXPECT_EQ(drawer.GetCurrentTable(), 0);
    mServices.mInventory.SetListener(nullptr);
}

TEST_F(DrawerWidgetTest, TheCellUnderThePointerShowsItsDescriptionAtTheTop)
{
    // A 40 by 20 picture for the rope, and the quip the drawer shows as the rope's description.
    mApp.mPictures["rope.png"] = {40, 20, 0xFF806020};
    QuipDatabase::Instance().SetQuip("rope", "Long enough to reach the quay.");
    DrawerWidget drawer;
    ShowWithRope(drawer);
    Settle(drawer);
    const Lumo::Rect cell = drawer.GetCells()[0].mRect;
    // Places the pointer, clears the description font's draws and draws only the cells into a
    // fresh screen, translated and clipped to the drawer as the manager would; the image is
    // returned for its pixels.
    auto drawAt = [&](int x, int y) {
        Manager().mMouseX = x;
        Manager().mMouseY = y;
        Font(FONT_ARIAL_18).mDraws.clear();
        auto screen = std::make_unique<Lumo::MemoryImage>(nullptr);
        screen->Create(1024, 768);
        Lumo::Graphics g(screen.get());
        g.Translate(drawer.mX, drawer.mY);
        g.ClipRect(0, 0, drawer.mWidth, drawer.mHeight);
        drawer.DrawCells(&g);
        return screen;
    };
    auto away = drawAt(5, 5);
    EXPECT_TRUE(Font(FONT_ARIAL_18).mDraws.empty());
    EXPECT_EQ(away->GetBits()[10 * 1024 + 500], 0u);
    // The pointer's y adds 600 because ShowWithRope moved the drawer to y 600.
    auto over = drawAt(cell.mX + cell.mWidth / 2, 600 + cell.mY + cell.mHeight / 2);
    ASSERT_FALSE(Font(FONT_ARIAL_18).mDraws.empty());
    EXPECT_EQ(Font(FONT_ARIAL_18).mDraws[0].mText.substr(0, 4), "Long");
    EXPECT_LT(Font(FONT_ARIAL_18).mDraws[0].mY, 62);
    // The band is dark, 62 pixels high, across the screen's top, whatever clips the drawer.
    for (const int x : {0, 1023})
        EXPECT_NE(over->GetBits()[61 * 1024 + x], 0u) << x;
    // Row 62 is clear again, so the band covers rows 0 to 61 though the drawer's clip starts at y
    // 600.
    EXPECT_EQ(over->GetBits()[62 * 1024 + 500], 0u);
    mServices.mInventory.SetListener(nullptr);
    Manager().RemoveWidget(&drawer);
    // Drops the quip set above so later tests do not see it.
    QuipDatabase::Release();
}

// The selected item is drawn beside the pointer in a frame the manager draws, and only while selected.
TEST_F(DrawerWidgetTest, TheSelectedItemFollowsThePointer)
{
    mApp.mPictures["rope.png"] = {40, 40, 0xFFC08020};
    DrawerWidget drawer;
    ShowWithRope(drawer);
    drawer.SetMode(1);
    for (int i = 0; i < 20; ++i)
        drawer.Update();
    Settle(drawer);
    // With the pointer at (300, 200), (340, 240) lies 40 pixels right and down; before selection
    // it holds the plain 0x102030.
    Manager().mMouseX = 300;
    Manager().mMouseY = 200;
    EXPECT_EQ(At(Draw(), 340, 240), 0x102030u);
    const Lumo::Rect r = drawer.GetCells()[0].mRect;
    // Selecting the rope marks that pixel; moving the pointer 300 pixels right takes the picture
    // with it, leaving (340, 240) plain and marking (640, 240).
    drawer.MouseUpButton(r.mX + 5, r.mY + 5, 1, 1);
    ASSERT_TRUE(mServices.mInventory.IsSelected("rope"));
    EXPECT_NE(At(Draw(), 340, 240), 0x102030u);
    Manager().mMouseX = 600;
    const uint32_t* bits = Draw();
    EXPECT_EQ(At(bits, 340, 240), 0x102030u);
    EXPECT_NE(At(bits, 640, 240), 0x102030u);
    mServices.mInventory.SetListener(nullptr);
    Manager().RemoveWidget(&drawer);
}

// The panel is what a player sees of the drawer: the list's names and the inventory's cells both
// lie on it, and it takes the clicks where it is opaque in either mode.
TEST_F(DrawerWidgetTest, ThePanelStandsBehindTheListAndTheInventoryAlike)
{
    mApp.mPictures["rope.png"] = {40, 40, 0xFFC08020};
    DrawerWidget drawer;
    ShowWithRope(drawer);
    for (const int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        drawer.SetMode(mode);
        for (int i = 0; i < 20; ++i)
            drawer.Update();
        Settle(drawer);
        // Moved back to y 600 after the mode change, so screen y 730 is drawer y 130 in both
        // modes.
        drawer.Move(0, 600);
        Manager().mMouseX = 5;
        Manager().mMouseY = 5;
        const uint32_t* bits = Draw();
        EXPECT_TRUE(Near(At(bits, 840, 600 + 130), 0x404060u));
        // Drawer point (840, 130) shows the panel's colour and counts as visible, so it takes
        // clicks in either mode.
        EXPECT_TRUE(drawer.IsPointVisible(840, 130));
        if (mode == 1)
        {
            // The cell's picture on the panel, not on the room.
            const Lumo::Rect r = drawer.GetCells()[0].mRect;
            EXPECT_FALSE(Near(At(bits, r.mX + r.mWidth / 2, 600 + r.mY + r.mHeight / 2), 0x404060u));
            // 40 pixels right of the cell is panel again, so the cell is drawn over the panel.
            EXPECT_TRUE(Near(At(bits, r.mX + r.mWidth + 40, 600 + r.mY + r.mHeight / 2), 0x404060u));
        }
    }
    mServices.mInventory.SetListener(nullptr);
    Manager().RemoveWidget(&drawer);
}

TEST_F(DrawerWidgetTest, AnItemAddedByKeyAloneShowsThePictureItsKeyNames)
{
    mApp.mPictures["images/items/lamp.png"] = {30, 30, 0xFF806020};
    DrawerWidget drawer;
    mServices.mInventory.SetListener(&drawer);
    // With no image handle, a key that is a picture's path gives the cell that picture (30 wide);
    // a key naming no picture leaves the cell without one.
    mServices.mInventory.AddItem("images/items/lamp.png", Lumo::SharedImageHandle());
    mServices.mInventory.AddItem("Lamp oil", Lumo::SharedImageHandle());
    ASSERT_EQ(drawer.GetCells().size(), 2u);
    ASSERT_NE(drawer.GetCells()[0].GetImage(), nullptr);
    EXPECT_EQ(drawer.GetCells()[0].GetImage()->GetWidth(), 30);
    EXPECT_EQ(drawer.GetCells()[1].GetImage(), nullptr);
    mServices.mInventory.SetListener(nullptr);
}

TEST_F(DrawerWidgetTest, TheSelectedCellBouncesLowerEachTimeAndComesToRest)
{
    GameScreens::InvItemCell cell;
    cell.StartBounce();
    std::vector<float> peaks;
    float last = 0.0f;
    bool rising = true;
    // A peak is noted when the height turns from rising to falling; 200 steps give at least two
    // peaks and end at rest.
    for (int i = 0; i < 200; ++i)
    {
        cell.StepBounce(1.0f);
        EXPECT_GE(cell.mBounceHeight, 0.0f);
        if (rising && cell.mBounceHeight < last)
            peaks.push_back(last);
        rising = cell.mBounceHeight >= last;
        last = cell.mBounceHeight;
    }
    ASSERT_GE(peaks.size(), 2u);
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LT(peaks[i], peaks[i - 1]);
    EXPECT_EQ(cell.mBounceHeight, 0.0f);
    EXPECT_EQ(cell.mBounceSpeed, 0.0f);
}

TEST_F(DrawerWidgetTest, InAWindowWithoutPacedFractionsEachUpdateIsAFrame)
{
    // Without fraction pacing, plain Update must drive the cells and the cross-out by itself; the
    // test stops early if the app paces fractions.
    ASSERT_FALSE(mApp.IsFractionPaced());
    DrawerWidget drawer;
    drawer.SetPath(Line(1000));
    mInventory.SetListener(&drawer);
    mInventory.AddItem("rope", {});
    FakeList list;
    list.mItems = {{"cup", 1}};
    drawer.SetHOList(&list);
    drawer.OnListRebuilt();
    drawer.OnEntryFound("cup");
    for (int i = 0; i < 4000; ++i)
        drawer.Update();
    // 4000 plain updates settle the one cell at position 1, 60 pixels wide.
    EXPECT_EQ(Positions(drawer), (std::vector<int>{1}));
    EXPECT_EQ(drawer.GetCells()[0].mRect.mWidth, 60);
    // In the list's mode, 400 updates finish the cross-out of "cup", found before the switch.
    drawer.SetMode(0);
    for (int i = 0; i < 400; ++i)
        drawer.Update();
    EXPECT_TRUE(drawer.GetEntries()[0].mDone);  // the cross-out swept over the name
    mInventory.SetListener(nullptr);
}
} // namespace
