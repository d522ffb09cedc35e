/*
 * The main menu screen. A layout file drives the artwork through an animation display, with menu
 * buttons laid over its named sprites and a custom-drawn layer for the current profile's name.
 * Update reads the screen's look every fifth tick and redraws only when it changed, and every
 * twentieth tick it sets the bonus-lock and progress layers from the profile database. Button and
 * dialog clicks do nothing until the stage has settled; then they open dialogs, reset or start a
 * game, or put another actor on the stage. Destroying the menu records the last user and commits
 * the profiles.
 */
#include "game/screens/MainMenu.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/MusicInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/GamePointer.h"
#include "game/base/GameServices.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"
#include "game/base/dialogs/PictureDialogs.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/screens/CreditScreen.h"
#include "game/screens/MenuButtonWidget.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/ProfileScreen.h"
#include "game/screens/ScreenHelpers.h"

#include <functional>
#include <string>

namespace GameScreens
{
namespace
{
constexpr int kKeyEscape = 27;
// The button id a picture dialog reports for yes; DialogButtonClick ignores every other answer.
constexpr int kDialogYes = 1000;
// The picture dialogs' ids the menu answers.
constexpr int kConfirmNewGame = 0;
constexpr int kConfirmExit = 1;
constexpr int kRestartGame = 6;

// Used when there is no app, and as the fallback text passed to GetString.
const char* const kDefaultCopyright = "Copyright (c) QuivGames. All rights reserved.";
// How far the copyright line keeps from the bottom and right edges.
constexpr int kCopyrightMargin = 4;

Lumo::LumoAppBase* App()
{
    return Lumo::gLumoApp;
}

GameState::ProfileDB& Profiles()
{
    return GameState::ProfileDB::Instance();
}
} // namespace

MainMenu::MainMenu() : mDisplay(std::make_unique<LumoAnimation::CAnimationDisplay>())
{
    mDisplay->LoadFile("data/layouts/mainmenu_layout.xml");
    // A callback the display refuses is deleted here, since nothing else holds it.
    auto* callback = new LumoAnimation::MakeCustomDrawLayerCallback<MainMenu>(this, &MainMenu::DrawProfileName);
    if (!mDisplay->SetCustomDrawCallback("ProfileName", callback))
        delete callback;
    // CaseClosed starts hidden; RefreshLayers later decides it from the profile.
    mDisplay->HideLayer("CaseClosed", true);
    if (Lumo::LumoAppBase* app = App())
        Resize(0, 0, app->mWidth, app->mHeight);
    CreateButtons();
    // The profile screen is built now, but only the profile button adds it to the widget tree.
    mProfileScreen = std::make_unique<ProfileScreen>(ProfileScreen::MODE_MAIN, false, this);
}

MainMenu::~MainMenu()
{
    mHighlights.clear();
    // Children are detached before mButtons destroys the button widgets, so the tree keeps no
    // pointer to a deleted button.
    RemoveAllWidgets(false, false);
    mButtons.clear();
    // Every destruction of the menu writes the current user as the last one and commits the
    // profiles.
    if (Lumo::LumoAppBase* app = App())
        app->RegistryWriteString("LastUser", Profiles().GetCurrentUserName());
    Profiles().Commit();
    // The profile screen's exit button shows a picture of the display's.
    mProfileScreen.reset();
    mDisplay.reset();
}

void MainMenu::CreateButtons()
{
    const struct
    {
        const char* mSprite;
        int mId;
    } buttons[] = {{"ExitButton", BUTTON_EXIT},
                   {"ContinueGameButton", BUTTON_CONTINUE},
                   {"NewGameButton", BUTTON_NEW_GAME},
                   {"BonusButton", BUTTON_BONUS},
                   {"CreditsButton", BUTTON_CREDITS}};
    // A spec for which OverSprite returns nothing adds no button, so the menu can hold fewer than
    // five.
    for (const auto& spec : buttons)
    {
        if (auto button = Lumo::MenuButtonWidget::OverSprite(*mDisplay, spec.mSprite, spec.mId, this))
        {
            AddWidget(button.get());
            mButtons.push_back(std::move(button));
        }
    }
}

Lumo::MenuButtonWidget* MainMenu::FindMenuButton(int id)
{
    // Only direct children are searched, and the first match wins; FindButton below also matches
    // menu buttons, as any ButtonWidget.
    for (Lumo::Widget* child : mWidgets)
        if (auto* button = dynamic_cast<Lumo::MenuButtonWidget*>(child); button && button->mId == id)
            return button;
    return nullptr;
}

Lumo::ButtonWidget* MainMenu::FindButton(int id)
{
    for (Lumo::Widget* child : mWidgets)
        if (auto* button = dynamic_cast<Lumo::ButtonWidget*>(child); button && button->mId == id)
            return button;
    return nullptr;
}

LumoAnimation::CAnimationDisplay* MainMenu::GetDisplay()
{
    return mDisplay.get();
}

void MainMenu::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    Lumo::LumoAppBase* app = App();
    if (!app)
        return;
    Resize(0, 0, app->mWidth, app->mHeight);
    // Coming back over a screen that left the theme playing keeps it where it is.
    if (Lumo::MusicInterface* music = app->mMusicInterface.get(); music && !music->IsPlaying(kMenuMusic))
    {
        // Other tracks fade out while the menu theme fades in.
        music->FadeOutAll(true, 0.004);
        music->FadeIn(kMenuMusic, -1, 0.002, false);
    }
    // The menu takes keyboard focus so Esc reaches KeyUp, and leaves the pointer to the game's own
    // drawing.
    mWantsFocus = true;
    manager->SetFocus(this);
    app->SetCursor(GameTheater::kCursorDrawnByGame);
}

void MainMenu::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    Lumo::LumoAppBase* app = App();
    // Leaving fades the theme out only if it is still playing.
    if (Lumo::MusicInterface* music = app ? app->mMusicInterface.get() : nullptr; music && music->IsPlaying(kMenuMusic))
        music->FadeOut(kMenuMusic, true, 0.004);
}

// The look is the display's own look, then a hash of the user name, the cursor, and whether the
// mouse is inside with its position. A new user, cursor or mouse position changes it, which makes
// Update redraw. A display look that cannot be read gives an empty vector.
std::vector<double> MainMenu::Look()
{
    std::vector<double> look;
    if (!AddDisplayLook(*mDisplay, look))
        return {};
    look.push_back(static_cast<double>(std::hash<std::string>()(Profiles().GetCurrentUserName())));
    if (Lumo::LumoAppBase* app = App())
        look.push_back(double(app->GetCursor()));
    Lumo::Point mouse;
    const bool in = GameTheater::MousePosition(mouse);
    look.insert(look.end(), {in ? 1.0 : 0.0, double(mouse.mX), double(mouse.mY)});
    return look;
}

void MainMenu::Update()
{
    Widget::Update();
    // The glow follows the mouse here too, so the look read below holds it where it is drawn.
    GameTheater::CentreMouseLayer(*mDisplay, GetAbsolutePosition());
    // Every fifth tick the menu is drawn again, but only when what it shows has changed since:
    // a menu standing still costs nothing. A look it cannot read is always drawn.
    if (mUpdateCount % 5 == 0 && TakeNewLook(Look(), mShownLook))
        MarkDirty();
    // Every twentieth tick the layers follow the profile, so a change made elsewhere shows within
    // 20 ticks.
    if (mUpdateCount % 20 == 0)
        RefreshLayers();
}

void MainMenu::RefreshLayers()
{
    GameState::ProfileDB& profiles = Profiles();
    if (profiles.GetBool("USER_BONUS_UNLOCKED", false))
    {
        // The locked bonus stays clickable: it then explains how to open it.
        if (Lumo::ButtonWidget* bonus = FindButton(BUTTON_BONUS))
            bonus->mDisabled = false;
        // BonusLock is hidden when the bonus is unlocked and shown otherwise; this code never
        // disables the button.
        mDisplay->HideLayer("BonusLock", true);
    }
    else
    {
        mDisplay->ShowLayer("BonusLock", true);
    }
    // A completed game shows CaseClosed and hides InProgress, whatever the save state.
    if (profiles.GetBool("User_Game_Completed", false))
    {
        mDisplay->ShowLayer("CaseClosed", true);
        mDisplay->HideLayer("InProgress", true);
        return;
    }
    mDisplay->HideLayer("CaseClosed", true);
    // In progress means a save flag or a level above 0; ButtonClick uses the same test to decide
    // whether New Game asks first.
    if (profiles.GetBool("USER_HAS_SAVE", false) || profiles.GetInt("User_Current_Level", 0) > 0)
        mDisplay->ShowLayer("InProgress", true);
    else
        mDisplay->HideLayer("InProgress", true);
}

void MainMenu::UpdateFraction(float fraction)
{
    mDisplay->Update(fraction);
}

void MainMenu::Draw(Lumo::Graphics* g)
{
    g->SetColor(Lumo::Color(0, 0, 0));
    g->FillRect(0, 0, mWidth, mHeight);
    // Centred again right before drawing, so the glow matches the pointer even between Updates.
    GameTheater::CentreMouseLayer(*mDisplay, GetAbsolutePosition());
    mDisplay->Draw(g);
    DrawCopyright(g);
    DeferOverlay(4);
}

void MainMenu::DrawCopyright(Lumo::Graphics* g)
{
    if (!FONT_ARIAL_14)
        return;
    Lumo::LumoAppBase* app = App();
    const std::string text = app ? app->GetString("IDS_COPYRIGHT", kDefaultCopyright) : kDefaultCopyright;
    g->SetFont(FONT_ARIAL_14);
    // Set in from the corner: flush with the edges, the descenders and the closing full stop
    // would touch them and lose their black ring.
    const int height = FONT_ARIAL_14->GetHeight();
    // The rectangle stops kCopyrightMargin short of the right edge, and its bottom sits the same
    // distance above the window's bottom.
    const Lumo::Rect line(0, mHeight - height - kCopyrightMargin, mWidth - kCopyrightMargin, height);
    g->SetColor(Lumo::Color(0, 0, 0));
    // Four black copies, each one pixel off on a diagonal, form the outline; the white text goes
    // on top.
    for (const Lumo::Point offset : {Lumo::Point(1, -1), Lumo::Point(1, 1), Lumo::Point(-1, -1), Lumo::Point(-1, 1)})
        g->WriteWordWrapped(Lumo::Rect(line.mX + offset.mX, line.mY + offset.mY, line.mWidth, line.mHeight), text, -1, 1);
    g->SetColor(Lumo::Color(255, 255, 255));
    g->WriteWordWrapped(line, text, -1, 1);
}

void MainMenu::DrawOverlay(Lumo::Graphics* g)
{
    GameTheater::DrawGamePointer(g, IMAGE_CURSOR_POINTER, GetAbsolutePosition());
}

void MainMenu::DrawProfileName(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope state(g);
    g->mWriteColoredString = false;
    g->SetFont(FONT_PROFILE);
    const std::string name = Profiles().GetCurrentUserName();
    // A fixed box 30 high from 729, 716 to the menu's right edge.
    const Lumo::Rect area(729, 716, mWidth - 729, 30);
    const struct
    {
        int mX, mY;
        Lumo::Color mColor;
    } passes[] = {{1, 1, Lumo::Color(255, 255, 255)}, {-1, -1, Lumo::Color(255, 255, 255)}, {0, 0, Lumo::Color(0, 0, 0)}};
    // Two white copies offset diagonally, then the black name over them.
    for (const auto& pass : passes)
    {
        g->SetColor(pass.mColor);
        g->WriteWordWrapped(Lumo::Rect(area.mX + pass.mX, area.mY + pass.mY, area.mWidth, area.mHeight), name, -1, -1);
    }
}

Lumo::SharedImageHandle MainMenu::MakeHighlightImage(Lumo::Image* image)
{
    Lumo::LumoAppBase* app = App();
    if (!image || !app)
        return Lumo::SharedImageHandle();
    // The counter makes each shared-image name unique, so every call gets a new image rather than
    // an earlier one.
    static int sHighlightCount = 0;
    Lumo::SharedImageHandle handle = app->GetSharedImage("!highlightimage" + std::to_string(++sHighlightCount), "");
    Lumo::MemoryImage* highlight = handle.GetMemoryImage();
    // Without a memory image the handle is returned as it is and is not kept in mHighlights.
    if (!highlight)
        return handle;
    highlight->Create(image->GetWidth(), image->GetHeight());
    Lumo::Graphics g(highlight);
    // Drawn once normally and once additively over itself, so each colour roughly doubles, up to
    // the maximum.
    g.DrawImage(image, 0, 0);
    g.SetDrawMode(Lumo::DrawModeAdditive);
    g.DrawImage(image, 0, 0);
    // The menu keeps every highlight handle until it is destroyed.
    mHighlights.push_back(handle);
    return handle;
}

void MainMenu::KeyUp(int key)
{
    // Esc takes the exit button's path, so it also waits for the stage to settle and asks for
    // confirmation.
    if (key == kKeyEscape)
        ButtonClick(BUTTON_EXIT);
}

void MainMenu::MouseMove(int x, int y)
{
    // Over the menu itself the menu draws the pointer. A question's buttons show the hand while
    // hovered and the plain pointer when left, which would otherwise stand for good.
    if (Lumo::LumoAppBase* app = App(); app && app->GetCursor() != GameTheater::kCursorDrawnByGame)
        app->SetCursor(GameTheater::kCursorDrawnByGame);
}

void MainMenu::MouseDownButton(int x, int y, int button, int clickCount)
{
    // Only the options and profile areas play the press sound; the release does the work.
    if (mOptionsArea.Contains(x, y) || mProfileArea.Contains(x, y))
        PlayScreenSound(SOUND_MOUSE_CLICK);
}

void MainMenu::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mOptionsArea.Contains(x, y))
    {
        // On an unsettled stage the release is dropped without a sound.
        if (!Settled())
            return;
        PlayScreenSound(SOUND_MOUSE_UP);
        OpenOptions();
    }
    else if (mProfileArea.Contains(x, y))
    {
        // The profile area goes through ButtonClick, which does its own settled check and sound.
        ButtonClick(BUTTON_PROFILE);
    }
}

bool MainMenu::Settled() const
{
    return StageSettledFor(this);
}

void MainMenu::OpenOptions()
{
    Lumo::LumoAppBase* app = App();
    if (!app)
        return;
    auto* options = new Dialogs::OptionsDialog(1, this);
    app->AddDialogObject(options);
    options->WaitForResult(true);
}

void MainMenu::StartGame()
{
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        services->StartGame();
}

void MainMenu::ResetProfile(bool keepShells)
{
    GameState::ProfileDB& profiles = Profiles();
    const bool bonus = profiles.GetBool("USER_BONUS_UNLOCKED", false);
    // The values are read before the reset wipes them. The bonus unlock always survives; shells
    // survive only with keepShells and a count above 0.
    const int shells = keepShells ? profiles.GetInt("User_Shells_Collected", 0) : 0;
    profiles.ResetCurrentUser();
    profiles.ClearUserFolder(std::string());
    if (bonus)
        profiles.SetBool("USER_BONUS_UNLOCKED", true);
    if (shells > 0)
        profiles.SetInt("User_Shells_Collected", shells);
}

void MainMenu::ButtonClick(int id)
{
    if (!Settled())
        return;
    PlayScreenSound(SOUND_MOUSE_UP);
    GameState::ProfileDB& profiles = Profiles();
    // Without a current user, Continue does nothing and New Game opens a dialog.
    const bool noPlayer = profiles.GetCurrentUserName().empty();
    switch (id)
    {
    case BUTTON_CONTINUE:
        if (noPlayer)
            return;
        // Dialogs are made with new and not stored here; their answers come back to
        // DialogButtonClick by dialog id.
        if (profiles.GetBool("User_Game_Completed", false))
            new RestartGameDlg(this);
        else
            StartGame();
        return;
    case BUTTON_OPTIONS:
        OpenOptions();
        return;
    case BUTTON_EXIT:
        new ConfirmExitGameDlg(this);
        return;
    case BUTTON_CREDITS:
        GameTheater::Stage::Instance().SetActor("Credits", new Credits::CreditScreen(), nullptr, true, -1);
        return;
    case BUTTON_PROFILE:
    {
        // The profile screen joins the menu's manager, or the app's when the menu has none, and
        // only when it is in none yet, so it is never added twice.
        Lumo::WidgetManager* manager = mWidgetManager ? mWidgetManager : (App() ? App()->mWidgetManager.get() : nullptr);
        if (manager && !mProfileScreen->mWidgetManager)
            manager->AddWidget(mProfileScreen.get());
        return;
    }
    case BUTTON_NEW_GAME:
        // A game in progress asks for confirmation first; a fresh profile is reset keeping its
        // shells and started at once.
        if (noPlayer)
            new NoProfileSelectedDlg(this);
        else if (profiles.GetBool("USER_HAS_SAVE", false) || profiles.GetInt("User_Current_Level", 0) > 0)
            new ConfirmNewGameDlg(this);
        else
        {
            ResetProfile(true);
            StartGame();
        }
        return;
    case BUTTON_BONUS:
        // The bonus room opens only when unlocked; otherwise a dialog shows instead.
        if (profiles.GetBool("USER_BONUS_UNLOCKED", false))
            GameTheater::Stage::Instance().SetActor("Bonus", new ShootOutGameRoom(), nullptr, true, 1);
        else
            new BonusScreenDlg(this);
        return;
    default:
        return;
    }
}

void MainMenu::DialogButtonPress(int dialogId, int buttonId)
{
    // Any dialog button press plays the click, whether or not the stage has settled.
    PlayScreenSound(SOUND_MOUSE_CLICK);
}

void MainMenu::DialogButtonClick(int dialogId, int buttonId)
{
    if (!Settled())
        return;
    PlayScreenSound(SOUND_MOUSE_UP);
    if (buttonId != kDialogYes)
        return;
    switch (dialogId)
    {
    case kConfirmNewGame:
        // Confirming a new game drops the shells too, unlike a restart after a completed game.
        ResetProfile(false);
        StartGame();
        return;
    case kConfirmExit:
        // The menu leaves the stage at once, which ends the program.
        GameTheater::Stage::Instance().PopActor(0, 0);
        return;
    case kRestartGame:
        ResetProfile(true);
        StartGame();
        return;
    default:
        return;
    }
}
} // namespace GameScreens
