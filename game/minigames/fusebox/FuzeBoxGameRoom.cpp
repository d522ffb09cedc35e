/*
 * Runs a wiring puzzle on a 3×3 grid of nine terminals joined by up to twenty possible wires.
 * BuildPuzzle chooses random solution wires and shows each terminal the number of them it touches.
 * The player lays wires by pressing or dragging from one terminal to another and removes a laid
 * wire by clicking it. Clicking the switch enters Testing, where GameTick checks one terminal at a
 * time and burns out the wires of each terminal that fails. A full match leads to Works and then
 * CompleteRoom; otherwise Failed returns to Play. LayWire and RemoveWire are the only code that
 * changes the mPlaced counts.
 */
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "animation/TextSprite.h"
#include "framework/base/util/CRandom.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kFuzeBoxFrame{"data/layouts/connect_fuse_box_layout.xml", "music/Minigame1.ogg",
                               "IDS_FUSEBOX_GAME_HINT", "FuzeBox", true, true, false, true, false};

// A terminal's sprite name in the layout and its screen point, used for hit tests, sparks and the
// loose wire.
struct TerminalPlace
{
    const char* mName;
    double mX, mY;
};
const TerminalPlace kTerminalPlaces[FuzeBoxGameRoom::kTerminals] = {
    {"t1", 483, 185}, {"t2", 589, 185}, {"t3", 693, 187}, {"t4", 485, 316}, {"t5", 591, 314},
    {"t6", 694, 312}, {"t7", 486, 446}, {"t8", 592, 447}, {"t9", 692, 444}};

// A wire's sprite name and its two ends as terminal indices, where t1 is 0.
struct WirePlace
{
    const char* mName;
    int mA, mB;
};
// The twelve straight wires, then the eight diagonals.
const WirePlace kWirePlaces[FuzeBoxGameRoom::kWires] = {
    {"c12", 0, 1}, {"c23", 1, 2}, {"c45", 3, 4}, {"c56", 4, 5}, {"c78", 6, 7}, {"c89", 7, 8}, {"c14", 0, 3},
    {"c47", 3, 6}, {"c25", 1, 4}, {"c58", 4, 7}, {"c36", 2, 5}, {"c69", 5, 8}, {"c15", 0, 4}, {"c26", 1, 5},
    {"c48", 3, 7}, {"c59", 4, 8}, {"c24", 1, 3}, {"c35", 2, 4}, {"c57", 4, 6}, {"c68", 5, 7}};

// When from is neither end, this returns the first end.
int FarEnd(const FuzeBoxGameRoom::Wire& wire, int from)
{
    return wire.mEnds[0] == from ? wire.mEnds[1] : wire.mEnds[0];
}

bool Holds(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Removes every copy of the value.
void Erase(std::vector<int>& list, int value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

void Show(LumoAnimation::CSprite* sprite, bool visible)
{
    if (sprite)
        sprite->SetVisible(visible);
}
} // namespace

FuzeBoxGameRoom::FuzeBoxGameRoom() : MiniGameRoom(kFuzeBoxFrame)
{
    LoadLayout(kFuzeBoxFrame.mLayout);
}

FuzeBoxGameRoom::~FuzeBoxGameRoom() = default;

// Looks a sprite up in the layout by name; callers handle a null result.
LumoAnimation::CSprite* FuzeBoxGameRoom::Find(const char* name) const
{
    return mDisplay->FindSprite(name);
}

void FuzeBoxGameRoom::SetupLayout()
{
    MiniGameRoom::SetupLayout();
    mSwitch = Find("Switch");
    mSelected = -1;
    mHovered = -1;
    mDragging = false;
    // All twenty records stay, so that the terminals' wire numbers name the right wires; a wire
    // the layout lacks is never chosen nor laid.
    mWires.clear();
    for (const WirePlace& place : kWirePlaces)
    {
        Wire wire;
        wire.mSprite = Find(place.mName);
        wire.mEnds = {place.mA, place.mB};
        if (wire.mSprite)
            wire.mSprite->SetVisible(false);
        else
            Lumo::DebugPrint("Fuse box: the layout has no wire \"%s\"; it is left out of the puzzle\n", place.mName);
        mWires.push_back(wire);
    }
    mTerminals.assign(kTerminals, Terminal());
    for (int t = 0; t < kTerminals; ++t)
    {
        Terminal& terminal = mTerminals[static_cast<size_t>(t)];
        terminal.mX = kTerminalPlaces[t].mX;
        terminal.mY = kTerminalPlaces[t].mY;
        terminal.mSprite = Find(kTerminalPlaces[t].mName);
        // A terminal's wire list holds indices into kWirePlaces and mWires, including wires the
        // layout lacks.
        for (int w = 0; w < kWires; ++w)
            if (kWirePlaces[w].mA == t || kWirePlaces[w].mB == t)
                terminal.mWires.push_back(w);
    }
    BuildPuzzle();
}

// mMarked means "already considered" and is scratch state for this build only. Wires missing from
// the layout start marked, so they are never candidates.
void FuzeBoxGameRoom::BuildPuzzle()
{
    ClearBoard();
    mSolution.clear();
    mMarked.assign(kWires, false);
    for (int w = 0; w < kWires; ++w)
        mMarked[static_cast<size_t>(w)] = mWires[static_cast<size_t>(w)].mSprite == nullptr;
    for (Terminal& terminal : mTerminals)
        terminal.mTarget = 0;

    std::vector<int> unreached = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    Lumo::RandomShuffle(unreached.begin(), unreached.end());
    std::vector<int> collected = MarkCandidates(kCentre, unreached);
    Erase(unreached, kCentre);
    // With wires missing the centre needs what it can have.
    const int target = std::min(Lumo::GlobalRandom() % 2 + 3, static_cast<int>(collected.size()));
    mTerminals[kCentre].mTarget = target;
    KeepWires(kCentre, collected, target, unreached);
    // Terminals the centre's walk never reached start their own walk with base 0, since no wire
    // leads into them.
    while (!unreached.empty())
    {
        const int first = unreached.front();
        unreached.erase(unreached.begin());
        WalkFromTerminal(first, unreached, 0);
    }
    ShowTargets();
    mMarked.assign(kWires, false);
}

// Collects this terminal's unmarked wires that lead to a terminal not yet reached, and marks each
// one even if it is not kept later. Because every wire is judged only once and only towards
// unreached terminals, each terminal is entered by at most one solution wire.
std::vector<int> FuzeBoxGameRoom::MarkCandidates(int a, const std::vector<int>& unreached)
{
    std::vector<int> candidates;
    for (int w : mTerminals[static_cast<size_t>(a)].mWires)
        if (!mMarked[static_cast<size_t>(w)] && Holds(unreached, FarEnd(mWires[static_cast<size_t>(w)], a)))
        {
            mMarked[static_cast<size_t>(w)] = true;
            candidates.push_back(w);
        }
    return candidates;
}

// Needs count to be no larger than the number of candidates. Every kept end leaves unreached
// before any walk starts, so two ends reached from the same terminal never wire to each other.
void FuzeBoxGameRoom::KeepWires(int a, std::vector<int>& candidates, int count, std::vector<int>& unreached)
{
    Lumo::RandomShuffle(candidates.begin(), candidates.end());
    std::vector<int> ends;
    for (int i = 0; i < count; ++i)
    {
        const int w = candidates[static_cast<size_t>(i)];
        mSolution.push_back(w);
        ends.push_back(FarEnd(mWires[static_cast<size_t>(w)], a));
        Erase(unreached, ends.back());
    }
    for (int end : ends)
        WalkFromTerminal(end, unreached, 1);
}

// base counts the wire that led into this terminal. With two candidates the random part is 0 to 2,
// so a terminal entered with base 1 gets a target of 1 to 3 and keeps target − 1 new wires. No
// later walk adds to it, so the target equals its number of solution wires.
void FuzeBoxGameRoom::WalkFromTerminal(int a, std::vector<int>& unreached, int base)
{
    std::vector<int> candidates = MarkCandidates(a, unreached);
    Terminal& terminal = mTerminals[static_cast<size_t>(a)];
    terminal.mTarget = base;
    if (candidates.empty())
        return;
    terminal.mTarget += Lumo::GlobalRandom() % static_cast<int>(candidates.size() + 1);
    KeepWires(a, candidates, terminal.mTarget - base, unreached);
}

void FuzeBoxGameRoom::ShowTargets()
{
    // Only terminals whose sprite is a text sprite show their number.
    for (Terminal& terminal : mTerminals)
        if (auto* text = dynamic_cast<LumoAnimation::CTextSprite*>(terminal.mSprite))
            text->SetText(std::to_string(terminal.mTarget));
}

// Sets the targets directly and leaves mSolution empty.
void FuzeBoxGameRoom::SetTargets(const std::array<int, kTerminals>& targets)
{
    ClearBoard();
    mSolution.clear();
    for (int t = 0; t < kTerminals; ++t)
        mTerminals[static_cast<size_t>(t)].mTarget = targets[static_cast<size_t>(t)];
    ShowTargets();
}

void FuzeBoxGameRoom::ClearBoard()
{
    for (int w = 0; w < static_cast<int>(mWires.size()); ++w)
        RemoveWire(w);
}

// Laying a wire twice, or one without a sprite, changes nothing; otherwise both ends count it.
void FuzeBoxGameRoom::LayWire(int wire)
{
    Wire& w = mWires[static_cast<size_t>(wire)];
    if (w.mLaid || !w.mSprite)
        return;
    w.mLaid = true;
    w.mSprite->SetVisible(true);
    for (int end : w.mEnds)
        ++mTerminals[static_cast<size_t>(end)].mPlaced;
}

void FuzeBoxGameRoom::RemoveWire(int wire)
{
    Wire& w = mWires[static_cast<size_t>(wire)];
    if (!w.mLaid)
        return;
    w.mLaid = false;
    // Show accepts a null sprite.
    Show(w.mSprite, false);
    for (int end : w.mEnds)
        --mTerminals[static_cast<size_t>(end)].mPlaced;
}

int FuzeBoxGameRoom::TerminalAt(double x, double y) const
{
    for (int t = 0; t < static_cast<int>(mTerminals.size()); ++t)
    {
        const Terminal& terminal = mTerminals[static_cast<size_t>(t)];
        // The first terminal whose radius holds the point wins.
        if (static_cast<float>(std::hypot(x - terminal.mX, y - terminal.mY)) < terminal.mRadius)
            return t;
    }
    return -1;
}

void FuzeBoxGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    MiniGameRoom::AddedToManager(manager);
    if (manager)
    {
        // Takes the current pointer position, so the loose wire starts from it.
        mCursorX = manager->mMouseX;
        mCursorY = manager->mMouseY;
    }
}

void FuzeBoxGameRoom::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    DeferOverlay(4);
    g->SetFont(FONT_ARIAL_14);
    mDisplay->Draw(g);
}

void FuzeBoxGameRoom::Hover(int x, int y)
{
    const int previous = mHovered;
    mHovered = TerminalAt(x, y);
    // The sound plays only when the pointer enters a different terminal.
    if (mHovered >= 0 && mHovered != previous)
        PlaySound(SOUND_FUSE_MOUSE_OVER_SOCKET);
}

void FuzeBoxGameRoom::MouseMove(int x, int y)
{
    mCursorX = x;
    mCursorY = y;
    const int previous = mHovered;
    mHovered = -1;
    // Outside play, or while paused, nothing is hovered; otherwise the old value is restored, so
    // Hover plays its sound only on a change.
    if (mPaused || mState != Play)
        return;
    mHovered = previous;
    Hover(x, y);
    if (mSwitch)
    {
        if (mSwitch->HitTestPixels(x, y))
        {
            if (mSwitch->GetHighlight() < 200)
                PlaySound(SOUND_FUSE_MOUSE_OVER_SWITCH);
            mSwitch->SetHighlight(200);
        }
        else
            mSwitch->SetHighlight(0);
    }
    // Only the first laid wire under the pointer is lit, at 164.
    bool lit = false;
    for (Wire& wire : mWires)
        if (wire.mLaid)
        {
            const bool hit = !lit && wire.mSprite->HitTestPixels(x, y);
            wire.mSprite->SetHighlight(hit ? 164 : 0);
            lit = lit || hit;
        }
}

void FuzeBoxGameRoom::MouseDownButton(int x, int y, int button, int clickCount)
{
    // A press while a terminal is already selected is ignored, and its release finishes the
    // connection.
    if (mPaused || mSelected >= 0 || mState != Play)
        return;
    mSelected = TerminalAt(x, y);
    if (mSelected >= 0)
        PlaySound(SOUND_FUSE_MOUSE_DOWN_SOCKET);
}

void FuzeBoxGameRoom::MouseDrag(int x, int y)
{
    mCursorX = x;
    mCursorY = y;
    if (mPaused || mState != Play)
        return;
    if (mSelected >= 0 && !mDragging)
    {
        const Terminal& from = mTerminals[static_cast<size_t>(mSelected)];
        // Once the pointer goes more than kDragDistance from the selected terminal, the gesture
        // stays a drag until the release.
        mDragging = std::hypot(x - from.mX, y - from.mY) > kDragDistance;
    }
    Hover(x, y);
}

void FuzeBoxGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mPaused)
    {
        SetPaused(false);
        mDragging = false;
        return;
    }
    if (mState != Play)
    {
        mDragging = false;
        return;
    }
    // Without a selection, a click removes the first laid wire under the pointer and stops there;
    // only a click that hits no laid wire can throw the switch.
    if (mSelected < 0)
    {
        for (int w = 0; w < kWires; ++w)
            if (mWires[static_cast<size_t>(w)].mLaid && mWires[static_cast<size_t>(w)].mSprite->HitTestPixels(x, y))
            {
                RemoveWire(w);
                return;
            }
        if (mSwitch && mSwitch->HitTestPixels(x, y))
        {
            SetState(Testing);
            PlaySound(SOUND_FUSE_SWITCH_CLICK_ON);
        }
        mDragging = false;
        return;
    }
    // A release away from every terminal keeps the selection.
    const int at = TerminalAt(x, y);
    if (at < 0)
    {
        mDragging = false;
        return;
    }
    // Connects only if the layout has a wire between the two terminals. When that wire is already
    // laid, nothing is laid again, but the selection is still cleared and the connect sound still
    // plays.
    if (at != mSelected)
    {
        for (int w : mTerminals[static_cast<size_t>(at)].mWires)
        {
            const Wire& wire = mWires[static_cast<size_t>(w)];
            if (wire.mSprite && FarEnd(wire, at) == mSelected)
            {
                LayWire(w);
                mSelected = -1;
                mDragging = false;
                PlaySound(SOUND_FUSE_WIRE_CONNECT_SOCKET);
                return;
            }
        }
        mSelected = -1;
    }
    else if (mDragging)
        mSelected = -1;
    // A release on the selected terminal after a drag drops the selection; without a drag it stays
    // selected, so the next click on another terminal completes the wire.
    mDragging = false;
    PlaySound(SOUND_FUSE_MOUSE_UP_SOCKET);
}

void FuzeBoxGameRoom::SetState(int state)
{
    switch (state)
    {
    case Testing:
        Show(Find("SwitchOn"), true);
        Show(mSwitch, false);
        mState = Testing;
        // The index starts at −1 and the tick count at 0, so the first step tests terminal 0.
        mTestIndex = -1;
        mUpdateCount = 0;
        break;
    // A failed test shows the burnt fuses at full alpha, which GameTick then fades, and hands the
    // board back to play with the switch visible again.
    case Failed:
        if (LumoAnimation::CSprite* burnt = Find("BurntFuses"))
            burnt->SetAlpha(255);
        Show(Find("RedIncorrect"), false);
        Show(Find("SwitchOn"), false);
        if (mSwitch)
        {
            mSwitch->SetVisible(true);
            mSwitch->SetHighlight(0);
        }
        mParticles->StopAll();
        PlaySound(SOUND_FUSE_SWITCH_CLICK_OFF);
        mState = Play;
        break;
    case Works:
        Show(Find("RedIncorrect"), false);
        Show(Find("GreenCorrect"), true);
        mParticles->StopAll();
        mState = Works;
        mUpdateCount = 0;
        break;
    default:
        mState = state;
        break;
    }
}

void FuzeBoxGameRoom::GameTick()
{
    if (mWidgetManager)
    {
        mCursorX = mWidgetManager->mMouseX;
        mCursorY = mWidgetManager->mMouseY;
    }
    // The burnt fuses lose 3 of alpha every fifth tick, so full alpha is gone after 85 steps, 425
    // ticks.
    if (mUpdateCount % 5 == 0)
        if (LumoAnimation::CSprite* burnt = Find("BurntFuses"))
            if (burnt->GetAlpha() > 0)
                burnt->SetAlpha(std::max(burnt->GetAlpha() - 3, 0));
    // Finished stops CompleteRoom from being called again on later ticks.
    if (mState == Works && mUpdateCount > kWorksTicks)
    {
        CompleteRoom();
        mState = Finished;
    }
    if (mState != Testing)
        return;
    // The red light shows for the first 75 ticks of every 150.
    Show(Find("RedIncorrect"), mUpdateCount % 150 < 75);
    if (mUpdateCount % kTestStepTicks == 0)
        TestNextTerminal();
}

// Tests one terminal per call in index order. A failing terminal loses all its wires, which also
// lowers its neighbours' counts, so later terminals are judged without those wires; after the
// ninth, the final check reads the counts as they stand then.
void FuzeBoxGameRoom::TestNextTerminal()
{
    ++mTestIndex;
    if (mTestIndex < kTerminals)
    {
        const Terminal& terminal = mTerminals[static_cast<size_t>(mTestIndex)];
        const bool pass = terminal.mPlaced == terminal.mTarget;
        mParticles->CreateEmitterAt(pass ? "data/particles/fuse_sparks.psi" : "data/particles/burning_fuse.psi",
                                    nullptr, static_cast<float>(terminal.mX), static_cast<float>(terminal.mY));
        PlaySound(pass ? SOUND_FUSE_TEST_FUSE_PASS : SOUND_FUSE_TEST_FUSE_FAIL);
        if (!pass)
            for (int w : terminal.mWires)
                RemoveWire(w);
        return;
    }
    const bool works = std::all_of(mTerminals.begin(), mTerminals.end(),
                                   [](const Terminal& t) { return t.mPlaced == t.mTarget; });
    SetState(works ? Works : Failed);
}

void FuzeBoxGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    // The loose wire runs from the selected terminal to the hovered terminal, or else to the
    // pointer.
    if (mSelected >= 0)
    {
        const Terminal& from = mTerminals[static_cast<size_t>(mSelected)];
        double endX = mCursorX;
        double endY = mCursorY;
        if (mHovered >= 0)
        {
            endX = mTerminals[static_cast<size_t>(mHovered)].mX;
            endY = mTerminals[static_cast<size_t>(mHovered)].mY;
        }
        const double d = std::hypot(endX - from.mX, endY - from.mY);
        std::unique_ptr<LumoAnimation::CSprite> wire;
        // The sprite is made for this frame only and released at the end of the scope; beyond
        // kLooseWireReach no wire is drawn.
        if (d < kLooseWireReach)
            wire.reset(mDisplay->GetRepository()->Create("HorzWire", nullptr));
        if (wire)
        {
            const double midX = (from.mX + endX) / 2.0;
            const double midY = (from.mY + endY) / 2.0;
            wire->SetPosition(midX, midY, true);
            // A wire without a picture has no width to scale by.
            Lumo::Image* image = wire->GetImage().GetImage();
            if (image && image->GetWidth() > 0)
                wire->SetScaleX(static_cast<float>(d / image->GetWidth()));
            wire->SetRotationRadians(static_cast<float>(std::atan2(endX - midX, endY - midY) + M_PI / 2));
            wire->Draw(g, false);
        }
    }
    mParticles->DrawAll(g);
}
} // namespace GameScreens
