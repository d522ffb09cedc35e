/*
 * Runs the keypad lock through three states. In Entering, MouseUpButton maps clicks to keys
 * through fixed rectangles and collects digits; the fifth digit computes the verdict and switches
 * to Revealing. In Revealing, GameTick spins each place for kRevealTicks before RevealPlace
 * settles it, and after the last place EndReveal either opens the lock or returns to Entering. In
 * Opened, any click that passes the pause and intro rules completes the room. The code is drawn
 * once, in the constructor.
 */
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "framework/base/util/MersenneTwister.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/SoundPlayer.h"

#include <string>

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kCodeBreakerFrame{"data/layouts/coder_breaker_layout.xml", "music/Minigame2.ogg",
                               "IDS_CODEBREAKER_GAME_HINT", "CodeBreaker", true, true, true, true, true};

// The keys' click areas, fixed whatever the keypad picture: 0..9, then the clear key.
const Lumo::Rect kKeys[] = {{496, 465, 79, 38}, {496, 316, 30, 33}, {546, 314, 30, 33}, {598, 313, 30, 33},
                            {496, 365, 30, 33}, {546, 364, 30, 33}, {598, 365, 30, 33}, {496, 415, 30, 33},
                            {547, 416, 30, 33}, {598, 414, 30, 33}, {597, 465, 30, 33}};

// Alpha 0 marks a place that has not been revealed yet; RevealPlace raises it to 255, and
// ShowDigit uses only the red, green and blue parts.
const Lumo::Color kGreen(0, 200, 0, 0);
const Lumo::Color kRed(255, 0, 0, 0);
const Lumo::Color kYellow(255, 255, 0, 0);

// Returns null when there are no game services, in which case the loop sounds are skipped.
DaskLib::SoundPlayer* Player()
{
    Lumo::GameServices* services = Lumo::GetGameServices();
    return services ? services->GetSoundPlayer() : nullptr;
}

// Unlike CollectPositions in the alchemy room, a missing sprite is stored as null, so index k
// always corresponds to place k.
void Bind(LumoAnimation::CAnimationDisplay& display, const char* prefix, std::vector<LumoAnimation::CSprite*>& out)
{
    out.clear();
    for (int i = 1; i <= CodeBreakerGameRoom::kDigits; ++i)
        out.push_back(display.FindSprite(prefix + std::to_string(i)));
}
} // namespace

CodeBreakerGameRoom::CodeBreakerGameRoom() : MiniGameRoom(kCodeBreakerFrame)
{
    LoadLayout(kCodeBreakerFrame.mLayout);
    for (int i = 0; i < kDigits; ++i)
    {
        // The five digits are drawn independently, so repeats are possible.
        const int digit = Lumo::GlobalRandom() % 10;
        mCode.push_back(digit);
    }
}

CodeBreakerGameRoom::~CodeBreakerGameRoom() = default;

void CodeBreakerGameRoom::SetupLayout()
{
    ForgetStoryOverlay();
    MiniGameRoom::SetupLayout();
    Bind(*mDisplay, "LastTry", mLastTry);
    Bind(*mDisplay, "CurrentEntry", mEntryDigits);
    Bind(*mDisplay, "LED", mLamps);
    // The last try, the typed digits and the lamps all start hidden.
    for (auto* list : {&mLastTry, &mEntryDigits, &mLamps})
        for (LumoAnimation::CSprite* sprite : *list)
            SetVisible(sprite, false);
    MakeStoryOverlay();
}

void CodeBreakerGameRoom::SetVisible(LumoAnimation::CSprite* sprite, bool visible)
{
    if (sprite)
        sprite->SetVisible(visible);
}

void CodeBreakerGameRoom::ShowDigit(LumoAnimation::CSprite* sprite, int digit, const Lumo::Color& tint)
{
    if (!sprite)
        return;
    // The cel is the digit itself, and the tint's colour goes into the shade channels.
    sprite->SetAnimCel(digit);
    sprite->SetRShade(tint.mRed);
    sprite->SetGShade(tint.mGreen);
    sprite->SetBShade(tint.mBlue);
    sprite->SetVisible(true);
}

int CodeBreakerGameRoom::KeyAt(int x, int y)
{
    // Rectangles are half-open and checked from key 0 upward, so the first one containing the
    // point wins.
    for (int key = 0; key <= kClearKey; ++key)
    {
        const Lumo::Rect& r = kKeys[key];
        if (x >= r.mX && x < r.mX + r.mWidth && y >= r.mY && y < r.mY + r.mHeight)
            return key;
    }
    return -1;
}

CodeBreakerGameRoom::Verdict CodeBreakerGameRoom::ComputeVerdict(const std::vector<int>& code,
                                                                 const std::vector<int>& entry)
{
    Verdict verdict{};
    // inCode counts how often each digit occurs in the code; tally counts how many places of the
    // guess have used that digit so far.
    int inCode[10] = {};
    int tally[10] = {};
    for (int digit : code)
        if (digit >= 0 && digit < 10)
            ++inCode[digit];
    std::array<bool, kDigits> green{};
    const size_t places = std::min({code.size(), entry.size(), static_cast<size_t>(kDigits)});
    // First pass: right places turn green and are tallied.
    for (size_t k = 0; k < places; ++k)
        if (entry[k] == code[k] && entry[k] >= 0 && entry[k] < 10)
        {
            verdict[k] = kGreen;
            green[k] = true;
            ++tally[entry[k]];
        }
    // The second pass tallies every valid place again, greens included, and a non-green place
    // turns red once its digit's tally exceeds the code's count. For example, code 1,2,3,4,5
    // against guess 2,2,0,0,0: place 1 is green with tally[2]=1, place 0 then raises it to 2, past
    // the single 2 in the code, so it is red; the 0s are red because 0 is not in the code.
    for (size_t k = 0; k < places; ++k)
    {
        const int digit = entry[k];
        // Digits outside 0..9 are marked red and never tallied.
        if (digit < 0 || digit >= 10)
        {
            verdict[k] = kRed;
            continue;
        }
        ++tally[digit];
        if (green[k])
            continue;
        verdict[k] = tally[digit] > inCode[digit] || inCode[digit] == 0 ? kRed : kYellow;
    }
    return verdict;
}

void CodeBreakerGameRoom::HideEntry()
{
    for (LumoAnimation::CSprite* sprite : mEntryDigits)
        SetVisible(sprite, false);
}

void CodeBreakerGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (PauseAndIntroRules())
        return;
    // Clicks made during the reveal fall through to the check below and are ignored.
    if (mState == Opened)
    {
        CompleteRoom();
        return;
    }
    if (mState != Entering)
        return;
    const int key = KeyAt(x, y);
    if (key < 0)
        return;
    if (key == kClearKey)
    {
        PlaySound(SOUND_CODE_BREAKER_CLEAR);
        mEntry.clear();
        mRevealIndex = 0;
        mBlink = false;
        HideEntry();
        return;
    }
    PlaySound(SOUND_CODE_BREAKER_KEY_PRESS);
    // The new digit's slot is the number of digits typed so far.
    const size_t k = mEntry.size();
    if (LumoAnimation::CSprite* digit = k < mEntryDigits.size() ? mEntryDigits[k] : nullptr)
    {
        digit->SetAnimCel(key);
        digit->SetVisible(true);
    }
    mEntry.push_back(key);
    // Only the fifth digit starts the reveal.
    if (mEntry.size() < kDigits)
        return;
    if (DaskLib::SoundPlayer* player = Player())
        player->StartLoop(SOUND_CODE_BREAKER_NUMBER_CYCLE);
    mState = Revealing;
    // The reveal times itself from mUpdateCount, so the count starts at 0 for place 0.
    mUpdateCount = 0;
    // Lamps left lit by the previous reveal are turned off.
    for (LumoAnimation::CSprite* lamp : mLamps)
        SetVisible(lamp, false);
    mVerdict = ComputeVerdict(mCode, mEntry);
}

void CodeBreakerGameRoom::GameTick()
{
    if (mState != Revealing)
        return;
    const size_t k = static_cast<size_t>(mRevealIndex);
    // Every 3rd count picks a new random digit and every 10th flips the lamp, which makes the red
    // digit spin and the lamp blink.
    if (mUpdateCount % 3 == 0)
        mSpinDigit = Lumo::GlobalRandom() % 10;
    if (mUpdateCount % 10 == 0)
        mBlink = !mBlink;
    LumoAnimation::CSprite* lastTry = k < mLastTry.size() ? mLastTry[k] : nullptr;
    LumoAnimation::CSprite* lamp = k < mLamps.size() ? mLamps[k] : nullptr;
    ShowDigit(lastTry, mSpinDigit, kRed);
    SetVisible(lamp, mBlink);
    // The place settles on the 76th count; RevealPlace resets the count so that each place spins
    // for the same time.
    if (mUpdateCount > kRevealTicks)
        RevealPlace(k);
}

void CodeBreakerGameRoom::RevealPlace(size_t k)
{
    mVerdict[k].mAlpha = 255;
    LumoAnimation::CSprite* lastTry = k < mLastTry.size() ? mLastTry[k] : nullptr;
    ShowDigit(lastTry, mEntry[k], mVerdict[k]);
    // The lamp stays lit for a right place and goes dark otherwise.
    mRightPlace[k] = mEntry[k] == mCode[k];
    PlaySound(mRightPlace[k] ? SOUND_CODE_BREAKER_NUMBER_CORRECT : SOUND_CODE_BREAKER_NUMBER_INCORRECT);
    SetVisible(k < mLamps.size() ? mLamps[k] : nullptr, mRightPlace[k]);
    ++mRevealIndex;
    mUpdateCount = 0;
    if (mRevealIndex >= kDigits)
        EndReveal();
}

void CodeBreakerGameRoom::EndReveal()
{
    if (DaskLib::SoundPlayer* player = Player())
        player->StopLoop(SOUND_CODE_BREAKER_NUMBER_CYCLE);
    // The lock opens by comparing the whole guess with the code, not by reading the verdict
    // colours.
    if (mEntry == mCode)
    {
        mState = Opened;
        mParticles->CreateEmitter("data/particles/code_sparks.psi", nullptr);
        SetVisible(mDisplay->FindSprite("GreenSpark"), true);
        PlaySound(SOUND_CODE_BREAKER_SPARKS);
    }
    else
        mState = Entering;
    // In both cases the typed guess is cleared, while the revealed last try stays on screen.
    mEntry.clear();
    mRevealIndex = 0;
    mBlink = false;
    HideEntry();
}

void CodeBreakerGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    // Only particles are drawn here.
    mParticles->DrawAll(g);
}
} // namespace GameScreens
