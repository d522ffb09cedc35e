#pragma once

#include <memory>
#include <string>

namespace Lumo
{
class Graphics;
}

namespace LumoAnimation
{
class CAnimationDisplay;
}

namespace GameState
{
// A short illustrated story drawn by its owner over its own content: one display file whose
// layer 0 (named "Background") fades in and out, and whose further layers are the pages, shown
// one at a time. The owner updates and draws it each frame, turns the page on each click and
// deletes it once it has finished; it knows nothing of clicks or rooms.
class StoryPagePlayer
{
public:
    // An empty path loads nothing: the story has finished at once.
    explicit StoryPagePlayer(const std::string& path);
    ~StoryPagePlayer();
    StoryPagePlayer(const StoryPagePlayer&) = delete;
    StoryPagePlayer& operator=(const StoryPagePlayer&) = delete;

    // delta: update ticks since the last call.
    void Update(float delta);
    void Draw(Lumo::Graphics* g);
    // Past the last page the fade-out starts; it works in the fade-in too.
    void NextPage();
    bool IsFinished() const;
    // Frees the display early; may be repeated. Afterwards the player draws and updates nothing.
    void Release();

    int GetPage() const { return mPage; }
    int GetPageCount() const { return mPageCount; }
    float GetAlpha() const { return mAlpha; }
    int GetState() const { return mState; }
    LumoAnimation::CAnimationDisplay* GetDisplay() const { return mDisplay.get(); }

private:
    std::unique_ptr<LumoAnimation::CAnimationDisplay> mDisplay;
    int mPage = 1;
    int mPageCount = 0;
    float mAlpha = 0.0f;
    int mState = 0;  // 0 fading in, 1 shown, 2 fading out
};
} // namespace GameState
