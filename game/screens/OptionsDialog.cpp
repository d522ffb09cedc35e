/*
 * Builds, lays out and runs the settings dialog that opens over the main menu. The constructor
 * records the volumes and aspect setting that Cancel restores, creates the controls and parks the
 * dialog above the screen. The first Update moves it to the centre and takes focus; after a close,
 * the state steps from closing to closed and then to a set result on later ticks. Sliders and
 * boxes keep each other in step and apply volume and aspect at once, while the windowed box takes
 * effect only through OK. While open, it draws the menu's exit picture and name layer and passes
 * the exit button and the profile area on to the owning menu.
 */
#include "game/screens/OptionsDialog.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/dialogs/MessageBoxes.h"
#include "game/base/dialogs/PictureDialogs.h"
#include "game/screens/MainMenu.h"
#include "game/screens/MenuButtonWidget.h"
#include "game/screens/ScreenHelpers.h"

namespace Dialogs
{
namespace
{
constexpr int kKeyEscape = 27;
constexpr int kNoWindowedModeDialog = 14;

// The global application, which the handlers here treat as possibly null; ExplainNoWindowedMode is
// reached only after CheckboxChecked has checked it.
Lumo::LumoAppBase* App()
{
    return Lumo::gLumoApp;
}

// A missing image measures 0, so layout code can size controls without a null check of its own.
int Width(const Lumo::Image* image)
{
    return image ? image->GetWidth() : 0;
}

int Height(const Lumo::Image* image)
{
    return image ? image->GetHeight() : 0;
}

// The normal image is the blank menu image, so the button shows only while hovered or pressed; the
// dialog's picture carries the caption.
std::unique_ptr<Lumo::ButtonWidget> MakeButton(int id, Lumo::ButtonListener* listener, Lumo::Image* over,
                                                Lumo::Image* down)
{
    auto button = std::make_unique<Lumo::ButtonWidget>(id, listener);
    button->mNormalImage = IMAGE_MENU_BUTTON_NONE;
    button->mOverImage = over;
    button->mDownImage = down;
    return button;
}

std::unique_ptr<Lumo::Checkbox> MakeBox(int id, Lumo::CheckboxListener* listener)
{
    return std::make_unique<Lumo::Checkbox>(IMAGE_OPT_CHECK_BOX_UNCHECKED, IMAGE_OPT_CHECK_BOX_CHECKED, id, listener);
}
} // namespace

OptionsDialog::OptionsDialog(int mode, GameScreens::MainMenu* owner)
    : Dialog(IMAGE_OPT_DIALOG_BOX, nullptr, kDialogId, true, "", "", "", BUTTONS_FOOTER), mOwner(owner)
{
    mContentInsets = Lumo::WidgetInsets{23, 20, 23, 20};
    SetHeaderFont(FONT_ARIAL_14);
    SetLinesFont(FONT_ARIAL_14);
    SetButtonFont(FONT_ARIAL_14);
    for (int color : {COLOR_HEADER, COLOR_LINES, COLOR_FOOTER})
        SetColor(color, Lumo::Color(255, 255, 255));
    mClip = false;

    Lumo::LumoAppBase* app = App();
    // Read before the sliders are built, so the sliders start at the current volumes and Cancel
    // has the values to restore; both are 0 without an application.
    mSavedMusicVolume = app ? app->GetMusicVolume() : 0;
    mSavedSoundVolume = app ? app->GetSfxVolume() : 0;
    mMusicSlider = std::make_unique<Lumo::Slider>(IMAGE_OPT_SLIDER_TRACK, IMAGE_OPT_SLIDER_THUMB, MUSIC_SLIDER, this);
    mMusicSlider->SetValue(mSavedMusicVolume);
    mSoundSlider = std::make_unique<Lumo::Slider>(IMAGE_OPT_SLIDER_TRACK, IMAGE_OPT_SLIDER_THUMB, SOUND_SLIDER, this);
    mSoundSlider->SetValue(mSavedSoundVolume);
    mOkButton = MakeButton(ID_OK, this, IMAGE_MENU_BUTTON_OVER, IMAGE_MENU_BUTTON_DOWN);
    mCancelButton = MakeButton(ID_CANCEL, this, IMAGE_MENU_BUTTON_OVER, IMAGE_MENU_BUTTON_DOWN);
    mAboutButton = MakeButton(ABOUT_BUTTON, this, IMAGE_MENU_PROFILE_CHANGE_OVER, IMAGE_MENU_PROFILE_CHANGE_OVER);
    mSoundBox = MakeBox(SOUND_BOX, this);
    mMusicBox = MakeBox(MUSIC_BOX, this);
    mWindowedBox = MakeBox(WINDOWED_BOX, this);
    mAspectBox = MakeBox(ASPECT_BOX, this);
    // The stored aspect-correction setting (the settings file's "AspectCorrection"), which the
    // display takes up when it is next set up: the box shows and changes what the next start
    // runs with too.
    mSavedAspectCorrection = app && app->mAspectCorrection;

    const int width = Width(IMAGE_OPT_DIALOG_BOX);
    const int height = Height(IMAGE_OPT_DIALOG_BOX);
    // Centres the picture on the screen: a 400x300 picture on 1024x768 gives (312,234). Without an
    // application, 1024x768 is assumed.
    mCenteredX = (app ? app->mWidth : 1024) / 2 - width / 2;
    mCenteredY = (app ? app->mHeight : 768) / 2 - height / 2;
    Resize(mCenteredX, mCenteredY, width, height);
    // Kept out of sight at y -600 until the first Update moves it to the centre.
    Move(mCenteredX, -600);
    mCloseState = STATE_BUILT;

    const int spotWidth = Width(IMAGE_MENU_BUTTON_OVER);
    const int spotHeight = Height(IMAGE_MENU_BUTTON_OVER);
    // Screen coordinates, like the controls: Draw translates by the dialog's position back to
    // screen space before testing and drawing these spots.
    const Lumo::Point spots[] = {{761, 260}, {778, 194}, {777, 128}};
    for (int i = 0; i < 3; ++i)
        mHighlightSpots[i] = Lumo::Rect(spots[i].mX, spots[i].mY, spotWidth, spotHeight);

    // A copy of the menu's exit button stays usable over the dimmed menu; it lies where the
    // dialog stands once open.
    if (mOwner && mOwner->GetDisplay())
    {
        // Unlike the other controls, this one is a child of the dialog, so it is placed relative
        // to the centred position rather than in screen coordinates.
        mExitButton = Lumo::MenuButtonWidget::OverSprite(*mOwner->GetDisplay(), "ExitButton", EXIT_BUTTON, this,
                                                         mCenteredX, mCenteredY);
        if (mExitButton)
            AddWidget(mExitButton.get());
    }
}

OptionsDialog::~OptionsDialog()
{
    // Detaches the children, among them the exit button, before the members that own them are
    // destroyed.
    RemoveAllWidgets(false, false);
}

void OptionsDialog::PlaceControls()
{
    // Nothing to place until the controls exist.
    if (!mMusicSlider)
        return;
    const int sliderWidth = Width(IMAGE_OPT_SLIDER_TRACK);
    // The slider is as tall as its thumb, not its track.
    const int sliderHeight = Height(IMAGE_OPT_SLIDER_THUMB);
    // These controls go to the widget manager directly, not into the dialog, so these positions
    // are screen positions and do not move with the dialog.
    mMusicSlider->Resize(771, 303, sliderWidth, sliderHeight);
    mSoundSlider->Resize(771, 263, sliderWidth, sliderHeight);
    const int buttonWidth = Width(IMAGE_MENU_BUTTON_OVER);
    const int buttonHeight = Height(IMAGE_MENU_BUTTON_OVER);
    mOkButton->Resize(695, 480, buttonWidth, buttonHeight);
    mCancelButton->Resize(894, 480, buttonWidth, buttonHeight);
    mAboutButton->Resize(693, 384, Width(IMAGE_MENU_PROFILE_CHANGE_OVER), Height(IMAGE_MENU_PROFILE_CHANGE_OVER));
    const int boxWidth = Width(IMAGE_OPT_CHECK_BOX_CHECKED);
    const int boxHeight = Height(IMAGE_OPT_CHECK_BOX_CHECKED);
    mSoundBox->Resize(894, 92, boxWidth, boxHeight);
    mMusicBox->Resize(894, 144, boxWidth, boxHeight);
    mWindowedBox->Resize(891, 198, boxWidth, boxHeight);
    mAspectBox->Resize(891, 431, boxWidth, boxHeight);
}

void OptionsDialog::Resize(int x, int y, int width, int height)
{
    Dialog::Resize(x, y, width, height);
    PlaceControls();
    // The frame's own button is never seen: the dialog has OK and Cancel of its own.
    if (mYesButton)
        mYesButton->Resize(0, 0, 0, 0);
}

void OptionsDialog::AddedToManager(Lumo::WidgetManager* manager)
{
    Dialog::AddedToManager(manager);
    // The sliders and buttons are added to the manager beside the dialog; RemovedFromManager takes
    // them off again.
    for (Lumo::Widget* control : {static_cast<Lumo::Widget*>(mMusicSlider.get()), static_cast<Lumo::Widget*>(mSoundSlider.get()),
                                  static_cast<Lumo::Widget*>(mOkButton.get()), static_cast<Lumo::Widget*>(mCancelButton.get()),
                                  static_cast<Lumo::Widget*>(mAboutButton.get())})
        manager->AddWidget(control);
    Lumo::LumoAppBase* app = App();
    // The boxes are set from the application every time the dialog is shown, not at construction.
    // A volume box reads checked whenever that volume is not zero.
    mWindowedBox->SetChecked(app && app->mWindowed, false);
    mAspectBox->SetChecked(app && app->mAspectCorrection, false);
    mSoundBox->SetChecked(app && app->GetSfxVolume() != 0, false);
    mMusicBox->SetChecked(app && app->GetMusicVolume() != 0, false);
    for (Lumo::Checkbox* box : {mWindowedBox.get(), mAspectBox.get(), mSoundBox.get(), mMusicBox.get()})
        manager->AddWidget(box);
}

void OptionsDialog::RemovedFromManager(Lumo::WidgetManager* manager)
{
    // Removes everything AddedToManager added. The exit button, a child, leaves with the dialog
    // itself.
    Dialog::RemovedFromManager(manager);
    for (Lumo::Widget* control :
         {static_cast<Lumo::Widget*>(mMusicSlider.get()), static_cast<Lumo::Widget*>(mSoundSlider.get()),
          static_cast<Lumo::Widget*>(mWindowedBox.get()), static_cast<Lumo::Widget*>(mAspectBox.get()),
          static_cast<Lumo::Widget*>(mSoundBox.get()), static_cast<Lumo::Widget*>(mMusicBox.get()),
          static_cast<Lumo::Widget*>(mOkButton.get()), static_cast<Lumo::Widget*>(mCancelButton.get()),
          static_cast<Lumo::Widget*>(mAboutButton.get())})
        manager->RemoveWidget(control);
}

void OptionsDialog::Update()
{
    Widget::Update();
    // A close takes two ticks to finish: the tick after the state becomes closing moves it to
    // closed, and the next one sets the result. The result is set again on every later tick.
    switch (mCloseState)
    {
    case STATE_BUILT:
        Move(mCenteredX, mCenteredY);
        // Taken once shown: the modal stack has recorded whose focus to give back.
        if (mWidgetManager)
            mWidgetManager->SetFocus(this);
        mCloseState = STATE_OPEN;
        break;
    case STATE_CLOSING:
        mCloseState = STATE_CLOSED;
        break;
    case STATE_CLOSED:
        // Ends the opener's wait, which removes the dialog.
        mResult = ID_OK;
        break;
    default:
        break;
    }
    // Redrawn every tick, so the hover spots follow the mouse without a mouse-move handler.
    MarkDirty();
}

// Keeps a hover spot dark while the pointer is on a checkbox inside it.
bool OptionsDialog::AnyBoxContains(int x, int y)
{
    for (Lumo::Checkbox* box : {mWindowedBox.get(), mAspectBox.get(), mSoundBox.get(), mMusicBox.get()})
        if (box->Contains(x, y))
            return true;
    return false;
}

void OptionsDialog::Draw(Lumo::Graphics* g)
{
    g->SetColor(Lumo::Color(255, 255, 255));
    Dialog::Draw(g);

    // The scope restores the translation and clip afterwards. Undoing the dialog's offset lets the
    // spots and the menu's sprites draw at their screen positions, outside the dialog's own area.
    Lumo::GraphicsStateScope state(g);
    g->Translate(-mX, -mY);
    g->ClearClipRect();
    // Skips the highlight when the hover image is absent.
    if (mWidgetManager && IMAGE_MENU_BUTTON_OVER)
    {
        const int x = mWidgetManager->mMouseX;
        const int y = mWidgetManager->mMouseY;
        for (const Lumo::Rect& spot : mHighlightSpots)
            if (spot.Contains(x, y) && !AnyBoxContains(x, y))
                g->DrawImage(IMAGE_MENU_BUTTON_OVER, spot.mX, spot.mY);
    }
    // The menu's exit picture and its player's name show over the dimmed menu.
    LumoAnimation::CAnimationDisplay* display = mOwner ? mOwner->GetDisplay() : nullptr;
    if (!display)
        return;
    if (LumoAnimation::CSprite* exit = display->FindSprite("ExitImage"))
        exit->Draw(g, false);
    if (LumoAnimation::CSpriteLayer* name = display->GetLayer("ProfileName"))
        name->Draw(g);
}

// Goes through ButtonClick, so Esc does nothing unless the dialog is open.
void OptionsDialog::KeyUp(int key)
{
    // Esc keeps what was set, as OK does.
    if (key == kKeyEscape)
        ButtonClick(ID_OK);
}

void OptionsDialog::MouseUpButton(int x, int y, int button, int clickCount)
{
    Dialog::MouseUpButton(x, y, button, clickCount);
    // The base handling runs first; the areas answer only while open, so a second click during
    // closing is ignored.
    if (mCloseState != STATE_OPEN)
        return;
    // The areas are in screen coordinates. A release at (150,20) in a dialog at (600,30) becomes
    // (750,50), which lies inside the close area, since its right and bottom edges at 797 and 73
    // are excluded.
    const int screenX = x + mX;
    const int screenY = y + mY;
    if (mCloseArea.Contains(screenX, screenY))
    {
        mCloseState = STATE_CLOSING;
    }
    else if (mProfileArea.Contains(screenX, screenY))
    {
        // The dialog starts closing before the menu opens the profile screen, so the two are never
        // open together.
        mCloseState = STATE_CLOSING;
        if (mOwner)
            mOwner->ButtonClick(GameScreens::MainMenu::BUTTON_PROFILE);
    }
}

void OptionsDialog::ButtonPress(int id)
{
    // Controls make no sound once a close has begun.
    if (mCloseState == STATE_OPEN)
        GameScreens::PlayScreenSound(SOUND_MOUSE_CLICK);
}

void OptionsDialog::ButtonMouseEnter(int id)
{
    if (mCloseState == STATE_OPEN)
        GameScreens::PlayScreenSound(SOUND_MOUSE_OVER);
}

void OptionsDialog::ButtonClick(int id)
{
    if (mCloseState != STATE_OPEN)
        return;
    GameScreens::PlayScreenSound(SOUND_MOUSE_UP);
    Lumo::LumoAppBase* app = App();
    switch (id)
    {
    case ID_OK:
        // The window mode as the box asks; the 3D setting stays what the display runs with.
        if (app)
            app->SwitchScreenModeFull(mWindowedBox->IsChecked(), app->Is3DAccelerated(), false);
        mCloseState = STATE_CLOSING;
        return;
    case ID_CANCEL:
        // The window mode was never applied, so only the volumes and aspect correction need
        // undoing. The screen mode is reapplied so that the restored aspect setting shows.
        mCloseState = STATE_CLOSING;
        if (!app)
            return;
        app->SetMusicVolume(mSavedMusicVolume);
        app->SetSfxVolume(mSavedSoundVolume);
        app->mAspectCorrection = mSavedAspectCorrection;
        app->ReapplyScreenMode();
        return;
    case ABOUT_BUTTON:
        new GameScreens::AboutDlg(nullptr);
        return;
    case EXIT_BUTTON:
        // Closes first, then hands the exit to the menu's own exit handling.
        mCloseState = STATE_CLOSING;
        if (mOwner)
            mOwner->ButtonClick(GameScreens::MainMenu::BUTTON_EXIT);
        return;
    default:
        return;
    }
}

void OptionsDialog::SliderValueChanged(int id, double value)
{
    Lumo::LumoAppBase* app = App();
    if (!app)
        return;
    // Each volume box follows its slider: dragging music to 0 unchecks the music box, and any
    // value above 0 checks it.
    if (id == MUSIC_SLIDER)
    {
        app->SetMusicVolume(value);
        mMusicBox->SetChecked(value != 0, false);
    }
    else if (id == SOUND_SLIDER)
    {
        app->SetSfxVolume(value);
        // A click on the track lets the player hear the new volume; a drag waits for its release.
        if (!mSoundSlider->mDragging)
            GameScreens::PlayScreenSound(SOUND_MOUSE_CLICK);
        mSoundBox->SetChecked(value != 0, false);
    }
}

void OptionsDialog::CheckboxChecked(int id, bool checked)
{
    Lumo::LumoAppBase* app = App();
    if (!app)
        return;
    // Checking the windowed box while full screen is forced goes to the explanation instead, with
    // no sound or redraw here.
    if (id == WINDOWED_BOX && checked && app->mForceFullscreen)
    {
        ExplainNoWindowedMode();
        return;
    }
    MarkDirty();
    GameScreens::PlayScreenSound(SOUND_MOUSE_UP);
    switch (id)
    {
    case SOUND_BOX:
        // A box turns its volume fully off or to kVolumeOn and moves the slider to match.
        // Unchecking and rechecking therefore gives 0.85, not the volume set before.
        app->SetSfxVolume(checked ? kVolumeOn : 0);
        mSoundSlider->SetValue(checked ? kVolumeOn : 0);
        return;
    case MUSIC_BOX:
        app->SetMusicVolume(checked ? kVolumeOn : 0);
        mMusicSlider->SetValue(checked ? kVolumeOn : 0);
        return;
    case ASPECT_BOX:
        // Applies at once; Cancel puts back the value saved at construction.
        app->mAspectCorrection = checked;
        app->ReapplyScreenMode();
        return;
    default:
        // The window mode is applied by OK.
        return;
    }
}

void OptionsDialog::ExplainNoWindowedMode()
{
    Lumo::LumoAppBase* app = App();
    int desktopWidth = 0;
    int desktopHeight = 0;
    app->GetDesktopSize(&desktopWidth, &desktopHeight);
    const std::string header = app->GetString("IDS_NO_WINDOWED_MODE", "No Windowed Mode");
    const std::string ok = app->GetString("IDS_OK", "OK");
    // A window at least as tall as the desktop gets the "too large" message; otherwise the failure
    // is reported as a colour-depth problem.
    if (app->mHeight >= desktopHeight)
    {
        app->DoDialog(kNoWindowedModeDialog, true, header,
                      app->GetString("IDS_NO_WINDOWED_MODE_RES",
                                     "The window for Vell Ashmund is too large for your\n current Desktop Resolution."),
                      ok, BUTTONS_FOOTER)
            ->WaitForResult(true);
        // Within this branch, the offer to force the window comes only when the window height
        // equals the desktop height. A 768-pixel window on a 768-pixel desktop is offered; on a
        // 720-pixel desktop it is not.
        if (app->mHeight <= desktopHeight &&
            GameScreens::ShowConfirmBox(
                app->GetString("IDS_NO_WINDOWED_MODE_RES_FORCE", "Would you like to FORCE the game to WINDOWED MODE?"),
                nullptr))
        {
            // The box stays checked: OK opens the window.
            app->mForceFullscreen = false;
            GameScreens::PlayScreenSound(SOUND_MOUSE_UP);
            return;
        }
    }
    else
    {
        app->DoDialog(kNoWindowedModeDialog, true, header,
                      app->GetString("IDS_NO_WINDOWED_MODE_UNKNOWN",
                                     "Vell Ashmund has detected a problem while switching to windowed mode.\n Try "
                                     "resetting your desktop color depth to 16 or 32 bpp."),
                      ok, BUTTONS_FOOTER)
            ->WaitForResult(true);
    }
    // Every path that does not return above unchecks the box again, so OK keeps full screen.
    mWindowedBox->SetChecked(false, true);
}
} // namespace Dialogs
