/*
 * Runs the player profile screen, which chooses, creates and deletes the players kept in
 * ProfileDB, drawn from its own animation layout. SetMode shows each mode's layers and has
 * CreateButtons build a fresh set of buttons. Clicks pass through ButtonClick to ClickInMode,
 * which changes the database and then switches modes or closes. Standalone, the screen is a stage
 * actor that closes by popping the stage; laid over the main menu, it borrows the menu's exit
 * button and name layer and removes itself from its parent. It registers as modal when added and
 * is redrawn only when its Look changes.
 */
#include "game/screens/ProfileScreen.h"

#include "animation/AnimationDisplay.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/DeveloperMode.h"
#include "game/base/GameResources.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"
#include "game/base/dialogs/MessageBoxes.h"
#include "game/base/dialogs/PictureDialogs.h"
#include "game/screens/MainMenu.h"
#include "game/screens/MenuButtonWidget.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/ScreenHelpers.h"

#include <functional>

namespace
{
using GameState::ProfileDB;

// Where the current player's name is written on the main page.
constexpr int kCurrentNameTop = 81;

// The layers of each mode; every other mode layer is hidden.
const char* const kModeLayers[ProfileScreen::MODE_COUNT][2] = {
    {"Main", "ProfileName"},   {"New", "ProfileName"},    {"ForceNew", nullptr},
    {"ProfileDelete", "ProfileName"}, {"Change", "ProfileName"}, {"ForceChange", "ProfileName"},
};
// All of these are hidden before a mode's own layers are shown, so a switch never leaves the
// previous mode's layers visible.
const char* const kAllModeLayers[] = {"Main", "New", "ProfileName", "ForceNew", "ProfileDelete", "Change",
                                      "ForceChange"};

// A button of a mode at its top-left corner; with an own picture it shows that picture when over.
struct ButtonSpec
{
    int mMode;
    int mId;
    int mX, mY;
    // The address of the image variable, read when the button is made. The table therefore uses
    // whatever image the variable holds at that time, not its value at static initialisation.
    Lumo::Image* const* mOwnImage;
};
// The forced modes have no Back button, so the only ways out are Create or Accept. Buttons are
// added in table order.
const ButtonSpec kButtons[] = {
    {ProfileScreen::MODE_MAIN, ProfileScreen::BUTTON_CHANGE, 773, 120, &IMAGE_MENU_PROFILE_CHANGE_OVER},
    {ProfileScreen::MODE_MAIN, ProfileScreen::BUTTON_NEW, 797, 240, &IMAGE_MENU_PROFILE_NEW_OVER},
    {ProfileScreen::MODE_MAIN, ProfileScreen::BUTTON_DELETE, 755, 359, &IMAGE_MENU_PROFILE_DELETE_OVER},
    {ProfileScreen::MODE_MAIN, ProfileScreen::BUTTON_BACK, 896, 452, nullptr},
    {ProfileScreen::MODE_NEW, ProfileScreen::BUTTON_CREATE, 692, 476, nullptr},
    {ProfileScreen::MODE_NEW, ProfileScreen::BUTTON_BACK, 899, 476, nullptr},
    {ProfileScreen::MODE_FORCE_NEW, ProfileScreen::BUTTON_CREATE, 692, 476, nullptr},
    {ProfileScreen::MODE_PROFILE_DELETE, ProfileScreen::BUTTON_YES, 700, 473, nullptr},
    {ProfileScreen::MODE_PROFILE_DELETE, ProfileScreen::BUTTON_NO, 906, 473, nullptr},
    {ProfileScreen::MODE_CHANGE, ProfileScreen::BUTTON_ACCEPT, 701, 476, nullptr},
    {ProfileScreen::MODE_CHANGE, ProfileScreen::BUTTON_BACK, 902, 476, nullptr},
    {ProfileScreen::MODE_FORCE_CHANGE, ProfileScreen::BUTTON_ACCEPT, 701, 476, nullptr},
};

const char* const kNoRoomText = "There is room for five players only. To make a new player, delete one first.";

bool HasNameField(int mode)
{
    return mode == ProfileScreen::MODE_NEW || mode == ProfileScreen::MODE_FORCE_NEW;
}

bool HasSlots(int mode)
{
    return mode == ProfileScreen::MODE_CHANGE || mode == ProfileScreen::MODE_FORCE_CHANGE;
}

int AppWidth()
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 1024;
}

// Out of the tree now, deleted once the event that may be running in it is over.
template <typename WidgetType>
void Retire(std::unique_ptr<WidgetType>& widget)
{
    // Releasing empties the member in either case, so retiring an already retired member does
    // nothing.
    if (!widget)
        return;
    if (widget->mParent)
        widget->mParent->RemoveWidget(widget.get());
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SafeDeleteWidget(widget.release());
    else
        widget.reset();
}
} // namespace

ProfileScreen::ProfileScreen(int mode, bool standalone, GameScreens::MainMenu* owner)
    : mMode(mode >= 0 && mode < MODE_COUNT ? mode : MODE_MAIN),
      mStandalone(standalone),
      mOwner(owner),
      mDisplay(std::make_unique<LumoAnimation::CAnimationDisplay>())
{
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
    mDisplay->LoadFile("data/layouts/profilemenu_layout.xml");
    auto* callback =
        new LumoAnimation::MakeCustomDrawLayerCallback<ProfileScreen>(this, &ProfileScreen::DrawProfileName);
    // The callback is deleted here only when the display refuses it.
    if (!mDisplay->SetCustomDrawCallback("ProfileName", callback))
        delete callback;
    mHasAlpha = true;
    // A forced new player with players already present becomes a forced choice among them.
    if (mMode == MODE_FORCE_NEW && ProfileDB::Instance().GetUserCount() > 0)
        mMode = MODE_FORCE_CHANGE;
    // SetMode copies the current mode into mPreviousMode, so Back from the new-player page returns
    // to the mode the screen opened in.
    mPreviousMode = mMode;
    SetMode(mMode);
}

ProfileScreen::~ProfileScreen()
{
    RemoveAllWidgets(false, false);
}

void ProfileScreen::SetMode(int mode)
{
    if (mode < 0 || mode >= MODE_COUNT)
        mode = MODE_MAIN;
    // Back in MODE_NEW returns to this mode. Clearing the chosen name means Accept in a fresh
    // change list needs a new pick.
    mPreviousMode = mMode;
    mMode = mode;
    mChosenName.clear();
    for (const char* layer : kAllModeLayers)
        mDisplay->HideLayer(layer, true);
    // The stage's picture is this screen's own only where no menu lies below it.
    if (!mStandalone)
        mDisplay->HideLayer("StageBG", true);
    else
        mDisplay->HideLayer("ExitLayer", true);
    for (const char* layer : kModeLayers[mMode])
        if (layer)
            mDisplay->ShowLayer(layer, true);
    // The buttons are rebuilt on every switch, since each mode has its own set.
    CreateButtons();
}

void ProfileScreen::SetButtonImages(Lumo::ButtonWidget& button, Lumo::Image* image)
{
    button.mNormalImage = IMAGE_MENU_BUTTON_NONE;
    // Without an image of its own, a button uses the generic hover and press images. A disabled
    // button shows its own image, which is how the marked slot looks lit.
    button.mOverImage = image ? image : IMAGE_MENU_BUTTON_OVER;
    button.mDownImage = image ? image : IMAGE_MENU_BUTTON_DOWN;
    button.mDisabledImage = image ? image : IMAGE_MENU_BUTTON_DOWN;
}

void ProfileScreen::AddButton(int id, int x, int y, Lumo::Image* image)
{
    auto button = std::make_unique<Lumo::MenuButtonWidget>(id, this);
    SetButtonImages(*button, image);
    // The button is sized by its own image or by the generic hover image; a missing image gives a
    // 0-by-0 button.
    const Lumo::Image* size = image ? image : IMAGE_MENU_BUTTON_OVER;
    button->Resize(x, y, size ? size->GetWidth() : 0, size ? size->GetHeight() : 0);
    AddWidget(button.get());
    mButtons.push_back(std::move(button));
}

void ProfileScreen::AddSlots()
{
    Lumo::Image* image = IMAGE_MENU_PROFILE_CHANGE_OVER;
    const int width = image ? image->GetWidth() : 0;
    for (int i = 0; i < kSlotCount; ++i)
        AddButton(BUTTON_FIRST_SLOT + i, (AppWidth() + 689) / 2 - width / 2, 190 + 49 * i, image);
    MarkSlot(ProfileDB::Instance().GetCurrentUserName());
}

void ProfileScreen::MarkSlot(const std::string& name)
{
    // Only a slot that holds a player is marked: a player may be called "(empty)".
    ProfileDB& profiles = ProfileDB::Instance();
    const int count = profiles.GetUserCount();
    for (int i = 0; i < kSlotCount; ++i)
        if (Lumo::ButtonWidget* slot = FindButton(BUTTON_FIRST_SLOT + i))
            slot->SetDisabled(i < count && profiles.GetUserName(i) == name);
}

void ProfileScreen::CreateButtons()
{
    // Every child is detached first; the old buttons and the name field are then retired, not
    // deleted, because this may run inside one of their own click events.
    RemoveAllWidgets(false, false);
    for (auto& button : mButtons)
        Retire(button);
    mButtons.clear();
    Retire(mNameField);

    for (const ButtonSpec& spec : kButtons)
        if (spec.mMode == mMode)
            AddButton(spec.mId, spec.mX, spec.mY, spec.mOwnImage ? *spec.mOwnImage : nullptr);
    if (HasSlots(mMode))
        AddSlots();
    if (HasNameField(mMode))
    {
        mNameField = std::make_unique<Lumo::EditWidget>(0, this);
        mNameField->SetFont(FONT_PROFILE_LARGE);
        mNameField->SetText("Player");
        // The field is 1.3 times the font height, so a 20-pixel font gives 26. Without the font,
        // the height is 0.
        const int height = FONT_PROFILE_LARGE ? static_cast<int>(1.3 * FONT_PROFILE_LARGE->GetHeight()) : 0;
        mNameField->Resize(782, 266, mWidth, height);
        // Transparent background and outline let the layout's picture show behind the typed name.
        mNameField->SetColor(Lumo::EditWidget::COLOR_BKG, Lumo::Color(0, 0, 0, 0));
        mNameField->SetColor(Lumo::EditWidget::COLOR_OUTLINE, Lumo::Color(0, 0, 0, 0));
        AddWidget(mNameField.get());
    }
    if (!mStandalone && mOwner && mOwner->GetDisplay())
    {
        // Placed relative to this screen's own origin, so it lies over the menu's exit sprite.
        if (auto exit = Lumo::MenuButtonWidget::OverSprite(*mOwner->GetDisplay(), "ExitButton", BUTTON_EXIT, this,
                                                           mX, mY))
        {
            AddWidget(exit.get());
            mButtons.push_back(std::move(exit));
        }
    }
    // Focus goes to the new field when there is one, so typing reaches it without a click.
    if (mWidgetManager)
        mWidgetManager->SetFocus(mNameField ? static_cast<Lumo::Widget*>(mNameField.get()) : this);
}

Lumo::ButtonWidget* ProfileScreen::FindButton(int id)
{
    for (const auto& button : mButtons)
        if (button->mId == id)
            return button.get();
    return nullptr;
}

void ProfileScreen::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // Modal while added, so input stays on this screen. RemovedFromManager undoes this.
    manager->AddModalWidget(this);
    // Typed characters reach the name field, or the screen's own keys.
    mWantsFocus = true;
    manager->SetFocus(mNameField ? static_cast<Lumo::Widget*>(mNameField.get()) : this);
}

void ProfileScreen::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    manager->RemoveModalWidget(this);
    // A standalone screen deletes itself once removed; one laid over the menu stays owned by the
    // menu.
    if (mStandalone && manager->mApp)
        manager->mApp->SafeDeleteWidget(this);
}

void ProfileScreen::UpdateFraction(float fraction)
{
    mDisplay->Update(fraction);
    // Drawn again only when what it shows has changed, looked at every fifth tick: a screen
    // standing still costs nothing. A look it cannot read is always drawn.
    if (mUpdateCount % 5 != 0 || mUpdateCount == mLookedAt)
        return;
    // Recorded so that several UpdateFraction calls within one tick compare the look only once.
    // Looks are taken on ticks 0, 5, 10 and so on.
    mLookedAt = mUpdateCount;
    if (GameScreens::TakeNewLook(Look(), mShownLook))
        MarkDirty();
}

std::vector<double> ProfileScreen::Look()
{
    std::vector<double> look;
    // An unreadable display gives an empty look.
    if (!GameScreens::AddDisplayLook(*mDisplay, look))
        return {};
    // The names drawn (the owner's name layer writes the current one).
    ProfileDB& profiles = ProfileDB::Instance();
    // Joining the names with line breaks and hashing them means that adding, deleting or selecting
    // a player, or picking one to delete, changes the look; the mode is added so that a switch
    // changes it too.
    std::string names = profiles.GetCurrentUserName() + '\n' + mNameToDelete;
    for (int i = 0; i < kSlotCount; ++i)
        names += '\n' + profiles.GetUserName(i);
    look.insert(look.end(), {double(mMode), double(std::hash<std::string>()(names))});
    return look;
}

void ProfileScreen::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope state(g);
    mDisplay->Draw(g);
}

void ProfileScreen::WriteCentred(Lumo::Graphics* g, const Lumo::Rect& area, Lumo::Font* font, const std::string& text,
                                 const std::vector<TextPass>& passes)
{
    Lumo::GraphicsStateScope state(g);
    g->mWriteColoredString = false;
    g->SetFont(font);
    for (const TextPass& pass : passes)
    {
        g->SetColor(pass.mColor);
        // Each pass draws the same text shifted diagonally by its offset, so later passes cover
        // earlier ones.
        g->WriteWordWrapped(Lumo::Rect(area.mX + pass.mOffset, area.mY + pass.mOffset, area.mWidth, area.mHeight), text,
                            -1, 0);
    }
}

void ProfileScreen::DrawOutlinedText(Lumo::Graphics* g, const Lumo::Rect& area, Lumo::Font* font,
                                     const std::string& text)
{
    // Black copies at -2 and +2 with white on top give the name a dark edge.
    WriteCentred(g, area, font, text,
                 {{-2, Lumo::Color(0, 0, 0)}, {2, Lumo::Color(0, 0, 0)}, {0, Lumo::Color(255, 255, 255)}});
}

void ProfileScreen::FormatCurrentName(Lumo::Graphics* g, const Lumo::Rect& area, Lumo::Font* font,
                                      const std::string& text)
{
    // The name is framed in chevrons, for example "<< Ann >>", and drawn once in black.
    WriteCentred(g, area, font, "<< " + text + " >>", {{0, Lumo::Color(0, 0, 0)}});
}

void ProfileScreen::DrawProfileName(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope state(g);
    g->mWriteColoredString = false;
    ProfileDB& profiles = ProfileDB::Instance();
    const int width = AppWidth();
    switch (mMode)
    {
    case MODE_MAIN:
        // On its label a few rows below the tabs, which end at y 73: drawn higher it would stand
        // under them.
        DrawOutlinedText(g, Lumo::Rect(700, kCurrentNameTop, width - 700, 30), FONT_PROFILE_LARGE,
                         profiles.GetCurrentUserName());
        break;
    case MODE_PROFILE_DELETE:
        DrawOutlinedText(g, Lumo::Rect(675, 238, width - 675, 30), FONT_PROFILE_LARGE, mNameToDelete);
        break;
    case MODE_CHANGE:
    case MODE_FORCE_CHANGE:
        // A free slot reads "(empty)" in the same frame.
        for (int i = 0; i < kSlotCount; ++i)
            FormatCurrentName(g, Lumo::Rect(702, 197 + 49 * i, width - 702, 30), FONT_PROFILE, profiles.GetUserName(i));
        break;
    default:
        break;
    }
    // The menu's name layer is drawn over this screen, so the current player stays visible there
    // too.
    if (mOwner && mOwner->GetDisplay())
        if (LumoAnimation::CSpriteLayer* name = mOwner->GetDisplay()->GetLayer("ProfileName"))
            name->Draw(g);
}

bool ProfileScreen::AllowChar(int id, char ch)
{
    // Refuses a character once the name reaches kMaxNameLength; with no field, everything is
    // allowed.
    return !mNameField || static_cast<int>(mNameField->mString.size()) < kMaxNameLength;
}

void ProfileScreen::ButtonMouseEnter(int id)
{
    GameScreens::PlayScreenSound(SOUND_MOUSE_OVER);
}

void ProfileScreen::KeyChar(char ch)
{
    // A debug key: a player could otherwise leave the forced modes without a profile.
    if (ch == 'n' && Lumo::DeveloperMode())
        SetMode((mMode + 1) % MODE_COUNT);
}

bool ProfileScreen::Settled() const
{
    // Standalone, the stage decides; laid over the menu, the screen acts whenever it is in a
    // widget manager.
    if (mStandalone)
        return GameScreens::StageSettledFor(this);
    return mWidgetManager != nullptr;
}

void ProfileScreen::Close()
{
    // Standalone, it leaves by popping the stage. Over the menu it detaches itself and resets to
    // the main page, so the next opening starts there.
    if (mStandalone)
    {
        GameTheater::Stage::Instance().PopActor(0, -1);
        return;
    }
    if (mParent)
        mParent->RemoveWidget(this);
    SetMode(MODE_MAIN);
}

void ProfileScreen::OpenOptions()
{
    Lumo::LumoAppBase* app = Lumo::gLumoApp;
    if (!app)
        return;
    // Passes the menu as owner, so the options dialog can show the menu's exit button and name.
    auto* options = new Dialogs::OptionsDialog(1, mOwner);
    app->AddDialogObject(options);
    options->WaitForResult(true);
}

void ProfileScreen::MouseUpButton(int x, int y, int button, int clickCount)
{
    // Only the overlay has these areas. The forced modes ignore them, so a player cannot leave
    // without a profile.
    if (mStandalone || mMode == MODE_FORCE_NEW || mMode == MODE_FORCE_CHANGE || !Settled())
        return;
    if (mCloseArea.Contains(x, y))
    {
        Close();
    }
    else if (mOptionsArea.Contains(x, y))
    {
        // Closes first so the options dialog opens over the menu, not over this screen.
        Close();
        GameScreens::PlayScreenSound(SOUND_MOUSE_UP);
        OpenOptions();
    }
}

void ProfileScreen::ButtonClick(int id)
{
    if (!Settled())
        return;
    // Exit is handled before the click sound, so leaving plays none here.
    if (id == BUTTON_EXIT)
    {
        if (mStandalone)
        {
            GameTheater::Stage::Instance().PopActor(0, -1);
            return;
        }
        Close();
        if (mOwner)
            mOwner->ButtonClick(GameScreens::MainMenu::BUTTON_EXIT);
        return;
    }
    GameScreens::PlayScreenSound(SOUND_MOUSE_UP);
    ClickInMode(id);
}

void ProfileScreen::ClickInMode(int id)
{
    ProfileDB& profiles = ProfileDB::Instance();
    // Blanks around a name are not part of it; a name of blanks only is no name.
    const std::string name = ProfileDB::CleanName(mNameField ? mNameField->mString : std::string());
    if (HasSlots(mMode) && id >= BUTTON_FIRST_SLOT && id < BUTTON_FIRST_SLOT + kSlotCount)
    {
        // A slot past the players is free, whatever a player may be called.
        const int slot = id - BUTTON_FIRST_SLOT;
        // A slot past the players opens the new-player page. With three players, slot index 3 goes
        // there, and Back returns to the change list through mPreviousMode.
        if (slot >= profiles.GetUserCount())
        {
            SetMode(MODE_NEW);
            return;
        }
        // Picking only marks the player; the selection takes effect on Accept.
        mChosenName = profiles.GetUserName(slot);
        MarkSlot(mChosenName);
        return;
    }
    switch (mMode)
    {
    case MODE_MAIN:
        if (id == BUTTON_BACK)
            Close();
        else if (id == BUTTON_CHANGE)
            SetMode(MODE_CHANGE);
        else if (id == BUTTON_NEW)
        {
            // A new player is allowed only while a slot is free. When all slots are full, the
            // message is shown and the change list opens instead.
            if (profiles.GetUserCount() < kSlotCount)
            {
                SetMode(MODE_NEW);
            }
            else
            {
                GameScreens::ShowMessageBox(kNoRoomText, this);
                SetMode(MODE_CHANGE);
            }
        }
        else if (id == BUTTON_DELETE)
        {
            // Taken before the switch, since SetMode clears the chosen name but keeps this one.
            mNameToDelete = profiles.GetCurrentUserName();
            SetMode(MODE_PROFILE_DELETE);
        }
        return;
    case MODE_NEW:
        if (id == BUTTON_BACK)
            SetMode(mPreviousMode);
        else if (id == BUTTON_CREATE && !name.empty())
        {
            // A player made but not yet written to the file is still made: the file is
            // written again at exit.
            if (!profiles.GetUserFolder(name).empty())
            {
                new GameScreens::ProfileExistsDlg(nullptr);
            }
            else
            {
                profiles.NewUser(name);
                Close();
            }
        }
        return;
    case MODE_FORCE_NEW:
        if (id == BUTTON_CREATE && !name.empty())
        {
            // Also selected, because the forced mode means no one is current.
            profiles.NewUser(name);
            profiles.SelectUser(name);
            Close();
        }
        return;
    case MODE_PROFILE_DELETE:
        if (id == BUTTON_YES)
        {
            // After a deletion the choice is always forced: with no players left the screen goes
            // to forced new, and otherwise to forced change, neither of which has a Back button.
            profiles.DeleteUser(mNameToDelete);
            SetMode(profiles.GetUserCount() == 0 ? MODE_FORCE_NEW : MODE_FORCE_CHANGE);
        }
        else if (id == BUTTON_NO)
        {
            SetMode(MODE_MAIN);
        }
        return;
    case MODE_CHANGE:
    case MODE_FORCE_CHANGE:
        // Back returns to the main page only when a player is current; otherwise a dialog says
        // none is selected.
        if (id == BUTTON_BACK && mMode == MODE_CHANGE)
        {
            if (!profiles.HasCurrentUser())
                new GameScreens::NoProfileSelectedDlg(nullptr);
            else
                SetMode(MODE_MAIN);
        }
        else if (id == BUTTON_ACCEPT)
        {
            // Accept with nothing picked changes nothing while a player is current.
            if (!mChosenName.empty())
            {
                profiles.SelectUser(mChosenName);
                if (mMode == MODE_CHANGE)
                    SetMode(MODE_MAIN);
                else
                    Close();
            }
            else if (!profiles.HasCurrentUser())
            {
                new GameScreens::NoProfileSelectedDlg(nullptr);
            }
        }
        return;
    default:
        return;
    }
}
