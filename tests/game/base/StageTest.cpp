/*
 * Checks the stage's stack of named screens, which is added to the widget manager and shows as
 * children the topmost exclusive actor and the non-exclusive ones above it. One recording listener
 * writes every callback into a shared log, so the order of calls across actors is checked.
 * Transition type 0 acts at once; the other types wait for a transition widget that joins the
 * manager beside the stage and performs the request at its midpoint.
 */
#include "game/base/Stage.h"

#include "framework/app/TestApp.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/ClockSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using GameTheater::Stage;
using GameTheater::StageListener;

// Writes every call it hears into one shared log.
struct StageRecordingListener : StageListener
{
    // Holds a reference to the log, which must outlive the listener; mLog is declared before
    // mListener, so it is constructed first.
    StageRecordingListener(std::vector<std::string>& log) : mLog(log) {}
    void OnActorAdded(std::string name) override { mLog.push_back("added " + name); }
    void OnActorRemoved(std::string name, int code) override
    {
        mLog.push_back("removed " + name + " " + std::to_string(code));
    }
    void OnActorUncovered(std::string name, int code) override
    {
        mLog.push_back("uncovered " + name + " " + std::to_string(code));
    }
    void OnActorCovered(std::string name) override { mLog.push_back("covered " + name); }
    std::vector<std::string>& mLog;
};

class StageTest : public ::testing::Test
{
protected:
    StageTest() : mApp(mClock), mListener(mLog)
    {
        mApp.mWidth = 1024;
        mApp.mHeight = 768;
        mApp.mWidgetManager->AddWidget(&mStage);
    }
    ~StageTest() override
    {
        mApp.mWidgetManager->RemoveAllWidgets(false, false);
        mApp.ProcessDeleteQueue();
    }

    // One update tick of the application, with the queued deletions after it.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            mApp.UpdateFrames();
            mApp.ProcessDeleteQueue();
        }
    }

    // The fixture owns each screen, so the stage only borrows them and they live until the fixture
    // ends.
    Lumo::Widget* Screen()
    {
        mScreens.push_back(std::make_unique<Lumo::Widget>());
        return mScreens.back().get();
    }

    std::vector<Lumo::Widget*> Children() const { return {mStage.mWidgets.begin(), mStage.mWidgets.end()}; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const GameTheater::StageActor& actor : mStage.GetActors())
            names.push_back(actor.GetName());
        return names;
    }
    size_t TopLevelCount() const { return mApp.mWidgetManager->mWidgets.size(); }

    Platform::FakeClock mClock{1000};
    LumoTest::TestApp mApp;
    std::vector<std::string> mLog;
    StageRecordingListener mListener;
    std::vector<std::unique_ptr<Lumo::Widget>> mScreens;
    // Declared last, so it is destroyed first while the borrowed screens and the log still exist.
    Stage mStage;
};

// Popping the exclusive Game restores Menu, First and Second in their order, and only the new top,
// Second, hears that it is uncovered.
TEST_F(StageTest, AnExclusiveScreenPoppedRestoresTheOverlaysBelowInTheirOrder)
{
    Lumo::Widget* menu = Screen();
    Lumo::Widget* first = Screen();
    Lumo::Widget* second = Screen();
    Lumo::Widget* game = Screen();
    mStage.SetActor("Menu", menu, &mListener, true, 0);
    mStage.SetActor("First", first, &mListener, false, 0);
    mStage.SetActor("Second", second, &mListener, false, 0);
    // A non-exclusive screen leaves the ones below it drawn beneath it.
    EXPECT_EQ((std::vector<Lumo::Widget*>{menu, first, second}), Children());

    mStage.SetActor("Game", game, &mListener, true, 0);
    EXPECT_EQ(std::vector<Lumo::Widget*>{game}, Children());
    mLog.clear();
    // The first argument is the code passed to the listeners; transition 0 makes the pop
    // immediate.
    mStage.PopActor(0, 0);
    EXPECT_EQ((std::vector<Lumo::Widget*>{menu, first, second}), Children());
    EXPECT_EQ((std::vector<std::string>{"Menu", "First", "Second"}), Names());
    EXPECT_EQ((std::vector<std::string>{"removed Game 0", "uncovered Second 0"}), mLog);
    EXPECT_EQ(mApp.mWidth, mStage.mWidth);
}

// The named actor stays and everything above it goes, each removal followed by an uncovered call
// on the new top; a name already on top changes nothing, and an unknown name empties the stage
// with no uncovered call after the last removal.
TEST_F(StageTest, PopUntilRemovesDownToTheNamedActor)
{
    struct Case
    {
        std::string mName;
        std::vector<std::string> mLeft;
        std::vector<std::string> mLog;
    } cases[] = {
        {"C", {"A", "B", "C"}, {}},
        {"A", {"A"}, {"removed C -2", "uncovered B -2", "removed B -2", "uncovered A -2"}},
        {"Nobody", {}, {"removed C -2", "uncovered B -2", "removed B -2", "uncovered A -2", "removed A -2"}},
    };
    for (const Case& c : cases)
    {
        mStage.RemoveAllActors();
        for (const char* name : {"A", "B", "C"})
            mStage.SetActor(name, Screen(), &mListener, false, 0);
        mLog.clear();
        mStage.PopUntil(c.mName, -2, 0);
        EXPECT_EQ(c.mLeft, Names()) << c.mName;
        EXPECT_EQ(c.mLog, mLog) << c.mName;
    }
}

// Type 1 adds a fade beside the stage; the push happens on its 60th update and the fade leaves the
// manager on the 120th.
TEST_F(StageTest, AFadedPushHappensAtTheSixtiethUpdateAndTheFadeThenLeaves)
{
    mStage.SetActor("Menu", Screen(), &mListener, true, 1);
    EXPECT_EQ(2u, TopLevelCount());
    Tick(59);
    EXPECT_TRUE(mLog.empty());
    Tick(1);
    EXPECT_EQ(std::vector<std::string>{"added Menu"}, mLog);
    // Eleven steps to uncover, one more to leave the manager.
    Tick(59);
    EXPECT_EQ(2u, TopLevelCount());
    Tick(1);
    EXPECT_EQ(1u, TopLevelCount());
}

// With transition -1 the stage is busy until the pop is performed at the 60th update.
TEST_F(StageTest, ATransitionedPopIsBusyUntilItsMidpoint)
{
    mStage.SetActor("Menu", Screen(), &mListener, true, 0);
    mStage.PopActor(0, -1);
    EXPECT_TRUE(mStage.IsBusy());
    Tick(60);
    EXPECT_FALSE(mStage.IsBusy());
    EXPECT_TRUE(mStage.GetActors().empty());
}

// The pop and push made in one tick are both performed, in order, at update 60; Story, asked for
// at update 10, lands at 70 and, being exclusive, becomes the only child.
TEST_F(StageTest, OverlappingRequestsAreEachPerformedInTheOrderMade)
{
    mStage.SetActor("Menu", Screen(), &mListener, true, 0);
    mLog.clear();
    // Made in one tick: the pop and then the push, each at its own fade's midpoint.
    mStage.PopActor(0, 1);
    mStage.SetActor("Game", Screen(), &mListener, true, 1);
    Tick(10);
    // A later push rides its own fade and lands ten updates after the others.
    mStage.SetActor("Story", Screen(), &mListener, true, 1);
    Tick(50);
    EXPECT_EQ((std::vector<std::string>{"removed Menu 0", "added Game"}), mLog);
    Tick(10);
    EXPECT_EQ((std::vector<std::string>{"Game", "Story"}), Names());
    EXPECT_EQ(Children().size(), 1u);
    EXPECT_EQ(Children()[0], mStage.GetActors().back().GetWidget());
}

// Clearing mid-fade first performs the waiting push, covering Menu and adding Game, then removes
// every actor from the top down with code -2.
TEST_F(StageTest, ClearingTheStageMakesAWaitingPushAndRemovesEveryone)
{
    mStage.SetActor("Menu", Screen(), &mListener, true, 0);
    mStage.SetActor("Game", Screen(), &mListener, true, 1);
    Tick(30);
    mLog.clear();
    mStage.RemoveAllActors();
    EXPECT_EQ((std::vector<std::string>{"covered Menu", "added Game", "removed Game -2", "removed Menu -2"}), mLog);
    EXPECT_TRUE(Children().empty());
    // The fade's midpoint finds nothing left to do.
    mLog.clear();
    Tick(40);
    EXPECT_TRUE(mLog.empty());
    EXPECT_TRUE(Names().empty());
}

// Though nullptr is passed as listener, the screen hears its own addition and removal; the later
// pops on the empty stage log nothing, and the PopUntil with transition 1 adds no fade, leaving
// the stage the only top-level widget.
TEST_F(StageTest, AScreenThatListensItselfHearsOfItsOwnRemoval)
{
    struct ListeningScreen : Lumo::Widget, StageRecordingListener
    {
        using StageRecordingListener::StageRecordingListener;
    } screen(mLog);
    mStage.SetActor("Self", &screen, nullptr, true, 0);
    mStage.PopActor(0, 0);
    // An empty stage ignores further pops.
    mStage.PopActor(0, 0);
    mStage.PopUntil("Self", 0, 1);
    EXPECT_EQ((std::vector<std::string>{"added Self", "removed Self 0"}), mLog);
    EXPECT_EQ(1u, TopLevelCount());
}
} // namespace
