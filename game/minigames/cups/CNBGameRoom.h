#pragma once

#include "game/minigames/MiniGameRoom.h"
#include "game/minigames/cups/Coconut.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GameScreens
{
// The shell game: the dealer shows the ball under a cup, lowers it and swaps neighbouring cups
// along flat ellipses; the player picks the cup with the ball. Each pick moves the difficulty
// up or down; three right picks in a row win, three wrong ones end the game as well.
class CNBGameRoom : public MiniGameRoom
{
public:
    static constexpr float kTilt = 1.3962634f;  // the table seen from 80 degrees above
    static constexpr int kMessageStep = 2;
    static constexpr int kMaxLift = 12;

    CNBGameRoom();
    ~CNBGameRoom() override;

    // The dealer and his line, over the frame's overlay and under the pointer.
    void DrawOverlayAbove(Lumo::Graphics* g) override;
    void KeyChar(char ch) override {}
    void MouseMove(int x, int y) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void ShowHint() override;
    void SetupLayout() override;
    void DrawGameLayer(Lumo::Graphics* g) override;

    void SetDifficulty();
    void SetupRound();
    void CreateCups();
    void LinkCups(int a, int b);
    void StartSwap(int a, int b);
    void ShuffleStep();
    void BuildCirclePath(Coconut::Path& path, float radius) const;
    static void TranslatePath(Coconut::Path& path, float dx, float dy);
    static void RotatePath(Coconut::Path& path, float angle);
    static int NearestPathPoint(const Coconut::Path& path, const Coconut& cup);

    int GetState() const { return mState; }
    int GetStreak() const { return mStreak; }
    int GetLevel() const { return mLevel; }
    int GetPathSteps() const { return mPathSteps; }
    int GetSwapsLeft() const { return mSwapsLeft; }
    int GetShuffleInterval() const { return mShuffleInterval; }
    int GetMessageAlpha() const { return mMessageAlpha; }
    const std::string& GetMessage() const { return mMessage; }
    const std::vector<std::unique_ptr<Coconut>>& GetCups() const { return mCups; }
    size_t GetRunningSwaps() const { return mRunningSwaps.size(); }
    int GetHoveredCup() const { return mHoveredCup; }
    // The first cup that hides the ball, or -1.
    int BallCup() const;
    bool IsClosingPictureUp() const { return mOutroUp; }

private:
    void GameTick() override;
    void IntroStep();
    void FadeInMessage();
    void LiftBallCup(int next);
    void EndFinishedSwap();
    void Pick(int x, int y);
    int CupAt(int x, int y) const;
    static std::string Text(const char* id);

    std::unique_ptr<LumoAnimation::CSprite> mBall;
    std::unique_ptr<LumoAnimation::CSprite> mCupClosed;
    std::unique_ptr<LumoAnimation::CSprite> mCupOpenLeft;
    std::unique_ptr<LumoAnimation::CSprite> mCupOpenRight;
    std::unique_ptr<LumoAnimation::CSprite> mCupOpenMiddle;
    std::unique_ptr<LumoAnimation::CSprite> mOutro;
    bool mOutroUp = false;  // the closing picture is the frame's story overlay now
    float mHalfWidth = 0.0f;

    int mState = 0;
    int mIntroCounter = 0;
    int mStreak = 0;
    int mMessageAlpha = 0;
    std::string mMessage;
    int mLevel = 0;
    std::vector<std::unique_ptr<Coconut>> mCups;
    std::vector<std::pair<int, int>> mRunningSwaps;
    int mPathSteps = 25;
    int mStepInterval = 1;
    int mShuffleInterval = 5;
    int mSwapsLeft = 25;
    bool mWaitForAllIdle = true;
    bool mSeveralSwapsPerStep = true;
    int mHoveredCup = -1;
};
} // namespace GameScreens
