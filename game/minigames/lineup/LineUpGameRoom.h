#pragma once

#include "game/minigames/MiniGameRoom.h"

#include "framework/base/types/Rect.h"

#include <memory>
#include <vector>

namespace GameScreens
{
// The suspect line-up: a surveillance screen shows one person's black silhouette; the player
// leafs through a book of mug shots, four to a double page, and clicks the match. Each wrong
// pick darkens the silhouette; the right one wins.
class LineUpGameRoom : public MiniGameRoom
{
public:
    static constexpr int kPerPage = 4;
    static constexpr int kDarknessStart = 64;
    static constexpr int kDarknessStep = 32;
    static constexpr int kDarknessMax = 225;

    LineUpGameRoom();
    ~LineUpGameRoom() override;

    // The screen noise's clock is the program's; a program that starts its play over (a test
    // replaying a recorded visit) starts the clock over too.
    static void ResetScreenNoise();

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void MouseMove(int x, int y) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void SetupLayout() override;
    void DrawGameLayer(Lumo::Graphics* g) override;

    void NextSilhouette();
    // The screen frame shown at an update count, or -1 without frames.
    static int ScreenFrameIndex(int updateCount, int frames);

    int GetFirstMug() const { return mFirstMug; }
    int GetCurrentTarget() const { return mCurrentTarget; }
    int GetDarkness() const { return mDarkness; }
    size_t GetMugCount() const { return mMugs.size(); }
    size_t GetPlaceCount() const { return mMugPositions.size(); }
    // The mug shot's index at a place of the open double page, or -1.
    int MugAtPlace(int place) const;

private:
    LumoAnimation::CSprite* PlacedMug(int place) const;
    int MugUnder(int x, int y) const;
    void DrawScreenFrame(Lumo::Graphics* g, LumoAnimation::CSprite* frame, int alpha) const;

    std::vector<std::unique_ptr<LumoAnimation::CSprite>> mMugs;  // entries may be null
    std::vector<std::unique_ptr<LumoAnimation::CSprite>> mScreenFrames;
    std::vector<Lumo::FPoint> mMugPositions;
    std::vector<int> mTargets;
    int mCurrentTarget = -1;
    int mFirstMug = 0;
    Lumo::Rect mLeftPageRect;
    Lumo::Rect mRightPageRect;
    LumoAnimation::CSprite* mLeftButton = nullptr;  // the display's
    LumoAnimation::CSprite* mRightButton = nullptr;
    Lumo::FPoint mSilhouettePosition;
    Lumo::Rect mSilhouetteRect;
    Lumo::FPoint mScreenPosition;
    int mDarkness = kDarknessStart;
};
} // namespace GameScreens
