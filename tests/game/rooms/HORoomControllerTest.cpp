/*
 * Exercises a hidden-object room's controller: penalties for quick misses, finds that fly off and
 * cross out the drawer's names, statistics, completion after clues, hints and saving. The fixture
 * writes one layout of three lamps, a key, a cup and a decorative vase, and builds a GameView over
 * the services' state so the HUD's drawer lists the room's items. Each test makes a room from a
 * script, waits for its load with Loaded, and then drives the controller directly. Whole ticks go
 * through Update or TickTo, frames through UpdateFraction, and clicks through Click, with no
 * window manager in between.
 */
#include "HUDTestSupport.h"

#include "framework/base/util/Buffer.h"
#include "framework/base/util/CRandom.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameView.h"
#include "game/rooms/ho/HOGameRoom.h"
#include "game/rooms/ho/HORoomController.h"

#include <cmath>
#include <cstdlib>

namespace
{
using GameScreens::HOGameRoom;
using GamePlay::HORoomController;
using RoomTest::Item;
using RoomTest::Layout;

// A scene of three lamps, a key and a cup on a plain background, the list shown by a real HUD.
class HORoomControllerTest : public RoomTest::HUDFixture
{
protected:
    HORoomControllerTest()
    {
        // Every item picture is a solid 40 by 30 block, so a click at (110, 310) lands on the key
        // placed at (100, 300), while (700, 100) hits nothing in the layout.
        mApp.mPictures["images/bg"] = {1024, 768, 0xFF803020};
        for (const char* name : {"images/lamp", "images/key", "images/cup", "images/vase"})
            mApp.mPictures[name] = {40, 30, 0xFF00FF00};
        // The vase is marked as decoration, so the drawer lists three names (lamp, key, cup), and
        // the hint test checks that a hint never targets it.
        mLayout = Write("hall.xml", Layout(Item("lamp", "images/lamp", 100, 100) + Item("lamp", "images/lamp", 200, 100) +
                                               Item("lamp", "images/lamp", 300, 100) + Item("key", "images/key", 100, 300) +
                                               Item("cup", "images/cup", 300, 300) +
                                               Item("vase", "images/vase", 500, 500, " decoration=\"true\""),
                                           " background_path=\"images/bg\""));
        // Published as mServices.mView, so code asking the services for the game view finds this
        // view and its HUD's drawer.
        mView = std::make_unique<GameScreens::GameView>(&mServices.mState);
        mServices.mView = mView.get();
    }

    // The script is loaded by its path without extension, and the controller is activated here,
    // since these rooms are never put on the stage.
    std::unique_ptr<HOGameRoom> Room(const std::string& script = "")
    {
        Write("scripts/hall.lua", "SetLayout('" + mLayout + "')\n" + script);
        auto room = std::make_unique<HOGameRoom>();
        room->LoadRoom(mFolder / "scripts/hall");
        room->GetController()->OnActivate();
        return room;
    }
    void Loaded(HOGameRoom& room)
    {
        // After the model's load ends, one whole frame of the controller runs before the test
        // clicks.
        ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(room.GetModel()));
        room.GetController()->UpdateFraction(1.0f);
    }
    static HORoomController& Controller(HOGameRoom& room)
    {
        // Valid only because an HOGameRoom's controller is an HORoomController.
        return *static_cast<HORoomController*>(room.GetController());
    }
    // Ticks until the controller's counter reads the given value.
    static void TickTo(HORoomController& c, int tick)
    {
        // Does nothing if the counter is already at or past the given tick.
        while (c.GetTickCount() < tick)
            c.Update();
    }
    // A click reaches the controller as a button release alone.
    static void Click(HORoomController& c, int x, int y) { c.OnMouseUp(x, y, 1, 1); }
    // Frames until the fly-offs have ended.
    static void FlyOff(HOGameRoom& room)
    {
        // Capped at 200 frames, so a fly-off that never ends fails the checks that follow instead
        // of hanging the test.
        for (int i = 0; i < 200 && !room.GetModel()->mFlyOffList.empty(); ++i)
            room.GetController()->UpdateFraction(1.0f);
    }
    GameScreens::DrawerWidget& Drawer() { return *mView->GetHUD()->GetDrawer(); }
    int Remaining(HORoomController& c, const std::string& name)
    {
        for (int i = 0; i < c.GetItemCount(); ++i)
            if (c.GetItemName(i) == name)
                return c.GetItemRemaining(i);
        // -1 when no slot of the list carries the name.
        return -1;
    }

    std::string mLayout;
    std::unique_ptr<GameScreens::GameView> mView;
};

TEST_F(HORoomControllerTest, QuickMissesStartAPenaltyThatSwallowsClicks)
{
    struct Case
    {
        std::vector<int> ticks;
        bool penalty;
    };
    // Three misses within 160 ticks start a penalty, three spread over 200 ticks do not, and two
    // misses are never enough.
    for (const Case& c : {Case{{100, 150, 260}, true}, Case{{100, 200, 300}, false}, Case{{10, 20}, false}})
    {
        auto room = Room();
        ASSERT_NO_FATAL_FAILURE(Loaded(*room));
        HORoomController& controller = Controller(*room);
        for (int tick : c.ticks)
        {
            TickTo(controller, tick);
            Click(controller, 700, 100);
        }
        EXPECT_EQ(controller.IsPenaltyActive(), c.penalty);
        EXPECT_EQ(controller.GetStatistics().mPenalties, c.penalty ? 1 : 0);
        if (!c.penalty)
            continue;
        // While the penalty lasts, a click on a lamp neither counts as a click nor finds anything.
        const int clicks = controller.GetStatistics().mTotalClicks;
        Click(controller, 100, 100);  // a lamp, swallowed
        EXPECT_EQ(controller.GetStatistics().mTotalClicks, clicks);
        EXPECT_EQ(controller.GetStatistics().mItemsFound, 0);
        // 300 ticks after the penalty was checked, it has ended.
        TickTo(controller, controller.GetTickCount() + 300);
        EXPECT_FALSE(controller.IsPenaltyActive());
        // The count starts again: two more quick misses are not enough.
        Click(controller, 700, 100);
        Click(controller, 700, 100);
        EXPECT_FALSE(controller.IsPenaltyActive());
    }
}

TEST_F(HORoomControllerTest, AFindEmptiesTheMissesFliesOffAndCrossesOut)
{
    auto room = Room();
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    HORoomController& controller = Controller(*room);
    ASSERT_EQ(Drawer().GetEntries().size(), 3u);
    // Two misses before the key and one after. Since the find empties the count of misses, that
    // third miss starts no penalty.
    TickTo(controller, 10);
    Click(controller, 700, 100);
    Click(controller, 700, 100);
    const int saves = mServices.mSaves;
    Click(controller, 110, 310);  // the key: five left, so the game saves
    EXPECT_EQ(mServices.mSaves, saves + 1);
    Click(controller, 700, 100);
    EXPECT_FALSE(controller.IsPenaltyActive());
    EXPECT_EQ(room->GetModel()->mFlyOffList.size(), 1u);
    // The key is the fourth object in layout order, after the three lamps. It is hidden at once
    // while its copy flies to the list.
    EXPECT_FALSE(room->GetModel()->GetObjects()[3].isVisible());
    FlyOff(*room);
    EXPECT_TRUE(room->GetModel()->mFlyOffList.empty());
    EXPECT_EQ(Remaining(controller, "key"), 0);
    for (const auto& entry : Drawer().GetEntries())
        EXPECT_EQ(entry.mFound, entry.mName == "key") << entry.mName;
    // Four clicks and one find: 3 clicks per find (two misses, then the key) and an accuracy of 1
    // in 4, that is 25 percent.
    const auto stats = controller.GetStatistics();
    EXPECT_EQ(stats.mItemsFound, 1);
    EXPECT_EQ(stats.mTotalClicks, 4);
    EXPECT_FLOAT_EQ(stats.mClicksPerFind.mMean, 3.0f);
    EXPECT_FLOAT_EQ(stats.Accuracy(), 25.0f);
}

TEST_F(HORoomControllerTest, TheLastFlyOffCompletesTheRoomOnceAfterItsClues)
{
    // Clue names are folded to lower case and a later one replaces an earlier one, so 'A'
    // overwrites 'a'. Required items are kept once each, and the number 3 is not taken as an item.
    auto room = Room("AddClue('B', 'clues/b.xml')\nAddClue('a', 'clues/a.xml')\nAddClue('A', 'clues/A2.xml')\n"
                     "SetRequiredItem('key')\nSetRequiredItem('cup')\nSetRequiredItem('key')\nSetRequiredItem(3)\n");
    HORoomController& controller = Controller(*room);
    EXPECT_EQ(controller.GetRequiredItems(), (std::vector<std::string>{"cup", "key"}));
    EXPECT_EQ(controller.GetClues(), (std::map<std::string, std::string>{{"a", "clues/a2.xml"}, {"b", "clues/b.xml"}}));
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    // The required items come first in the list.
    ASSERT_EQ(controller.GetItemCount(), 3);
    EXPECT_EQ(controller.GetItemName(0), "key");
    EXPECT_EQ(controller.GetItemName(1), "cup");
    // The key, the cup and the three lamps.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{110, 310}, {310, 310}, {110, 110}, {210, 110}, {310, 110}})
        Click(controller, x, y);
    FlyOff(*room);
    ASSERT_TRUE(room->GetModel()->IsComplete());
    // Each tick opens the next clue, a before b, and removes it from the map. A first click
    // reveals it and a second closes it, and the room is not reported complete while clues remain.
    for (const char* clue : {"a", "b"})
    {
        SCOPED_TRACE(clue);
        controller.Update();
        ASSERT_NE(controller.GetClueDisplay(), nullptr);
        EXPECT_EQ(controller.GetClues().count(clue), 0u);
        Click(controller, 500, 500);  // reveals
        controller.UpdateFraction(1.0f);
        EXPECT_NE(controller.GetClueDisplay(), nullptr);
        Click(controller, 500, 500);  // closes
        controller.UpdateFraction(1.0f);
        EXPECT_EQ(controller.GetClueDisplay(), nullptr);
        EXPECT_EQ(mServices.mCompletes, 0);
    }
    // With no clue left, the next tick reports the completion, and later ticks and frames do not
    // report it again.
    controller.Update();
    EXPECT_EQ(mServices.mCompletes, 1);
    for (int i = 0; i < 5; ++i)
    {
        controller.Update();
        controller.UpdateFraction(1.0f);
    }
    EXPECT_EQ(mServices.mCompletes, 1);
}

TEST_F(HORoomControllerTest, StatisticsOfARoomWithoutClicksAreNumbers)
{
    auto room = Room();
    const auto stats = Controller(*room).GetStatistics();
    // With no clicks, accuracy is 0 rather than the NaN of 0 divided by 0, and the minimum of
    // clicks per find keeps its starting value 1000000.
    EXPECT_EQ(stats.Accuracy(), 0.0f);
    EXPECT_FALSE(std::isnan(stats.Accuracy()));
    EXPECT_EQ(static_cast<int>(stats.mClicksPerFind.mMin), 1000000);
}

TEST_F(HORoomControllerTest, AHintPointsAtAListedItemAndCountsWithoutOne)
{
    auto room = Room();
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    HORoomController& controller = Controller(*room);
    controller.OnHint();
    const int target = controller.GetHintTarget();
    ASSERT_GE(target, 0);
    EXPECT_FALSE(room->GetModel()->GetObjects()[static_cast<size_t>(target)].IsDecoration());
    // With the drawer listing none of the names, nothing is pointed at.
    Drawer().SetHOList(nullptr);
    Drawer().OnListRebuilt();
    auto other = Room();
    ASSERT_NO_FATAL_FAILURE(Loaded(*other));
    // Emptied again after the other room's load, so that load cannot leave names in the drawer.
    Drawer().SetHOList(nullptr);
    Drawer().OnListRebuilt();
    Controller(*other).OnHint();
    EXPECT_EQ(Controller(*other).GetHintTarget(), -1);
    // A hint with nothing to point at still counts as used and still plays the hint sound, so the
    // two rooms play it twice in all.
    EXPECT_EQ(Controller(*other).GetStatistics().mHintsUsed, 1);
    EXPECT_EQ(std::count(mApp.mSamples.begin(), mApp.mSamples.end(), SOUND_HINT), 2);
}

// A demo seeds the game's generator: the item a hint picks follows that seed, whatever the C
// library's generator holds, or a replayed hint points elsewhere.
TEST_F(HORoomControllerTest, AHintPicksByTheGamesSeededGenerator)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u})
    {
        int targets[2] = {};
        for (int run = 0; run < 2; ++run)
        {
            // The two runs leave different values in the C library's generator, for example 15838
            // against 12345 for seed 2, while the game's own generator gets the same seed in both
            // runs.
            std::srand(run == 0 ? seed * 7919u : 12345u);
            auto room = Room();
            ASSERT_NO_FATAL_FAILURE(Loaded(*room));
            Lumo::CSeedRand(seed);
            Controller(*room).OnHint();
            targets[run] = Controller(*room).GetHintTarget();
        }
        EXPECT_GE(targets[0], 0);
        EXPECT_EQ(targets[0], targets[1]) << seed;
    }
}

// Left halfway, then continued and left again five times, once saved before the restored state
// applied: each session holds the list once and saves the same bytes.
TEST_F(HORoomControllerTest, SaveQuitMidLoadAndContinueKeepTheSaveAsItWas)
{
    auto& profiles = GameState::ProfileDB::Instance();
    ASSERT_TRUE(profiles.NewUser("Ann"));
    std::vector<std::string> list;
    {
        auto room = Room();
        ASSERT_NO_FATAL_FAILURE(Loaded(*room));
        Click(Controller(*room), 110, 310);
        FlyOff(*room);
        list = room->GetModel()->GetItemList();
        // The state saved after the key's fly-off has ended is the reference every later session
        // must reproduce byte for byte.
        room->SaveRoomState();
    }
    const std::string saved = SaveFileBytes("hall_SaveState");
    // Only with this flag set does a room read its file back.
    profiles.SetBool("USER_HAS_SAVE", true);
    {
        // Saved again before the restored state applied, the state stays the one read.
        auto room = Room();
        room->SaveRoomState();
        ASSERT_NO_FATAL_FAILURE(Loaded(*room));
        // Saved before the load had applied the read state, the file still holds that state and
        // not a fresh one.
        EXPECT_EQ(SaveFileBytes("hall_SaveState"), saved);
    }
    for (int pass = 0; pass < 5; ++pass)
    {
        SCOPED_TRACE(pass);
        auto room = Room();
        ASSERT_NO_FATAL_FAILURE(Loaded(*room));
        EXPECT_EQ(room->GetModel()->GetItemList(), list);
        EXPECT_EQ(Remaining(Controller(*room), "key"), 0);
        EXPECT_EQ(Remaining(Controller(*room), "lamp"), 3);
        EXPECT_FALSE(room->GetModel()->IsComplete());
        room->SaveRoomState();
        EXPECT_EQ(SaveFileBytes("hall_SaveState"), saved);
    }
}

TEST_F(HORoomControllerTest, ASavedEmptyListIsBuiltAfresh)
{
    auto& profiles = GameState::ProfileDB::Instance();
    ASSERT_TRUE(profiles.NewUser("Ann"));
    profiles.SetBool("USER_HAS_SAVE", true);
    // The state of a scene whose list was never built.
    GameState::RoomModel empty;
    // Built by hand: a long, the state of a model that never loaded a layout, and a long.
    Lumo::Buffer file;
    file.WriteLong(2);
    empty.SaveState(&file);
    file.WriteLong(1);
    auto room = Room();
    const std::string path = profiles.GetSavePath("hall_SaveState");
    // The first room, made only while the player exists, is released before the hand-made file is
    // written. The room made after it is the one that reads the file.
    room.reset();
    ASSERT_TRUE(mApp.WriteBufferToFile(path, &file));
    room = Room();
    ASSERT_NO_FATAL_FAILURE(Loaded(*room));
    // An empty saved list is rebuilt from the layout: three names again, the room not complete and
    // not reported complete on the next tick.
    EXPECT_EQ(Controller(*room).GetItemCount(), 3);
    EXPECT_FALSE(room->GetModel()->IsComplete());
    room->GetController()->Update();
    EXPECT_EQ(mServices.mCompletes, 0);
}
} // namespace
