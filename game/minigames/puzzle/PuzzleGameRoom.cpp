/*
 * Runs the picture jigsaw once the intro story is done. SetupLayout clones each piece from the
 * layout's repository, keeps the clone's layout position as its target, and deals it to a screen
 * edge. A press picks the topmost loose piece under the pointer and moves it to the end of mLoose,
 * so it draws last. MouseMove drags it, and a first-button release near its target moves it to
 * mPlaced. GameTick marks the puzzle Solved once mLoose is empty and then raises the veil. Drawing
 * shows placed pieces first, then loose ones with outlines, then the closing text.
 */
#include "game/minigames/puzzle/PuzzleGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/StoryPagePlayer.h"

#include <algorithm>

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kPuzzleFrame{"data/layouts/puzzle_picture_layout.xml", "music/Minigame1.ogg",
                               "IDS_PUZZLE_GAME_HINT", "Puzzle", true, false, false, true, true};
constexpr char kIntro[] = "data/story/18_PuzzleIntro.xml";
// The order the pieces are dealt in, so that neighbours rarely lie together.
constexpr int kDealOrder[] = {1, 3, 4, 5, 6, 10, 11, 14, 13, 8, 7, 12, 9, 2, 15, 16};
const Lumo::Color kPieceTint(215, 215, 255);
// Where the loose pieces lie: the centres' x at either edge, and the band their centres fill.
constexpr int kRightEdgeX = 930;
constexpr int kLeftEdgeX = 108;
constexpr int kBandTop = 151;
constexpr int kBandBottom = 490;
// What the solved puzzle's click does, centred under the picture's frame (it ends at y 504).
constexpr char kDoneTextId[] = "IDS_PUZZLE_GAME_DONE";
constexpr char kDoneText[] = "Click to go on";
constexpr int kDoneBaseline = 550;
// Sixteen dealt pieces give eight rows on each edge.
constexpr int kRowsPerEdge = static_cast<int>(sizeof kDealOrder / sizeof kDealOrder[0]) / 2;

// Each call sets every shade channel and the alpha, so a tint or shadow from one draw of a shared
// sprite never carries into the next draw.
void DrawAt(Lumo::Graphics* g, LumoAnimation::CSprite& sprite, const Lumo::FPoint& at, const Lumo::Color& tint)
{
    sprite.SetRShade(tint.mRed);
    sprite.SetGShade(tint.mGreen);
    sprite.SetBShade(tint.mBlue);
    sprite.SetAlpha(tint.mAlpha);
    sprite.SetPosition(at.mX, at.mY, false);
    sprite.Draw(g, false);
}
} // namespace

PuzzleGameRoom::PuzzleGameRoom() : StoryMiniGameRoom(kPuzzleFrame)
{
    LoadLayout(kPuzzleFrame.mLayout);
    StartStory(kIntro, true);
}

PuzzleGameRoom::~PuzzleGameRoom()
{
    // The display's custom draw points into this room.
    mDisplay.reset();
}

void PuzzleGameRoom::SetupLayout()
{
    mLoose.clear();
    mPlaced.clear();
    mGrabbed = -1;
    // With no game layer no pieces are dealt, and the first GameTick finds mLoose empty and marks
    // the puzzle Solved.
    if (!RegisterGameLayer())
        return;
    LumoAnimation::CAnimationRepository* repository = mDisplay->GetRepository();
    for (int number : kDealOrder)
    {
        const std::string name = "Piece" + std::to_string(number);
        bool made = false;
        std::shared_ptr<LumoAnimation::CSprite> sprite(repository ? repository->Create(name, &made) : nullptr);
        // A null clone, or one the repository reports as made, is skipped, and the remaining
        // pieces are still dealt.
        if (!sprite || made)
        {
            Lumo::DebugPrint("Picture puzzle: no piece \"%s\" in the layout; it is left out\n", name.c_str());
            continue;
        }
        // Dealt to the right and left edges in turn, each edge's pieces fanned down the band at
        // even steps, every one drawn over the top of the one before: all show a strip to take
        // them by. Heights drawn at random piled pieces wholly over others.
        const int dealt = static_cast<int>(mLoose.size());
        const int row = dealt / 2;
        // The target is where the clone stands in the layout, and it is the point a released piece
        // is measured against.
        Piece piece{sprite, sprite->GetPosition(true), Lumo::FPoint()};
        // Even deal counts go right and odd ones go left: deals 0 and 1 share row 0, and deals 2
        // and 3 share row 1.
        piece.mPosition.mX = dealt % 2 == 0 ? kRightEdgeX : kLeftEdgeX;
        // Multiplying before dividing lands the last row on the band's bottom: row 1 gives 151 +
        // 339 / 7 = 199, and row 7 gives 151 + 339 = 490.
        piece.mPosition.mY = kBandTop + row * (kBandBottom - kBandTop) / (kRowsPerEdge - 1);
        mLoose.push_back(piece);
    }
}

void PuzzleGameRoom::BringPieceToTop(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mLoose.size() || mLoose.size() < 2)
        return;
    // Rotation keeps the other pieces' order: [A, B, C] with index 0 becomes [B, C, A], and the
    // last entry draws on top.
    std::rotate(mLoose.begin() + index, mLoose.begin() + index + 1, mLoose.end());
}

void PuzzleGameRoom::MoveLoosePiece(int index, double x, double y)
{
    if (index >= 0 && static_cast<size_t>(index) < mLoose.size())
        mLoose[static_cast<size_t>(index)].mPosition = Lumo::FPoint(x, y);
}

void PuzzleGameRoom::MouseDownButton(int x, int y, int button, int clickCount)
{
    if (mPaused)
        return;
    if (mState == Solved)
    {
        // Once solved, any press completes the room.
        CompleteRoom();
        return;
    }
    if (mGrabbed >= 0)
    {
        // A press while a piece is held drops it where it lies, still loose.
        mGrabbed = -1;
        PlaySound(SOUND_PUZZLE_PIECE_BAD);
        return;
    }
    // Searching from the end tests the topmost drawn piece first.
    for (int i = static_cast<int>(mLoose.size()) - 1; i >= 0; --i)
    {
        Piece& piece = mLoose[static_cast<size_t>(i)];
        // The shared sprite's position is only set while drawing, so it is placed at this piece
        // before the pixel test.
        piece.mSprite->SetPosition(piece.mPosition.mX, piece.mPosition.mY, false);
        if (!piece.mSprite->HitTestPixels(x, y))
            continue;
        mGrabOffset = Lumo::FPoint(piece.mPosition.mX - x, piece.mPosition.mY - y);
        BringPieceToTop(i);
        // After the rotation the grabbed piece is the last entry.
        mGrabbed = static_cast<int>(mLoose.size()) - 1;
        PlaySound(SOUND_PUZZLE_PIECE_SELECT);
        return;
    }
}

void PuzzleGameRoom::MouseMove(int x, int y)
{
    if (mPaused)
        return;
    MiniGameRoom::MouseMove(x, y);
    if (mState != Playing || mGrabbed < 0 || static_cast<size_t>(mGrabbed) >= mLoose.size() || !mWidgetManager)
        return;
    // The widget manager's pointer position plus the grab offset keeps the grabbed point under the
    // cursor.
    mLoose[static_cast<size_t>(mGrabbed)].mPosition =
        Lumo::FPoint(mWidgetManager->mMouseX + mGrabOffset.mX, mWidgetManager->mMouseY + mGrabOffset.mY);
}

void PuzzleGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mPaused)
    {
        SetPaused(false);
        return;
    }
    if (mStory)
    {
        mStory->NextPage();
        return;
    }
    if (mGrabbed < 0 || static_cast<size_t>(mGrabbed) >= mLoose.size())
        return;
    const size_t index = static_cast<size_t>(mGrabbed);
    // Any button's release ends the grab, but only the first button can snap a piece; other
    // buttons leave it loose and play no sound.
    mGrabbed = -1;
    if (button != 0)
        return;
    const Piece& piece = mLoose[index];
    const double dx = piece.mPosition.mX - piece.mTarget.mX;
    const double dy = piece.mPosition.mY - piece.mTarget.mY;
    // A piece snaps within 12 pixels: an offset of 9 and 7 gives 130 and snaps, while 9 and 8
    // gives 145 and does not.
    if (dx * dx + dy * dy < kSnapDistanceSquared)
    {
        mPlaced.push_back(piece);
        // mGrabbed is already cleared, so the erase leaves no index pointing at a shifted entry.
        mLoose.erase(mLoose.begin() + static_cast<std::ptrdiff_t>(index));
        PlaySound(SOUND_PUZZLE_PIECE_GOOD);
    }
    else
        PlaySound(SOUND_PUZZLE_PIECE_BAD);
}

void PuzzleGameRoom::GameTick()
{
    // Solving is detected here on the tick after the last piece is placed. Afterwards the veil
    // rises by 4 on every fifth update up to kVeilMax: 164 / 4 is 41 steps, about 205 updates.
    if (mState == Playing && mLoose.empty())
    {
        mState = Solved;
        PlaySound(SOUND_MINI_GAME_OVER_WIN);
    }
    else if (mState == Solved && mUpdateCount % 5 == 0)
        mVeilAlpha = std::min(mVeilAlpha + 4, kVeilMax);
}

void PuzzleGameRoom::UpdateFraction(float delta)
{
    // The story only steps while the game is unpaused. When StoryStep reports true, the HUD is set
    // to its object-list mode and its list is emptied.
    if (!mPaused && StoryStep(delta))
        if (Lumo::GameServices* services = Lumo::GetGameServices())
        {
            services->SetHUD_HOListMode();
            services->ClearHUDHOList();
        }
    MiniGameRoom::UpdateFraction(delta);
}

void PuzzleGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    // The veil is filled before any piece is drawn, so it darkens what lies under the game layer
    // while the pieces stay bright.
    if (mState == Solved && mVeilAlpha > 0)
    {
        g->SetColor(Lumo::Color(0, 0, 0, mVeilAlpha));
        g->FillRect(0, 0, mWidth, mHeight);
    }
    for (const Piece& piece : mPlaced)
        DrawAt(g, *piece.mSprite, piece.mTarget, kPieceTint);
    for (size_t i = 0; i < mLoose.size(); ++i)
    {
        const Piece& piece = mLoose[i];
        Lumo::GraphicsStateScope pieceScope(g);
        const Lumo::FPoint& p = piece.mPosition;
        // Only the grabbed piece gets a half-transparent drop shadow, 5 pixels down and to the
        // right.
        if (static_cast<int>(i) == mGrabbed)
            DrawAt(g, *piece.mSprite, Lumo::FPoint(p.mX + 5, p.mY + 5), Lumo::Color(0, 0, 0, 128));
        // Black copies one pixel up-left and one pixel down-right form an outline before the
        // tinted piece is drawn over them.
        DrawAt(g, *piece.mSprite, Lumo::FPoint(p.mX - 1, p.mY - 1), Lumo::Color(0, 0, 0));
        DrawAt(g, *piece.mSprite, Lumo::FPoint(p.mX + 1, p.mY + 1), Lumo::Color(0, 0, 0));
        DrawAt(g, *piece.mSprite, p, kPieceTint);
    }
    // Solved, it waits for a click as the other games' last screens do, and says so under the
    // picture, coming in with the veil.
    if (mState == Solved && FONT_WORDCROSS_LARGE)
    {
        const std::string text = Lumo::gLumoApp ? Lumo::gLumoApp->GetString(kDoneTextId, kDoneText) : kDoneText;
        g->SetFont(FONT_WORDCROSS_LARGE);
        // The text's alpha follows the veil: at a veil of 82 it is 255 * 82 / 164 = 127.
        g->SetColor(Lumo::Color(255, 255, 255, 255 * mVeilAlpha / kVeilMax));
        g->WriteString(text, 0, kDoneBaseline, mWidth, 0);
    }
}
} // namespace GameScreens
