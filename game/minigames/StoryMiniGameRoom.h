#pragma once

#include "game/minigames/MiniGameRoom.h"

#include <memory>

namespace GameState
{
class StoryPagePlayer;
}

namespace GameScreens
{
// A mini-game framed by an illustrated story: while the story runs the HUD is hidden, the frame's
// timers and the game stand still, and the story is drawn over the room in place of the hint
// text and the skip meter.
class StoryMiniGameRoom : public MiniGameRoom
{
public:
    static constexpr int kStoryLeadUpdates = 40;

    explicit StoryMiniGameRoom(const MiniGameFrame& frame);
    ~StoryMiniGameRoom() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void DrawOverlay(Lumo::Graphics* g) override;

    GameState::StoryPagePlayer* GetStory() const { return mStory.get(); }

protected:
    // The story from the file; shownAhead runs its fade-in at once.
    void StartStory(const char* path, bool shownAhead);
    // Updates the story; true when it had finished and is gone now.
    bool StoryStep(float delta);

    std::unique_ptr<GameState::StoryPagePlayer> mStory;
};
} // namespace GameScreens
