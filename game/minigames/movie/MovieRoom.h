#pragma once

#include "animation/Animation.h"
#include "game/minigames/MiniGameRoom.h"

#include <map>
#include <string>

namespace GameScreens
{
// One animated scene between rooms: the display file named by the room name plays until its
// "_root" animation stops, and then the room completes. The animation's key frames cue its
// sounds, loaded on first use and kept for the room's life. No clicks, hint, skip or save.
class MovieRoom : public MiniGameRoom, public LumoAnimation::CAnimationScriptListener
{
public:
    MovieRoom();
    ~MovieRoom() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    // The scene plays on while the game is paused.
    void UpdateFraction(float delta) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    // 'r' reads the scene again, in developer mode only.
    void KeyChar(char ch) override;
    void LoadRoom(std::string name) override;
    void ShowHint() override {}

    void ButtonPress(int id) override {}
    void ButtonClick(int id) override {}
    void ButtonMouseEnter(int id) override {}

    void OnSound(const std::string& name) override;

    LumoAnimation::CAnimation* GetAnimation() const { return mAnimation; }
    const std::map<std::string, int>& GetSoundCache() const { return mSounds; }

private:
    // Reads the scene and watches its "_root" animation; a scene without one ends the room at
    // its first update, as nothing else would.
    void LoadScene();

    LumoAnimation::CAnimation* mAnimation = nullptr;  // the display's
    bool mEndAtOnce = false;
    std::map<std::string, int> mSounds;
};
} // namespace GameScreens
