#pragma once

#include "../rooms/RoomTestSupport.h"
#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/widgets/ButtonWidget.h"
#include "game/base/GameResources.h"
#include "game/minigames/MiniGameRoom.h"
#include "platform/Files.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace MiniGameTest
{
// The master logic as a mini-game reaches it: it counts the completions and writes down the HUD
// and music requests.
class CountingServices : public LumoTest::QuietGameServices
{
public:
    CountingServices() { Lumo::SetGameServices(this); }
    ~CountingServices() override { Lumo::SetGameServices(nullptr); }

    void RoomComplete() override { ++mCompletions; }
    void HideHUD() override { mCalls.push_back("HideHUD"); }
    void SetHUD_HOListMode() override { mCalls.push_back("HOListMode"); }
    void ClearHUDHOList() override { mCalls.push_back("ClearHOList"); }
    void ClearPlayList() override { mCalls.push_back("ClearPlayList"); }
    void AddMusicToPlayList(const std::string& file) override { mCalls.push_back("Add " + file); }
    void NextSong() override { mCalls.push_back("NextSong"); }

    int mCompletions = 0;
    std::vector<std::string> mCalls;
};

// The game's screen on a fake clock with the sound ids and the skip button picture bound, and the
// room under test in the widget tree.
class MiniGameFixture : public RoomTest::RoomFixture
{
protected:
    MiniGameFixture()
    {
        // Ids as the binder would give them, so that the samples played can be told apart.
        int id = 1;
#define LUMO_TEST_SOUND(name) name = id++;
#define LUMO_TEST_NONE(name)
        LUMO_RESOURCES_GAME(LUMO_TEST_NONE, LUMO_TEST_NONE, LUMO_TEST_SOUND)
#undef LUMO_TEST_SOUND
#undef LUMO_TEST_NONE
        mSkipImage = std::make_unique<Lumo::MemoryImage>(nullptr);
        mSkipImage->Create(96, 32);
        std::fill(mSkipImage->GetBits(), mSkipImage->GetBits() + 96 * 32, 0xFF4060A0u);
        mSkipImage->BitsChanged();
        IMAGE_SKIP_BUTTON = mSkipImage.get();
        Lumo::SeedGlobalRandom(45);
    }
    ~MiniGameFixture() override
    {
        Manager().RemoveAllWidgets(false, false);
        mRoom.reset();
        IMAGE_SKIP_BUTTON = nullptr;
    }

    // The room enters the tree as the game view would show it.
    template <class Room>
    Room* Enter(std::unique_ptr<Room> room, const std::string& name = std::string())
    {
        if (mRoom)
            Manager().RemoveWidget(mRoom.get());
        room->LoadRoom(name);
        Room* raw = room.get();
        mRoom = std::move(room);
        Manager().AddWidget(raw);
        return raw;
    }

    void Click(int x, int y)
    {
        mRoom->MouseUpButton(x, y, 0, 1);
    }

    // Clicks the skip button through the widget manager's mouse path.
    void ClickSkipButton()
    {
        Lumo::ButtonWidget* button = mRoom->GetSkipButton();
        ASSERT_NE(button, nullptr);
        const int x = button->mX + button->mWidth / 2;
        const int y = button->mY + button->mHeight / 2;
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    }

    // Runs the skip meter to its end.
    void RunToSkipButton()
    {
        Step(GameScreens::MiniGameRoom::kSkipTicks);
    }

    // Seeded random clicks, moves and keys over the screen, the screen drawn now and then.
    void RandomClicks(uint32_t seed, int ticks)
    {
        std::mt19937 random(seed);
        for (int tick = 0; tick < ticks; ++tick)
        {
            const int x = static_cast<int>(random() % 1024);
            const int y = static_cast<int>(random() % 768);
            const uint32_t act = random() % 16;
            if (act == 0)
                Click(x, y);
            else if (act == 1)
                mRoom->MouseMove(x, y);
            else if (act == 2)
                mRoom->KeyChar(static_cast<char>('a' + random() % 26));
            Step();
            if (tick % 2500 == 0)
                Draw();
        }
    }

    // A room on a damaged layout under seeded random input, its developer keys (reloads, deals)
    // among the keys: it never crashes, and it ends once, by its own game or by the skip button.
    void ExpectRandomPlayEnds(std::unique_ptr<GameScreens::MiniGameRoom> room, uint32_t seed, int ticks)
    {
        mServices.mCompletions = 0;
        Enter(std::move(room));
        mApp.mDebugKeysEnabled = true;
        RandomClicks(seed, ticks);
        mApp.mDebugKeysEnabled = false;
        if (!mRoom->IsCompleted())
        {
            ASSERT_NE(mRoom->GetSkipButton(), nullptr);
            ClickSkipButton();
        }
        EXPECT_EQ(mServices.mCompletions, 1);
    }

    int Count(int sound) const { return static_cast<int>(std::count(mApp.mSamples.begin(), mApp.mSamples.end(), sound)); }

    CountingServices mServices;
    std::unique_ptr<Lumo::MemoryImage> mSkipImage;
    std::unique_ptr<GameScreens::MiniGameRoom> mRoom;
};
constexpr int kRandomClickTicks = 20000;

// One sprite of a test layout; no path: a bare marker.
struct LayoutSprite
{
    std::string mName;
    std::string mPath;
    int mX;
    int mY;
    std::string mExtra = std::string();
};

// A mini-game whose layout the test writes: the rooms read their fixed layout paths from a
// scratch working folder.
class LayoutFixture : public MiniGameFixture
{
protected:
    LayoutFixture() : mStartFolder(Platform::WorkingFolder())
    {
        mApp.mPictures["images/story"] = {600, 400, 0xFFE0D0A0};
        mApp.mPictures["images/dot"] = {16, 16, 0xFFFFFFFF};
        Platform::SetWorkingFolder(mFolder.Path());
    }
    ~LayoutFixture() override { Platform::SetWorkingFolder(mStartFolder); }

    // The repository's entries and one screen layer of sprites, the "GameLayer" and a "Mouse"
    // layer; the named entry, sprite or layer is left out.
    void WriteLayout(const std::string& file, const std::vector<std::string>& repository,
                     const std::vector<LayoutSprite>& sprites, const std::string& without)
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<AnimationDisplay>\n  <Repository>\n";
        for (const std::string& name : repository)
            if (name != without)
                xml += "    <Sprite name=\"" + name + "\" path=\"images/" + (name == "StoryOverlay" ? "story" : "dot") +
                       "\" position=\"512,384\"/>\n";
        xml += "  </Repository>\n  <Layer id=\"Back\" coordsystem=\"Screen\"><Layout>\n";
        for (const LayoutSprite& sprite : sprites)
            if (sprite.mName != without)
                xml += "    <Sprite name=\"" + sprite.mName + "\"" +
                       (sprite.mPath.empty() ? "" : " path=\"" + sprite.mPath + "\"") + " position=\"" +
                       std::to_string(sprite.mX) + "," + std::to_string(sprite.mY) + "\"" + sprite.mExtra + "/>\n";
        xml += "  </Layout></Layer>\n";
        if (without != "GameLayer")
            xml += "  <CustomDrawLayer id=\"GameLayer\"/>\n";
        if (without != "Mouse")
            xml += "  <Layer id=\"Mouse\" coordsystem=\"Screen\"><Layout><Sprite name=\"glow\" path=\"images/dot\"/></Layout></Layer>\n";
        Write(file, xml + "</AnimationDisplay>\n");
    }

    std::string mStartFolder;
};
} // namespace MiniGameTest
