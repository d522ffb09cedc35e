#pragma once

#include "game/minigames/MiniGameRoom.h"

#include "framework/base/types/Rect.h"

#include <memory>
#include <vector>

namespace GameState
{
class StoryPagePlayer;
}

namespace GameScreens
{
class TextOverButtonWidget;

// One gangster of the shoot-out.
class Gangster
{
public:
    virtual ~Gangster() = default;

    std::shared_ptr<LumoAnimation::CSprite> mSprite;  // a repository clone; may be null
    bool mUp = false;
    int mHealth = 3;
    int mShootTimer = 0;
    int mCooldown = 0;
    Lumo::FPoint mGunPosition;
};

// The bonus game, played from the main menu: seven gangsters pop up from cover one after another
// and fire after a delay that shortens as the game goes on; the heroine shoots back with a
// seven-shot gun that must be reloaded. All down wins, her health run out loses; either way a
// story closes the game and the room leaves the stage, asking it at most once.
class ShootOutGameRoom : public MiniGameRoom
{
public:
    static constexpr int kGangsters = 7;
    static constexpr int kPlayerHealth = 20;
    static constexpr int kHealthBarWidth = 200;
    static constexpr int kFirstShootDelay = 200;
    static constexpr int kLeastShootDelay = 50;
    static constexpr int kMenuButtonId = 0;

    ShootOutGameRoom();
    ~ShootOutGameRoom() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void UpdateFraction(float delta) override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void KeyChar(char ch) override {}
    void CreateMenuButton() override;
    void DrawGameLayer(Lumo::Graphics* g) override;

    void ButtonPress(int id) override {}
    void ButtonClick(int id) override;
    void ButtonMouseEnter(int id) override;

    void BindLayers();
    void UpdateGangsters();
    void OnPlayerHit();
    void DrawGangsterHealth(int index, Lumo::Graphics* g);

    std::vector<Gangster>& GetGangsters() { return mGangsters; }
    int GetAmmo() const { return mAmmo; }
    bool IsReloading() const { return mReloading; }
    int GetShootDelay() const { return mShootDelay; }
    int GetPlayerHealth() const { return mPlayerHealth; }
    const Lumo::Rect& GetHealthBarRect() const { return mHealthBarRect; }
    bool IsGameOver() const { return mGameOver; }
    bool HasLeft() const { return mLeft; }
    int GetMusicId() const { return mMusicId; }
    int GetUpdateCount() const { return mUpdateCount; }
    GameState::StoryPagePlayer* GetStory() const { return mStory.get(); }
    TextOverButtonWidget* GetMenuButton() const { return mMenuButton; }
    const std::vector<LumoAnimation::CSprite*>& GetBullets() const { return mBullets; }

private:
    // Asks the stage to take the room away, once.
    void Leave();
    void SetStory(const char* path);
    LumoAnimation::CSprite* Heroine() const;

    std::vector<Gangster> mGangsters;
    std::vector<LumoAnimation::CSprite*> mBullets;  // the display's, entries may be null
    int mAmmo = 0;
    bool mReloading = false;
    int mShootDelay = kFirstShootDelay;
    int mPlayerHealth = kPlayerHealth;
    LumoAnimation::CSprite* mHealthBar = nullptr;  // the display's
    Lumo::Rect mHealthBarRect;
    bool mGameOver = false;
    bool mLeft = false;
    std::unique_ptr<GameState::StoryPagePlayer> mStory;
    TextOverButtonWidget* mMenuButton = nullptr;  // a child widget: the room's tree deletes it
    int mMusicId = 1;
    int mHudAlpha = 255;
};
} // namespace GameScreens
