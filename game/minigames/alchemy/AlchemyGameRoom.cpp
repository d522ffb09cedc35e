/*
 * Runs the colour-mixing game. SetupLayout binds the tubes, clones one colour sprite per
 * ingredient and one card per pool recipe, and records the flask and card slots. MouseUpButton
 * pours an ingredient into mMix and matches the mix against the open recipes. GameTick runs the
 * countdown that deals more recipes, fades the failed beaker, and completes the room once no
 * recipe is left open. DrawGameLayer draws the poured colours, the open cards and the particles.
 * An ingredient is a number from 0 to 7 that indexes a tube, a colour clone and a colour name
 * alike.
 */
#include "game/minigames/alchemy/AlchemyGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "framework/base/util/MersenneTwister.h"
#include "game/base/DeveloperMode.h"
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
constexpr MiniGameFrame kAlchemyFrame{"data/layouts/alchemy_layout.xml", "music/Minigame1.ogg", "IDS_ALCHEMY_GAME_HINT",
                               "AlchemyGameRoom", false, true, true, true, true};

// The index is the ingredient number: Button1 pours ingredient 0, which draws the clone made from
// the first name here.
const char* const kColourNames[] = {"Red", "Teal", "Magenta", "White", "Orange", "Yellow", "Green", "Blue"};

struct PoolEntry
{
    const char* mCard;
    std::vector<int> mIngredients;
};

// Ingredients are listed in pouring order by ingredient number; a repeat, such as the two 7s in
// Exp6, means pouring the same tube twice.
const PoolEntry kPool[] = {
    {"Exp1", {6, 2, 5}},
    {"Exp2", {3, 4, 2}},
    {"Exp3", {0, 7, 1}},
    {"Exp4", {4, 6, 0}},
    {"Exp5", {6, 2, 5, 4, 1}},
    {"Exp6", {7, 0, 7, 3}},
    {"Exp7", {3, 4, 1, 7, 0}},
    {"Exp8", {2, 6, 5, 0}},
    {"Exp9", {6, 0, 4, 1, 7, 5, 2}},
    {"Exp10", {0, 7, 5, 1, 4}},
    {"Exp11", {3, 0, 6, 1, 5, 7, 4}},
    {"Exp12", {4, 7, 0, 6, 5, 2, 3}},
};

// The clock value is also the clock sprite's cel, so ShowClock keeps it within 0..kClockMax.
constexpr int kClockStart = 15;
constexpr int kClockMax = 20;
// The clock takes one step every 100 updates, and the same period paces the check that completes
// the room.
constexpr int kClockPeriod = 100;
// The failed beaker loses 5 alpha every 5 updates: from 255 it drops below 200 after 12 steps (60
// updates), at which point the smoke is stopped.
constexpr int kBeakerPeriod = 5;
// 150 updates of 0.01 each give a new smoke emitter 1.5 units of emitter time up front, so it
// starts as if it had already been running that long.
constexpr int kSmokeWarmUpSteps = 150;

// Points of the named sprites that exist, in order, on the screen.
void CollectPositions(LumoAnimation::CAnimationDisplay& display, const char* prefix, int count,
                      std::vector<Lumo::FPoint>& out)
{
    // A missing sprite is skipped rather than stored as a gap, so later points shift up a slot and
    // out can end up shorter than count.
    for (int i = 1; i <= count; ++i)
        if (LumoAnimation::CSprite* sprite = display.FindSprite(prefix + std::to_string(i)))
            out.push_back(sprite->GetPosition(true));
}
} // namespace

AlchemyGameRoom::AlchemyGameRoom() : MiniGameRoom(kAlchemyFrame)
{
    // The fire sits at a fixed screen point rather than at a layout sprite.
    if (LumoAnimation::ParticleEmitter* fire =
            mParticles->CreateEmitter("data/particles/alchemy_fire.psi", nullptr))
        fire->MoveTo(741.0f, 281.0f);
    LoadLayout(kAlchemyFrame.mLayout);
    // Each deal needs a filled pool; while mPool is empty, AddRandomRecipe returns at once.
    AddRandomRecipe();
    AddRandomRecipe();
    // These two lines come after the deals because OpenRecipe starts the clock at a length-based
    // value; the room instead begins with the clock stopped at 15 until the first pour.
    mClock = kClockStart;
    mClockRunning = false;
}

AlchemyGameRoom::~AlchemyGameRoom() = default;

int AlchemyGameRoom::ClockForLength(size_t length)
{
    // Seven or more ingredients give 12, five or six give 7, and fewer give 6. For example, Exp1
    // (3 ingredients) starts at 6 and takes 7 clock steps (700 updates) to pass zero.
    if (length >= 7)
        return 12;
    return length >= 5 ? 7 : 6;
}

void AlchemyGameRoom::SetupLayout()
{
    ForgetStoryOverlay();
    MiniGameRoom::SetupLayout();
    // The open recipes point at the pool's cards: they go first, then every clone once.
    mOpen.clear();
    mPool.clear();
    mCards.clear();
    mColours.clear();
    mTubes.clear();
    mMixPositions.clear();
    mRecipePositions.clear();
    // Button1..Button8 are pushed even when missing, so mTubes[i] always stays ingredient i; null
    // entries are skipped when hit-testing.
    for (int i = 1; i <= 8; ++i)
        mTubes.push_back(mDisplay->FindSprite("Button" + std::to_string(i)));
    LumoAnimation::CAnimationRepository* repository = mDisplay->GetRepository();
    for (const char* name : kColourNames)
        mColours.emplace_back(repository->Create(name, nullptr));
    CollectPositions(*mDisplay, "Color", kMaxMix, mMixPositions);
    CollectPositions(*mDisplay, "ExperimentPos", kMaxOpen, mRecipePositions);
    // Each Recipe's card pointer refers to a clone owned by mCards; growing the vector moves the
    // unique_ptrs but not the clones they own.
    for (const PoolEntry& entry : kPool)
    {
        mCards.emplace_back(repository->Create(entry.mCard, nullptr));
        mPool.push_back(Recipe{mCards.back().get(), entry.mIngredients});
    }
    mClockSprite = mDisplay->FindSprite("Clock");
    mFailedBeaker = mDisplay->FindSprite("FailedBeaker");
    MakeStoryOverlay();
}

void AlchemyGameRoom::OpenRecipe(int index)
{
    // An index outside the pool, or a fourth recipe, is ignored; nothing prevents the same entry
    // from being open twice.
    if (index < 0 || static_cast<size_t>(index) >= mPool.size() || mOpen.size() >= kMaxOpen)
        return;
    // The recipe is copied, card pointer included, so erasing it from mOpen leaves the pool
    // untouched.
    mOpen.push_back(mPool[static_cast<size_t>(index)]);
    mClockRunning = true;
    // Opening a recipe replaces whatever time was left; for example, a five-ingredient recipe sets
    // the clock to 7.
    mClock = ClockForLength(mOpen.back().mIngredients.size());
}

void AlchemyGameRoom::AddRandomRecipe()
{
    if (mOpen.size() >= kMaxOpen || mPool.empty())
        return;
    OpenRecipe(Lumo::GlobalRandom() % static_cast<int>(mPool.size()));
}

void AlchemyGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    MiniGameRoom::AddedToManager(manager);
    // The background loop starts here and stops in RemovedFromManager, so it plays only while the
    // room is managed.
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        if (DaskLib::SoundPlayer* player = services->GetSoundPlayer())
            player->StartLoop(SOUND_ALCHEMY_BG_LOOP);
}

void AlchemyGameRoom::RemovedFromManager(Lumo::WidgetManager* manager)
{
    MiniGameRoom::RemovedFromManager(manager);
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        if (DaskLib::SoundPlayer* player = services->GetSoundPlayer())
            player->StopLoop(SOUND_ALCHEMY_BG_LOOP);
}

void AlchemyGameRoom::ShowClock()
{
    // mClock itself is clamped, not just the cel that is shown.
    mClock = std::clamp(mClock, 0, kClockMax);
    if (mClockSprite)
        mClockSprite->SetAnimCel(mClock);
}

// The clock is shown before the intro step, so it is right under the intro picture too; a
// completed room stands still.
void AlchemyGameRoom::Update()
{
    if (!mPaused && !mCompleted)
    {
        Widget::Update();
        ShowClock();
        if (FrameTick())
            GameTick();
    }
    if (NeedsTickFrames())
        UpdateFraction(1.0f);
}

void AlchemyGameRoom::GameTick()
{
    // Only a running clock counts down; it stops when it runs out and restarts on the next deal or
    // pour.
    if (mClockRunning && mUpdateCount % kClockPeriod == 0)
    {
        --mClock;
        // The values 3 down to 0 use the urgent tick sound.
        PlaySound(mClock >= 0 && mClock <= 3 ? SOUND_ALCHEMY_CLOCK_TICK_URGENT : SOUND_ALCHEMY_CLOCK_TICK);
        if (mClock < 0)
        {
            // Running out resets the clock to 15 and stops it. AddRandomRecipe then restarts it at
            // the dealt recipe's value, but with three recipes open nothing is dealt, and a later
            // pour restarts the countdown from 15.
            mClock = kClockStart;
            mClockRunning = false;
            if (!mAllDone)
            {
                AddRandomRecipe();
                PlaySound(SOUND_ALCHEMY_NEW_EXPERIMENT);
            }
        }
        ShowClock();
    }
    if (mUpdateCount % kBeakerPeriod == 0 && mFailedBeaker)
    {
        mFailedBeaker->SetAlpha(std::max(0, mFailedBeaker->GetAlpha() - 5));
        // Once the beaker fades below 200, the smoke is killed unless the particle manager has
        // already dropped it, and the pointer is cleared either way.
        if (mFailedBeaker->GetAlpha() < 200 && mSmoke)
        {
            if (HasEmitter(mSmoke))
                mSmoke->Kill(false);
            mSmoke = nullptr;
        }
    }
    // The win waits for the next clock-period update, which can be up to 100 updates after the
    // last recipe is completed.
    if (mUpdateCount % kClockPeriod == 0 && mAllDone)
        CompleteRoom();
}

void AlchemyGameRoom::KeyChar(char ch)
{
    MiniGameRoom::KeyChar(ch);
    if (ch == 'a' && Lumo::DeveloperMode())
        AddRandomRecipe();
}

void AlchemyGameRoom::LowerTubes()
{
    for (LumoAnimation::CSprite* tube : mTubes)
        if (tube)
        {
            const Lumo::FPoint at = tube->GetPosition(true);
            tube->SetPosition(at.mX, kRestingY, true);
        }
}

void AlchemyGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (PauseAndIntroRules())
        return;
    int ingredient = -1;
    // The first tube whose pixels lie under the point becomes the ingredient.
    for (size_t i = 0; i < mTubes.size() && ingredient < 0; ++i)
        if (mTubes[i] && mTubes[i]->HitTestPixels(x, y))
            ingredient = static_cast<int>(i);
    if (ingredient < 0)
        return;
    if (mMix.size() >= kMaxMix)
    {
        OnExperimentFailed();
        return;
    }
    LumoAnimation::CSprite* tube = mTubes[static_cast<size_t>(ingredient)];
    const Lumo::FPoint at = tube->GetPosition(true);
    // The tube stays lifted until LowerTubes runs after a success or a failure.
    tube->SetPosition(at.mX, kLiftedY, true);
    mMix.push_back(ingredient);
    mClockRunning = true;

    bool anyPrefix = false;
    size_t k = 0;
    // Every open recipe that begins with the whole mix keeps the pour going; the first whose
    // length also matches is completed. For example, with Exp5 {6,2,5,4,1} listed before Exp1
    // {6,2,5}, pouring 6, 2, 5 passes over Exp5 as a prefix and completes Exp1 in the second slot.
    for (auto it = mOpen.begin(); it != mOpen.end(); ++it, ++k)
    {
        const std::vector<int>& wanted = it->mIngredients;
        if (mMix.size() > wanted.size() || !std::equal(mMix.begin(), mMix.end(), wanted.begin()))
            continue;
        anyPrefix = true;
        if (mMix.size() == wanted.size())
        {
            // The loop returns right after this erase, so the invalidated iterator is never used;
            // recipes after it move up a slot when drawn.
            mOpen.erase(it);
            // k is the recipe's slot and decides where the sparks appear.
            const Lumo::FPoint place = k < mRecipePositions.size() ? mRecipePositions[k] : Lumo::FPoint();
            OnExperimentSucceeded(place.mX, place.mY);
            return;
        }
    }
    if (anyPrefix)
        PlaySound(SOUND_ALCHEMY_TEST_TUBE_SELECT);
    else
        OnExperimentFailed();
}

void AlchemyGameRoom::OnExperimentSucceeded(double x, double y)
{
    PlaySound(SOUND_ALCHEMY_EXPERIMENT_COMPLETE);
    mMix.clear();
    LowerTubes();
    mParticles->CreateEmitterAt("data/particles/alchemy_sparks.psi", nullptr, static_cast<float>(x),
                                static_cast<float>(y + 56));
    if (mOpen.empty())
        mAllDone = true;
}

void AlchemyGameRoom::OnExperimentFailed()
{
    PlaySound(SOUND_ALCHEMY_EXPLOSION);
    mMix.clear();
    LowerTubes();
    // Only one smoke emitter exists at a time: any earlier one is killed first.
    if (mSmoke && HasEmitter(mSmoke))
        mSmoke->Kill(false);
    mSmoke = mParticles->CreateEmitterAt("data/particles/alchemy_smoke.psi", nullptr, 576.0f, 520.0f);
    if (mSmoke)
        for (int i = 0; i < kSmokeWarmUpSteps; ++i)
            mSmoke->Update(0.01f);
    if (mFailedBeaker)
        mFailedBeaker->SetAlpha(255);
}

void AlchemyGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    // A repeated ingredient reuses one colour clone, which is moved to each of its places in turn
    // and drawn there.
    for (size_t i = 0; i < mMix.size() && i < kMaxMix; ++i)
    {
        const size_t ingredient = static_cast<size_t>(mMix[i]);
        if (ingredient < mColours.size() && mColours[ingredient] && i < mMixPositions.size())
        {
            mColours[ingredient]->SetPosition(mMixPositions[i].mX, mMixPositions[i].mY, true);
            mColours[ingredient]->Draw(g, false);
        }
    }
    size_t k = 0;
    // Cards are placed in list order, so the slots close up after a recipe is completed.
    for (const Recipe& recipe : mOpen)
    {
        if (recipe.mCard && k < mRecipePositions.size())
        {
            recipe.mCard->SetPosition(mRecipePositions[k].mX, mRecipePositions[k].mY, true);
            recipe.mCard->Draw(g, false);
        }
        ++k;
    }
    // Particles are drawn last, over the colours and cards.
    mParticles->DrawAll(g);
}
} // namespace GameScreens
