/*
 * Runs the shoot-out room. The constructor loads the layout, binds the gangster clones, bullet and
 * health-bar sprites, adds the menu button and picks a music id. While no story runs, Update calls
 * UpdateGangsters each tick to reload, pop gangsters up, fire their shots and shorten their delay,
 * and it checks for a win every 100 ticks. MouseUpButton spends one bullet on the gangsters under
 * the pointer, and gangster shots go through OnPlayerHit. A story (intro, outro or lose) replaces
 * the room on screen and takes clicks; when it finishes, UpdateFraction either starts play or
 * leaves the stage after game over.
 */
#include "game/minigames/shootout/ShootOutGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/media/BassMusicInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/Stage.h"
#include "game/base/StoryPagePlayer.h"
#include "game/rooms/TextOverButtonWidget.h"

#include <algorithm>
#include <string>
#include <utility>

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kShootOutFrame{"data/layouts/shootout_layout.xml", "music/Minigame2.ogg",
                               "IDS_SHOOTOUT_GAME_HINT", nullptr, false, true, false, false, true};
constexpr char kBonusIntro[] = "data/story/21_BonusIntro.xml";
constexpr char kBonusOutro[] = "data/story/22_BonusOutro.xml";
constexpr char kLose[] = "data/story/22_BonusLose.xml";
// Clicks on a story are ignored until mUpdateCount passes this value, counted from the last reset.
constexpr int kStoryClickTicks = 150;
// Down ticks for a hit gangster, then for a killed one, whose tinted sprite stays shown for that
// whole time.
constexpr int kHitCooldown = 60;
constexpr int kDeadCooldown = 150;
// A gangster fires when its timer reaches 0 and ducks 40 ticks later.
constexpr int kDownAfterShot = -40;
constexpr int kHudFade = 50;

// Only green and blue are set, so 128 tints a sprite red and 255 restores it.
void Shade(LumoAnimation::CSprite* sprite, int greenBlue)
{
    if (!sprite)
        return;
    sprite->SetGShade(greenBlue);
    sprite->SetBShade(greenBlue);
}

// The lowest id no song of the application uses, above those it has loaded.
int FreeMusicId()
{
    auto* bass = Lumo::gLumoApp ? dynamic_cast<Lumo::BassMusicInterface*>(Lumo::gLumoApp->mMusicInterface.get())
                                : nullptr;
    // Without a Bass interface or with no songs loaded the result is 1000; otherwise, for example,
    // loaded ids 1, 5 and 12 give 13.
    if (!bass || bass->mMusicMap.empty())
        return 1000;
    return bass->mMusicMap.rbegin()->first + 1;
}

Lumo::MusicInterface* Music()
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->mMusicInterface.get() : nullptr;
}
} // namespace

ShootOutGameRoom::ShootOutGameRoom() : MiniGameRoom(kShootOutFrame)
{
    // The room takes the app's size first, because CreateMenuButton places the button using
    // mWidth.
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
    SetStory(kBonusIntro);
    mDisplay->LoadFile(kShootOutFrame.mLayout);
    BindLayers();
    CreateMenuButton();
    mMusicId = FreeMusicId();
}

ShootOutGameRoom::~ShootOutGameRoom()
{
    mParticles.reset();
    // The display's custom draw points into this room.
    mDisplay.reset();
    if (mStory)
        mStory->Release();
}

void ShootOutGameRoom::SetStory(const char* path)
{
    // The previous story is released before its player is replaced.
    if (mStory)
        mStory->Release();
    mStory = std::make_unique<GameState::StoryPagePlayer>(path);
}

LumoAnimation::CSprite* ShootOutGameRoom::Heroine() const
{
    return mDisplay ? mDisplay->FindSprite("Vell") : nullptr;
}

void ShootOutGameRoom::BindLayers()
{
    if (!mDisplay)
        return;
    RegisterGameLayer();
    mGangsters.clear();
    mBullets.clear();
    mHealthBar = nullptr;
    mAmmo = 0;
    mPlayerHealth = kPlayerHealth;
    LumoAnimation::CAnimationRepository* repository = mDisplay->GetRepository();
    for (int n = 1; n <= kGangsters; ++n)
    {
        Gangster gangster;
        bool made = false;
        gangster.mSprite.reset(repository ? repository->Create("Gangster" + std::to_string(n), &made) : nullptr);
        // A sprite the repository reports as made is dropped, leaving the gangster without one;
        // the gangster is still added, so the vector holds kGangsters entries.
        if (made)
            gangster.mSprite.reset();
        // Shot smoke and fire start at the matching Gun sprite, or at a default point when there
        // is none.
        if (LumoAnimation::CSprite* gun = mDisplay->FindSprite("Gun" + std::to_string(n)))
            gangster.mGunPosition = gun->GetPosition(true);
        mGangsters.push_back(gangster);
    }
    if ((mHealthBar = mDisplay->FindSprite("HealthBar")))
        mHealthBarRect = mHealthBar->GetClipRect();
    for (int n = 1; n <= kGangsters; ++n)
        mBullets.push_back(mDisplay->FindSprite("Bullet" + std::to_string(n)));
    // Ammo starts at the number of bullet slots, seven, even when some of their sprites are
    // missing.
    mAmmo = static_cast<int>(mBullets.size());
    mReloading = false;
    // The HUD layer is drawn over the room, fading with the hint.
    if (mDisplay->GetLayer("Hud"))
        mDisplay->HideLayer("Hud", false);
}

void ShootOutGameRoom::CreateMenuButton()
{
    auto button = std::make_unique<TextOverButtonWidget>(kMenuButtonId, this);
    Lumo::Image* image = IMAGE_ROOM_GUI_VELL_MENU_BUTTON;
    button->mNormalImage = image;
    button->mOverImage = IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEOVER;
    button->mDownImage = IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEDOWN;
    button->mCaption = Lumo::gLumoApp ? Lumo::gLumoApp->GetString("IDS_MENU_BUTTON_OVER", "Menu") : "Menu";
    const int w = image ? image->GetWidth() : 0;
    const int h = image ? image->GetHeight() : 0;
    // The button sits 5 pixels from the right edge at y 601; without its image it has zero size.
    button->Resize(mWidth - w - 5, 601, w, h);
    // The widget tree takes ownership, and mMenuButton keeps a plain pointer to it.
    mMenuButton = button.release();
    AddWidget(mMenuButton);
}

void ShootOutGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    GameRoom::AddedToManager(manager);
    if (Lumo::GameServices* services = Lumo::GetGameServices())
    {
        services->SetHUD_HOListMode();
        services->ClearHUDHOList();
    }
    SetPaused(false);
    if (Lumo::MusicInterface* music = Music())
    {
        // All music fades out, and the room's song is unloaded and reloaded under its own id
        // before fading in.
        music->FadeOutAll(true, 0.004);
        music->UnloadMusic(mMusicId);
        music->LoadMusic(mMusicId, kShootOutFrame.mMusic);
        music->FadeIn(mMusicId, -1, 0.002, false);
    }
    if (manager)
        manager->SetFocus(this);
}

void ShootOutGameRoom::RemovedFromManager(Lumo::WidgetManager* manager)
{
    GameRoom::RemovedFromManager(manager);
    if (Lumo::MusicInterface* music = Music())
        music->UnloadMusic(mMusicId);
    // The room schedules its own deletion once removed, so it must not be used afterwards.
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SafeDeleteWidget(this);
}

void ShootOutGameRoom::Leave()
{
    if (mLeft)
        return;
    // The flag also stops Update's play logic while the stage takes the room away.
    mLeft = true;
    GameTheater::Stage::Instance().PopActor(0, 1);
}

void ShootOutGameRoom::ButtonClick(int id)
{
    if (mPaused)
        return;
    // Every button click plays the sound, but only the menu button leaves.
    PlaySound(SOUND_MOUSE_UP);
    if (id == kMenuButtonId)
        Leave();
}

void ShootOutGameRoom::ButtonMouseEnter(int id)
{
    if (!mPaused)
        PlaySound(SOUND_MOUSE_OVER);
}

void ShootOutGameRoom::Update()
{
    if (!mPaused && !mLeft)
    {
        Widget::Update();
        // The hint timer drives the HUD fade in DrawOverlay.
        if (mHintTimer > 0)
            --mHintTimer;
        if (mStory)
        {
            if (mMenuButton)
                mMenuButton->SetVisible(false);
        }
        else
        {
            if (!mGameOver)
                UpdateGangsters();
            // mStory is checked again because UpdateGangsters may just have started the lose
            // story.
            if (!mStory && mMenuButton)
                mMenuButton->SetVisible(true);
            // A win is checked only every 100 ticks, so the outro may start up to 99 ticks after
            // the last gangster falls.
            if (mUpdateCount % 100 == 0)
            {
                if (mGameOver && !mStory)
                    Leave();
                else if (!mGameOver && std::all_of(mGangsters.begin(), mGangsters.end(),
                                                   [](const Gangster& g) { return g.mHealth == 0; }))
                {
                    mGameOver = true;
                    SetStory(kBonusOutro);
                    PlaySound(SOUND_MINI_GAME_OVER_WIN);
                }
            }
        }
    }
    // This runs even when paused or gone; UpdateFraction then only marks the room dirty.
    if (NeedsTickFrames())
        UpdateFraction(1.0f);
}

void ShootOutGameRoom::UpdateGangsters()
{
    const int t = mUpdateCount;
    const int bullets = static_cast<int>(mBullets.size());
    if (t % 25 == 0)
    {
        // An empty gun starts reloading on the next 25-tick step. Each later step puts back one
        // bullet, shown small and red until the last: from empty, seven steps take 175 ticks.
        if (mReloading)
        {
            if (mAmmo >= 0 && mAmmo < bullets && mBullets[static_cast<size_t>(mAmmo)])
            {
                LumoAnimation::CSprite* bullet = mBullets[static_cast<size_t>(mAmmo)];
                bullet->SetVisible(true);
                bullet->SetScaleX(0.65f);
                bullet->SetScaleY(0.65f);
                Shade(bullet, 128);
            }
            ++mAmmo;
            // When the gun is full, every bullet returns to full size and colour.
            if (mAmmo >= bullets)
            {
                mReloading = false;
                PlaySound(SOUND_VELL_GUN_COCK);
                for (LumoAnimation::CSprite* bullet : mBullets)
                    if (bullet)
                    {
                        bullet->SetScaleX(1.0f);
                        bullet->SetScaleY(1.0f);
                        Shade(bullet, 255);
                    }
            }
            else
                PlaySound(SOUND_VELL_GUN_RELOAD);
        }
        else if (mAmmo <= 0)
            mReloading = true;
    }
    if (t % 200 == 0)
    {
        // Every 200 ticks the gangsters are shuffled in place, so their vector order no longer
        // follows their numbers. The first one that is down, alive and cooled down then pops up,
        // so at most one appears per 200 ticks.
        for (size_t i = mGangsters.size(); i > 1; --i)
            std::swap(mGangsters[i - 1], mGangsters[Lumo::GlobalRandom() % i]);
        for (Gangster& gangster : mGangsters)
            if (!gangster.mUp && gangster.mHealth > 0 && gangster.mCooldown == 0)
            {
                gangster.mUp = true;
                gangster.mShootTimer = mShootDelay;
                PlaySound(SOUND_GANSTER_APPEAR);
                break;
            }
    }
    for (Gangster& gangster : mGangsters)
    {
        if (!gangster.mUp)
        {
            if (gangster.mCooldown > 0)
                --gangster.mCooldown;
            continue;
        }
        // The timer counts down from mShootDelay: with a delay of 200, a gangster fires 200 ticks
        // after popping up.
        --gangster.mShootTimer;
        if (gangster.mShootTimer == 0)
        {
            const float x = static_cast<float>(gangster.mGunPosition.mX);
            const float y = static_cast<float>(gangster.mGunPosition.mY);
            if (mParticles)
            {
                // The smoke is advanced 100 small steps at once, so it appears already spread.
                if (LumoAnimation::ParticleEmitter* smoke =
                        mParticles->CreateEmitterAt("data/particles/small_shot_smoke.psi", nullptr, x, y))
                    for (int i = 0; i < 100; ++i)
                        smoke->Update(0.01f);
                mParticles->CreateEmitterAt("data/particles/shot_fire.psi", nullptr, x, y);
            }
            PlaySound(SOUND_GANSTER_GUN_SHOT);
            OnPlayerHit();
        }
        else if (gangster.mShootTimer <= kDownAfterShot)
            gangster.mUp = false;
    }
    // The delay drops by 5 every 100 ticks down to 50: from 200 this takes 30 steps, or 3000
    // ticks.
    if (t % 100 == 0)
        mShootDelay = std::max(mShootDelay - 5, kLeastShootDelay);
    // The heroine's red tint from a hit fades by one per tick, returning from 128 to 255 in 127
    // ticks.
    if (LumoAnimation::CSprite* heroine = Heroine())
    {
        heroine->SetGShade(std::min(heroine->GetGShade() + 1, 255));
        heroine->SetBShade(std::min(heroine->GetBShade() + 1, 255));
    }
}

void ShootOutGameRoom::OnPlayerHit()
{
    // Twenty hits empty her health.
    mPlayerHealth = std::max(mPlayerHealth - 1, 0);
    PlaySound(SOUND_VELL_HIT);
    if (mPlayerHealth == 0)
    {
        if (mHealthBar)
            mHealthBar->SetVisible(false);
        mGameOver = true;
        SetStory(kLose);
        // The count restarts so the lose story ignores clicks for its first kStoryClickTicks
        // ticks.
        mUpdateCount = 0;
        PlaySound(SOUND_MINI_GAME_OVER_LOSE);
    }
    else
    {
        // The bar narrows in proportion: 13 health of 20 gives 130 of 200 pixels.
        mHealthBarRect.mWidth = static_cast<int>(static_cast<double>(mPlayerHealth) / kPlayerHealth * kHealthBarWidth);
        if (mHealthBar)
            mHealthBar->SetClipRect(mHealthBarRect.mX, mHealthBarRect.mY, mHealthBarRect.mWidth,
                                    mHealthBarRect.mHeight);
    }
    Shade(Heroine(), 128);
}

void ShootOutGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mPaused)
    {
        SetPaused(false);
        return;
    }
    if (mStory)
    {
        if (mUpdateCount > kStoryClickTicks)
            mStory->NextPage();
        return;
    }
    // No shot is fired while the gun is empty or reloading, so a reload cannot be cut short.
    if (mAmmo <= 0 || mReloading)
        return;
    bool hit = false;
    // Every up gangster under the pointer is hit, so one shot can hit several that overlap.
    for (Gangster& gangster : mGangsters)
    {
        if (!gangster.mUp || !gangster.mSprite || !gangster.mSprite->HitTestPixels(x, y))
            continue;
        hit = true;
        gangster.mUp = false;
        --gangster.mHealth;
        gangster.mCooldown = gangster.mHealth > 0 ? kHitCooldown : kDeadCooldown;
        if (gangster.mHealth > 0)
        {
            static const int* const sounds[] = {&SOUND_GANSTER_HIT, &SOUND_GANSTER_HIT_3, &SOUND_GANSTER_HIT_2};
            PlaySound(*sounds[Lumo::GlobalRandom() % 3]);
        }
        else
            PlaySound(SOUND_GANSTER_DEAD);
    }
    if (!hit)
        PlaySound(SOUND_VELL_GUN_MISS);
    --mAmmo;
    // Bullets vanish from the last slot: firing with 7 hides slot 6, and reloading shows them
    // again from slot 0.
    if (mAmmo < static_cast<int>(mBullets.size()) && mBullets[static_cast<size_t>(mAmmo)])
        mBullets[static_cast<size_t>(mAmmo)]->SetVisible(false);
    PlaySound(SOUND_VELL_GUN_SHOT);
}

void ShootOutGameRoom::UpdateFraction(float delta)
{
    MarkDirty();
    if (mPaused)
        return;
    mDisplay->Update(delta);
    // Particles advance by a hundredth of delta, the same scale as the smoke's pre-aging steps.
    if (mParticles)
        mParticles->UpdateAll(delta * 0.01f);
    if (!mStory)
        return;
    if (!mStory->IsFinished())
        mStory->Update(delta);
    else if (!mLeft)
    {
        // A finished story ends the room after game over; otherwise the story is dropped and play
        // begins.
        if (mGameOver)
            Leave();
        else
        {
            mStory->Release();
            mStory.reset();
            // Resetting the count restarts the tick schedules in UpdateGangsters from 0.
            mUpdateCount = 0;
        }
    }
}

void ShootOutGameRoom::Draw(Lumo::Graphics* g)
{
    {
        Lumo::GraphicsStateScope scope(g);
        if (!mStory)
        {
            mDisplay->Draw(g);
            if (Lumo::Image* pane = IMAGE_ROOM_GUI_VELL_HO_LIST_PANE)
                g->DrawImage(pane, 0, 627);
        }
        else
        {
            // A story stands over a blank room. Left undrawn, the room would keep the last
            // picture, and the story's screen-sized dimming, a sprite, never reaches the screen's
            // last row and column: the drawer's rim would stay there under the closing story.
            g->SetColor(Lumo::Color(0, 0, 0));
            g->FillRect(0, 0, mWidth, mHeight);
        }
    }
    DeferOverlay(4);
}

void ShootOutGameRoom::DrawOverlay(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    if (mStory)
    {
        mStory->Draw(g);
        DrawPointer(g, false);
        return;
    }
    if (LumoAnimation::CSpriteLayer* hud = mDisplay->GetLayer("Hud"))
    {
        const int h = mHintTimer;
        // The HUD fades out over the first 50 ticks of the hint, stays hidden, then fades in over
        // the hint's last 50 ticks: with 25 ticks left, alpha is 25 * 255 / 50 = 127. At 0 and on
        // the exact boundaries, the alpha keeps its last value.
        if (h > 0 && h < kHudFade)
            mHudAlpha = (kHudFade - h) * 255 / kHudFade;
        else if (h > kHudFade && h < kHintTicks - kHudFade)
            mHudAlpha = 0;
        else if (h > kHintTicks - kHudFade)
            mHudAlpha = (h - (kHintTicks - kHudFade)) * 255 / kHudFade;
        if (LumoAnimation::CSprite* camera = hud->GetCamera())
            camera->SetAlpha(mHudAlpha);
        hud->Draw(g);
    }
    MiniGameRoom::DrawOverlay(g);
}

void ShootOutGameRoom::DrawGangsterHealth(int index, Lumo::Graphics* g)
{
    if (index < 0 || static_cast<size_t>(index) >= mGangsters.size())
        return;
    const Gangster& gangster = mGangsters[static_cast<size_t>(index)];
    if (!gangster.mSprite)
        return;
    const Lumo::FPoint p = gangster.mSprite->GetPosition(true);
    Lumo::Image* image = gangster.mSprite->GetImage().GetImage();
    const int h = image ? image->GetHeight() : 0;
    // The bar is 50 by 5 pixels, centred on the sprite's x, and sits half the image height plus 5
    // pixels above the sprite's position.
    const int x = static_cast<int>(p.mX - 25);
    const int y = static_cast<int>(p.mY - h * 0.5 - 5);
    g->SetColor(Lumo::Color(255, 0, 0));
    g->FillRect(x, y, 50, 5);
    g->SetColor(Lumo::Color(0, 255, 0));
    // Green covers the gangster's share of three health: 2 health gives 33 pixels.
    g->FillRect(x, y, static_cast<int>(gangster.mHealth / 3.0 * 50), 5);
}

void ShootOutGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    for (size_t i = 0; i < mGangsters.size(); ++i)
    {
        Gangster& gangster = mGangsters[i];
        if (!gangster.mSprite)
            continue;
        if (gangster.mUp)
        {
            gangster.mSprite->Draw(g, false);
            // An unhurt gangster shows no bar.
            if (gangster.mHealth < 3)
                DrawGangsterHealth(static_cast<int>(i), g);
        }
        else if (gangster.mCooldown > 0 && (gangster.mHealth == 0 || gangster.mCooldown % 15 < 8))
        {
            // Down gangsters that are still cooling are drawn red-tinted and highlighted. Killed
            // ones show for their whole cooldown, while hit ones flash on 8 of every 15 ticks. The
            // shade and highlight are restored because the same sprite is drawn plainly once it is
            // up.
            Shade(gangster.mSprite.get(), 128);
            gangster.mSprite->SetHighlight(64);
            gangster.mSprite->Draw(g, false);
            Shade(gangster.mSprite.get(), 255);
            gangster.mSprite->SetHighlight(0);
            DrawGangsterHealth(static_cast<int>(i), g);
        }
    }
    // Particles draw over the gangsters.
    if (mParticles)
        mParticles->DrawAll(g);
}
} // namespace GameScreens
