/*
 * Tests for the jigsaw room, on a layout whose repository holds sixteen pieces, Piece1 to Piece16,
 * each placed at the point (512, 384). Room enters a fresh room and expects a click and 60 ticks
 * to leave no story showing. Carry puts the top loose piece at (600, 300), presses on it and moves
 * the mouse to a target, so each test chooses its own release. The tests cover the snap distance,
 * which piece a press takes, a scripted solve and robustness when parts of the layout are left
 * out.
 */
#include "MiniGameTestSupport.h"

#include "game/minigames/puzzle/PuzzleGameRoom.h"

#include <algorithm>

using GameScreens::PuzzleGameRoom;

namespace
{
// Button indices passed to MouseDownButton and MouseUpButton.
constexpr int kLeft = 0;
constexpr int kRight = 1;

class PuzzleGameRoomTest : public MiniGameTest::LayoutFixture
{
protected:
    // A full layout; tests that need a part left out rewrite it before calling Room.
    PuzzleGameRoomTest() { WriteLayout(""); }

    // Every piece belongs at (512, 384).
    void WriteLayout(const std::string& without)
    {
        std::vector<std::string> pieces;
        for (int i = 1; i <= 16; ++i)
            pieces.push_back("Piece" + std::to_string(i));
        MiniGameTest::LayoutFixture::WriteLayout("data/layouts/puzzle_picture_layout.xml", pieces, {}, without);
    }

    PuzzleGameRoom* Room()
    {
        PuzzleGameRoom* room = Enter(std::make_unique<PuzzleGameRoom>());
        Click(1, 1);
        Step(60);
        EXPECT_EQ(room->GetStory(), nullptr);
        return room;
    }

    // Valid only once Room has entered a PuzzleGameRoom into mRoom.
    PuzzleGameRoom& Game() { return static_cast<PuzzleGameRoom&>(*mRoom); }

    // Takes the top piece laid at (600, 300) and carries it to the point.
    void Carry(int x, int y)
    {
        // The last loose piece is the top one, and a press on shared ground takes the top piece,
        // so moving it to (600, 300) makes the press below grab it.
        const int top = static_cast<int>(Game().GetLoosePieces().size()) - 1;
        Game().MoveLoosePiece(top, 600, 300);
        Manager().MouseMove(600, 300);
        mRoom->MouseDownButton(600, 300, kLeft, 1);
        ASSERT_EQ(Game().GetGrabbed(), top);
        Manager().MouseMove(x, y);
    }
};
} // namespace

TEST_F(PuzzleGameRoomTest, APieceSnapsWithinElevenPixels)
{
    PuzzleGameRoom* room = Room();
    struct Case
    {
        int mDx, mDy, mButton;
        bool mSnaps;
        int mSound;
    } const cases[] = {
        {11, 0, kLeft, true, SOUND_PUZZLE_PIECE_GOOD}, {12, 0, kLeft, false, SOUND_PUZZLE_PIECE_BAD},
        {8, 8, kLeft, true, SOUND_PUZZLE_PIECE_GOOD},  {9, 8, kLeft, false, SOUND_PUZZLE_PIECE_BAD},
        {0, 0, kRight, false, 0},
    };
    for (const Case& c : cases)
    {
        const size_t loose = room->GetLoosePieces().size();
        Carry(512 + c.mDx, 384 + c.mDy);
        // Cleared after the grab so that the select sound is left out.
        mApp.mSamples.clear();
        mRoom->MouseUpButton(512 + c.mDx, 384 + c.mDy, c.mButton, 1);
        EXPECT_EQ(room->GetLoosePieces().size(), c.mSnaps ? loose - 1 : loose) << c.mDx << "," << c.mDy;
        EXPECT_EQ(mApp.mSamples, c.mSound ? std::vector<int>{c.mSound} : std::vector<int>{}) << c.mDx;
        EXPECT_EQ(room->GetGrabbed(), -1);
        // A piece that does not snap stays where it was released.
        if (!c.mSnaps)
            EXPECT_EQ(room->GetLoosePieces().back().mPosition, Lumo::FPoint(512 + c.mDx, 384 + c.mDy));
    }
}

TEST_F(PuzzleGameRoomTest, TheTopPieceIsTakenAndALostReleaseLetsGo)
{
    PuzzleGameRoom* room = Room();
    // Pieces 3 and 5 now overlap; the press should take 5, the higher one, and move it to the end
    // at index 15 while 3 stays where it is.
    room->MoveLoosePiece(3, 600, 300);
    room->MoveLoosePiece(5, 600, 300);
    const auto taken = room->GetLoosePieces()[5].mSprite;
    const auto below = room->GetLoosePieces()[3].mSprite;
    mRoom->MouseDownButton(600, 300, kLeft, 1);
    EXPECT_EQ(room->GetLoosePieces().back().mSprite, taken);
    EXPECT_EQ(room->GetLoosePieces()[3].mSprite, below);
    EXPECT_EQ(room->GetGrabbed(), 15);
    EXPECT_EQ(Count(SOUND_PUZZLE_PIECE_SELECT), 1);
    // The release was lost: the next press lets the piece go.
    mRoom->MouseDownButton(600, 300, kLeft, 1);
    EXPECT_EQ(room->GetGrabbed(), -1);
    EXPECT_EQ(Count(SOUND_PUZZLE_PIECE_BAD), 1);
}

// Solved, the puzzle waits for a click, and says so as the other games' last screens do.
TEST_F(PuzzleGameRoomTest, AScriptedPlayerSolvesItAndCompletesOnce)
{
    LumoTest::FixedFont font(8);
    // Restores the saved font pointer when the test leaves, even if an assertion ends it early.
    struct Bound
    {
        Lumo::Font* mSaved = FONT_WORDCROSS_LARGE;
        ~Bound() { FONT_WORDCROSS_LARGE = mSaved; }
    } bound;
    FONT_WORDCROSS_LARGE = &font;
    auto saysClickToGoOn = [&] {
        font.mDraws.clear();
        Draw();
        const std::vector<std::string> texts = font.Texts();
        return std::find(texts.begin(), texts.end(), "Click to go on") != texts.end();
    };
    for (const char* without : {"", "Piece7"})
    {
        WriteLayout(without);
        mServices.mCompletions = 0;
        mApp.mSamples.clear();
        PuzzleGameRoom* room = Room();
        EXPECT_FALSE(saysClickToGoOn());
        EXPECT_EQ(room->GetLoosePieces().size(), *without ? 15u : 16u);
        while (!room->GetLoosePieces().empty())
        {
            // Two pixels off on each axis, well within the snap distance.
            Carry(514, 386);
            mRoom->MouseUpButton(514, 386, kLeft, 1);
            Step();
        }
        Step();
        EXPECT_EQ(room->GetState(), PuzzleGameRoom::Solved);
        EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), 1);
        Step(1000);
        EXPECT_EQ(room->GetVeilAlpha(), PuzzleGameRoom::kVeilMax);
        EXPECT_TRUE(saysClickToGoOn());
        EXPECT_EQ(mServices.mCompletions, 0);
        mRoom->MouseDownButton(5, 5, kLeft, 1);
        // A second press brings no second completion.
        mRoom->MouseDownButton(5, 5, kLeft, 1);
        EXPECT_EQ(mServices.mCompletions, 1) << without;
    }
}

TEST_F(PuzzleGameRoomTest, SurvivesMissingPartsAndStillSkips)
{
    for (const char* without : {"", "Piece1", "GameLayer", "Mouse"})
    {
        WriteLayout(without);
        Room();
        RandomClicks(47, MiniGameTest::kRandomClickTicks);
        // Random play may not have run the skip meter to its end, so it is finished here before
        // the click.
        if (!mRoom->GetSkipButton())
            RunToSkipButton();
        // Completions are not reset between cases, so the count is compared with its value just
        // before the click.
        const int before = mServices.mCompletions;
        ClickSkipButton();
        EXPECT_EQ(mServices.mCompletions, before + 1) << without;
    }
}
