/*
 * Lets a mini-game open with an illustrated story. StartStory loads the story, and StoryStep
 * advances it until it has finished, then releases it. While a story exists, Update calls neither
 * FrameTick nor GameTick, and DrawOverlay draws the story instead of the frame's own overlay. The
 * HUD is hidden only if a story exists when the room joins its manager.
 */
#include "game/minigames/StoryMiniGameRoom.h"

#include "framework/graphics/Graphics.h"
#include "game/base/GameServices.h"
#include "game/base/StoryPagePlayer.h"

namespace GameScreens
{
StoryMiniGameRoom::StoryMiniGameRoom(const MiniGameFrame& frame) : MiniGameRoom(frame) {}

StoryMiniGameRoom::~StoryMiniGameRoom()
{
    if (mStory)
        mStory->Release();
}

void StoryMiniGameRoom::StartStory(const char* path, bool shownAhead)
{
    mStory = std::make_unique<GameState::StoryPagePlayer>(path);
    // Forty updates of 1.0 each play the story's opening before it is first drawn.
    if (shownAhead)
        for (int i = 0; i < kStoryLeadUpdates; ++i)
            mStory->Update(1.0f);
}

bool StoryMiniGameRoom::StoryStep(float delta)
{
    if (!mStory)
        return false;
    // Finishing is checked before updating, so the call after the last update is the one that
    // releases the story and returns true.
    if (mStory->IsFinished())
    {
        mStory->Release();
        mStory.reset();
        return true;
    }
    mStory->Update(delta);
    return false;
}

void StoryMiniGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    MiniGameRoom::AddedToManager(manager);
    Lumo::GameServices* services = Lumo::GetGameServices();
    if (services && mStory)
        services->HideHUD();
}

void StoryMiniGameRoom::Update()
{
    if (!mPaused)
    {
        Widget::Update();
        // Because of the short-circuit, FrameTick is not called at all while a story runs.
        if (!mStory && FrameTick())
            GameTick();
    }
    if (NeedsTickFrames())
        UpdateFraction(1.0f);
}

void StoryMiniGameRoom::DrawOverlay(Lumo::Graphics* g)
{
    if (!mStory)
    {
        MiniGameRoom::DrawOverlay(g);
        return;
    }
    Lumo::GraphicsStateScope scope(g);
    // GameRoom::DrawOverlay is called directly, which skips MiniGameRoom's own overlay.
    GameRoom::DrawOverlay(g);
    mStory->Draw(g);
    DrawPointer(g, false);
}
} // namespace GameScreens
