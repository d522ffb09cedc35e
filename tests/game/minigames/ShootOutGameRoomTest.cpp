/*
 * Tests the shoot-out room on a stage whose first actor is a blank menu widget, with the room
 * pushed on top as "Bonus". The fixture writes a generated layout and three one-page story files,
 * then opens the room. Each test drives the room by ticks, by direct mouse calls or by clicks
 * through the manager, and checks its state and the sounds counted by Count. The constructor adds
 * the stage to the manager before any actor is set, and the destructor undoes these steps in
 * reverse order.
 */
#include "MiniGameTestSupport.h"

#include "game/base/Stage.h"
#include "game/base/StoryPagePlayer.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/rooms/TextOverButtonWidget.h"

using GameScreens::ShootOutGameRoom;
using GameTheater::Stage;

namespace
{
// The shoot-out as the main menu opens it: a stage with the menu, the room pushed on top as
// "Bonus". The room deletes itself once it has left the stage.
class ShootOutGameRoomTest : public MiniGameTest::LayoutFixture
{
protected:
    ShootOutGameRoomTest()
    {
        // A solid 80x30 image installed as the global menu-button picture so the room's menu
        // button has something to draw. BitsChanged follows the raw fill, and the destructor
        // clears the global again.
        mButtonImage = std::make_unique<Lumo::MemoryImage>(nullptr);
        mButtonImage->Create(80, 30);
        std::fill(mButtonImage->GetBits(), mButtonImage->GetBits() + 80 * 30, 0xFF806040u);
        mButtonImage->BitsChanged();
        IMAGE_ROOM_GUI_VELL_MENU_BUTTON = mButtonImage.get();
        WriteLayout("");
        for (const char* story : {"21_BonusIntro", "22_BonusOutro", "22_BonusLose"})
            Write(std::string("data/story/") + story + ".xml",
                  "<AnimationDisplay><Layer id=\"Background\" coordsystem=\"Screen\"><Layout><Sprite name=\"b\" "
                  "path=\"images/dot\"/></Layout></Layer><Layer id=\"Page1\" coordsystem=\"Screen\"><Layout>"
                  "<Sprite name=\"p\" path=\"images/story\" position=\"512,384\"/></Layout></Layer></AnimationDisplay>");
        mMenu.Resize(0, 0, 1024, 768);
        Manager().AddWidget(&Stage::Instance());
        // The menu is the bottom actor, so Top() reads "MainMenu" once the room has left the
        // stage.
        Stage::Instance().SetActor("MainMenu", &mMenu, nullptr, true, 0);
    }
    ~ShootOutGameRoomTest() override
    {
        // Actors go first, then the stage leaves the manager, and the delete queue is processed
        // before the singleton is released.
        Stage::Instance().RemoveAllActors();
        Manager().RemoveWidget(&Stage::Instance());
        mApp.ProcessDeleteQueue();
        Stage::Release();
        IMAGE_ROOM_GUI_VELL_MENU_BUTTON = nullptr;
    }

    // Gangsters 1..7 side by side, their guns, seven bullets, the heroine and the health bar.
    void WriteLayout(const std::string& without)
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<AnimationDisplay>\n  <Repository>\n";
        // Gangsters sit in the Repository at x = 100n, so Gangster3 is at 300,300. A name equal to
        // without is left out.
        for (int n = 1; n <= 7; ++n)
            if (without != "Gangster" + std::to_string(n))
                xml += "    <Sprite name=\"Gangster" + std::to_string(n) + "\" path=\"images/dot\" position=\"" +
                       std::to_string(100 * n) + ",300\"/>\n";
        xml += "  </Repository>\n  <Layer id=\"Back\" coordsystem=\"Screen\"><Layout>\n";
        // Vell, HealthBar, then Gun1, Bullet1, Gun2, Bullet2 and so on. x is raised before use, so
        // Vell sits at 40,700, HealthBar at 60 and Gun1 at 80.
        std::vector<std::string> names = {"Vell", "HealthBar"};
        for (int n = 1; n <= 7; ++n)
        {
            names.push_back("Gun" + std::to_string(n));
            names.push_back("Bullet" + std::to_string(n));
        }
        int x = 20;
        for (const std::string& name : names)
            if (name != without)
                xml += "    <Sprite name=\"" + name + "\" path=\"images/dot\" position=\"" + std::to_string(x += 20) +
                       ",700\"" + (name == "HealthBar" ? " clip_rect=\"10,10,200,12\"" : "") + "/>\n";
        xml += "  </Layout></Layer>\n";
        // GameLayer and Hud can be dropped by name, just like the sprites.
        if (without != "GameLayer")
            xml += "  <CustomDrawLayer id=\"GameLayer\"/>\n";
        if (without != "Hud")
            xml += "  <Layer id=\"Hud\" coordsystem=\"Screen\"><Layout><Sprite name=\"hud\" path=\"images/dot\" "
                   "position=\"500,20\"/></Layout></Layer>\n";
        Write("data/layouts/shootout_layout.xml", xml + "</AnimationDisplay>\n");
    }

    // The bonus opened; with play, the introduction is turned away and the update count is 0.
    ShootOutGameRoom* Open(bool play = true)
    {
        mShootOut = new ShootOutGameRoom();
        Stage::Instance().SetActor("Bonus", mShootOut, nullptr, true, 0);
        if (play)
        {
            // Clicks before tick 150 do not turn a story, so the intro is given 151 ticks. The
            // loop then waits at most 100 ticks for it to clear, and the test timings count from
            // the update count of 0 checked below.
            Step(151);
            mShootOut->MouseUpButton(1, 1, 0, 1);
            for (int i = 0; i < 100 && mShootOut->GetStory(); ++i)
                Step();
            EXPECT_EQ(mShootOut->GetStory(), nullptr);
            EXPECT_EQ(mShootOut->GetUpdateCount(), 0);
        }
        return mShootOut;
    }

    // The name of the last, topmost stage actor.
    const std::string& Top() const { return Stage::Instance().GetActors().back().GetName(); }

    void ClickMenuButton()
    {
        // The button is pressed through the manager at 10 pixels inside its corner, so the
        // widget's own hit test and handler run rather than a direct call on the room.
        GameScreens::TextOverButtonWidget* button = mShootOut->GetMenuButton();
        const int x = button->mX + 10;
        const int y = button->mY + 10;
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    }

    // A gangster that stands up now, at the index after the shuffle.
    int UpGangster()
    {
        // The first gangster standing in the current order, or -1 if none is.
        auto& gangsters = mShootOut->GetGangsters();
        for (size_t i = 0; i < gangsters.size(); ++i)
            if (gangsters[i].mUp)
                return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<Lumo::MemoryImage> mButtonImage;
    Lumo::Widget mMenu;
    ShootOutGameRoom* mShootOut = nullptr;
};
} // namespace

// From update count 0, nothing stands for 199 ticks. On tick 200 one rises with a shoot timer of
// 194, so it fires on tick 394 and takes health from 20 to 19.
TEST_F(ShootOutGameRoomTest, TheFirstGangsterComesUpAtTwoHundredAndFiresAt394)
{
    ShootOutGameRoom* room = Open();
    Step(199);
    EXPECT_EQ(UpGangster(), -1);
    Step();
    const int up = UpGangster();
    ASSERT_GE(up, 0);
    EXPECT_EQ(room->GetGangsters()[static_cast<size_t>(up)].mShootTimer, 194);
    EXPECT_EQ(Count(SOUND_GANSTER_APPEAR), 1);
    Step(193);
    EXPECT_EQ(Count(SOUND_GANSTER_GUN_SHOT), 0);
    Step();
    EXPECT_EQ(Count(SOUND_GANSTER_GUN_SHOT), 1);
    EXPECT_EQ(room->GetPlayerHealth(), 19);
    EXPECT_EQ(room->GetHealthBarRect().mWidth, 190);
    // The shuffle at tick 400 moves the gangsters about: he is known by his sprite.
    const auto sprite = room->GetGangsters()[static_cast<size_t>(up)].mSprite;
    auto shooter = [&]() -> const GameScreens::Gangster& {
        for (const auto& gangster : room->GetGangsters())
            if (gangster.mSprite == sprite)
                return gangster;
        return room->GetGangsters().front();
    };
    // 394 + 39 = 433: still up. He drops on tick 434, and stepping 3000 - 434 more reaches tick
    // 3000.
    Step(39);
    EXPECT_TRUE(shooter().mUp);
    Step();
    EXPECT_FALSE(shooter().mUp);
    EXPECT_EQ(Count(SOUND_GANSTER_GUN_SHOT), 1);
    Step(3000 - 434);
    EXPECT_EQ(room->GetShootDelay(), 50);
}

TEST_F(ShootOutGameRoomTest, SevenMissesEmptyTheGunAndItReloadsOneByOne)
{
    ShootOutGameRoom* room = Open();
    // Eight clicks on empty screen at tick 10 give only seven shots, because the gun holds seven.
    // The reload starts 15 ticks later, at tick 25.
    Step(10);
    for (int i = 0; i < 8; ++i)
        room->MouseUpButton(1000, 10, 0, 1);
    EXPECT_EQ(Count(SOUND_VELL_GUN_SHOT), 7);
    EXPECT_EQ(Count(SOUND_VELL_GUN_MISS), 7);
    EXPECT_EQ(room->GetAmmo(), 0);
    Step(15);  // tick 25: the reload starts
    EXPECT_TRUE(room->IsReloading());
    EXPECT_EQ(Count(SOUND_VELL_GUN_RELOAD), 0);
    // Each bullet takes 25 ticks. The first comes back at scale 0.65, and a click during the
    // reload fires nothing.
    Step(25);
    EXPECT_EQ(Count(SOUND_VELL_GUN_RELOAD), 1);
    ASSERT_NE(room->GetBullets()[0], nullptr);
    EXPECT_TRUE(room->GetBullets()[0]->IsVisible());
    EXPECT_FLOAT_EQ(room->GetBullets()[0]->GetScaleX(), 0.65f);
    room->MouseUpButton(1000, 10, 0, 1);
    EXPECT_EQ(Count(SOUND_VELL_GUN_SHOT), 7);
    // Six more bullets at 25 ticks each fill the gun to seven, with one cock sound at the end.
    Step(6 * 25);
    EXPECT_EQ(Count(SOUND_VELL_GUN_RELOAD), 6);
    EXPECT_EQ(Count(SOUND_VELL_GUN_COCK), 1);
    EXPECT_FALSE(room->IsReloading());
    EXPECT_EQ(room->GetAmmo(), 7);
    EXPECT_FLOAT_EQ(room->GetBullets()[0]->GetScaleX(), 1.0f);
}

TEST_F(ShootOutGameRoomTest, TheHealthBarShrinksByTenthsAndTwentyHitsLose)
{
    ShootOutGameRoom* room = Open();
    // Each hit takes 10 pixels off the bar: hit n leaves (20 - n) * 10. The twentieth hit ends the
    // game.
    for (int hit = 1; hit < 20; ++hit)
    {
        room->OnPlayerHit();
        EXPECT_EQ(room->GetHealthBarRect().mWidth, (20 - hit) * 10) << hit;
    }
    EXPECT_FALSE(room->IsGameOver());
    room->OnPlayerHit();
    EXPECT_TRUE(room->IsGameOver());
    EXPECT_NE(room->GetStory(), nullptr);
    EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_LOSE), 1);
    // Clicks before tick 150 of the losing story do not turn it.
    room->MouseUpButton(1, 1, 0, 1);
    // The click before tick 150 was ignored, so only the second click turns the losing story.
    Step(160);
    EXPECT_EQ(room->GetStory()->GetState(), 1);
    room->MouseUpButton(1, 1, 0, 1);
    Step(100);
    EXPECT_EQ(Top(), "MainMenu");
}

// Each story stands over a blank room: nothing the screen showed before lingers around it.
TEST_F(ShootOutGameRoomTest, StoriesStandOverABlankRoom)
{
    auto expectBlank = [&](const char* story) {
        // The colour counted must appear nowhere on the screen while a story shows.
        const uint32_t* bits = Draw();
        EXPECT_EQ(0, std::count(bits, bits + 1024 * 768, 0xFF102030u)) << story;
    };
    ShootOutGameRoom* room = Open(false);
    Step(50);
    expectBlank("the introduction");
    // 50 + 101 = 151 ticks, past the 150-tick click rule, as in Open.
    Step(101);
    room->MouseUpButton(1, 1, 0, 1);
    for (int i = 0; i < 100 && room->GetStory(); ++i)
        Step();
    ASSERT_EQ(room->GetStory(), nullptr);
    for (int hit = 0; hit < 20; ++hit)
        room->OnPlayerHit();
    ASSERT_NE(room->GetStory(), nullptr);
    Step(50);
    expectBlank("the losing story");
}

// A seeded player shoots every gangster that stands up; the game is won, the closing story runs,
// and the room leaves the stage once.
TEST_F(ShootOutGameRoomTest, AScriptedPlayerWinsAndLeavesOnce)
{
    ShootOutGameRoom* room = Open();
    // Seeded with 47. On each tick, a gangster that is standing is shot at its sprite's position
    // with a chance of 1 in 20. The loop stops after 20000 ticks at most.
    std::mt19937 random(47);
    for (int tick = 0; tick < 20000 && !room->IsGameOver(); ++tick)
    {
        const int up = UpGangster();
        if (up >= 0 && random() % 20 == 0)
        {
            const auto& gangster = room->GetGangsters()[static_cast<size_t>(up)];
            const Lumo::FPoint p = gangster.mSprite->GetPosition(true);
            room->MouseUpButton(static_cast<int>(p.mX), static_cast<int>(p.mY), 0, 1);
        }
        Step();
    }
    ASSERT_TRUE(room->IsGameOver());
    EXPECT_GT(room->GetPlayerHealth(), 0);
    EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), 1);
    // Seven gangster deaths means every gangster was shot.
    EXPECT_EQ(Count(SOUND_GANSTER_DEAD), 7);
    // Again more than 150 ticks before the click turns the closing story.
    Step(151);
    room->MouseUpButton(1, 1, 0, 1);
    Step(400);
    EXPECT_EQ(Top(), "MainMenu");
    EXPECT_EQ(Stage::Instance().GetActors().size(), 1u);
}

// A double click on the menu button asks the stage once: the menu stays.
TEST_F(ShootOutGameRoomTest, TheMenuButtonLeavesOnceEvenWhenMissingParts)
{
    // An empty string keeps the full layout; every other entry removes the part of that name.
    for (const char* without : {"", "Gangster3", "Gun2", "Bullet1", "HealthBar", "Vell", "GameLayer", "Hud"})
    {
        WriteLayout(without);
        Open();
        std::mt19937 random(47);
        for (int tick = 0; tick < 3000; ++tick)
        {
            // A click at a random point with y below 600 on about one tick in 8. Drawing every
            // 1000 ticks puts the drawing code through its paces with the part missing.
            if (random() % 8 == 0)
                mShootOut->MouseUpButton(static_cast<int>(random() % 1024), static_cast<int>(random() % 600), 0, 1);
            Step();
            if (tick % 1000 == 0)
                Draw();
        }
        // A game already over is left by its story, so there is no menu button to check.
        if (mShootOut->IsGameOver())
            continue;
        // Two clicks in a row: the stage must be asked to pop once, leaving the menu as the only
        // actor.
        ClickMenuButton();
        ClickMenuButton();
        Step(100);
        EXPECT_EQ(Top(), "MainMenu") << without;
        EXPECT_EQ(Stage::Instance().GetActors().size(), 1u) << without;
    }
}
