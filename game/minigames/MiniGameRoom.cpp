/*
 * Serves as the base of every mini-game room. It owns an animation display read from a layout
 * whose "GameLayer" custom draw calls back into the room, plus optional particles, an intro
 * picture, a timed hint, and a skip meter that turns into a skip button. Update runs FrameTick and
 * then the subclass's GameTick, but only while unpaused; UpdateFraction advances the display, the
 * particles and the sparkle. DrawOverlay lays the intro, hint, meter or sparkle, the subclass's
 * extras and then the pointer over the display. A skip click or the room itself reports completion
 * to the game services, and CompleteRoom passes on only the first report.
 */
#include "game/minigames/MiniGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/DeveloperMode.h"
#include "game/base/GamePointer.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/ProfileDB.h"
#include "game/rooms/nav/HOParticleSpot.h"

#include <algorithm>

namespace GameScreens
{
namespace
{
// This is the rate handed to the particle manager's Init.
constexpr int kParticleRate = 20;
constexpr int kSkipButtonId = 0;
// The intro fades from alpha 255 in steps of 5, which takes 51 ticks.
constexpr int kIntroFadeStep = 5;
// The hint fades in over its first 50 ticks and out over its last 50.
constexpr int kHintFadeTicks = 50;
const Lumo::Rect kHintRect(140, 670, 670, 69);
} // namespace

namespace
{
// Lies over the skip meter while it fills: the meter looks like the button it becomes, and a
// click on it must neither skip early nor reach the game beneath. A press that the button came
// under before its release is the button's click: the player let go on the lit button.
class SkipMeterCover : public Lumo::Widget
{
public:
    explicit SkipMeterCover(MiniGameRoom& room) : mRoom(room) {}
    void MouseDownButton(int x, int y, int button, int clicks) override
    {
        // Records whether the press came while the meter was still filling, when no skip button
        // existed yet.
        mPressedBeforeButton = !mRoom.GetSkipButton();
    }
    void MouseUpButton(int x, int y, int button, int clicks) override
    {
        const bool pressedBeforeButton = mPressedBeforeButton;
        mPressedBeforeButton = false;
        Lumo::ButtonWidget* skip = mRoom.GetSkipButton();
        // A click counts only if it was pressed before the button existed and released inside the
        // cover while the application has focus. The button itself never saw that press.
        if (!pressedBeforeButton || !skip || !Contains(mX + x, mY + y) || !mWidgetManager ||
            !mWidgetManager->mAppHasFocus)
            return;
        // Press and click are sent in the order the button would send them, which gives the click
        // sounds and then completion.
        mRoom.ButtonPress(skip->mId);
        mRoom.ButtonClick(skip->mId);
    }

private:
    MiniGameRoom& mRoom;
    bool mPressedBeforeButton = false;
};
} // namespace

MiniGameRoom::MiniGameRoom(const MiniGameFrame& frame) : mFrame(frame)
{
    // The particle manager exists only for frames that ask for particles; otherwise the room's
    // code must handle mParticles being null.
    if (mFrame.mParticles)
    {
        mParticles = std::make_unique<LumoAnimation::ParticleManager>();
        mParticles->Init(kParticleRate);
    }
    mDisplay = std::make_unique<LumoAnimation::CAnimationDisplay>();
}

// The display goes first: the custom-draw functor it holds points into this room.
MiniGameRoom::~MiniGameRoom()
{
    mDisplay.reset();
    mStoryOverlay.reset();
    mSkipSparkle.reset();
    mParticles.reset();
}

void MiniGameRoom::LoadLayout(const std::string& path)
{
    // SetupLayout runs after each load, so subclasses can bind their sprites to the freshly read
    // layout.
    mDisplay->LoadFile(path);
    SetupLayout();
}

void MiniGameRoom::ReloadLayout()
{
    // The display is cleared first. With no layout named in the frame, it stays empty and
    // SetupLayout is not called.
    mDisplay->Clear();
    if (mFrame.mLayout)
        LoadLayout(mFrame.mLayout);
}

void MiniGameRoom::SetupLayout()
{
    RegisterGameLayer();
}

bool MiniGameRoom::RegisterGameLayer()
{
    // On success, the callback is left with the display. On failure, meaning no "GameLayer"
    // exists, it is deleted here.
    auto* callback = new LumoAnimation::MakeCustomDrawLayerCallback<MiniGameRoom>(this, &MiniGameRoom::DrawGameLayer);
    if (mDisplay->SetCustomDrawCallback("GameLayer", callback))
        return true;
    delete callback;
    return false;
}

void MiniGameRoom::ForgetStoryOverlay()
{
    mStoryOverlay.reset();
    mShowingStory = false;
    mOverlayAlpha = 0;
}

void MiniGameRoom::MakeStoryOverlay()
{
    // If Create returns null, the story flags are left as they were.
    mStoryOverlay.reset(mDisplay->GetRepository()->Create("StoryOverlay", nullptr));
    if (mStoryOverlay)
    {
        mShowingStory = true;
        mOverlayAlpha = 255;
    }
}

void MiniGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    GameRoom::AddedToManager(manager);
    // This runs on every add, and CoverSkipMeter returns early once a cover exists.
    CoverSkipMeter();
    Lumo::GameServices* services = Lumo::GetGameServices();
    if (services)
    {
        // The HUD is hidden while the intro picture is up; otherwise it shows an emptied
        // hidden-object list.
        if (mShowingStory)
            services->HideHUD();
        else
        {
            services->SetHUD_HOListMode();
            services->ClearHUDHOList();
        }
    }
    // The room is unpaused every time it is added.
    SetPaused(false);
    if (mFrame.mTakesFocus && manager)
        manager->SetFocus(this);
    // The play list is replaced by the frame's song, and the jukebox moves on to it.
    if (services && mFrame.mMusic)
    {
        services->ClearPlayList();
        services->AddMusicToPlayList(mFrame.mMusic);
        services->NextSong();
    }
}

bool MiniGameRoom::NeedsTickFrames() const
{
    // This is true without an application, or when the application does not pace by fractions;
    // Update then supplies one whole step itself.
    return !Lumo::gLumoApp || !Lumo::gLumoApp->IsFractionPaced();
}

void MiniGameRoom::Update()
{
    if (!mPaused)
    {
        Widget::Update();
        if (FrameTick())
            GameTick();
    }
    // This call also happens while paused, when UpdateFraction only marks the room dirty.
    if (NeedsTickFrames())
        UpdateFraction(1.0f);
}

bool MiniGameRoom::FrameTick()
{
    // While the intro is shown, the tick is held. After dismissal, the alpha falls 5 per tick
    // (255, 250, …, 0) and the tick is still held; the tick that reaches 0 drops the sprite and
    // goes on.
    if (mFrame.mStoryOverlay)
    {
        if (mShowingStory)
            return false;
        if (mOverlayAlpha > 0)
        {
            mOverlayAlpha -= kIntroFadeStep;
            if (mOverlayAlpha > 0)
                return false;
            mStoryOverlay.reset();
        }
    }
    // The hint timer counts down from kHintTicks (600) to 0.
    if (mHintTimer > 0)
        --mHintTimer;
    // The button is made on the tick the timer reaches 0. That happens only once, since the timer
    // never drops below 0.
    if (mFrame.mSkipMeter && mSkipTimer > 0)
    {
        --mSkipTimer;
        if (mSkipTimer == 0)
            MakeSkipButton();
    }
    // The sparkle fades one step per tick, and the emitter's start alpha follows it. For example,
    // a fade of 128 gives 128/255 ≈ 0.50. At 0, the sparkle is dropped.
    if (mSkipSparkle && mSkipSparkleFade > 0)
    {
        --mSkipSparkleFade;
        if (mSkipSparkleFade == 0)
            mSkipSparkle.reset();
        else if (LumoAnimation::ParticleEmitter* emitter = mSkipSparkle->GetEmitter())
            emitter->mParams.mAlphaStart = static_cast<float>(mSkipSparkleFade) / 255.0f;
    }
    return true;
}

void MiniGameRoom::CoverSkipMeter()
{
    Lumo::Image* image = IMAGE_SKIP_BUTTON;
    // There is no cover without a meter, after the meter is done, when a cover already exists, or
    // without the picture.
    if (!mFrame.mSkipMeter || mSkipTimer <= 0 || mSkipMeterCover || !image)
        return;
    auto cover = std::make_unique<SkipMeterCover>(*this);
    // The cover takes the same rectangle the meter is drawn in: centred at the top.
    cover->Resize((mWidth - image->GetWidth()) / 2, 0, image->GetWidth(), image->GetHeight());
    // The widget tree owns the cover once it is added; the room keeps only a raw pointer.
    mSkipMeterCover = cover.release();
    AddWidget(mSkipMeterCover);
}

void MiniGameRoom::MakeSkipButton()
{
    // The button takes the meter's place and its clicks; the cover stays, out of the way, for the
    // room's tree to delete with the button.
    if (mSkipMeterCover)
    {
        // The cover is hidden and ignores the mouse, so clicks reach the button instead.
        mSkipMeterCover->mVisible = false;
        mSkipMeterCover->mMouseVisible = false;
    }
    auto button = std::make_unique<Lumo::ButtonWidget>(kSkipButtonId, this);
    Lumo::Image* image = IMAGE_SKIP_BUTTON;
    button->mNormalImage = image;
    // Without the picture, the button is 0×0.
    const int w = image ? image->GetWidth() : 0;
    const int h = image ? image->GetHeight() : 0;
    const int x = mWidth / 2 - w / 2;
    const int y = 0;
    button->Resize(x, y, w, h);
    mSkipButton = button.release();
    AddWidget(mSkipButton);
    // Without the picture the button has no area to sparkle over.
    if (w > 0 && h > 0)
        mSkipSparkle = std::make_unique<GameState::HOParticleSpot>(
            std::vector<Lumo::TPoint<int>>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

void MiniGameRoom::UpdateFraction(float delta)
{
    // The room is marked dirty even while paused.
    MarkDirty();
    if (mPaused)
        return;
    mDisplay->Update(delta);
    // The particles get the delta scaled down by 100.
    if (mParticles)
        mParticles->UpdateAll(delta * 0.01f);
    // The sparkle moves only after the meter has finished.
    if (mSkipTimer <= 0 && mSkipSparkle)
        mSkipSparkle->Update(delta);
}

void MiniGameRoom::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    GameTheater::CentreMouseLayer(*mDisplay, GetAbsolutePosition());
    mDisplay->Draw(g);
    DeferOverlay(4);
}

int MiniGameRoom::HintAlpha(int timer)
{
    // The timer counts down from 600. In the last 50 ticks the text fades out: timer 25 gives
    // 255*25/50 = 127. Just after the start it fades in: timer 575 gives 255*(600-575)/50 = 127.
    if (timer < kHintFadeTicks)
        return 255 * timer / kHintFadeTicks;
    if (timer > kHintTicks - kHintFadeTicks && timer < kHintTicks)
        return 255 * (kHintTicks - timer) / kHintFadeTicks;
    return 255;
}

void MiniGameRoom::DrawPointer(Lumo::Graphics* g, bool translucent)
{
    GameTheater::DrawGamePointer(g, IMAGE_CURSOR_POINTER, GetAbsolutePosition(), translucent);
}

void MiniGameRoom::DrawOverlay(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    GameRoom::DrawOverlay(g);
    // If the intro is flagged as shown but the sprite is missing, the flag is cleared.
    if (mShowingStory || mOverlayAlpha > 0)
    {
        if (mStoryOverlay)
        {
            // The alpha is kept within 0..255 before it is handed to SetAlpha.
            mOverlayAlpha = std::clamp(mOverlayAlpha, 0, 255);
            mStoryOverlay->SetAlpha(mOverlayAlpha);
            mStoryOverlay->Draw(g, false);
        }
        else
            mShowingStory = false;
    }
    // The pointer is drawn last, over whatever the room lays on top.
    DrawFrameOverlay(g);
    DrawOverlayAbove(g);
    DrawPointer(g, false);
}

void MiniGameRoom::DrawFrameOverlay(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    // Nothing is drawn while paused, while the intro is up, or while the intro is fading.
    if (mPaused || mShowingStory || mOverlayAlpha > 0)
        return;
    if (mHintTimer > 0 && mFrame.mHintTextId)
    {
        g->SetColor(Lumo::Color(0, 0, 0, HintAlpha(mHintTimer)));
        g->SetFont(FONT_WORDCROSS_LARGE);
        const std::string text =
            Lumo::gLumoApp ? Lumo::gLumoApp->GetString(mFrame.mHintTextId, "(null)") : std::string("(null)");
        if (FONT_WORDCROSS_LARGE)
            g->WriteWordWrapped(kHintRect, text, FONT_WORDCROSS_LARGE->GetLineSpacing(), -1);
    }
    if (!mFrame.mSkipMeter)
        return;
    if (mSkipTimer > 0)
    {
        Lumo::Image* image = IMAGE_SKIP_BUTTON;
        if (!image)
            return;
        const int x = (mWidth - image->GetWidth()) / 2;
        // The whole picture is first drawn dim, at alpha 64, as the meter's empty track.
        g->SetColorizeImages(true);
        g->SetColor(Lumo::Color(255, 255, 255, 64));
        g->DrawImage(image, x, 0);
        g->SetColorizeImages(false);
        // The meter stops short of the whole picture: it looks like the button only once the button
        // has come and takes clicks.
        const int filled = static_cast<int>(static_cast<long long>(SkipMeterReach(image->GetWidth())) *
                                            (kSkipTicks - mSkipTimer) / kSkipTicks);
        // The filled width grows with elapsed ticks. For example, width 200 has a reach of 175, so
        // at timer 7500 the fill is 175*7500/15000 = 87 pixels. The long long keeps width*15000
        // from overflowing an int.
        if (filled > 0)
            g->DrawImage(image, x, 0, Lumo::Rect(0, 0, filled, image->GetHeight()));
    }
    else if (mSkipSparkle && mSkipSparkle->GetEmitter())
        mSkipSparkle->GetEmitter()->Draw(g);
}

void MiniGameRoom::KeyChar(char ch)
{
    if (ch == 'r' && Lumo::DeveloperMode())
        ReloadLayout();
}

bool MiniGameRoom::PauseAndIntroRules()
{
    // A click on a paused room only unpauses it.
    if (mPaused)
    {
        SetPaused(false);
        return true;
    }
    if (!mFrame.mStoryOverlay)
        return false;
    // A click during the story starts the intro fade from 255 and returns the HUD to an emptied
    // hidden-object list.
    if (mShowingStory)
    {
        mShowingStory = false;
        mOverlayAlpha = 255;
        if (Lumo::GameServices* services = Lumo::GetGameServices())
        {
            services->SetHUD_HOListMode();
            services->ClearHUDHOList();
        }
        return true;
    }
    // Clicks during the fade are used up; once the fade ends, they pass through to the room.
    return mOverlayAlpha > 0;
}

void MiniGameRoom::LoadRoom(std::string name)
{
    mName = std::move(name);
    // State is read only when the profile says the user has a save.
    if (GameState::ProfileDB::Instance().GetBool("USER_HAS_SAVE", false))
        LoadRoomState();
}

std::string MiniGameRoom::GetSaveStatePath() const
{
    if (!mFrame.mSaveName)
        return {};
    std::string base = mFrame.mSaveName;
    // Unless the name is fixed, the room name's file name replaces mSaveName as the base; either
    // way, "_SaveState" is appended.
    if (!mFrame.mSaveNameFixed && !mName.empty())
        base = Lumo::GetFileName(mName, true);
    return GameState::ProfileDB::Instance().GetSavePath(Lumo::FormatString("%s_SaveState", base.c_str()));
}

void MiniGameRoom::SaveRoomState()
{
    const std::string path = GetSaveStatePath();
    if (path.empty() || !Lumo::gLumoApp)
        return;
    // An empty buffer is written, so the file exists but holds nothing.
    Lumo::Buffer empty;
    Lumo::gLumoApp->WriteBufferToFile(path, &empty);
}

// Read and let go: a mini-game always starts afresh.
void MiniGameRoom::LoadRoomState()
{
    const std::string path = GetSaveStatePath();
    if (path.empty() || !Lumo::gLumoApp || !Lumo::PathExists(path))
        return;
    Lumo::Buffer buffer;
    Lumo::gLumoApp->ReadBufferFromFile(path, &buffer, true);
}

void MiniGameRoom::ShowHint()
{
    mHintTimer = kHintTicks;
}

void MiniGameRoom::CompleteRoom()
{
    // Only the first call reports; later calls, from the skip button or the room, do nothing.
    if (mCompleted)
        return;
    mCompleted = true;
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        services->RoomComplete();
}

bool MiniGameRoom::HasEmitter(const LumoAnimation::ParticleEmitter* emitter) const
{
    if (!mParticles || !emitter)
        return false;
    // This is a linear scan that compares pointers only and never dereferences the given emitter.
    for (int i = 0; i < mParticles->GetCount(); ++i)
        if (mParticles->GetEmitter(i) == emitter)
            return true;
    return false;
}

void MiniGameRoom::PlaySound(int id)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(id);
}

void MiniGameRoom::ButtonPress(int id)
{
    PlaySound(SOUND_MOUSE_CLICK);
}

void MiniGameRoom::ButtonClick(int id)
{
    PlaySound(SOUND_MOUSE_UP);
    // kSkipButtonId is 0, so a click from any child button with id 0 completes the room.
    if (id == kSkipButtonId)
        CompleteRoom();
}

void MiniGameRoom::ButtonMouseEnter(int id)
{
    PlaySound(SOUND_MOUSE_OVER);
}
} // namespace GameScreens
