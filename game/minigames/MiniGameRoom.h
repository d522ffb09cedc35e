#pragma once

#include "game/rooms/GameRoom.h"

#include <memory>
#include <string>

namespace Lumo
{
class ButtonWidget;
class Graphics;
} // namespace Lumo

namespace LumoAnimation
{
class CAnimationDisplay;
class CSprite;
class ParticleEmitter;
class ParticleManager;
} // namespace LumoAnimation

namespace GameState
{
class HOParticleSpot;
}

namespace GameScreens
{
// What sets one mini-game apart in the frame: its files, its texts and the parts it has.
struct MiniGameFrame
{
    const char* mLayout;      // the layout file; null: the room name names it (loaded by the room)
    const char* mMusic;       // the song of the jukebox's play list while the room is up
    const char* mHintTextId;  // null: no hint text
    const char* mSaveName;    // null: no save file
    bool mSaveNameFixed;      // the save file is always named after mSaveName, else after the room name
    bool mParticles;
    bool mStoryOverlay;       // the layout's "StoryOverlay" is the intro picture
    bool mSkipMeter;
    bool mTakesFocus;
};

// The frame every mini-game room stands on: one layout display with a custom-draw "GameLayer",
// the room's particles, the intro picture, the hint text, the skip meter that turns into a skip
// button after 150 seconds, the pause screen, the drawn pointer, the empty save file and the
// room's completion, reported at most once. Time is the widget's update count, which stands
// while the room is paused.
class MiniGameRoom : public GameRoom
{
public:
    static constexpr int kSkipTicks = 15000;
    static constexpr int kHintTicks = 600;
    static constexpr int kSparkleFade = 255;

    explicit MiniGameRoom(const MiniGameFrame& frame);
    ~MiniGameRoom() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    // A tick: the frame's steps, then the room's own (GameTick) unless the intro holds it.
    void Update() override;
    void UpdateFraction(float delta) override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    // 'r' reloads the layout, in developer mode only.
    void KeyChar(char ch) override;
    void LoadRoom(std::string name) override;
    void SaveRoomState() override;
    void LoadRoomState() override;
    void ShowHint() override;

    void ButtonPress(int id) override;
    void ButtonClick(int id) override;
    void ButtonMouseEnter(int id) override;

    // Binds the room's sprites after the layout is read; the frame part registers the custom
    // draw and makes the intro picture, which rooms call at the start and end of theirs.
    virtual void SetupLayout();
    virtual void DrawGameLayer(Lumo::Graphics* g) {}

    // The room reports itself complete; only the first call reaches the master logic.
    void CompleteRoom();
    bool IsCompleted() const { return mCompleted; }

    // The save file's path: empty without a current player or a save name.
    std::string GetSaveStatePath() const;

    LumoAnimation::CAnimationDisplay* GetDisplay() const { return mDisplay.get(); }
    LumoAnimation::ParticleManager* GetParticles() const { return mParticles.get(); }
    int GetHintTimer() const { return mHintTimer; }
    int GetSkipTimer() const { return mSkipTimer; }
    Lumo::ButtonWidget* GetSkipButton() const { return mSkipButton; }
    GameState::HOParticleSpot* GetSkipSparkle() const { return mSkipSparkle.get(); }
    int GetSkipSparkleFade() const { return mSkipSparkleFade; }
    bool IsShowingStory() const { return mShowingStory; }
    int GetOverlayAlpha() const { return mOverlayAlpha; }
    LumoAnimation::CSprite* GetStoryOverlay() const { return mStoryOverlay.get(); }
    // The hint text's alpha for a timer value.
    static int HintAlpha(int timer);
    // How much of the skip picture, of that width, the meter fills by its end: an eighth stays
    // dim until the button comes.
    static int SkipMeterReach(int width) { return width - width / 8; }

protected:
    // The room's own step of a tick, after the frame's.
    virtual void GameTick() {}
    // Steps 2 to 5 of the tick (intro, hint, skip meter and button, sparkle); false while the
    // intro holds the tick.
    bool FrameTick();
    // The first steps of every mouse-up: a paused room only unpauses; the intro picture goes at
    // a click and the clicks during its fade are ignored. True when the click is used up.
    bool PauseAndIntroRules();
    // The display cleared and the layout read again, then SetupLayout.
    void ReloadLayout();
    void LoadLayout(const std::string& path);
    // The custom draw of "GameLayer" calls DrawGameLayer; false when the layout has no such layer.
    bool RegisterGameLayer();
    // The intro picture cloned from the repository's "StoryOverlay"; showing it when there is one.
    void MakeStoryOverlay();
    void ForgetStoryOverlay();
    // The pointer image centred on the mouse while the room draws its own pointer.
    void DrawPointer(Lumo::Graphics* g, bool translucent);
    // What a room draws over the frame's overlay and under the pointer.
    virtual void DrawOverlayAbove(Lumo::Graphics* g) {}
    // Frame work without fractional updates from the application (one tick's worth).
    bool NeedsTickFrames() const;
    // Whether the emitter is still one of the room's particles: the manager lets finished, empty
    // emitters go, so a kept pointer is checked before use.
    bool HasEmitter(const LumoAnimation::ParticleEmitter* emitter) const;
    // A sound of the game's sound ids, through the application.
    static void PlaySound(int id);

    MiniGameFrame mFrame;
    std::unique_ptr<LumoAnimation::CAnimationDisplay> mDisplay;
    std::unique_ptr<LumoAnimation::ParticleManager> mParticles;
    int mHintTimer = 0;
    int mSkipTimer = kSkipTicks;
    std::unique_ptr<GameState::HOParticleSpot> mSkipSparkle;
    int mSkipSparkleFade = kSparkleFade;
    std::unique_ptr<LumoAnimation::CSprite> mStoryOverlay;
    bool mShowingStory = false;
    int mOverlayAlpha = 0;
    Lumo::ButtonWidget* mSkipButton = nullptr;  // a child widget: the room's tree deletes it
    Lumo::Widget* mSkipMeterCover = nullptr;    // likewise; takes the clicks on the filling meter
    bool mCompleted = false;

private:
    void MakeSkipButton();
    void CoverSkipMeter();
    // The hint text and the skip meter or sparkle, when the room is in play.
    void DrawFrameOverlay(Lumo::Graphics* g);
};
} // namespace GameScreens
