#pragma once

#include "game/minigames/StoryMiniGameRoom.h"

#include "framework/base/types/Rect.h"

#include <memory>
#include <vector>

namespace GameScreens
{
// A jigsaw: sixteen pieces lie at the screen's edges, the player drags each onto its place, and a
// piece let go close enough snaps in. Once every piece is in, a veil darkens the picture and the
// next press completes the room. An illustrated story opens the game.
class PuzzleGameRoom : public StoryMiniGameRoom
{
public:
    static constexpr int kSnapDistanceSquared = 144;
    static constexpr int kVeilMax = 164;

    enum State
    {
        Playing = 1,
        Solved = 2,
    };

    struct Piece
    {
        std::shared_ptr<LumoAnimation::CSprite> mSprite;  // a repository clone
        Lumo::FPoint mTarget;
        Lumo::FPoint mPosition;
    };

    PuzzleGameRoom();
    ~PuzzleGameRoom() override;

    void UpdateFraction(float delta) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override { MouseMove(x, y); }
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    // Builds the pieces; a piece the repository cannot make is left out, so the puzzle stays
    // solvable.
    void SetupLayout() override;
    void DrawGameLayer(Lumo::Graphics* g) override;
    // The loose piece moves to the end of the drawing order.
    void BringPieceToTop(int index);

    const std::vector<Piece>& GetLoosePieces() const { return mLoose; }
    const std::vector<Piece>& GetPlacedPieces() const { return mPlaced; }
    int GetGrabbed() const { return mGrabbed; }
    State GetState() const { return mState; }
    int GetVeilAlpha() const { return mVeilAlpha; }
    // Lays a loose piece somewhere (tests set up their cases with it).
    void MoveLoosePiece(int index, double x, double y);

private:
    void GameTick() override;

    std::vector<Piece> mLoose;
    std::vector<Piece> mPlaced;
    int mGrabbed = -1;
    Lumo::FPoint mGrabOffset;
    State mState = Playing;
    int mVeilAlpha = 0;
};
} // namespace GameScreens
