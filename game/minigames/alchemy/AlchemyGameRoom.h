#pragma once

#include "game/minigames/MiniGameRoom.h"

#include "framework/base/types/Rect.h"

#include <list>
#include <memory>
#include <vector>

namespace LumoAnimation
{
class ParticleEmitter;
}

namespace GameScreens
{
// Colour mixing: eight tubes of coloured liquid, up to three recipe cards open, and a flask the
// tubes are poured into in a recipe's order. A completed recipe bursts into sparks, a wrong pour
// explodes into smoke, and the clock deals another recipe whenever it runs out. The last open
// recipe completed wins the room.
class AlchemyGameRoom : public MiniGameRoom
{
public:
    static constexpr int kMaxOpen = 3;
    static constexpr int kMaxMix = 7;
    static constexpr int kLiftedY = 395;
    static constexpr int kRestingY = 435;

    // A recipe: its card (owned by the pool) and the ingredients in pouring order.
    struct Recipe
    {
        LumoAnimation::CSprite* mCard;
        std::vector<int> mIngredients;
    };

    AlchemyGameRoom();
    ~AlchemyGameRoom() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    // 'a' deals a recipe, in developer mode only.
    void KeyChar(char ch) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void SetupLayout() override;
    void DrawGameLayer(Lumo::Graphics* g) override;

    void OnExperimentFailed();
    void OnExperimentSucceeded(double x, double y);
    // A pool entry chosen by the global random source joins the open recipes, unless three are
    // open; the clock runs again, set by the recipe's length.
    void AddRandomRecipe();

    // The pool in its fixed order, and what is open and poured now.
    const std::vector<Recipe>& GetPool() const { return mPool; }
    const std::list<Recipe>& GetOpenRecipes() const { return mOpen; }
    const std::vector<int>& GetMix() const { return mMix; }
    int GetClock() const { return mClock; }
    bool IsClockRunning() const { return mClockRunning; }
    bool IsAllDone() const { return mAllDone; }
    LumoAnimation::ParticleEmitter* GetSmoke() const { return mSmoke; }
    // The recipe of pool entry index opened as if dealt (unless three are open); and every open
    // recipe closed (tests set up their deals with these).
    void OpenRecipe(int index);
    void ClearOpenRecipes() { mOpen.clear(); }

    static int ClockForLength(size_t length);

private:
    void GameTick() override;
    void ShowClock();
    void LowerTubes();

    std::vector<LumoAnimation::CSprite*> mTubes;                       // the display's
    std::vector<std::unique_ptr<LumoAnimation::CSprite>> mColours;     // repository clones
    std::vector<std::unique_ptr<LumoAnimation::CSprite>> mCards;       // repository clones
    std::vector<Lumo::FPoint> mMixPositions;
    std::vector<Lumo::FPoint> mRecipePositions;
    std::vector<Recipe> mPool;
    std::list<Recipe> mOpen;
    std::vector<int> mMix;
    LumoAnimation::ParticleEmitter* mSmoke = nullptr;  // the particle manager's
    LumoAnimation::CSprite* mClockSprite = nullptr;
    LumoAnimation::CSprite* mFailedBeaker = nullptr;
    int mClock = 0;
    bool mClockRunning = false;
    bool mAllDone = false;
};
} // namespace GameScreens
