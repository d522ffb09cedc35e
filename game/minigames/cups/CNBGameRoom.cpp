/*
 * Runs the cups-and-ball round as a numbered state machine: GameTick drives the timed states and
 * MouseUpButton the ones that wait for a click. A click in state 1 deals a new round; 4 passes to
 * 2, which lifts the ball's cup, 3 lowers it, 5 shuffles until the swap budget is spent, and 6
 * waits for a pick. Pick goes to 10, which lifts the ball's cup and returns to 1, or, on a third
 * result in a row, to 8, which lifts it and stops in 11. Swaps move two Coconut cups round a
 * circle they share, and mMessageAlpha sets both the text's and the dealer's alpha.
 */
#include "game/minigames/cups/CNBGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/CRandom.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"

#include <algorithm>
#include <cmath>

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus;
// the room runs its own intro, which fades in as well as out.
constexpr MiniGameFrame kCNBFrame{"data/layouts/cupsnballs_layout.xml", "music/Minigame2.ogg",
                               "IDS_CUPSNBALLS_GAME_HINT", "CupsNBalls", true, true, false, true, false};

// One row per level: points in a swap circle (fewer points make a faster orbit), swaps per round
// and ticks between shuffle steps.
struct Difficulty
{
    int mPathSteps, mSwaps, mShuffleInterval;
};
// Levels -2..2.
const Difficulty kDifficulties[] = {{100, 3, 10}, {85, 15, 10}, {75, 20, 10}, {50, 35, 10}, {40, 45, 5}};

// The box the dealer's message is word-wrapped into by DrawOverlayAbove.
const Lumo::Rect kMessageRect(212, 670, 598, 69);

// Restarts the emitter and advances it steps times by step, so the effect looks already running on
// the first frame; 100 × 0.01 gives the smoke 1.0 of emitter time, 500 × 0.02 gives the dust 10.0.
void WarmUp(LumoAnimation::ParticleEmitter* emitter, int steps, float step)
{
    if (!emitter)
        return;
    emitter->Restart();
    for (int i = 0; i < steps; ++i)
        emitter->Update(step);
}
} // namespace

// A round is dealt here already, so the board has cups to draw before the first click deals a
// fresh one.
CNBGameRoom::CNBGameRoom() : MiniGameRoom(kCNBFrame)
{
    mMessage = Text("CNB_GAME_START");
    WarmUp(mParticles->CreateEmitter("data/particles/cupsnballs_smoke.psi", nullptr), 100, 0.01f);
    WarmUp(mParticles->CreateEmitter("data/particles/cupsnballs_dust_motes.psi", nullptr), 500, 0.02f);
    LoadLayout(kCNBFrame.mLayout);
    SetupRound();
}

// The body runs before the members are destroyed, so the display is released before this class's
// own sprites.
CNBGameRoom::~CNBGameRoom()
{
    mDisplay.reset();
}

// Without an app the literal "(null)" is returned; the same text is passed to the lookup as its
// second argument.
std::string CNBGameRoom::Text(const char* id)
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetString(id, "(null)") : std::string("(null)");
}

void CNBGameRoom::SetupLayout()
{
    mShowingStory = false;
    mStoryOverlay.reset();
    mOutroUp = false;
    // Without a registered game layer the cup sprites stay unset, and the cups are built with no
    // pictures.
    if (!RegisterGameLayer())
        return;
    // The dealer is drawn by the overlay, at the message's alpha.
    mDisplay->HideLayer("Dealer", false);
    LumoAnimation::CAnimationRepository* repository = mDisplay->GetRepository();
    mBall.reset(repository->Create("Ball", nullptr));
    mCupClosed.reset(repository->Create("CupClosed", nullptr));
    // Half the closed cup's cel width sets both the spacing of the cups and the radius of every
    // swap circle; with no image it is 0 and all three cups stand on one point.
    Lumo::Image* image = mCupClosed ? mCupClosed->GetImage().GetImage() : nullptr;
    mHalfWidth = image ? image->GetCelWidth() / 2.0f : 0.0f;
    mCupOpenLeft.reset(repository->Create("CupOpenLeft", nullptr));
    mCupOpenRight.reset(repository->Create("CupOpenRight", nullptr));
    mCupOpenMiddle.reset(repository->Create("CupOpenMiddle", nullptr));
    mOutro.reset(repository->Create("StoryOverlay2", nullptr));
    // MakeStoryOverlay may turn mShowingStory on, and the HUD is hidden only in that case.
    MakeStoryOverlay();
    if (mShowingStory)
        if (Lumo::GameServices* services = Lumo::GetGameServices())
            services->HideHUD();
}

// Called once per round before SetupRound, so the path length is set before the circles are built.
// Level 1 reads row 3: 50 points per circle, 35 swaps, a shuffle step every 10 ticks.
void CNBGameRoom::SetDifficulty()
{
    mLevel = std::clamp(mLevel, -2, 2);
    mStepInterval = 1;
    mWaitForAllIdle = true;
    mSeveralSwapsPerStep = true;
    const Difficulty& d = kDifficulties[mLevel + 2];
    mPathSteps = d.mPathSteps;
    mSwapsLeft = d.mSwaps;
    mShuffleInterval = d.mShuffleInterval;
}

// Puts mPathSteps points evenly round a circle about the origin, starting at angle 0; with 100
// points they lie 3.6 degrees apart.
void CNBGameRoom::BuildCirclePath(Coconut::Path& path, float radius) const
{
    path.clear();
    for (int i = 0; i < mPathSteps; ++i)
    {
        const double angle = i * 2.0 * M_PI / mPathSteps;
        path.push_back({std::cos(angle) * radius, std::sin(angle) * radius});
    }
}

void CNBGameRoom::TranslatePath(Coconut::Path& path, float dx, float dy)
{
    for (Lumo::FPoint& point : path)
    {
        point.mX += dx;
        point.mY += dy;
    }
}

void CNBGameRoom::RotatePath(Coconut::Path& path, float angle)
{
    for (Lumo::FPoint& point : path)
        point.mY = std::cos(angle) * point.mY - std::sin(angle);
}

// Compares squared distances and keeps the first of equal ones; an empty path gives index 0.
int CNBGameRoom::NearestPathPoint(const Coconut::Path& path, const Coconut& cup)
{
    double best = 1e9;
    int index = 0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const double dx = path[i].mX - cup.mX;
        const double dy = path[i].mY - cup.mY;
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            index = static_cast<int>(i);
        }
    }
    return index;
}

// Three fresh cups replace the old ones, so no ball flag or lift carries over. They stand at −2, 0
// and +2 half-widths; all share the closed sprite, and each has its own open picture in left,
// middle, right order.
void CNBGameRoom::CreateCups()
{
    mCups.clear();
    mRunningSwaps.clear();
    LumoAnimation::CSprite* open[] = {mCupOpenLeft.get(), mCupOpenMiddle.get(), mCupOpenRight.get()};
    for (int i = 0; i < 3; ++i)
    {
        auto cup = std::make_unique<Coconut>();
        cup->mX = (i - 1) * 2.0 * mHalfWidth;
        cup->mClosed = mCupClosed.get();
        cup->mOpen = open[i];
        mCups.push_back(std::move(cup));
    }
    // Only adjacent cups are linked, so an outer cup can swap only with the middle one.
    LinkCups(0, 1);
    LinkCups(1, 2);
}

// The circle's centre is the midpoint of the two cups and its radius is half their spacing, so
// both cups lie on it at opposite ends: cups at −2h and 0 give centre −h, radius h. Each cup keeps
// a copy of the path under the other's index.
void CNBGameRoom::LinkCups(int a, int b)
{
    Coconut& first = *mCups[static_cast<size_t>(a)];
    Coconut& second = *mCups[static_cast<size_t>(b)];
    first.mNeighbours.push_back(b);
    second.mNeighbours.push_back(a);
    Coconut::Path path;
    BuildCirclePath(path, mHalfWidth);
    TranslatePath(path, static_cast<float>((first.mX + second.mX) / 2), static_cast<float>((first.mY + second.mY) / 2));
    first.mPaths[b] = path;
    second.mPaths[a] = path;
}

void CNBGameRoom::SetupRound()
{
    CreateCups();
    const float w = static_cast<float>(mWidth) * 0.5f;
    const float h = static_cast<float>(mHeight) * 0.5f;
    for (auto& cup : mCups)
    {
        cup->mX += w;
        cup->mY = std::cos(kTilt) * cup->mY - std::sin(kTilt) + h;
        for (auto& entry : cup->mPaths)
        {
            RotatePath(entry.second, kTilt);
            TranslatePath(entry.second, w, h);
        }
    }
    // The shuffled order puts the ball under each of the three cups with equal chance.
    int order[] = {0, 1, 2};
    Lumo::RandomShuffle(std::begin(order), std::end(order), Lumo::GlobalRandom);
    mCups[static_cast<size_t>(order[0])]->mHasBall = true;
}

// Each cup starts at its own nearest point on the shared circle and runs to the other's starting
// point. The ball flag is swapped at once, so BallCup already reports the destination cup while
// the cups are still moving.
void CNBGameRoom::StartSwap(int a, int b)
{
    PlaySound(SOUND_CNB_CUP_SWAP_SLIDE);
    mRunningSwaps.emplace_back(a, b);
    Coconut& first = *mCups[static_cast<size_t>(a)];
    Coconut& second = *mCups[static_cast<size_t>(b)];
    first.mPathKey = b;
    second.mPathKey = a;
    first.mPathIndex = NearestPathPoint(first.mPaths[b], first);
    second.mPathIndex = NearestPathPoint(second.mPaths[a], second);
    first.mTargetIndex = second.mPathIndex;
    second.mTargetIndex = first.mPathIndex;
    first.mMoving = true;
    second.mMoving = true;
    std::swap(first.mHasBall, second.mHasBall);
}

// Does nothing once the swap budget is spent; while mWaitForAllIdle is on, it also waits until no
// cup moves.
void CNBGameRoom::ShuffleStep()
{
    if (mSwapsLeft <= 0)
        return;
    std::vector<int> idle;
    for (int i = 0; i < static_cast<int>(mCups.size()); ++i)
        if (!mCups[static_cast<size_t>(i)]->mMoving)
            idle.push_back(i);
    if (mWaitForAllIdle && idle.size() != mCups.size())
        return;
    // Cups are tried in random order, and each tries its idle neighbours in random order. With the
    // three cups linked in a row, the first swap always takes the middle cup, so every other cup
    // finds no idle neighbour and each step starts exactly one swap.
    Lumo::RandomShuffle(idle.begin(), idle.end(), Lumo::GlobalRandom);
    for (int cup : idle)
    {
        if (mSwapsLeft <= 0)
            break;
        Coconut& c = *mCups[static_cast<size_t>(cup)];
        // An earlier swap in this same loop may have set this cup moving.
        if (c.mMoving)
            continue;
        std::vector<int> neighbours = c.mNeighbours;
        Lumo::RandomShuffle(neighbours.begin(), neighbours.end(), Lumo::GlobalRandom);
        for (int n : neighbours)
            if (!mCups[static_cast<size_t>(n)]->mMoving)
            {
                StartSwap(cup, n);
                --mSwapsLeft;
                break;
            }
        if (!mSeveralSwapsPerStep)
            break;
    }
}

int CNBGameRoom::BallCup() const
{
    for (size_t i = 0; i < mCups.size(); ++i)
        if (mCups[i]->mHasBall)
            return static_cast<int>(i);
    return -1;
}

// Rises by kMessageStep (2) per call and can reach 256; from 0 it takes 128 calls.
// DrawOverlayAbove clamps it back to 255.
void CNBGameRoom::FadeInMessage()
{
    if (mMessageAlpha < 255)
        mMessageAlpha += kMessageStep;
}

// Acts on every tenth tick only, so kMaxLift of 12 takes about 120 ticks. With no ball it goes to
// the next state at once. Going to 3, the tick count restarts, so state 3's wait counts from the
// end of the lift.
void CNBGameRoom::LiftBallCup(int next)
{
    FadeInMessage();
    if (mUpdateCount % 10 != 0)
        return;
    const int ball = BallCup();
    if (ball < 0)
    {
        mState = next;
        return;
    }
    if (++mCups[static_cast<size_t>(ball)]->mLift >= kMaxLift)
    {
        mState = next;
        if (next == 3)
            mUpdateCount = 0;
    }
}

// Ends at most one finished swap per call; the loop must stop after erase because the iterator is
// no longer valid. Both cups must have reached their targets.
void CNBGameRoom::EndFinishedSwap()
{
    for (auto swap = mRunningSwaps.begin(); swap != mRunningSwaps.end(); ++swap)
    {
        Coconut& a = *mCups[static_cast<size_t>(swap->first)];
        Coconut& b = *mCups[static_cast<size_t>(swap->second)];
        if (a.IsAtTarget() && b.IsAtTarget())
        {
            a.mMoving = false;
            b.mMoving = false;
            mRunningSwaps.erase(swap);
            break;
        }
    }
}

// The story overlay's alpha moves by 5 per tick, taking 51 ticks between 0 and 255. Once it has
// faded out, the overlay is released.
void CNBGameRoom::IntroStep()
{
    if (mShowingStory)
    {
        if (mOverlayAlpha < 255)
            mOverlayAlpha += 5;
    }
    else if (mOverlayAlpha > 0)
    {
        mOverlayAlpha -= 5;
        if (mOverlayAlpha <= 0)
            mStoryOverlay.reset();
    }
}

void CNBGameRoom::GameTick()
{
    IntroStep();
    const int n = mUpdateCount;
    switch (mState)
    {
    case 0:
        // The intro lasts 85 ticks (255 / 3).
        mIntroCounter += 3;
        if (mIntroCounter >= 255)
            mState = 1;
        break;
    case 1:
        FadeInMessage();
        break;
    case 2:
        LiftBallCup(3);
        break;
    case 3:
        FadeInMessage();
        // After 100 ticks the lift drops by one every fifth tick, so a cup lifted to 12 is down
        // within 60 more ticks, and shuffling begins.
        if (n > 100 && n % 5 == 0)
        {
            const int ball = BallCup();
            if (ball < 0 || --mCups[static_cast<size_t>(ball)]->mLift <= 0)
                mState = 5;
        }
        break;
    case 4:
        mState = 2;
        break;
    case 5:
        FadeInMessage();
        // Every cup takes one index step per step interval. Both cups of a swap step forward round
        // the same circle from opposite sides, so they circle round each other instead of meeting.
        if (n % mStepInterval == 0)
            for (auto& cup : mCups)
                cup->StepAlongPath();
        if (n % mShuffleInterval == 0)
            ShuffleStep();
        // Finished swaps are cleared every fifth tick; the pick waits until none is running and
        // the budget is spent.
        if (n % 5 == 0)
        {
            EndFinishedSwap();
            if (mRunningSwaps.empty() && mSwapsLeft <= 0)
                mState = 6;
        }
        break;
    case 6:
        if (mMessageAlpha > 0)
            mMessageAlpha -= kMessageStep;
        break;
    case 8:
        LiftBallCup(11);
        break;
    case 10:
        LiftBallCup(1);
        break;
    default:
        break;
    }
}

// Tests the cups in index order, not draw order, at their home spots.
int CNBGameRoom::CupAt(int x, int y) const
{
    for (size_t i = 0; i < mCups.size(); ++i)
        if (mCups[i]->HitTest(x, y))
            return static_cast<int>(i);
    return -1;
}

void CNBGameRoom::Pick(int x, int y)
{
    const int cup = CupAt(x, y);
    if (cup < 0)
        return;
    if (mCups[static_cast<size_t>(cup)]->mHasBall)
    {
        // A right pick after wrong ones starts the streak over at 1, so −2 becomes 1 and 2 becomes
        // 3; a wrong pick mirrors this.
        mStreak = std::max(mStreak, 0) + 1;
        ++mLevel;
        PlaySound(mStreak == 3 ? SOUND_MINI_GAME_OVER_WIN : SOUND_CNB_CORRECT_GUESS);
    }
    else
    {
        mStreak = std::min(mStreak, 0) - 1;
        --mLevel;
        PlaySound(mStreak == -3 ? SOUND_MINI_GAME_OVER_LOSE : SOUND_CNB_INCORRECT_GUESS);
    }
    // A streak of ±3 ends the game through state 8, which leads to 11; any other result lifts the
    // ball's cup through state 10 and goes back to 1.
    mState = mStreak == 3 || mStreak == -3 ? 8 : 10;
    static const char* const kMessages[] = {"CNB_GAME_LOSE_3", "CNB_GAME_LOSE_2", "CNB_GAME_LOSE_1", nullptr,
                                            "CNB_GAME_WIN_1",  "CNB_GAME_WIN_2",  "CNB_GAME_WIN_3"};
    // After a pick the streak lies in −3..3 and is never 0, so the empty middle entry is never
    // read.
    mMessage = Text(kMessages[mStreak + 3]);
}

void CNBGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    // A click while paused only unpauses.
    if (mPaused)
    {
        SetPaused(false);
        return;
    }
    if (mShowingStory)
    {
        if (!mOutroUp)
        {
            // The frame's intro rule; the frame leaves it to this room, whose intro also fades in.
            mShowingStory = false;
            mOverlayAlpha = 255;
            if (Lumo::GameServices* services = Lumo::GetGameServices())
            {
                services->SetHUD_HOListMode();
                services->ClearHUDHOList();
            }
            return;
        }
        // While the closing picture is still fading in, clicks are ignored; once it is fully up,
        // the click reaches state 11 below and ends the room.
        if (mOverlayAlpha < 255)
            return;
    }
    // Clicks are also ignored while the dismissed intro overlay fades out.
    if (!mOutroUp && mStoryOverlay && mOverlayAlpha > 0)
        return;
    switch (mState)
    {
    case 1:
        // The new level's row is read before SetupRound, which builds the circles from it.
        SetDifficulty();
        mMessage = Text("CNB_GAME_WATCH_CLOSELY");
        SetupRound();
        mState = 4;
        PlaySound(SOUND_CNB_MOUSE_UP);
        break;
    case 6:
        Pick(x, y);
        break;
    case 11:
        mMessageAlpha = 0;
        // Without a closing picture the game-over click ends the room at once.
        if (mShowingStory || !mOutro)
            CompleteRoom();
        else
        {
            mStoryOverlay = std::move(mOutro);
            mOutroUp = true;
            mShowingStory = true;
            if (Lumo::GameServices* services = Lumo::GetGameServices())
                services->HideHUD();
        }
        break;
    default:
        break;
    }
}

void CNBGameRoom::MouseMove(int x, int y)
{
    if (mPaused)
        return;
    const int previous = mHoveredCup;
    // Cups are hovered only while waiting for a pick; the sound plays only on entering a different
    // cup.
    mHoveredCup = mState == 6 ? CupAt(x, y) : -1;
    if (mHoveredCup >= 0 && mHoveredCup != previous)
        PlaySound(SOUND_CNB_MOUSE_OVER);
}

void CNBGameRoom::ShowHint()
{
    MiniGameRoom::ShowHint();
    // Hides the message; it returns only in states that call FadeInMessage.
    mMessageAlpha = 0;
}

void CNBGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    if (mState >= 0 && mState <= 11 && mState != 7)
    {
        std::vector<Coconut*> order;
        for (auto& cup : mCups)
            order.push_back(cup.get());
        // Cups are drawn in rising y, so a cup lower on screen covers the ones behind it; the
        // stable sort keeps index order on ties.
        std::stable_sort(order.begin(), order.end(),
                         [](const Coconut* a, const Coconut* b) { return a->GetY() < b->GetY(); });
        for (Coconut* cup : order)
            cup->Draw(g, mBall.get());
        // While waiting for a pick, each cup under the pointer is drawn a second time in draw mode
        // 1.
        if (mState == 6 && mWidgetManager)
            for (Coconut* cup : order)
                if (cup->HitTest(mWidgetManager->mMouseX, mWidgetManager->mMouseY))
                {
                    g->SetDrawMode(1);
                    cup->Draw(g, mBall.get());
                    g->SetDrawMode(0);
                }
    }
    mParticles->DrawAll(g);
}

void CNBGameRoom::DrawOverlayAbove(Lumo::Graphics* g)
{
    // The message and dealer stay hidden while paused, during the story, while the overlay is
    // visible, during a hint, or while the message alpha is 0.
    if (mPaused || mShowingStory || mOverlayAlpha > 0 || mHintTimer >= 1 || mMessageAlpha <= 0)
        return;
    Lumo::GraphicsStateScope scope(g);
    mMessageAlpha = std::min(mMessageAlpha, 255);
    // The dealer's root takes the message's alpha, so the dealer fades in and out with his line.
    if (LumoAnimation::CSpriteLayer* dealer = mDisplay->GetLayer("Dealer"))
    {
        if (LumoAnimation::CSprite* root = dealer->GetRoot())
            root->SetAlpha(mMessageAlpha);
        dealer->Draw(g);
    }
    if (Lumo::Font* font = FONT_WORDCROSS_LARGE)
    {
        g->SetColor(Lumo::Color(0, 0, 0, mMessageAlpha));
        g->SetFont(font);
        g->WriteWordWrapped(kMessageRect, mMessage, font->GetLineSpacing(), -1);
    }
}
} // namespace GameScreens
