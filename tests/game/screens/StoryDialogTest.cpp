/*
 * Covers the story dialog as the "Story" actor over a "GameView" screen that must stay. Each story
 * is XML written to a temp folder. PageList fills it by cycling the sample pictures, and the
 * buttons are clicked at fixed screen points. Turns are counted through a sound id bound in SetUp.
 * Rest waits until the root sprite's turn animation stops, and ExpectLeftOnce checks for a single
 * removal with GameView back on top. The tests follow automatic and clicked turns, every way out,
 * the pointer, journal page selection, damaged files and layout reloading.
 */
#include "ScreensTestSupport.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "game/screens/StoryDialog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using GameScreens::StoryDialog;

// Bound to the page-turn sound in SetUp, so TurnSounds counts page turns among the samples the
// application played.
constexpr int kTurnSound = 77;

// Where the sample folder puts its buttons on the 1024 x 768 screen.
struct At
{
    int mX, mY;
};
constexpr At kNext{877, 634};
constexpr At kBack{597, 634};
constexpr At kSkip{892, 746};

// Paths cycle through six sample pictures: a count of 7 gives pages ending in 1, 2, 3, 4, 5, 6 and
// 1 again.
std::string PageList(int count)
{
    std::string pages;
    for (int i = 0; i < count; ++i)
        pages += "<Page path=\"images/story/page_" + std::to_string(i % 6 + 1) + "\"/>";
    return pages;
}

// The dialog as the level flow shows it, over a screen that must stay.
class StoryDialogTest : public ScreensTest::ScreensFixture
{
public:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        if (IsSkipped())
            return;
        SOUND_SILHOUETTE_TURN_PAGE = kTurnSound;
        GameTheater::Stage::Instance().SetActor("GameView", &mBelow, nullptr, true, 0);
    }

    // The log is not cleared here, so tests that show several dialogs clear mRemoved themselves.
    StoryDialog* Show(StoryDialog* dialog)
    {
        GameTheater::Stage::Instance().SetActor("Story", dialog, &mLog, true, 0);
        return dialog;
    }
    StoryDialog* ShowStory(const std::string& xml)
    {
        // Each call overwrites the same story.xml in the temp folder.
        return Show(new StoryDialog(mFiles.WriteFile("story.xml", xml)));
    }
    int TurnSounds() { return static_cast<int>(std::count(mApp.mSounds.begin(), mApp.mSounds.end(), kTurnSound)); }
    void ClickAt(At at) { Click(at.mX, at.mY); }
    void Wait(int ticks) { Ticks(ticks); }
    // Until the page turn has ended.
    void Rest(StoryDialog* dialog)
    {
        // When the layout yields no root the stop test never holds, so the guard ends the wait
        // after 200 ticks.
        for (int guard = 0; guard < 200 && !(dialog->GetRoot() && dialog->GetRoot()->IsStopped()); ++guard)
            mApp.Tick();
    }
    // Left once, and what was below is on top again.
    void ExpectLeftOnce()
    {
        Settle();
        EXPECT_EQ(mLog.mRemoved, std::vector<std::string>{"Story 0"});
        EXPECT_EQ(StageNames(), std::vector<std::string>{"GameView"});
    }

    Lumo::Widget mBelow;
    ScreensTest::StageLog mLog;
    TestSupport::TempFolder mFiles;
};

TEST_F(StoryDialogTest, PagesTurnByThemselvesAfterTheirTimesFromEachTurnsEnd)
{
    StoryDialog* dialog = ShowStory("<Story>" + PageList(7) + "</Story>");
    ASSERT_EQ(dialog->GetPages().size(), 7u);
    // The ticks each page was held, read as the count at the turn (and at the leaving).
    std::vector<int> held;
    // A turn shows as a new turn sound within one tick, and the end as IsLeaving turning true; at
    // either, the update count less one is recorded as the time the page was held.
    for (int tick = 0; tick < 8000 && !dialog->IsLeaving(); ++tick)
    {
        const int sounds = TurnSounds();
        mApp.Tick();
        if (TurnSounds() != sounds || dialog->IsLeaving())
            held.push_back(dialog->mUpdateCount - 1);
    }
    // Seven entries: six turns plus the leaving after the last page, whose hold counts too; the
    // dialog ends on index 6, the last of seven.
    EXPECT_EQ(held, (std::vector<int>{300, 400, 400, 400, 1200, 600, 600}));
    EXPECT_EQ(dialog->GetPage(), 6);
    ExpectLeftOnce();
}

TEST_F(StoryDialogTest, TheButtonsTurnBothWaysAndBackOnTheFirstPageOnlyPlaysTheTurn)
{
    StoryDialog* dialog = ShowStory("<Story>" + PageList(3) + "</Story>");
    // The dialog opens on page 0 with Back hidden.
    Rest(dialog);
    EXPECT_FALSE(dialog->GetBackButton()->IsVisible());
    // Each step clicks a button, then checks the page and the running turn-sound count, and, once
    // the turn rests, whether Back shows; the third step clicks Back on page 0, which starts the
    // turn animation yet leaves the page and the sound count unchanged.
    const struct
    {
        At mButton;
        int mPage;
        int mSounds;
        bool mBackShown;
    } steps[] = {{kNext, 1, 1, true}, {kBack, 0, 2, false}, {kBack, 0, 2, false}, {kNext, 1, 3, true}};
    for (const auto& step : steps)
    {
        ClickAt(step.mButton);
        EXPECT_EQ(dialog->GetPage(), step.mPage);
        EXPECT_EQ(TurnSounds(), step.mSounds);
        EXPECT_FALSE(dialog->GetRoot()->IsStopped()) << "every button plays the turn";
        // A click during the turn does nothing.
        ClickAt(kNext);
        EXPECT_EQ(dialog->GetPage(), step.mPage);
        Rest(dialog);
        EXPECT_EQ(dialog->GetBackButton()->IsVisible(), step.mBackShown);
    }
    // Page 1 of 3 is not the last page, so no click here ends the story.
    EXPECT_FALSE(dialog->IsLeaving());
}

TEST_F(StoryDialogTest, EveryWayOutAsksTheStageOnceAndTheScreenBelowStays)
{
    // A one-page story, so Next is already on its last page, and 300 ticks cover the first page's
    // automatic turn, matching the first hold in the automatic-turn test.
    const struct
    {
        const char* mWay;
        std::function<void(StoryDialogTest&)> mLeave;
    } ways[] = {{"skip", [](StoryDialogTest& t) { t.ClickAt(kSkip); }},
                {"next on the last page", [](StoryDialogTest& t) { t.ClickAt(kNext); }},
                {"the automatic turn", [](StoryDialogTest& t) { t.Wait(300); }}};
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.mWay);
        mLog.mRemoved.clear();
        StoryDialog* dialog = ShowStory("<Story>" + PageList(1) + "</Story>");
        Rest(dialog);
        way.mLeave(*this);
        ASSERT_TRUE(dialog->IsLeaving());
        EXPECT_EQ(dialog->GetPage(), 0) << "a one-page story closes on its page";
        // The other ways, while the fade covers the screen.
        ClickAt(kSkip);
        ClickAt(kNext);
        mApp.Tick();
        ClickAt(kSkip);
        ExpectLeftOnce();
    }
}

// The pages turn by clicks: the story shows the game's pointer where the mouse rests, even after a
// screen that left the system arrow (a room left, a button the mouse came off).
TEST_F(StoryDialogTest, TheStoryShowsTheGamesPointerWhereTheMouseRests)
{
    // The mouse is placed and the system cursor set to 0 before the story exists, as an earlier
    // screen could leave them.
    PaintPointer();
    Manager().MouseMove(300, 200);
    mApp.SetCursor(0);
    StoryDialog* dialog = ShowStory("<Story>" + PageList(2) + "</Story>");
    Settle();
    Rest(dialog);
    // The story must have changed the cursor, and the painted pointer's colour must show at the
    // resting mouse position, within the blender's rounding.
    EXPECT_EQ(mApp.GetCursor(), 11);
    EXPECT_TRUE(PointerDrawnAt(300, 200));
}

TEST_F(StoryDialogTest, TheJournalHoldsThePagesReachedAndOpensOnTheFirstOfTheHighestLevel)
{
    // Tag names match in any letter case, entries lacking a path or a level are left out, and a
    // Picture element is not a page.
    const std::string file = mFiles.WriteFile("journal.xml", "<Journal>"
                                                             "<Page level=\"1\" path=\"a\"/><page level=\"1\" path=\"b\"/>"
                                                             "<Page level=\"2\" path=\"c\"/><PAGE level=\"3\" path=\"d\"/>"
                                                             "<Page path=\"no level\"/><Page level=\"3\"/>"
                                                             "<Page level=\"3\" path=\"e\"/><Page level=\"4\" path=\"f\"/>"
                                                             "<Picture level=\"1\" path=\"g\"/></Journal>");
    const struct
    {
        int mLevel;
        std::vector<std::string> mPages;
        int mPage;
    } cases[] = {{3, {"a", "b", "c", "d", "e"}, 3}, {0, {}, 0}, {1, {"a", "b"}, 0}, {9, {"a", "b", "c", "d", "e", "f"}, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mLevel);
        // Journals made here never reach the stage, so the unique_ptr owns them.
        std::unique_ptr<StoryDialog> journal(StoryDialog::StoryDialogForLevel(c.mLevel));
        journal->LoadJournalPages(file);
        EXPECT_EQ(journal->GetPages(), c.mPages);
        EXPECT_EQ(journal->GetPage(), c.mPage);
        EXPECT_EQ(journal->GetLevel(), c.mLevel);
    }
    // The sample journal: levels 0 to 2, two pages each.
    std::unique_ptr<StoryDialog> sample(StoryDialog::StoryDialogForLevel(1));
    // Level 1 keeps the two level-0 and two level-1 pages and opens on index 2, the first page of
    // level 1.
    EXPECT_EQ(sample->GetPages().size(), 4u);
    EXPECT_EQ(sample->GetPage(), 2);
}

TEST_F(StoryDialogTest, DamagedStoriesAndLayoutsShowWhatTheyCanAndClose)
{
    // A layout whose _root sprite carries no animation.
    const std::string rootless = "<AnimationDisplay><Layer id=\"FolderLayer\"><Layout><Sprite name=\"_root\"/>"
                                 "</Layout></Layer></AnimationDisplay>";
    // Idle and next sequences that run and stop, but no button sprite exists to click.
    const std::string buttonless =
        "<AnimationDisplay><Layer id=\"FolderLayer\"><Layout><Animation><Sequences>"
        "<Sequence id=\"Idle\"><KeyFrame time=\"0\"/><KeyFrame time=\"0.01\"><Directive>!stop</Directive></KeyFrame></Sequence>"
        "<Sequence id=\"next\"><KeyFrame time=\"0\"/><KeyFrame time=\"0.1\"><Script>swap</Script></KeyFrame>"
        "<KeyFrame time=\"0.2\"><Script>anim_done</Script><Directive>!stop</Directive></KeyFrame></Sequence>"
        "</Sequences><Sprite name=\"_root\"/></Animation></Layout></Layer></AnimationDisplay>";
    const struct
    {
        const char* mCase;
        std::string mStory;  // empty: a file that is not there
        std::string mLayout; // empty: the sample's
        size_t mPages;
        // Back is clicked once, then Next every hundred ticks until the dialog leaves or 2000
        // ticks pass; mClosesBy bounds that tick count.
        int mClosesBy;       // update ticks
    } cases[] = {
        {"no pages", "<Story><Paragraph path=\"x\"/></Story>", "", 0, 320},
        {"a missing file", "", "", 0, 320},
        {"a missing picture", "<Story><Page path=\"images/story/none\"/>" + PageList(1) + "</Story>", "", 2, 800},
        {"cut short", "<Story>" + PageList(2) + "<Page path=\"images/st", "", 2, 800},
        {"no _root", "<Story>" + PageList(2) + "</Story>", rootless, 2, 2},
        {"no buttons", "<Story>" + PageList(2) + "</Story>", buttonless, 2, 800},
    };
    const std::string sample = Platform::WorkingFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mCase);
        mLog.mRemoved.clear();
        TestSupport::TempFolder layoutFolder;
        // A replacement layout is written under the dialog's layout name, and the working folder
        // is moved to it, so the dialog reads it instead of the sample's.
        if (!c.mLayout.empty())
        {
            layoutFolder.WriteFile(StoryDialog::kLayout, c.mLayout);
            Platform::SetWorkingFolder(layoutFolder.Path());
        }
        // An empty story stands for a file that is never written.
        const std::string path = c.mStory.empty() ? mFiles / "none.xml" : mFiles.WriteFile("story.xml", c.mStory);
        StoryDialog* dialog = Show(new StoryDialog(path));
        EXPECT_EQ(dialog->GetPages().size(), c.mPages);
        // Back first, on an empty story too; then the player pages on.
        Rest(dialog);
        ClickAt(kBack);
        Rest(dialog);
        int ticks = 0;
        for (; ticks < 2000 && !dialog->IsLeaving(); ++ticks)
        {
            mApp.Tick();
            // Clicks fall at ticks 99, 199 and so on, the first one a hundred ticks after Back.
            if (ticks % 100 == 99)
                ClickAt(kNext);
        }
        EXPECT_LE(ticks, c.mClosesBy);
        ExpectLeftOnce();
        // The sample folder is restored before layoutFolder, declared inside the loop, is
        // destroyed at the end of the iteration.
        Platform::SetWorkingFolder(sample);
    }
}

TEST_F(StoryDialogTest, RReloadsTheLayoutOnlyInDeveloperMode)
{
    StoryDialog* dialog = ShowStory("<Story>" + PageList(2) + "</Story>");
    // The page's picture lies on the front page until the layout is read again.
    auto frontPicture = [dialog] {
        return dialog->GetDisplay()->FindSprite("FolderLayer/_root/FrontPage/_placeholder")->GetImage().GetImage();
    };
    Lumo::Image* page = mApp.GetSharedImage("images/story/page_1").GetImage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(frontPicture(), page);
    // Without debug keys, R leaves the front picture as it was.
    Type("r");
    EXPECT_EQ(frontPicture(), page);
    mApp.mDebugKeysEnabled = true;
    Type("r");
    // With debug keys the layout is read again, so the placeholder no longer holds the page
    // picture, while the root and both pages remain.
    EXPECT_NE(frontPicture(), page);
    EXPECT_NE(dialog->GetRoot(), nullptr);
    EXPECT_EQ(dialog->GetPages().size(), 2u);
}
} // namespace
