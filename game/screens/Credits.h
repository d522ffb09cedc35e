#pragma once

#include "framework/base/types/Rect.h"

#include <map>
#include <memory>
#include <string>

namespace Lumo
{
class Font;
class Graphics;
class MemoryImage;
} // namespace Lumo

namespace LumoAnimation
{
class ParticleManager;
}

namespace Credits
{
// One credit line: a role title in plain text and a name in burning letters, each letter an
// emitter of particles shaped like it. Time counts in update ticks of the line.
class CreditAnimation
{
public:
    static constexpr const char* kEffectFile = "data/particles/burning_letter.psi";

    CreditAnimation(const std::string& title, const std::string& name);
    virtual ~CreditAnimation();
    CreditAnimation(const CreditAnimation&) = delete;
    CreditAnimation& operator=(const CreditAnimation&) = delete;

    virtual void Update();
    virtual void Draw(Lumo::Graphics* g) = 0;
    virtual void Start() {}
    // Lets the particles and the letters go; the two kinds of line keep them until destroyed.
    virtual void Finish();
    virtual bool IsActive() { return mActive; }
    // An image of each new character of the text, white, as wide as the character and as tall as
    // the font; a character without width (a space) gets none.
    virtual void MakeLetterImages(Lumo::Font* font, const std::string& text);
    // An emitter per character that has an image, along the baseline y from x.
    virtual void EmitLetters(Lumo::Font* font, const std::string& text, int x, int y, int spacing);

    const std::string& GetTitle() const { return mTitle; }
    const std::string& GetName() const { return mName; }
    int GetCounter() const { return mCounter; }
    int GetEmitterCount() const;
    int GetLetterImageCount() const { return static_cast<int>(mLetters.size()); }
    float GetOffsetX() const { return mOffsetX; }
    const Lumo::Rect& GetTitleRect() const { return mTitleRect; }
    LumoAnimation::ParticleManager* GetParticles() const { return mParticles.get(); }

protected:
    void SetOffset(float x, float y);
    // The title in white, centred in its rectangle, with that alpha.
    void DrawTitle(Lumo::Graphics* g, int alpha);
    static int ScreenWidth();
    static int ScreenHeight();

    std::string mTitle;
    std::string mName;
    std::string mEffectFile = kEffectFile;
    std::unique_ptr<LumoAnimation::ParticleManager> mParticles;
    std::map<char, std::unique_ptr<Lumo::MemoryImage>> mLetters;
    int mCounter = 0;
    bool mAdditive = true;
    bool mActive = true;
    float mOffsetX = 0.0f;
    Lumo::Rect mTitleRect;
};

// The name flies in from the right and the title from the left; both slow down near the middle,
// then fly on until the name has left the screen.
class CrossCreditAnim : public CreditAnimation
{
public:
    using CreditAnimation::CreditAnimation;

    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void Start() override;
    void Finish() override {}

    int GetPhase() const { return mPhase; }

private:
    int mPhase = 0;
    const float mSpeeds[3] = {20.0f, 4.0f, 20.0f};
    const int mSlowZone = 200;
};

// Title and name appear in place: the title fades in, the letters catch fire, burn a while and
// die down while the title fades.
class FadeCreditAnim : public CreditAnimation
{
public:
    static constexpr int kTopEmission = 20;

    using CreditAnimation::CreditAnimation;

    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void Start() override;
    void Finish() override {}

    int GetPhase() const { return mPhase; }
    int GetEmissionLevel() const { return mEmission; }
    int GetTitleAlpha() const { return mTitleAlpha; }

private:
    void ApplyEmission(int rate);

    int mPhase = 0;
    int mEmission = 0;
    int mTitleAlpha = 0;
};
} // namespace Credits
