/*
 * Checks widget tree behaviour without input events: z-order insertion and moves, relative layout,
 * dirty marking, changes to the tree during an update walk, detaching on destruction, and the
 * digit-strip and colour-table helpers. Most tests are tables of cases, and each case builds a
 * fresh Family and TestManager so that no state carries over between cases. Family owns the
 * probes, and Order reads a container's child list as a string of names, which the expectations
 * compare against.
 */
#include "WidgetTestSupport.h"

#include "framework/graphics/GraphicsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace Lumo;
using WidgetTest::Lines;
using WidgetTest::Probe;
using WidgetTest::TestManager;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Widgets by name, added to one container in the order given.
class Family
{
public:
    // Probes are owned here and only join a container when the test adds them.
    Probe* Make(const std::string& name, const Rect& rect = Rect(), int z = 0)
    {
        mOwned.push_back(std::make_unique<Probe>(mLog, name, rect, z));
        return mOwned.back().get();
    }
    // Assumes every child is a Probe; names come out in list order, with the front-most widget
    // last.
    static std::string Order(WidgetContainer& container)
    {
        std::string names;
        for (Widget* w : container.mWidgets)
            names += static_cast<Probe*>(w)->mName;
        return names;
    }
    Lines mLog;
    std::vector<std::unique_ptr<Probe>> mOwned;
};
} // namespace

TEST(WidgetTree, ZOrderInsertionAndMoves)
{
    // Children a..c hold z-orders 0, 1, 1; each case makes d and moves one widget.
    struct Case
    {
        const char* mName;
        int mNewZ;
        std::function<void(WidgetContainer&, std::map<char, Widget*>&)> mAct;
        const char* mOrder;
    } cases[] = {
        {"added among equals lands after them", 1, [](auto& c, auto& w) { c.AddWidget(w['d']); }, "abcd"},
        {"added below lands before higher ones", 0, [](auto& c, auto& w) { c.AddWidget(w['d']); }, "adbc"},
        {"added above everything goes last", 5, [](auto& c, auto& w) { c.AddWidget(w['d']); }, "abcd"},
        {"added below everything goes first", -1, [](auto& c, auto& w) { c.AddWidget(w['d']); }, "dabc"},
        {"to the back of its band", 1, [](auto& c, auto& w) { c.AddWidget(w['d']); c.BringToBack(w['c']); }, "acbd"},
        {"to the front of its band", 1, [](auto& c, auto& w) { c.AddWidget(w['d']); c.BringToFront(w['b']); }, "acdb"},
        {"behind a lower sibling stops at the band", 1,
         [](auto& c, auto& w) { c.AddWidget(w['d']); c.PutBehind(w['d'], w['a']); }, "adbc"},
        {"behind an equal sibling", 1, [](auto& c, auto& w) { c.AddWidget(w['d']); c.PutBehind(w['d'], w['c']); },
         "abdc"},
        {"in front of an equal sibling", 1,
         [](auto& c, auto& w) { c.AddWidget(w['d']); c.PutInFront(w['b'], w['c']); }, "acbd"},
        {"in front of a higher sibling stops at the band", 0,
         [](auto& c, auto& w) { c.AddWidget(w['d']); c.PutInFront(w['d'], w['c']); }, "adbc"},
        {"moving a stranger does nothing", 1, [](auto& c, auto& w) { c.BringToFront(w['d']); }, "abc"},
    };
    // Within a band of equal z-order, a new widget goes after the existing ones, and no move
    // carries a widget outside its band: putting d (z 1) behind a (z 0) only brings d to the start
    // of band 1.
    for (const Case& c : cases)
    {
        Family f;
        TestManager manager;
        std::map<char, Widget*> w{{'a', f.Make("a", Rect(), 0)}, {'b', f.Make("b", Rect(), 1)},
                                  {'c', f.Make("c", Rect(), 1)}, {'d', f.Make("d", Rect(), c.mNewZ)}};
        for (char name : {'a', 'b', 'c'})
            manager.AddWidget(w[name]);
        c.mAct(manager, w);
        EXPECT_EQ(Family::Order(manager), c.mOrder) << c.mName;
    }
}

TEST(WidgetTree, LayoutRelative)
{
    // Against other, SetLeft|Below with (7, 5) gives x 7 and y 200 + 60 + 5 = 265. Against the
    // parent, the same offset counts from the parent's own top, 0, giving 60 + 5 = 65.
    struct Case
    {
        // SameWidth and SameHeight add the extra size: 50 - 10 = 40 and 60 + 4 = 64.
        int mFlags;
        // GrowToRight stretches to other's right edge plus the argument: 150 + 5 - 10 = 145.
        // GrowToLeft stretches to its left edge: 100 - 10 = 90.
        bool mToParent;
        // GrowToTop with SetHeight gives 200 + 9 - 50 = 159, and GrowToBottom gives 260 - 250 =
        // 10.
        Rect mArgs;
        // The last case's flag bits leave the rectangle as it was, whatever the arguments.
        Rect mExpected;
    } cases[] = {
        // Own rectangle (1, 2, 30, 40); the other widget (100, 200, 50, 60), also the parent.
        {LAY_SetLeft | LAY_Below, false, Rect(7, 5, 0, 0), Rect(7, 265, 30, 40)},
        {LAY_SetLeft | LAY_Below, true, Rect(7, 5, 0, 0), Rect(7, 65, 30, 40)},
        {LAY_SameWidth | LAY_SameHeight, false, Rect(0, 0, -10, 4), Rect(1, 2, 40, 64)},
        {LAY_SetWidth | LAY_Above, false, Rect(0, -3, 8, 0), Rect(1, 157, 8, 40)},
        {LAY_Right | LAY_SameTop, false, Rect(2, 1, 0, 0), Rect(152, 201, 30, 40)},
        {LAY_Left | LAY_SameBottom, false, Rect(-2, 0, 0, 0), Rect(68, 220, 30, 40)},
        {LAY_SameLeft | LAY_SameRight, false, Rect(0, 0, 0, 0), Rect(120, 2, 30, 40)},
        {LAY_SetLeft | LAY_GrowToRight, false, Rect(10, 0, 5, 0), Rect(10, 2, 145, 40)},
        {LAY_SetLeft | LAY_GrowToLeft, false, Rect(10, 0, 0, 0), Rect(10, 2, 90, 40)},
        {LAY_SetTop | LAY_GrowToTop | LAY_SetHeight, false, Rect(0, 50, 0, 9), Rect(1, 50, 30, 159)},
        {LAY_SetTop | LAY_GrowToBottom, false, Rect(0, 250, 0, 0), Rect(1, 250, 30, 10)},
        // Centring truncates toward zero: (50 - 30) / 2 and (60 - 41) / 2.
        {LAY_HCenter | LAY_VCenter | LAY_SetHeight, false, Rect(0, 0, 0, 41), Rect(110, 209, 30, 41)},
        {0x4 | 0x8 | 0x400000, false, Rect(9, 9, 9, 9), Rect(1, 2, 30, 40)},
    };
    for (const Case& c : cases)
    {
        Family f;
        Probe* parent = f.Make("p", Rect(100, 200, 50, 60));
        Probe* other = f.Make("o", Rect(100, 200, 50, 60));
        Probe* self = f.Make("s", Rect(1, 2, 30, 40));
        parent->AddWidget(self);
        self->LayoutRelative(c.mFlags, c.mToParent ? parent : other, c.mArgs.mX, c.mArgs.mY, c.mArgs.mWidth,
                             c.mArgs.mHeight);
        EXPECT_EQ(self->GetRect(), c.mExpected) << std::hex << c.mFlags;
        parent->RemoveWidget(self);
    }
}

TEST(WidgetTree, DirtyMarking)
{
    // Top-level widgets, bottom first: a full-screen opaque backdrop B, an opaque panel P over
    // part of it, a window W on the panel, a separate corner widget C, and a floating widget F over
    // W. Each case starts clean and lists what ends dirty.
    struct Case
    {
        // W lies wholly inside P, F overlaps W between 150 and 160, C overlaps only B, and n is
        // W's child.
        const char* mName;
        std::function<void(std::map<char, Probe*>&)> mAct;
        // Hiding W marks what lies below it as far as P, which covers W's old area opaquely. With
        // W moved to x 40, part of it is off P, and the walk reaches B and C as well.
        std::set<char> mDirty;
    } cases[] = {
        {"plain marking climbs to the widgets above that overlap", [](auto& w) { w['W']->MarkDirty(); },
         {'W', 'F'}},
        {"the top widget marks only itself", [](auto& w) { w['F']->MarkDirty(); }, {'F'}},
        {"alpha widens the walk below", [](auto& w) { w['W']->mHasAlpha = true; w['W']->MarkDirty(); },
         {'W', 'F', 'P'}},
        {"hiding stops at the opaque cover", [](auto& w) { w['W']->SetVisible(false); }, {'W', 'F', 'P'}},
        {"a cover with transparencies does not stop it",
         [](auto& w) { w['P']->mHasTransparencies = true; w['W']->SetVisible(false); },
         {'W', 'F', 'P', 'B', 'C'}},
        {"a partial cover does not stop it", [](auto& w) { w['W']->mX = 40; w['W']->SetVisible(false); },
         {'W', 'F', 'P', 'B', 'C'}},
        {"an unchanged resize marks nothing", [](auto& w) { w['W']->Resize(60, 60, 100, 100); }, {}},
        {"a nested child marks its top-level ancestor", [](auto& w) { w['n']->MarkDirty(); }, {'W', 'F', 'n'}},
        {"marking everything", [](auto& w) { w['B']->mWidgetManager->MarkAllDirty(); },
         {'B', 'P', 'W', 'C', 'F', 'n'}},
    };
    for (const Case& c : cases)
    {
        Family f;
        TestManager manager;
        std::map<char, Probe*> w{{'B', f.Make("B", Rect(0, 0, 640, 480))},   {'P', f.Make("P", Rect(50, 50, 300, 300))},
                                 {'W', f.Make("W", Rect(60, 60, 100, 100))}, {'C', f.Make("C", Rect(600, 440, 40, 40))},
                                 {'F', f.Make("F", Rect(150, 150, 20, 20))}, {'n', f.Make("n", Rect(5, 5, 10, 10))}};
        for (char name : {'B', 'P', 'W', 'C', 'F'})
            manager.AddWidget(w[name]);
        w['W']->AddWidget(w['n']);
        // Every widget and the manager start clean, so only the action's marks show.
        for (auto& entry : w)
            entry.second->mDirty = false;
        manager.mDirty = false;

        c.mAct(w);
        std::set<char> dirty;
        for (auto& entry : w)
            if (entry.second->mDirty)
                dirty.insert(entry.first);
        EXPECT_EQ(dirty, c.mDirty) << c.mName;
        // The manager's own flag is set exactly when some widget ends up dirty.
        EXPECT_EQ(manager.mDirty, !c.mDirty.empty()) << c.mName;
        w['W']->RemoveWidget(w['n']);
        manager.RemoveAllWidgets();
    }
}

TEST(WidgetTree, ChildrenRemovingThemselvesOrSiblingsDuringUpdate)
{
    struct Case
    {
        const char* mName;
        std::function<void(Probe*, std::map<char, Probe*>&)> mOnB;
        // Removing b itself or a child before it still lets every remaining child update, removing
        // the next sibling skips that sibling, and removing everything ends the walk after b.
        const char* mUpdated;
        const char* mLeft;
    } cases[] = {
        {"itself", [](Probe* b, auto&) { b->mParent->RemoveWidget(b); }, "abcd", "acd"},
        {"its next sibling", [](Probe* b, auto& w) { b->mParent->RemoveWidget(w['c']); }, "abd", "abd"},
        {"its previous sibling", [](Probe* b, auto& w) { b->mParent->RemoveWidget(w['a']); }, "abcd", "bcd"},
        {"itself to the front", [](Probe* b, auto&) { b->mParent->BringToFront(b); }, "abcd", "acdb"},
        {"itself to the back", [](Probe* b, auto&) { b->mParent->BringToBack(b); }, "abcd", "bacd"},
        {"everything", [](Probe* b, auto&) { b->mParent->RemoveAllWidgets(); }, "ab", ""},
    };
    for (const Case& c : cases)
    {
        Family f;
        TestManager manager;
        Probe* parent = f.Make("P");
        manager.AddWidget(parent);
        std::map<char, Probe*> w;
        for (char name : {'a', 'b', 'c', 'd'})
        {
            w[name] = f.Make(std::string(1, name));
            w[name]->mLogUpdates = true;
            parent->AddWidget(w[name]);
        }
        // Only b's first update acts, so a walk that reaches b again does nothing more.
        w['b']->mOnUpdate = [&](Probe* b) {
            if (b->mUpdateCount == 1)
                c.mOnB(b, w);
        };
        manager.UpdateFrame();
        std::string updated;
        for (const std::string& line : f.mLog)
            updated += line.substr(0, 1);
        EXPECT_EQ(updated, c.mUpdated) << c.mName;
        EXPECT_EQ(Family::Order(*parent), c.mLeft) << c.mName;
        parent->RemoveAllWidgets();
        manager.RemoveAllWidgets();
    }
}

TEST(WidgetTree, UpdateRunsOncePerTickAndOnlyInTheTree)
{
    Family f;
    TestManager manager;
    Probe* a = f.Make("a");
    Probe* detached = f.Make("x");
    a->mLogUpdates = true;
    detached->mLogUpdates = true;
    manager.AddWidget(a);
    manager.UpdateFrame();
    manager.UpdateFrame();
    // A widget reached twice in one walk (moved forward during it) still updates once.
    a->mOnUpdate = [](Probe* self) { self->mParent->BringToFront(self); };
    Probe* b = f.Make("b");
    b->mLogUpdates = true;
    manager.AddWidget(b);
    // In the third frame, a moves itself to the front, after b in the list, yet it logs only one
    // update.
    manager.UpdateFrame();
    WidgetFlagState state;
    // The detached widget logs nothing from UpdateAll.
    detached->UpdateAll(state);
    EXPECT_THAT(f.mLog, ElementsAre("a update", "a update", "a update", "b update"));
    EXPECT_EQ(a->mUpdateCount, 3);
    // The manager counts one update per UpdateFrame call.
    EXPECT_EQ(manager.mUpdateCount, 3);
    manager.RemoveAllWidgets();
}

TEST(WidgetTree, LeavingTheTreeAndDestructionLeaveNoPointers)
{
    Family f;
    TestManager manager;
    Probe* top = f.Make("top", Rect(0, 0, 100, 100));
    auto child = std::make_unique<Probe>(f.mLog, "child", Rect(10, 10, 20, 20));
    Probe* grandchild = f.Make("grand", Rect(1, 1, 5, 5));
    Probe* dialog = f.Make("dialog", Rect(200, 0, 100, 100));
    manager.AddWidget(top);
    top->AddWidget(child.get());
    child->AddWidget(grandchild);
    manager.AddWidget(dialog);
    EXPECT_EQ(grandchild->mWidgetManager, &manager);
    // IsBelow compares across the whole tree: the grandchild under top lies below dialog, which
    // was added later.
    EXPECT_TRUE(manager.IsBelow(grandchild, dialog));
    EXPECT_FALSE(manager.IsBelow(dialog, child.get()));

    // The grandchild holds focus, hover, capture, a popup slot and a queued overlay, and a modal
    // entry (that blocks nothing) remembers it as the focus to restore.
    grandchild->mWantsFocus = true;
    // The grandchild sits at 0 + 10 + 1 = 11 on screen, so (12, 12) is local 1,1 for both hover
    // and press.
    manager.MouseMove(12, 12);
    manager.MouseDown(12, 12, 1);
    manager.mPopupWidget = grandchild;
    manager.DeferOverlayDraw(grandchild, 3);
    manager.PushModal(dialog, 0, 0);
    ASSERT_EQ(manager.mModalStack.back().mPrevFocusWidget, grandchild);
    f.mLog.clear();
    top->mDirty = false;

    // Destroying the middle widget takes it and its child out of the tree first.
    child.reset();
    // Destroying the child empties top, clears every manager reference to the grandchild, and
    // marks top dirty.
    EXPECT_EQ(Family::Order(*top), "");
    EXPECT_EQ(grandchild->mParent, nullptr);
    EXPECT_EQ(grandchild->mWidgetManager, nullptr);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
    EXPECT_EQ(manager.mPopupWidget, nullptr);
    EXPECT_EQ(manager.mDeferredOverlays[0].mWidget, nullptr);
    EXPECT_EQ(manager.mModalStack.back().mPrevFocusWidget, nullptr);
    EXPECT_EQ(manager.mHeldButtons, 0);
    // The grandchild had every reference: it leaves the hover, gets its mouse-up and loses focus.
    EXPECT_THAT(f.mLog, ElementsAre("grand leave", "grand up 1,1 b0 c1", "grand lostfocus"));
    EXPECT_TRUE(top->mDirty);

    // A container destroyed with children in it leaves them detached.
    top->AddWidget(grandchild);
    // mOwned[0] is top; destroying it leaves its child without a parent.
    f.mOwned[0].reset();
    EXPECT_EQ(grandchild->mParent, nullptr);
    manager.RemoveWidget(dialog);
    manager.RemoveModalWidget(dialog);
}

TEST(WidgetTree, RemoveAllWidgetsDeletesRecursivelyWhenAsked)
{
    Lines log;
    TestManager manager;
    auto* outer = new Probe(log, "outer");
    auto* inner = new Probe(log, "inner");
    auto* kept = new Probe(log, "kept");
    manager.AddWidget(outer);
    outer->AddWidget(inner);
    // Called with both arguments true, this deletes outer and its child inner, which the test
    // never frees itself.
    manager.RemoveAllWidgets(true, true);
    EXPECT_TRUE(manager.mWidgets.empty());

    // Without delete the children stay alive and detached.
    manager.AddWidget(kept);
    manager.RemoveAllWidgets();
    EXPECT_EQ(kept->mParent, nullptr);
    EXPECT_EQ(kept->mWidgetManager, nullptr);
    // Removed without deletion, kept has to be freed by the test.
    delete kept;
}

TEST(WidgetTree, NumbersFromADigitStrip)
{
    LumoTest::RecordingImage screen(200, 50);
    LumoTest::RecordingImage strip(100, 12);  // ten cells of 10
    Lines log;
    Probe widget(log, "w");
    const struct
    {
        int mNumber;
        std::vector<int> mDigits;
    } cases[] = {{0, {0}}, {1200, {1, 2, 0, 0}}, {7, {7}}, {-45, {4, 5}}};
    // -45 draws only the digits 4 and 5, with no cell for the sign.
    for (const auto& c : cases)
    {
        screen.mCalls.clear();
        Graphics g(&screen);
        // Draws at (5, 3) with 2 as the gap, so each 10-pixel cell lands 12 pixels after the
        // previous one.
        widget.WriteNumberFromStrip(&g, c.mNumber, 5, 3, &strip, 2);
        const auto blits = screen.Calls("Blt");
        ASSERT_EQ(blits.size(), c.mDigits.size()) << c.mNumber;
        for (size_t i = 0; i < blits.size(); ++i)
        {
            // Each cell lands 12 pixels further on and shows exactly its digit.
            EXPECT_EQ(blits[i].mRect, Rect(5 + 12 * static_cast<int>(i), 3, 10, 12)) << c.mNumber;
            EXPECT_EQ(blits[i].mSrc, Rect(10 * c.mDigits[i], 0, 10, 12)) << c.mNumber;
        }
    }
    EXPECT_EQ(widget.GetNumDigits(0), 1);
    // The lowest int still counts as 10 digits, its sign ignored.
    EXPECT_EQ(widget.GetNumDigits(-2147483647 - 1), 10);
}

TEST(WidgetTree, ColourTableGrowsWithOpaqueBlack)
{
    Lines log;
    Probe widget(log, "w");
    // Setting index 2 grows the table to three entries, and the new ones are filled with opaque
    // black.
    widget.SetColor(2, Color(1, 2, 3, 4));
    ASSERT_EQ(widget.mColors.size(), 3u);
    EXPECT_EQ(widget.mColors[0], Color(0, 0, 0, 255));
    EXPECT_EQ(widget.GetColor(2), Color(1, 2, 3, 4));
    // Out-of-range reads return the default given, and GetColorRef returns opaque black.
    EXPECT_EQ(widget.GetColor(9, Color(9, 9, 9)), Color(9, 9, 9));
    EXPECT_EQ(widget.GetColorRef(-1), Color(0, 0, 0, 255));
    const int rgb[][3] = {{10, 20, 30}};
    // SetColorsRGB replaces the whole table with one opaque colour per row.
    widget.SetColorsRGB(rgb, 1);
    ASSERT_EQ(widget.mColors.size(), 1u);
    EXPECT_EQ(widget.mColors[0], Color(10, 20, 30, 255));
}
