/*
 * Implements the credit-line animations. Start renders each distinct character of the name into a
 * white image, puts one particle emitter per letter image along a baseline below the screen's
 * middle, and places the title rectangle. Update advances a tick counter and the particles by a
 * fixed step. Each kind of line then runs its own phase machine, every fifth or tenth tick, and
 * clears mActive when done. Draw paints the particles, then the title, and SetOffset moves all
 * emitters of the name at once.
 */
#include "game/screens/Credits.h"

#include "animation/ParticleEmitter.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/base/GameResources.h"

#include <algorithm>

namespace Credits
{
namespace
{
// Passed to the particle manager's Init when a line is constructed.
constexpr int kRate = 20;
// Particle time advanced per tick, whatever the real frame time.
constexpr float kStep = 0.01f;
// Extra pixels after each letter, on top of its kerned advance.
constexpr int kSpacing = 10;

int NameWidth(const std::string& name)
{
    // Width and height are 0 when the font is not loaded, which collapses the layout instead of
    // failing.
    return FONT_HUNGARR ? FONT_HUNGARR->StringWidth(name) : 0;
}

int FontHeight()
{
    return FONT_HUNGARR ? FONT_HUNGARR->GetHeight() : 0;
}
} // namespace

CreditAnimation::CreditAnimation(const std::string& title, const std::string& name)
    : mTitle(title), mName(name), mParticles(std::make_unique<LumoAnimation::ParticleManager>())
{
    mParticles->Init(kRate);
}

CreditAnimation::~CreditAnimation()
{
    // The emitters draw the letter images: they go first.
    mParticles.reset();
    mLetters.clear();
}

int CreditAnimation::ScreenWidth()
{
    // Fallback screen size when there is no app.
    return Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 1024;
}

int CreditAnimation::ScreenHeight()
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->mHeight : 768;
}

int CreditAnimation::GetEmitterCount() const
{
    return mParticles ? mParticles->GetCount() : 0;
}

void CreditAnimation::Update()
{
    ++mCounter;
    if (mParticles)
        mParticles->UpdateAll(kStep);
}

void CreditAnimation::Finish()
{
    mParticles.reset();
    mLetters.clear();
}

void CreditAnimation::SetOffset(float x, float y)
{
    mOffsetX = x;
    // Only x is kept, for the phase machines; y reaches the emitters but is not stored.
    if (mParticles)
        mParticles->SetOffset(x, y);
}

void CreditAnimation::MakeLetterImages(Lumo::Font* font, const std::string& text)
{
    if (!font)
        return;
    for (char ch : text)
    {
        // One image per distinct character: a name with a repeated letter makes one image that
        // several emitters share.
        if (mLetters.count(ch))
            continue;
        const int width = font->StringWidth(std::string(1, ch));
        // A character without width, such as a space, gets no image, so EmitLetters makes no
        // emitter for it but still advances past it.
        if (width <= 0 || font->GetHeight() <= 0)
            continue;
        auto letter = std::make_unique<Lumo::MemoryImage>();
        letter->Create(width, font->GetHeight());
        Lumo::Graphics g(letter.get());
        g.SetFont(font);
        g.SetColor(Lumo::Color(255, 255, 255));
        // Drawn at the ascent, so the baseline sits at the same height in every letter image.
        g.DrawString(std::string(1, ch), 0, font->GetAscent());
        letter->BitsChanged();
        mLetters[ch] = std::move(letter);
    }
}

void CreditAnimation::EmitLetters(Lumo::Font* font, const std::string& text, int x, int y, int spacing)
{
    if (!font || !mParticles)
        return;
    int offset = 0;
    char previous = 0;
    for (char ch : text)
    {
        // Each letter's emitter stands at the pen position plus that letter's own width.
        const int position = x + offset + font->CharWidth(ch);
        const auto letter = mLetters.find(ch);
        if (letter != mLetters.end())
            if (LumoAnimation::ParticleEmitter* emitter = mParticles->CreateEmitterAt(
                    mEffectFile, letter->second.get(), static_cast<float>(position), static_cast<float>(y)))
                emitter->mAdditive = mAdditive;
        // The pen moves by the advance kerned against the previous character, plus spacing.
        offset += font->CharWidthKern(ch, previous) + spacing;
        previous = ch;
    }
}

void CreditAnimation::DrawTitle(Lumo::Graphics* g, int alpha)
{
    if (!FONT_HUNGARR || alpha <= 0)
        return;
    Lumo::GraphicsStateScope state(g);
    g->SetFont(FONT_HUNGARR);
    g->SetColor(Lumo::Color(255, 255, 255, std::min(alpha, 255)));
    const int width = FONT_HUNGARR->StringWidth(mTitle);
    // Centred across by the string width and down by the font height, then lowered by the ascent
    // to give DrawString its baseline.
    g->DrawString(mTitle, mTitleRect.mX + (mTitleRect.mWidth - width) / 2,
                  mTitleRect.mY + (mTitleRect.mHeight - FONT_HUNGARR->GetHeight()) / 2 + FONT_HUNGARR->GetAscent());
}

void CrossCreditAnim::Start()
{
    const int height = FontHeight();
    MakeLetterImages(FONT_HUNGARR, mName);
    // Emitters are laid out from 0, then the offset moves them all to 100 pixels past the right
    // edge; the title starts the same distance past the left edge.
    EmitLetters(FONT_HUNGARR, mName, 0, height + ScreenHeight() / 2, kSpacing);
    SetOffset(static_cast<float>(ScreenWidth() + 100), 0.0f);
    const int titleWidth = NameWidth(mTitle);
    mTitleRect = Lumo::Rect(-100 - titleWidth, ScreenHeight() / 2 - height, titleWidth, height);
}

void CrossCreditAnim::Update()
{
    CreditAnimation::Update();
    // The name and title move only on every fifth tick.
    if (mCounter % 5 != 0)
        return;
    const float x = mOffsetX;
    const int nameWidth = NameWidth(mName);
    // middle is the offset x the slow zone centres on. For an 800-wide screen and a 5-letter name
    // 200 wide: (400 + 50 - 200) / 2 = 125.
    const int middle = (ScreenWidth() / 2 + kSpacing * static_cast<int>(mName.size()) - nameWidth) / 2;
    // Each move shifts the name left and the title right by the same step, so the two cross.
    auto move = [this, x](float step) {
        SetOffset(x - step, 0.0f);
        mTitleRect.mX += static_cast<int>(step);
    };
    switch (mPhase)
    {
    // With middle 125, phase 0 moves by 20 until the next step would reach 225 or less, and phase
    // 1 moves by 4 until it would reach 25 or less. The last phase moves by 20 until the offset is
    // two name widths left of 0. The tick that changes phase makes no move.
    case 0:
        if (x - mSpeeds[0] > middle + mSlowZone / 2)
            move(mSpeeds[0]);
        else
            mPhase = 1;
        break;
    case 1:
        if (x - mSpeeds[1] > middle - mSlowZone / 2)
            move(mSpeeds[1]);
        else
            mPhase = 2;
        break;
    default:
        if (x > -2 * nameWidth)
            move(mSpeeds[2]);
        else
            mActive = false;
        break;
    }
}

void CrossCreditAnim::Draw(Lumo::Graphics* g)
{
    if (mParticles)
        mParticles->DrawAll(g);
    DrawTitle(g, 255);
}

void FadeCreditAnim::Start()
{
    const int height = FontHeight();
    const int nameWidth = NameWidth(mName);
    MakeLetterImages(FONT_HUNGARR, mName);
    EmitLetters(FONT_HUNGARR, mName, 0, height + ScreenHeight() / 2, kSpacing);
    // Centres the name: half the screen less half the name's width including spacing.
    SetOffset(static_cast<float>(ScreenWidth() / 2 - (nameWidth + kSpacing * static_cast<int>(mName.size())) / 2),
              0.0f);
    mEmission = 0;
    // Emission starts at 0, so the letters stand in place without particles until phase 0 raises
    // it.
    ApplyEmission(0);
    const int titleWidth = NameWidth(mTitle);
    // The title is centred across the screen, one font height above the name's baseline.
    mTitleRect = Lumo::Rect(ScreenWidth() / 2 - titleWidth / 2, ScreenHeight() / 2 - height, titleWidth, height);
}

void FadeCreditAnim::ApplyEmission(int rate)
{
    if (mParticles)
        mParticles->SetEmissionRate(rate);
}

void FadeCreditAnim::Update()
{
    CreditAnimation::Update();
    // The phases advance only on every tenth tick.
    if (mCounter % 10 != 0)
        return;
    switch (mPhase)
    {
    case 0:
        // Phase 0 raises the alpha 20 per step until it passes 254, which takes 13 steps and
        // reaches 260. Emission then rises one per step up to kTopEmission. When mEmission reaches
        // 21, phase 1 begins with the counter reset to 0.
        mTitleAlpha += 20;
        if (mTitleAlpha <= 254)
            break;
        if (++mEmission <= kTopEmission)
        {
            ApplyEmission(mEmission);
            break;
        }
        mPhase = 1;
        mCounter = 0;
        break;
    case 1:
        // The hold lasts 200 ticks from the reset, but the check runs only on multiples of 10, so
        // it passes at tick 210.
        if (mCounter > 200)
        {
            mPhase = 2;
            mTitleAlpha = 255;
        }
        break;
    default:
        // mEmission enters this phase at 21, so the first step applies 20 and the step after 0
        // ends the line. That is 22 steps, leaving the title alpha at 35.
        mTitleAlpha = std::max(0, mTitleAlpha - 10);
        if (--mEmission >= 0)
        {
            ApplyEmission(mEmission);
            break;
        }
        ApplyEmission(0);
        mActive = false;
        break;
    }
}

void FadeCreditAnim::Draw(Lumo::Graphics* g)
{
    if (mParticles)
        mParticles->DrawAll(g);
    DrawTitle(g, mTitleAlpha);
}
} // namespace Credits
