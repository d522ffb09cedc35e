#pragma once

#include "framework/base/types/Rect.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/SliderListener.h"

#include <memory>

namespace Lumo
{
class ButtonWidget;
class Checkbox;
class MenuButtonWidget;
class Slider;
} // namespace Lumo

namespace GameScreens
{
class MainMenu;
}

namespace Dialogs
{
// The modal settings box: music and sound volumes with their sliders and the boxes that follow
// them, windowed or full screen, aspect correction, the about box, and, while it is open, the
// main menu's exit button and profile tab. One picture is its look; its controls lie on the screen
// at fixed places. Volumes and aspect apply at once and Cancel restores them; the window mode
// applies at OK.
class OptionsDialog : public Lumo::Dialog, public Lumo::SliderListener, public Lumo::CheckboxListener
{
public:
    enum ControlId
    {
        MUSIC_SLIDER = 0,
        SOUND_SLIDER = 1,
        ABOUT_BUTTON = 5,
        WINDOWED_BOX = 6,
        ASPECT_BOX = 7,
        SOUND_BOX = 8,
        MUSIC_BOX = 9,
        EXIT_BUTTON = 15,
    };
    // Built and out of sight, open, closing, closed (its result is set a tick later).
    enum CloseState
    {
        STATE_BUILT = 0,
        STATE_OPEN = 1,
        STATE_CLOSING = 2,
        STATE_CLOSED = 3,
    };
    static constexpr int kDialogId = 16;
    // What a volume box turns on to.
    static constexpr double kVolumeOn = 0.85;

    // The owning menu may be null: then there is no exit button and the profile tab only closes.
    OptionsDialog(int mode, GameScreens::MainMenu* owner);
    ~OptionsDialog() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void KeyUp(int key) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

    void ButtonPress(int id) override;
    void ButtonClick(int id) override;
    void ButtonMouseEnter(int id) override;
    void SliderValueChanged(int id, double value) override;
    void CheckboxChecked(int id, bool checked) override;

    GameScreens::MainMenu* mOwner;
    std::unique_ptr<Lumo::Slider> mMusicSlider;
    std::unique_ptr<Lumo::Slider> mSoundSlider;
    std::unique_ptr<Lumo::ButtonWidget> mOkButton;
    std::unique_ptr<Lumo::ButtonWidget> mCancelButton;
    std::unique_ptr<Lumo::ButtonWidget> mAboutButton;
    std::unique_ptr<Lumo::MenuButtonWidget> mExitButton;
    std::unique_ptr<Lumo::Checkbox> mWindowedBox;
    std::unique_ptr<Lumo::Checkbox> mAspectBox;
    std::unique_ptr<Lumo::Checkbox> mSoundBox;
    std::unique_ptr<Lumo::Checkbox> mMusicBox;
    // What Cancel restores.
    double mSavedMusicVolume = 0;
    double mSavedSoundVolume = 0;
    bool mSavedAspectCorrection = false;
    int mCloseState = STATE_BUILT;
    // Half-open areas of the picture, in screen coordinates.
    const Lumo::Rect mCloseArea{684, 39, 113, 34};
    const Lumo::Rect mProfileArea{910, 40, 113, 34};
    // Lit while the pointer is over them and over no box.
    Lumo::Rect mHighlightSpots[3];
    int mCenteredX = 0;
    int mCenteredY = 0;

private:
    // The window did not fit the desktop or could not open: say so, and offer to force the window
    // when it fits the screen; otherwise the box goes back to full screen.
    void ExplainNoWindowedMode();
    void PlaceControls();
    bool AnyBoxContains(int x, int y);
};
} // namespace Dialogs
