#pragma once

#include "game/minigames/MiniGameRoom.h"

#include <array>
#include <vector>

namespace GameScreens
{
// A wiring puzzle on a three-by-three grid of terminals: each terminal shows how many wires must
// end at it; the player lays wires between neighbours and throws the switch, which tests the
// terminals one by one. A wrong terminal burns out and loses its wires; a board where every
// number holds at the end of the test works, and the room is won.
class FuzeBoxGameRoom : public MiniGameRoom
{
public:
    static constexpr int kTerminals = 9;
    static constexpr int kWires = 20;
    static constexpr int kCentre = 4;
    static constexpr float kRadius = 28.425f;
    static constexpr int kDragDistance = 24;
    static constexpr int kTestStepTicks = 100;
    static constexpr int kWorksTicks = 250;
    static constexpr double kLooseWireReach = 200.0;

    enum State
    {
        Play = 1,
        Testing = 2,
        Failed = 3,  // passed through on the way back to Play
        Works = 4,
        Finished = 5,
    };

    struct Terminal
    {
        std::vector<int> mWires;  // indices into the wires
        int mTarget = 0;
        int mPlaced = 0;
        double mX = 0.0;
        double mY = 0.0;
        float mRadius = kRadius;
        LumoAnimation::CSprite* mSprite = nullptr;  // the display's; shows the target
    };

    struct Wire
    {
        LumoAnimation::CSprite* mSprite = nullptr;  // the display's; null: the layout lacks it
        std::array<int, 2> mEnds{};
        bool mLaid = false;
    };

    FuzeBoxGameRoom();
    ~FuzeBoxGameRoom() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void Draw(Lumo::Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void SetupLayout() override;
    void DrawGameLayer(Lumo::Graphics* g) override;

    // New numbers from a random spanning forest of the wires the layout has: the centre needs 3
    // or 4 (fewer when fewer of its wires exist), and some wiring satisfies every number.
    void BuildPuzzle();
    // Numbers given from outside (a fixed board); the board is emptied.
    void SetTargets(const std::array<int, kTerminals>& targets);
    void SetState(int state);

    const std::vector<Terminal>& GetTerminals() const { return mTerminals; }
    const std::vector<Wire>& GetWires() const { return mWires; }
    // The wires the last BuildPuzzle chose: one wiring that satisfies every number.
    const std::vector<int>& GetSolution() const { return mSolution; }
    int GetState() const { return mState; }
    int GetSelected() const { return mSelected; }
    int GetHovered() const { return mHovered; }
    bool IsDragging() const { return mDragging; }
    int GetTestIndex() const { return mTestIndex; }
    // The terminal whose circle holds the point, or -1.
    int TerminalAt(double x, double y) const;

private:
    void GameTick() override;
    void WalkFromTerminal(int a, std::vector<int>& unreached, int base);
    // The terminal's free wires towards unreached terminals, marked so that no later walk uses them.
    std::vector<int> MarkCandidates(int a, const std::vector<int>& unreached);
    // The first count of the shuffled candidates go into the wiring; the walk goes on from their far ends.
    void KeepWires(int a, std::vector<int>& candidates, int count, std::vector<int>& unreached);
    void ShowTargets();
    void LayWire(int wire);
    void RemoveWire(int wire);
    void TestNextTerminal();
    void Hover(int x, int y);
    void ClearBoard();
    LumoAnimation::CSprite* Find(const char* name) const;

    LumoAnimation::CSprite* mSwitch = nullptr;
    std::vector<Terminal> mTerminals;
    std::vector<Wire> mWires;
    std::vector<bool> mMarked;  // BuildPuzzle's: wires used or passed over by the walk
    std::vector<int> mSolution;
    int mSelected = -1;
    int mHovered = -1;
    bool mDragging = false;
    double mCursorX = 0.0;
    double mCursorY = 0.0;
    int mState = Play;
    int mTestIndex = -1;
};
} // namespace GameScreens
