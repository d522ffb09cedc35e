/*
 * Checks GameHUD's buttons: the hint meter, pause handling, the slide that raises lowered buttons
 * under Menu hover, and clicks passing through transparent pixels. Each test makes a HUD with
 * MakeHUD, which adds it to the fixture's widget manager, then drives it with Update and with
 * button callbacks or pointer events through the manager. Sounds are read back from mApp.mSamples,
 * and text from the fonts' recorded draws.
 */
#include "HUDTestSupport.h"

#include "framework/widgets/ButtonListener.h"
#include "game/base/ProfileDB.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/TextOverButtonWidget.h"

#include <utility>
#include <vector>

namespace
{
using GameScreens::GameHUD;

class GameHUDTest : public RoomTest::HUDFixture
{
protected:
    // Added to the manager so pointer events and hit tests through Manager() reach it; the
    // unique_ptr keeps ownership with the test.
    std::unique_ptr<GameHUD> MakeHUD()
    {
        auto hud = std::make_unique<GameHUD>();
        Manager().AddWidget(hud.get());
        return hud;
    }
    // How many times a sound id was played since mSamples was last cleared.
    int Count(int sound) const { return static_cast<int>(std::count(mApp.mSamples.begin(), mApp.mSamples.end(), sound)); }
};

TEST_F(GameHUDTest, HintMeterShowsTheChargedShareAndRefillsOnce)
{
    auto hud = MakeHUD();
    hud->ShowHOListMode();
    auto* hint = hud->GetHintButton();
    struct Case
    {
        int charge;
        int shownHeight;
        bool disabled;
        const char* percent;
    };
    // For charge c the cels are c pixels high, shown from row 100 - c, and the button's top is 768
    // - c - 33, so the meter grows up from a fixed base; charge 99 puts it at 636. Below 100 the
    // button is disabled and draws a two-digit percentage such as "00%"; at 100 it is enabled and
    // draws no text.
    for (const Case& c : {Case{0, 0, true, "00%"}, Case{99, 99, true, "99%"}, Case{100, 100, false, nullptr}})
    {
        SCOPED_TRACE(c.charge);
        mServices.mState.mCharge = c.charge;
        Font(FONT_WORDCROSS).mDraws.clear();
        hud->Update();
        EXPECT_EQ(hint->mNormalCel.mHeight, c.shownHeight);
        EXPECT_EQ(hint->mOverCel.mHeight, c.shownHeight);
        EXPECT_EQ(hint->mNormalCel.mY, 100 - c.shownHeight);
        EXPECT_EQ(hint->mY, 768 - c.shownHeight - 33);
        EXPECT_EQ(hint->mDisabled, c.disabled);
        Draw();
        const std::vector<std::string> texts = Font(FONT_WORDCROSS).Texts();
        if (c.percent)
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.percent), texts.end());
        else
            EXPECT_TRUE(texts.empty());
    }
    // Reaching 100 plays the refill sound once and starts a flash; another Update at full charge
    // does not replay it, and the flash ends within 102 more updates.
    EXPECT_EQ(Count(SOUND_HINT_REFILLED), 1);
    EXPECT_TRUE(hud->IsFlashing());
    hud->Update();
    EXPECT_EQ(Count(SOUND_HINT_REFILLED), 1);
    for (int i = 0; i < 101; ++i)
        hud->Update();
    EXPECT_FALSE(hud->IsFlashing());
}

TEST_F(GameHUDTest, WhilePausedAClickOnlyResumesAndHoverIsSilent)
{
    auto hud = MakeHUD();
    hud->ShowHOListMode();
    // While paused, hover, press and click on any of these buttons only resume the game: no sound
    // plays and, as mHints shows after, no hint is asked for.
    for (int id : {GameHUD::kMenu, GameHUD::kHint, GameHUD::kBonus, GameHUD::kPause})
    {
        mServices.mState.mPaused = true;
        mApp.mSamples.clear();
        hud->ButtonMouseEnter(id);
        hud->ButtonPressCount(id, 1);
        hud->ButtonClick(id);
        EXPECT_FALSE(mServices.mState.mPaused);
        EXPECT_TRUE(mApp.mSamples.empty());
    }
    EXPECT_EQ(mServices.mHints, 0);
    // Unpaused, the same clicks act: Hint asks for one hint and Pause pauses.
    hud->ButtonClick(GameHUD::kHint);
    EXPECT_EQ(mServices.mHints, 1);
    hud->ButtonClick(GameHUD::kPause);
    EXPECT_TRUE(mServices.mState.mPaused);
}

TEST_F(GameHUDTest, MenuHoverRaisesTheButtonsInInventoryModeOnly)
{
    auto hud = MakeHUD();
    hud->ShowHOListMode();
    hud->ButtonMouseEnter(GameHUD::kMenu);
    // In list mode 500 updates of hovering raise nothing: the offset stays 0 and Menu stays at y
    // 601.
    for (int i = 0; i < 500; ++i)
        hud->Update();
    EXPECT_EQ(hud->GetSlideOffset(), 0);
    EXPECT_EQ(hud->GetMenuButton()->mY, 601);

    hud->ShowInventoryMode();
    for (int i = 0; i < 60; ++i)
        hud->Update();  // the drawer's mode change runs while it is down
    ASSERT_EQ(hud->GetDrawer()->GetMode(), 1);
    // In inventory mode the buttons start 78 pixels lower (Menu 601 + 78 = 679). Hovering Menu
    // holds them for 77 updates before the rise (state 1) begins, which reaches offset 0 within 39
    // more; after leaving, they wait 352 updates before lowering (state 2) back to 78 within 40.
    EXPECT_EQ(hud->GetMenuButton()->mY, 679);
    EXPECT_EQ(hud->GetBonusButton()->mY, 762);
    hud->ButtonMouseEnter(GameHUD::kMenu);
    for (int i = 0; i < 76; ++i)
        hud->Update();
    EXPECT_EQ(hud->GetSlideOffset(), 78);
    hud->Update();
    EXPECT_EQ(hud->GetSlideState(), 1);
    for (int i = 0; i < 39; ++i)
        hud->Update();
    EXPECT_EQ(hud->GetSlideOffset(), 0);
    EXPECT_EQ(hud->GetMenuButton()->mY, 601);
    hud->ButtonMouseLeave(GameHUD::kMenu);
    for (int i = 0; i < 351; ++i)
        hud->Update();
    EXPECT_EQ(hud->GetSlideOffset(), 0);
    hud->Update();
    EXPECT_EQ(hud->GetSlideState(), 2);
    for (int i = 0; i < 40; ++i)
        hud->Update();
    EXPECT_EQ(hud->GetSlideOffset(), 78);
    EXPECT_EQ(hud->GetBonusButton()->mY, 762);
}

// Notes the buttons' clicks, which the HUD would answer by leaving the game or opening a dialog;
// the pointer's comings and goings reach the HUD.
struct ClickLog : Lumo::ButtonListener
{
    explicit ClickLog(GameHUD& hud) : mHUD(hud) {}
    void ButtonClick(int id) override { mIds.push_back(id); }
    void ButtonMouseEnter(int id) override { mHUD.ButtonMouseEnter(id); }
    void ButtonMouseLeave(int id) override { mHUD.ButtonMouseLeave(id); }
    GameHUD& mHUD;
    std::vector<int> mIds;
};

TEST_F(GameHUDTest, ASlideNeverTakesAButtonFromUnderAPointerRestingOnIt)
{
    // The sample's sizes: the Menu button is lower than the 78-pixel slide; rounded-off corners.
    for (auto [slot, height] : {std::pair{&IMAGE_ROOM_GUI_VELL_MENU_BUTTON, 52}, {&IMAGE_ROOM_GUI_MAP_BUTTON, 64}})
    {
        // Each slot gets a 120-pixel-wide opaque image of the given height whose pixels at x 0, 1,
        // 118 and 119 in the top and bottom rows are cleared.
        Lumo::MemoryImage* image = BindImage(*slot, 120, height, 0xFF806040);
        for (int y : {0, height - 1})
            for (int x : {0, 1, 118, 119})
                image->GetBits()[y * 120 + x] = 0;
        image->BitsChanged();
    }
    // A full-screen widget under the HUD, so a point the HUD lets through lands somewhere.
    Lumo::Widget room;
    room.Resize(0, 0, 1024, 768);
    Manager().AddWidget(&room);
    const auto click = [&](int x, int y) {
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    };
    // The pointer's row on the lowered Menu button, and where the rise stops with it.
    const struct
    {
        int mY;
        int mStopOffset;
    } rows[] = {{0, 28}, {26, 54}, {51, 78}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.mY);
        // The pointer is parked away first, so each pass starts with no button hovered.
        Manager().MouseMove(10, 10);
        auto hud = MakeHUD();
        hud->ShowInventoryMode();
        for (int i = 0; i < 60; ++i)
            hud->Update();
        auto* menu = hud->GetMenuButton();
        ClickLog log(*hud);
        menu->mListener = &log;
        hud->GetBonusButton()->mListener = &log;
        const int x = menu->mX + 60, y = menu->mY + row.mY;
        Manager().MouseMove(x, y);
        // Every tick Menu must be the enabled widget under the pointer; a click every 50 ticks
        // makes 12 over 600 ticks, and all 12 must reach Menu.
        for (int tick = 0; tick < 600; ++tick)
        {
            hud->Update();
            ASSERT_EQ(Manager().GetEnabledWidgetAt(x, y), menu) << "tick " << tick;
            if (tick % 50 == 0)
                click(x, y);
        }
        EXPECT_EQ(hud->GetSlideOffset(), row.mStopOffset);
        EXPECT_EQ(log.mIds, std::vector<int>(12, GameHUD::kMenu));

        // Gone from the Menu button, the buttons rise all the way; a pointer then resting on the
        // counter keeps it while they lower.
        Manager().MouseMove(10, 10);
        for (int i = 0; i < 40; ++i)
            hud->Update();
        ASSERT_EQ(hud->GetSlideOffset(), 0);
        auto* bonus = hud->GetBonusButton();
        // At offset 0 the bonus counter's top is y 684, so the pointer rests two rows into it; for
        // 500 ticks the lowering must not pull the counter away, and a click there must reach it.
        Manager().MouseMove(bonus->mX + 60, bonus->mY + 2);
        log.mIds.clear();
        for (int tick = 0; tick < 500; ++tick)
        {
            hud->Update();
            ASSERT_EQ(Manager().GetEnabledWidgetAt(bonus->mX + 60, 684 + 2), bonus) << "tick " << tick;
        }
        click(bonus->mX + 60, 684 + 2);
        EXPECT_EQ(log.mIds, std::vector<int>{GameHUD::kBonus});
        Manager().RemoveWidget(hud.get());
    }
    Manager().RemoveWidget(&room);
}

TEST_F(GameHUDTest, BonusCounterReadsTheShellsCollected)
{
    // A new profile with 7 shells collected; the counter shows the count padded to two digits,
    // over 40.
    ASSERT_TRUE(GameState::ProfileDB::Instance().NewUser("Ann"));
    GameState::ProfileDB::Instance().SetInt("User_Shells_Collected", 7);
    auto hud = MakeHUD();
    hud->Update();
    EXPECT_EQ(hud->GetBonusButton()->mCaption, "07/40");
}

TEST_F(GameHUDTest, TransparentCornersOfTheButtonsReachTheRoomBelow)
{
    // The top-left 10x10 pixels of each button image become 0x40FFFFFF; the rest stays as it was.
    for (Lumo::Image* image : {IMAGE_ROOM_GUI_VELL_MENU_BUTTON, IMAGE_ROOM_GUI_MAP_BUTTON})
    {
        auto* memory = static_cast<Lumo::MemoryImage*>(image);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                memory->GetBits()[y * memory->GetWidth() + x] = 0x40FFFFFF;
        memory->BitsChanged();
    }
    Lumo::Widget room;
    room.Resize(0, 0, 1024, 768);
    Manager().AddWidget(&room);
    auto hud = MakeHUD();
    hud->ShowHOListMode();
    for (auto* button : {hud->GetMenuButton(), hud->GetBonusButton()})
    {
        // A point two pixels into that corner reaches the room beneath, while (50, 30) inside the
        // button hits the button.
        EXPECT_EQ(Manager().GetWidgetAt(button->mX + 2, button->mY + 2, nullptr, nullptr), &room);
        EXPECT_EQ(Manager().GetWidgetAt(button->mX + 50, button->mY + 30, nullptr, nullptr), button);
    }
    // The HUD's empty area is the room's too.
    EXPECT_EQ(Manager().GetWidgetAt(500, 300, nullptr, nullptr), &room);
    Manager().RemoveWidget(&room);
}
} // namespace
