/*
 * Drives the editor shell that maps keys to editor plug-ins and shows one of them at a time.
 * Showing a plug-in makes it a shell child in front of the ribbon and the dock. Esc closes
 * whatever is shown, and tool-button events go only to the shown plug-in. The tests also cover
 * saved and restored states, plug-ins destroyed while bound or shown, the shell outside the widget
 * tree, and its single instance. Two recording plug-ins, A and B, write into one shared log, and
 * Children names the shell's children so whole layouts compare as lists.
 */
#include "EditorTestSupport.h"

#include "editor/PropertiesPane.h"
#include "editor/ToolDock.h"
#include "editor/ToolRibbonBar.h"

#include <gmock/gmock.h>

#include <map>

namespace
{
using EditorTest::Lines;
using EditorTest::RecordingPlugin;
using KorvoEdit::EditorShell;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr int F1 = EditorShell::KEY_F1;
constexpr int F2 = EditorShell::KEY_F2;
constexpr int F4 = 115;
constexpr int F5 = 116;
constexpr int ESC = EditorShell::KEY_ESCAPE;

class EditorShellTest : public EditorTest::EditorFixture
{
protected:
    // Both plug-ins share mLog, so the order of calls across them can be checked as one list.
    EditorShellTest() : mA(mLog, "A"), mB(mLog, "B") {}

    // Any name other than "A" gives B.
    RecordingPlugin* Plugin(const std::string& name) { return name == "A" ? &mA : &mB; }

    // The shell's children by name, in z-order.
    Lines Children()
    {
        Lines names;
        // Anything that is not a known plug-in, the ribbon or the dock shows as "?", so an
        // unexpected child fails the comparison.
        for (Lumo::Widget* child : mShell->mWidgets)
        {
            if (child == &mA || child == &mB)
                names.push_back(static_cast<RecordingPlugin*>(child)->mName);
            else if (child == static_cast<Lumo::Widget*>(mShell->GetToolRibbonBar()))
                names.push_back("ribbon");
            else if (child == static_cast<Lumo::Widget*>(mShell->GetToolDock()))
                names.push_back("dock");
            else
                names.push_back("?");
        }
        return names;
    }

    Lines mLog;
    RecordingPlugin mA;
    RecordingPlugin mB;
};

TEST_F(EditorShellTest, KeySequencesShowCloseAndSwitchPlugins)
{
    // mTaken holds HandleKey's result for each key in turn. mChildren and mActive are the expected
    // state after the last key.
    const struct Case
    {
        const char* mName;
        std::vector<std::pair<int, const char*>> mBindings;  // in order
        std::vector<int> mKeys;
        std::vector<bool> mTaken;
        Lines mLog;
        Lines mChildren;
        const char* mActive;  // null: none
    } cases[] = {
        {"Esc with nothing shown", {{F1, "A"}}, {ESC}, {false}, {}, {}, nullptr},
        {"an unbound key while idle", {{F1, "A"}}, {F4}, {false}, {}, {}, nullptr},
        {"a bound key, then Esc closes once", {{F1, "A"}}, {F1, ESC, ESC}, {true, true, false},
         {"A activate", "A deactivate"}, {}, nullptr},
        {"another key shows the other plug-in without deactivating the first",
         {{F1, "A"}, {F2, "B"}}, {F1, F2, F1}, {true, true, true}, {"A activate", "B activate", "A activate"},
         {"A", "ribbon", "dock"}, "A"},
        {"the shown plug-in's own key runs again", {{F1, "A"}}, {F1, F1}, {true, true},
         {"A activate", "A activate"}, {"A", "ribbon", "dock"}, "A"},
        {"a key bound again replaces the binding; the first keeps its other keys",
         {{F1, "A"}, {F4, "A"}, {F1, "B"}}, {F1, F4}, {true, true}, {"B activate", "A activate"},
         {"A", "ribbon", "dock"}, "A"},
        {"an unbound key while shown leaves the plug-in shown", {{F1, "A"}}, {F1, F5}, {true, false},
         {"A activate"}, {"A", "ribbon", "dock"}, "A"},
        {"Esc after switching deactivates only the shown one", {{F1, "A"}, {F2, "B"}}, {F1, F2, ESC},
         {true, true, true}, {"A activate", "B activate", "B deactivate"}, {}, nullptr},
    };
    // Each case gets a new shell joined to the manager, so no binding or shown plug-in carries
    // over from the case before. The log is cleared after the swap.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mShell = std::make_unique<EditorShell>();
        Manager().AddWidget(mShell.get());
        mLog.clear();
        for (const auto& [key, plugin] : c.mBindings)
            Plugin(plugin)->RegisterHotKey(key);
        std::vector<bool> taken;
        for (int key : c.mKeys)
            taken.push_back(mShell->HandleKey(key));
        EXPECT_EQ(taken, c.mTaken);
        EXPECT_EQ(mLog, c.mLog);
        EXPECT_EQ(Children(), c.mChildren);
        EXPECT_EQ(mShell->GetActivePlugin(), c.mActive ? Plugin(c.mActive) : nullptr);
        // The shell's own flag must agree with whether any plug-in is shown.
        EXPECT_EQ(mShell->mActive, c.mActive != nullptr);
    }
}

// 1104 is the 1024-pixel screen plus the 80-pixel band. The panes exist as soon as the shell is in
// the tree, before any key.
TEST_F(EditorShellTest, ABoundKeyBringsTheShellForwardWithTheProperties)
{
    // Attached: the whole screen and the band beyond its right side, and the three panes.
    EXPECT_EQ(mShell->GetRect(), Lumo::Rect(0, 0, 1104, 768));
    ASSERT_NE(mShell->GetToolRibbonBar(), nullptr);
    ASSERT_NE(mShell->GetToolDock(), nullptr);
    ASSERT_NE(mShell->GetPropertiesPane(), nullptr);
    EXPECT_FALSE(mShell->mMouseVisible);

    // A widget added after the shell stands in front of it, so raising the shell can be seen.
    Lumo::Widget later;
    Manager().AddWidget(&later);
    mA.RegisterHotKey(F1);
    // Any key brings the shell to the front, bound or not.
    EXPECT_FALSE(mShell->HandleKey(F5));
    EXPECT_EQ(Manager().mWidgets.back(), mShell.get());
    // Puts the other widget in front again so the bound key's raising is checked separately.
    Manager().BringToFront(&later);

    KorvoEdit::ToolDock* dock = mShell->GetToolDock();
    // A pane left from before, which showing a plug-in must replace with the single Properties
    // pane.
    dock->AddPane("Hot Spots", nullptr);
    EXPECT_TRUE(mShell->HandleKey(F1));
    EXPECT_EQ(Manager().mWidgets.back(), mShell.get());
    ASSERT_EQ(dock->mPanes.size(), 1u);
    EXPECT_EQ(dock->mPanes[0].mName, "Properties");
    EXPECT_EQ(dock->mPanes[0].mWidget, mShell->GetPropertiesPane());
    // The widget lives on the stack, so it leaves the tree before it is destroyed.
    Manager().RemoveWidget(&later);
}

TEST_F(EditorShellTest, ANullPluginBoundToAKeyShowsOnlyThePanels)
{
    // A key bound to no plug-in still counts as showing: it is taken, brings up the panels, and
    // Esc then has something to close.
    mShell->RegisterPlugin(nullptr, F1);
    EXPECT_TRUE(mShell->HandleKey(F1));
    EXPECT_THAT(Children(), ElementsAre("ribbon", "dock"));
    EXPECT_TRUE(mShell->HandleKey(ESC));
    EXPECT_TRUE(Children().empty());
}

// C is bound to two keys and shown when it goes. Both of its keys are dropped, A's binding stays,
// and C gets no deactivate call.
TEST_F(EditorShellTest, APluginThatDiesIsNeverLeftBoundOrShown)
{
    {
        RecordingPlugin shown(mLog, "C");
        shown.RegisterHotKey(F1);
        shown.RegisterHotKey(F4);
        mA.RegisterHotKey(F2);
        ASSERT_TRUE(mShell->HandleKey(F1));
    }
    // The room closed under the editor: idle, nothing shown, no key left to the dead plug-in.
    EXPECT_FALSE(mShell->mActive);
    EXPECT_EQ(mShell->GetActivePlugin(), nullptr);
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(mShell->mKeyMap, (std::map<int, KorvoEdit::IEditorPlugin*>{{F2, &mA}}));
    EXPECT_FALSE(mShell->HandleKey(F1));
    EXPECT_FALSE(mShell->HandleKey(ESC));
    EXPECT_THAT(mLog, ElementsAre("C activate"));

    // One that is only bound goes quietly and leaves the shown one alone.
    ASSERT_TRUE(mShell->HandleKey(F2));
    {
        RecordingPlugin bound(mLog, "D");
        bound.RegisterHotKey(F5);
    }
    EXPECT_EQ(mShell->GetActivePlugin(), &mA);
    EXPECT_THAT(Children(), ElementsAre("A", "ribbon", "dock"));
}

// Button events before any show and after Esc reach no one, while those in between reach A once
// each.
TEST_F(EditorShellTest, ToolButtonsReachOnlyTheShownPlugin)
{
    mA.RegisterHotKey(F1);
    mShell->ForwardToolButtonDown(3);
    mShell->ForwardToolButtonClicked(3);
    EXPECT_TRUE(mLog.empty());
    mShell->HandleKey(F1);
    mShell->ForwardToolButtonDown(3);
    mShell->ForwardToolButtonClicked(4);
    mShell->HandleKey(ESC);
    mShell->ForwardToolButtonClicked(5);
    EXPECT_THAT(mLog, ElementsAre("A activate", "A down 3", "A clicked 4", "A deactivate"));
}

// PopState with nothing saved leaves the empty map as it was. PushState saves the bindings and the
// shown plug-in, then clears both but keeps the children. Pops restore in last-in order and do not
// call Activate again. A saved state whose plug-in has died comes back without that plug-in's
// binding and with nothing shown.
TEST_F(EditorShellTest, SavedStatesComeBackWholeAndNeverWithADeadPlugin)
{
    mShell->PopState();
    EXPECT_TRUE(mShell->mKeyMap.empty());

    mA.RegisterHotKey(F1);
    mShell->HandleKey(F1);
    mShell->PushState();
    EXPECT_TRUE(mShell->mKeyMap.empty());
    EXPECT_FALSE(mShell->mActive);
    EXPECT_EQ(mShell->GetActivePlugin(), nullptr);
    // The children stay as they were.
    EXPECT_THAT(Children(), ElementsAre("A", "ribbon", "dock"));
    mB.RegisterHotKey(F2);
    mShell->PushState();
    mShell->PopState();
    EXPECT_EQ(mShell->mKeyMap, (std::map<int, KorvoEdit::IEditorPlugin*>{{F2, &mB}}));
    mShell->PopState();
    EXPECT_EQ(mShell->mKeyMap, (std::map<int, KorvoEdit::IEditorPlugin*>{{F1, &mA}}));
    EXPECT_TRUE(mShell->mActive);
    EXPECT_EQ(mShell->GetActivePlugin(), &mA);
    EXPECT_THAT(mLog, ElementsAre("A activate"));

    {
        RecordingPlugin saved(mLog, "C");
        saved.RegisterHotKey(F4);
        mShell->HandleKey(F4);
        mShell->PushState();
    }
    mShell->PopState();
    EXPECT_EQ(mShell->GetActivePlugin(), nullptr);
    EXPECT_FALSE(mShell->mActive);
    EXPECT_EQ(mShell->mKeyMap, (std::map<int, KorvoEdit::IEditorPlugin*>{{F1, &mA}}));
}

// Outside the tree the shell takes no key, yet a binding made then is kept and works once the
// shell joins. Leaving the tree again detaches the shown plug-in and drops the panes but keeps the
// key map.
TEST_F(EditorShellTest, OutsideTheTreeTheShellTakesNoKeyAndHasNoPanes)
{
    // Developer mode during the logo: the shell has not joined yet.
    mShell = std::make_unique<EditorShell>();
    mA.RegisterHotKey(F1);
    EXPECT_FALSE(mShell->HandleKey(F1));
    EXPECT_FALSE(mShell->HandleKey(ESC));
    EXPECT_TRUE(mShell->mWidgets.empty());
    EXPECT_EQ(mShell->GetToolDock(), nullptr);
    EXPECT_THAT(mLog, ElementsAre());

    Manager().AddWidget(mShell.get());
    EXPECT_TRUE(mShell->HandleKey(F1));
    KorvoEdit::PropertiesPane* pane = mShell->GetPropertiesPane();
    ASSERT_NE(pane, nullptr);
    // Leaving the tree drops the panes and the children; the bindings stay.
    Manager().RemoveWidget(mShell.get());
    EXPECT_EQ(mShell->GetToolRibbonBar(), nullptr);
    EXPECT_EQ(mShell->GetToolDock(), nullptr);
    EXPECT_EQ(mShell->GetPropertiesPane(), nullptr);
    EXPECT_TRUE(mShell->mWidgets.empty());
    EXPECT_FALSE(Attached(&mA));
    EXPECT_EQ(mShell->mKeyMap.count(F1), 1u);
}

// Destroying the shell clears Instance and detaches the shown plug-in without a deactivate call.
// After that, registering a key and destroying a plug-in both find no shell and log nothing.
TEST_F(EditorShellTest, TheApplicationHasOneShellUntilItGoes)
{
    EXPECT_EQ(EditorShell::Instance(), mShell.get());
    mA.RegisterHotKey(F1);
    mShell->HandleKey(F1);
    // Destroyed while in the tree with a plug-in shown: it leaves the tree whole.
    mShell.reset();
    EXPECT_EQ(EditorShell::Instance(), nullptr);
    EXPECT_FALSE(Attached(&mA));
    EXPECT_EQ(mA.mParent, nullptr);
    // Plug-ins find no shell and bind nothing; one dying later finds none either.
    mB.RegisterHotKey(F2);
    RecordingPlugin* late = new RecordingPlugin(mLog, "late");
    late->RegisterHotKey(F1);
    delete late;
    EXPECT_THAT(mLog, ElementsAre("A activate"));
}
} // namespace
