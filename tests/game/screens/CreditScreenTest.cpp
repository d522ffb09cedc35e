/*
 * Tests for the credits. A fade line's phases, alpha and emission are checked tick by tick, and a
 * cross line's offset through its fast, slow and fast phases. The tests also cover how many letter
 * images and emitters a line makes, and how the CreditScreen behaves on the stage: the typed
 * hidden word, page looping, its pointer and a double click. UpdateTo advances a line from a
 * running tick count, so each table row adds only the missing updates. The screen fixture puts a
 * plain widget on the stage as "MainMenu", and each Show pushes a fresh CreditScreen above it with
 * mLog recording removals.
 */
#include "ScreensTestSupport.h"

#include "framework/graphics/Font.h"
#include "game/screens/CreditScreen.h"
#include "game/screens/Credits.h"

#include <set>
#include <string>
#include <vector>

namespace
{
using Credits::CreditScreen;
using Credits::CrossCreditAnim;
using Credits::FadeCreditAnim;

using FadeCreditAnimTest = ScreensTest::ScreensFixture;
using CrossCreditAnimTest = ScreensTest::ScreensFixture;
using CreditAnimationTest = ScreensTest::ScreensFixture;

// The line's updates from the tick it has reached up to the one given (its own counter restarts).
void UpdateTo(Credits::CreditAnimation& line, int& tick, int until)
{
    // tick holds the number of updates already done. Rows at 9 and then 10 therefore run 9 updates
    // and then 1.
    for (; tick < until; ++tick)
        line.Update();
}

// Alpha rises by 20 every ten ticks and passes 255, reaching 260 at tick 130, when emission starts
// rising by 1 per ten ticks. Phase 1 holds both values from 330 to 539. Phase 2 restarts alpha at
// 255 and lowers alpha and emission together. At 760 emission reaches -1 and the line goes
// inactive.
TEST_F(FadeCreditAnimTest, AFadeLineFadesInBurnsAndDiesDownOnItsTenthTicks)
{
    FadeCreditAnim line("Producer", "Orla Venmarch");
    line.Start();
    const struct
    {
        int mTick;
        int mPhase, mAlpha, mEmission;
        bool mActive;
    } table[] = {
        {9, 0, 0, 0, true},      {10, 0, 20, 0, true},    {120, 0, 240, 0, true},  {130, 0, 260, 1, true},
        {320, 0, 640, 20, true}, {330, 1, 660, 21, true}, {539, 1, 660, 21, true}, {540, 2, 255, 21, true},
        {550, 2, 245, 20, true}, {750, 2, 45, 0, true},   {760, 2, 35, -1, false},
    };
    int tick = 0;
    for (const auto& row : table)
    {
        UpdateTo(line, tick, row.mTick);
        SCOPED_TRACE(row.mTick);
        EXPECT_EQ(line.GetPhase(), row.mPhase);
        EXPECT_EQ(line.GetTitleAlpha(), row.mAlpha);
        EXPECT_EQ(line.GetEmissionLevel(), row.mEmission);
        EXPECT_EQ(line.IsActive(), row.mActive);
    }
}

// A worked trace of the table. Fast phase: 1124 - 20 * 38 = 364 at tick 190; the next step would
// pass 356, so tick 195 switches phase with no move. Slow phase: 4 per five ticks, so 364 - 4 * 51
// = 160 at tick 450. Tick 455 switches again. The last phase drops 20 per five ticks to 0 at 495,
// and the line ends at 500.
TEST_F(CrossCreditAnimTest, ACrossLineFliesInSlowsNearTheMiddleAndFliesOnOnItsFifthTicks)
{
    // Without a name the middle is a quarter of the screen (256): fast down to 356, slow down to
    // 156, then fast until the name's double width (0) is passed.
    CrossCreditAnim line("Art", "");
    line.Start();
    // Taken after Start, so the check below measures how far the title has moved with the offset.
    const int titleStart = line.GetTitleRect().mX;
    EXPECT_EQ(line.GetOffsetX(), 1124.0f);
    const struct
    {
        int mTick;
        float mOffset;
        int mPhase;
        bool mActive;
    } table[] = {{4, 1124, 0, true}, {5, 1104, 0, true}, {190, 364, 0, true}, {195, 364, 1, true},
                 {200, 360, 1, true}, {450, 160, 1, true}, {455, 160, 2, true}, {460, 140, 2, true},
                 {495, 0, 2, true},  {500, 0, 2, false}};
    int tick = 0;
    for (const auto& row : table)
    {
        UpdateTo(line, tick, row.mTick);
        SCOPED_TRACE(row.mTick);
        EXPECT_EQ(line.GetOffsetX(), row.mOffset);
        EXPECT_EQ(line.GetPhase(), row.mPhase);
        EXPECT_EQ(line.IsActive(), row.mActive);
        EXPECT_EQ(line.GetTitleRect().mX - titleStart, static_cast<int>(1124 - row.mOffset)) << "the title keeps pace";
    }
}

// The name has fourteen characters, one of them zero width, and gives 13 emitters: one per drawn
// character, the space included. Letter images are counted per distinct character instead, which
// is why the set removes duplicates.
TEST_F(CreditAnimationTest, EveryLetterBurnsButALetterWithoutWidthMakesNoImageAndNoEmitter)
{
    // A character the font lacks is 0 pixels wide; a space has its width and burns blank.
    const char none = '\x01';
    ASSERT_EQ(FONT_HUNGARR->StringWidth(std::string(1, none)), 0);
    const std::string name = std::string("Wren Odd") + none + "marsh";
    FadeCreditAnim line("Special Princess", name);
    line.Start();
    std::set<char> letters(name.begin(), name.end());
    letters.erase(none);
    EXPECT_EQ(line.GetLetterImageCount(), static_cast<int>(letters.size()));
    EXPECT_EQ(line.GetEmitterCount(), 13);
    // A finished line keeps its particles until it goes.
    line.Finish();
    EXPECT_EQ(line.GetEmitterCount(), 13);
}

class CreditScreenTest : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        if (IsSkipped())
            return;
        // Skipped runs return before touching the stage. Otherwise the plain widget below stands
        // in for the menu that the credits return to.
        GameTheater::Stage::Instance().SetActor("MainMenu", &mBelow, nullptr, true, 0);
    }
    CreditScreen* Show()
    {
        auto* screen = new CreditScreen();
        GameTheater::Stage::Instance().SetActor("Credits", screen, &mLog, true, 0);
        return screen;
    }
    std::string FirstTitle(CreditScreen* screen) { return screen->GetLines().front()->GetTitle(); }
    // Until the line index comes back to 0.
    void RunPage(CreditScreen* screen)
    {
        for (int guard = 0; guard < 10000 && screen->GetIndex() == 0; ++guard)
            mApp.Tick();
        for (int guard = 0; guard < 10000 && screen->GetIndex() != 0; ++guard)
            mApp.Tick();
    }

    Lumo::Widget mBelow;
    ScreensTest::StageLog mLog;
};

// Other letters before the word do not matter, and a restart ("KQKQ...") still counts. A digit in
// the middle does not break the word, but an extra letter does. Lower case and a shortened word do
// not count. A hit gives six lines instead of five and clears the typed buffer.
TEST_F(CreditScreenTest, TheHiddenWordCountsOnlyUnbrokenAndAfterOtherLetters)
{
    const struct
    {
        const char* mTyped;
        bool mHidden;
    } cases[] = {{"KQWRT", true}, {"ABKQWRT", true}, {"KQKQWRT", true}, {"KQ1WRT", true},
                 {"KQWXRT", false}, {"kqwrt", false}, {"KQWR", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTyped);
        CreditScreen* screen = Show();
        for (const char* key = c.mTyped; *key; ++key)
            Key(*key);
        EXPECT_EQ(screen->GetLines().size(), c.mHidden ? 6u : 5u);
        EXPECT_EQ(FirstTitle(screen), c.mHidden ? "Cheers, Mate!" : "Producer");
        if (c.mHidden)
            EXPECT_EQ(screen->GetTyped(), "");
        // The screen is popped and the stage ticked once, so each case starts from a fresh screen.
        GameTheater::Stage::Instance().PopActor(0, 0);
        Ticks(1);
    }
}

TEST_F(CreditScreenTest, TheHiddenPagePlaysOnceThenTheMainPageLoops)
{
    CreditScreen* screen = Show();
    for (char key : std::string(CreditScreen::kHiddenWord))
        Key(key);
    ASSERT_EQ(FirstTitle(screen), "Cheers, Mate!");
    RunPage(screen);
    EXPECT_EQ(FirstTitle(screen), "Producer");
    EXPECT_EQ(screen->GetLines().size(), 5u);
    RunPage(screen);
    EXPECT_EQ(FirstTitle(screen), "Producer") << "the credits loop";
    // The screen leaves only by a click, so playing two pages removes nothing.
    EXPECT_TRUE(mLog.mRemoved.empty());
}

// The page takes clicks, and over the game the system shows no pointer (the menu below asked for
// none): the page draws the game's own where the mouse is.
TEST_F(CreditScreenTest, ThePageShowsAPointerWhereTheMouseIs)
{
    // The app's cursor is set to 11 before the screen shows. Moving the mouse must leave it at 11
    // and draw the game's pointer at the mouse.
    PaintPointer();
    mApp.SetCursor(11);
    Show();
    Settle();
    Manager().MouseMove(300, 200);
    EXPECT_EQ(mApp.GetCursor(), 11);
    EXPECT_TRUE(PointerDrawnAt(300, 200));
}

// Two press and release pairs with click counts 1 and 2, then a further click. Still, exactly one
// removal is logged and the stage is back to the menu alone.
TEST_F(CreditScreenTest, ADoubleClickLeavesOnce)
{
    Show();
    Ticks(5);
    Manager().MouseMove(300, 300);
    Manager().MouseDown(300, 300, 1);
    Manager().MouseUp(300, 300, 1);
    Manager().MouseDown(300, 300, 2);
    Manager().MouseUp(300, 300, 2);
    mApp.Tick();
    Click(300, 300);
    Settle();
    EXPECT_EQ(mLog.mRemoved, std::vector<std::string>{"Credits 0"});
    EXPECT_EQ(StageNames(), std::vector<std::string>{"MainMenu"});
}
} // namespace
