#pragma once

#include "../rooms/RoomTestSupport.h"
#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/widgets/ButtonWidget.h"
#include "game/base/GameResources.h"
#include "game/minigames/MiniGameRoom.h"

#include <memory>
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

    int Count(int sound) const { return static_cast<int>(std::count(mApp.mSamples.begin(), mApp.mSamples.end(), sound)); }

    CountingServices mServices;
    std::unique_ptr<Lumo::MemoryImage> mSkipImage;
    std::unique_ptr<GameScreens::MiniGameRoom> mRoom;
};
} // namespace MiniGameTest
