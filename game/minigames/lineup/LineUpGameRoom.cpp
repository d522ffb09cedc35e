/*
 * Runs the line-up room. SetupLayout builds one mug-shot sprite per name, reads the page places
 * and screen positions from the layout, and picks the silhouette to show. Clicks either turn the
 * double page or test a mug against that silhouette. DrawGameLayer draws the open page, the
 * screen, the black silhouette and the screen noise. The mug sprites are shared between the book
 * and the screen, so each draw or hit test first moves a sprite to where it is needed. The noise
 * runs on one namespace-level clock shared by every instance; the first draw starts it, and only
 * ResetScreenNoise restarts it.
 */
#include "game/minigames/lineup/LineUpGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "framework/base/util/CRandom.h"
#include "framework/graphics/Graphics.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/SoundPlayer.h"

#include <algorithm>
#include <string>

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kLineUpFrame{"data/layouts/silhouette_layout.xml", "music/Minigame1.ogg",
                               "IDS_SILHOUETTE_GAME_HINT", "LineUpGameRoom", false, true, false, true, true};

// Book order: an index here is the mug's index in mMugs, and the open double page shows the run
// that starts at mFirstMug.
const char* const kMugNames[] = {"Suspect1", "Suspect2", "Suspect3", "Suspect4", "Suspect5", "Suspect6",
                                 "Suspect7", "Andrew",   "Vell",     "PoliceMan", "Chief",   "RandSuspect1",
                                 "RandSuspect2", "RandSuspect3", "RandSuspect4", "RandSuspect5"};
// This is the only index SetupLayout puts into the target list, so one right pick ends the room.
constexpr int kTargetMug = 7;
// Ticks in one pass through all screen frames; ScreenFrameIndex divides them among the frames.
constexpr int kScreenCycle = 25;

// The screen's flicker and scan band run on one clock for every line-up room of the program.
struct ScreenNoise
{
    // Stays false until the first draw, which starts both timers at that draw's update count.
    bool mStarted = false;
    int mLastBurst = 0;
    // A burst needs strictly more ticks than this since the last one. The wait starts at 100, then
    // each burst picks a new one from 100 to 449.
    int mBurstInterval = 100;
    int mBurstCount = 0;
    // Band position as a percentage of the silhouette rect's height. It falls 0.5 per draw, and 0
    // or below means no band is showing.
    float mLevel = 0.0f;
    int mBandInterval = 200;
    int mBandHeight = 3;
    int mBandEnd = 0;
};
ScreenNoise gNoise;

// Returns null when there are no game services; callers then skip the static loop.
DaskLib::SoundPlayer* LineUpSounds()
{
    Lumo::GameServices* services = Lumo::GetGameServices();
    return services ? services->GetSoundPlayer() : nullptr;
}

// Half-open test: the right and bottom edges are outside, so x equal to mX + mWidth misses.
bool Inside(const Lumo::Rect& r, int x, int y)
{
    return x >= r.mX && x < r.mX + r.mWidth && y >= r.mY && y < r.mY + r.mHeight;
}
} // namespace

void LineUpGameRoom::ResetScreenNoise()
{
    // Resetting mStarted as well means the next draw, by whatever instance, restarts both timers
    // from its own update count.
    gNoise = ScreenNoise();
}

LineUpGameRoom::LineUpGameRoom() : MiniGameRoom(kLineUpFrame)
{
    // Runs the dust emitter for 500 steps of 0.01 before the room is shown, so the motes are
    // already in motion on the first frame.
    if (LumoAnimation::ParticleEmitter* dust =
            mParticles->CreateEmitter("data/particles/silhuoette_dust_motes.psi", nullptr))
        for (int i = 0; i < 500; ++i)
            dust->Update(0.01f);
    LoadLayout(kLineUpFrame.mLayout);
}

LineUpGameRoom::~LineUpGameRoom()
{
    // Releases the display here, before this class's own mug and screen sprites are destroyed; if
    // the base released it, the display would go after them.
    mDisplay.reset();
}

void LineUpGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    MiniGameRoom::AddedToManager(manager);
    if (DaskLib::SoundPlayer* player = LineUpSounds())
        player->StartLoop(SOUND_SILHOUETTE_TV_STATIC);
}

void LineUpGameRoom::RemovedFromManager(Lumo::WidgetManager* manager)
{
    MiniGameRoom::RemovedFromManager(manager);
    if (DaskLib::SoundPlayer* player = LineUpSounds())
        player->StopLoop(SOUND_SILHOUETTE_TV_STATIC);
}

void LineUpGameRoom::SetupLayout()
{
    // Clears everything read from the layout first, so a repeated setup rebuilds it instead of
    // appending a second set.
    mMugs.clear();
    mMugPositions.clear();
    mScreenFrames.clear();
    mTargets.clear();
    mLeftButton = nullptr;
    mRightButton = nullptr;
    MiniGameRoom::SetupLayout();
    if (LumoAnimation::CSprite* rect = mDisplay->FindSprite("LeftPageRect"))
        mLeftPageRect = rect->GetClipRect();
    if (LumoAnimation::CSprite* rect = mDisplay->FindSprite("RightPageRect"))
        mRightPageRect = rect->GetClipRect();
    mLeftButton = mDisplay->FindSprite("LeftButton");
    mRightButton = mDisplay->FindSprite("RightButton");
    // The book opens at its first page, so there is nothing to go back to.
    if (mLeftButton)
        mLeftButton->SetVisible(false);
    LumoAnimation::CAnimationRepository* repository = mDisplay->GetRepository();
    for (const char* name : {"Screen1", "Screen2", "Screen3"})
        if (LumoAnimation::CSprite* frame = repository->Create(name, nullptr))
            mScreenFrames.emplace_back(frame);
    // Adds one entry per name even when the repository returns null, so indices stay aligned with
    // kMugNames; MugAtPlace skips the null entries.
    for (const char* name : kMugNames)
    {
        mMugs.emplace_back(repository->Create(name, nullptr));
        if (mMugs.size() == kTargetMug + 1)
            mTargets.push_back(static_cast<int>(mMugs.size()) - 1);
    }
    // Reads places MugPos1 to MugPos4. A missing place is skipped, so the later places move down
    // an index and the page shows fewer mugs.
    for (int i = 1; i <= kPerPage; ++i)
        if (LumoAnimation::CSprite* place = mDisplay->FindSprite("MugPos" + std::to_string(i)))
            mMugPositions.push_back(place->GetPosition(true));
    if (LumoAnimation::CSprite* silhouette = mDisplay->FindSprite("SilhouettePos"))
    {
        mSilhouettePosition = silhouette->GetPosition(true);
        mSilhouetteRect = silhouette->GetClipRect();
    }
    if (LumoAnimation::CSprite* screen = mDisplay->FindSprite("ScreenPos"))
        mScreenPosition = screen->GetPosition(true);
    NextSilhouette();
}

void LineUpGameRoom::NextSilhouette()
{
    if (mTargets.empty())
    {
        CompleteRoom();
        return;
    }
    mCurrentTarget = mTargets.back();
    mTargets.pop_back();
}

int LineUpGameRoom::MugAtPlace(int place) const
{
    // Example: with mFirstMug 4, place 2 gives mug 6, or -1 if place 2 has no position or mug 6's
    // sprite is null.
    const int index = mFirstMug + place;
    if (place < 0 || place >= static_cast<int>(mMugPositions.size()) || index < 0 ||
        index >= static_cast<int>(mMugs.size()) || !mMugs[static_cast<size_t>(index)])
        return -1;
    return index;
}

LumoAnimation::CSprite* LineUpGameRoom::PlacedMug(int place) const
{
    const int index = MugAtPlace(place);
    if (index < 0)
        return nullptr;
    // Moves the sprite even though the method is const. MugUnder and MouseMove hit-test right
    // after this, and the last draw may have left the sprite at the silhouette position.
    LumoAnimation::CSprite* mug = mMugs[static_cast<size_t>(index)].get();
    const Lumo::FPoint& at = mMugPositions[static_cast<size_t>(place)];
    mug->SetPosition(at.mX, at.mY, true);
    return mug;
}

int LineUpGameRoom::MugUnder(int x, int y) const
{
    // Places are tried in order, so where two mugs overlap, the lower place wins.
    for (int place = 0; place < kPerPage; ++place)
        if (LumoAnimation::CSprite* mug = PlacedMug(place))
            if (mug->HitTestPixels(x, y))
                return MugAtPlace(place);
    return -1;
}

void LineUpGameRoom::MouseMove(int x, int y)
{
    if (mPaused)
        return;
    MiniGameRoom::MouseMove(x, y);
    for (int place = 0; place < kPerPage; ++place)
        if (LumoAnimation::CSprite* mug = PlacedMug(place))
        {
            if (mug->HitTestPixels(x, y))
            {
                // The sound plays only when the highlight first rises to 164, so moving about
                // inside a mug stays silent.
                if (mug->GetHighlight() < 164)
                    PlaySound(SOUND_SILHOUETTE_MOUSE_OVER);
                mug->SetHighlight(164);
            }
            else
                mug->SetHighlight(0);
        }
    // Page buttons light up when the cursor is over their page rect, not over the button sprite.
    if (mLeftButton)
        mLeftButton->SetHighlight(Inside(mLeftPageRect, x, y) ? 200 : 0);
    if (mRightButton)
        mRightButton->SetHighlight(Inside(mRightPageRect, x, y) ? 200 : 0);
}

void LineUpGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mPaused)
    {
        SetPaused(false);
        return;
    }
    const int count = static_cast<int>(mMugs.size());
    if (Inside(mLeftPageRect, x, y))
    {
        if (mRightButton)
            mRightButton->SetVisible(true);
        // Example with 16 mugs: from mFirstMug 0 this gives -4, the plain click sound plays, and
        // the clamp at the end brings it back to 0.
        mFirstMug -= kPerPage;
        PlaySound(mFirstMug >= 0 ? SOUND_SILHOUETTE_TURN_PAGE : SOUND_SILHOUETTE_MOUSE_DOWN);
        if (mLeftButton && mFirstMug <= 0)
            mLeftButton->SetVisible(false);
    }
    else if (Inside(mRightPageRect, x, y))
    {
        if (mLeftButton)
            mLeftButton->SetVisible(true);
        mFirstMug += kPerPage;
        // Example with 16 mugs: going right from 12 gives 16, which is not below 15, so the plain
        // sound plays and the clamp below returns it to 12.
        PlaySound(mFirstMug < count - 1 ? SOUND_SILHOUETTE_TURN_PAGE : SOUND_SILHOUETTE_MOUSE_DOWN);
        if (mRightButton && mFirstMug >= count - kPerPage)
            mRightButton->SetVisible(false);
    }
    else
    {
        const int mug = MugUnder(x, y);
        if (mug >= 0)
        {
            // A right pick brings the next target, or wins when none is left, and the silhouette
            // starts light again.
            if (mug == mCurrentTarget)
            {
                PlaySound(SOUND_SILHOUETTE_CORRECT_GUESS);
                NextSilhouette();
                mDarkness = kDarknessStart;
            }
            else
            {
                PlaySound(SOUND_SILHOUETTE_BAD_GUESS);
                // Example: from 64, five wrong picks reach 224, and the sixth is clamped to 225.
                mDarkness += kDarknessStep;
            }
            mDarkness = std::min(mDarkness, kDarknessMax);
            return;
        }
    }
    if (mFirstMug > count - 1)
        mFirstMug -= kPerPage;
    mFirstMug = std::max(mFirstMug, 0);
}

int LineUpGameRoom::ScreenFrameIndex(int updateCount, int frames)
{
    if (frames <= 0)
        return -1;
    // More frames than ticks in the cycle show one a tick.
    const int length = std::max(kScreenCycle / frames, 1);
    // Example with 3 frames: each lasts 25 / 3 = 8 ticks. Update count 41 (41 % 25 = 16) shows
    // frame 2, and the cycle's last tick (24 / 8 = 3) wraps to frame 0.
    return (updateCount % kScreenCycle) / length % frames;
}

void LineUpGameRoom::DrawScreenFrame(Lumo::Graphics* g, LumoAnimation::CSprite* frame, int alpha) const
{
    frame->SetPosition(mScreenPosition.mX, mScreenPosition.mY, true);
    // One frame sprite serves both the full draw and the faint noise passes, so the alpha is set
    // back to 255 after each draw.
    frame->SetAlpha(alpha);
    frame->Draw(g, false);
    frame->SetAlpha(255);
}

void LineUpGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    mParticles->DrawAll(g);
    for (int place = 0; place < kPerPage; ++place)
        if (LumoAnimation::CSprite* mug = PlacedMug(place))
            mug->Draw(g, false);
    const int frameIndex = ScreenFrameIndex(mUpdateCount, static_cast<int>(mScreenFrames.size()));
    LumoAnimation::CSprite* frame = frameIndex >= 0 ? mScreenFrames[static_cast<size_t>(frameIndex)].get() : nullptr;
    if (frame)
        DrawScreenFrame(g, frame, 255);
    if (mCurrentTarget >= 0 && mCurrentTarget < static_cast<int>(mMugs.size()) &&
        mMugs[static_cast<size_t>(mCurrentTarget)])
    {
        Lumo::GraphicsStateScope silhouetteScope(g);
        // Draws the target's own sprite as a flat shape, tinted black at mDarkness alpha and
        // clipped to the silhouette rect. Its hover highlight from the book is removed for this
        // draw and restored afterwards.
        LumoAnimation::CSprite* mug = mMugs[static_cast<size_t>(mCurrentTarget)].get();
        mug->SetPosition(mSilhouettePosition.mX, mSilhouettePosition.mY, true);
        const int highlight = mug->GetHighlight();
        mug->SetHighlight(0);
        g->SetColorizeImages(true);
        g->SetColor(Lumo::Color(0, 0, 0, mDarkness));
        g->SetClipRect(mSilhouetteRect);
        mug->Draw(g, false);
        mug->SetHighlight(highlight);
    }
    // The timers count update ticks, but a burst's flicker count and the band's position advance
    // once per draw.
    const int now = mUpdateCount;
    if (!gNoise.mStarted)
    {
        gNoise.mStarted = true;
        gNoise.mLastBurst = now;
        gNoise.mBandEnd = now;
    }
    bool flicker = false;
    // Each burst flickers the frame on 3 to 5 draws: the draw that starts it, plus 2 to 4 more.
    if (now - gNoise.mLastBurst > gNoise.mBurstInterval)
    {
        gNoise.mBurstInterval = 100 + Lumo::CRand() % 350;
        gNoise.mLastBurst = now;
        gNoise.mBurstCount = 2 + Lumo::CRand() % 3;
        flicker = true;
    }
    else if (gNoise.mBurstCount > 0)
    {
        --gNoise.mBurstCount;
        flicker = true;
    }
    if (flicker && frame)
        DrawScreenFrame(g, frame, 64);
    if (gNoise.mLevel <= 0.0f && now - gNoise.mBandEnd > gNoise.mBandInterval)
    {
        gNoise.mLevel = 100.0f;
        gNoise.mBandInterval = 300 + Lumo::CRand() % 300;
        gNoise.mBandHeight = 3 + Lumo::CRand() % 5;
    }
    if (gNoise.mLevel > 0.0f)
    {
        const Lumo::Rect& r = mSilhouetteRect;
        // The band starts at the rect's bottom and climbs to its top over 200 draws. Example: top
        // 100, height 200, level 100 and band height 5 give 100 + 200 - 2 = 298, less 0 or 1 of
        // jitter.
        const int y = static_cast<int>(r.mY + r.mHeight * gNoise.mLevel / 100.0f - gNoise.mBandHeight / 2) -
                      Lumo::CRand() % 2;
        const int height = gNoise.mBandHeight + Lumo::CRand() % 3;
        if (frame)
        {
            Lumo::GraphicsStateScope bandScope(g);
            g->SetClipRect(r.mX, y, r.mWidth, height);
            DrawScreenFrame(g, frame, 64);
        }
        gNoise.mLevel -= 0.5f;
        // Ending the band starts the wait for the next one from this tick.
        if (gNoise.mLevel <= 0.0f)
            gNoise.mBandEnd = now;
    }
}
} // namespace GameScreens
