/*
 * Runs the in-room heads-up display. It owns the drawer panel and the Menu, Hint and shell-counter
 * buttons, lays them out, and sends their clicks to the game's services. In inventory mode the
 * Menu and counter buttons start lowered by kSlideDown. They slide 2 pixels per Update: up when
 * the pointer rests on Menu, and back down after a spell away. mSlideState holds the direction (0
 * idle, 1 up, 2 down), and mSlideOffset holds the shift that PlaceButtons applies. Queued notices
 * are taken one per Update, only while no slide runs; the Hint button fills from the bottom as its
 * charge grows and flashes once when full.
 */
#include "game/rooms/GameHUD.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/ProfileDB.h"
#include "game/base/dialogs/PictureDialogs.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/TextOverButtonWidget.h"

#include <algorithm>
#include <cstdio>

namespace GameScreens
{
namespace
{
// Rows of the Menu and shell-counter buttons at slide offset 0; mSlideOffset is added to both.
constexpr int kMenuY = 601;
constexpr int kBonusY = 684;
constexpr int kBonusTotal = 40;

GameState::MasterGameState* GameStateNow()
{
    Lumo::GameServices* services = Lumo::GetGameServices();
    return services ? services->GetGameState() : nullptr;
}

bool GamePaused()
{
    GameState::MasterGameState* state = GameStateNow();
    return state && state->IsPaused();
}

void PlayHudSound(int sound)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(sound);
}

std::string String(const std::string& id, const std::string& fallback)
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetString(id, fallback) : fallback;
}

std::string BonusCaption()
{
    char text[32];
    // Collected shells over kBonusTotal, padded to two digits: 7 shells give "07/40".
    std::snprintf(text, sizeof text, "%02d/%d", GameState::ProfileDB::Instance().GetInt("User_Shells_Collected", 0),
                  kBonusTotal);
    return text;
}

template <class Button>
std::unique_ptr<Button> MakeButton(int id, Lumo::ButtonListener* listener, Lumo::Image* normal, Lumo::Image* over,
                                   Lumo::Image* down, const std::string& caption)
{
    auto button = std::make_unique<Button>(id, listener);
    button->mNormalImage = normal;
    button->mOverImage = over;
    button->mDownImage = down;
    button->mCaption = caption;
    return button;
}

int ImageWidth(Lumo::Image* image) { return image ? image->GetWidth() : 0; }
int ImageHeight(Lumo::Image* image) { return image ? image->GetHeight() : 0; }
} // namespace

GameHUD::GameHUD()
{
    // Falls back to 1024x768 when no application object exists.
    const int width = Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 1024;
    const int height = Lumo::gLumoApp ? Lumo::gLumoApp->mHeight : 768;
    Resize(0, 0, width, height);
    Init();
    mMouseVisible = false;
    mWantsFocus = false;
}

GameHUD::~GameHUD()
{
    // Detaches the child widgets before the unique_ptr members destroy them after this body.
    RemoveAllWidgets(false);
}

void GameHUD::Init()
{
    mDrawer = std::make_unique<DrawerWidget>();
    AddWidget(mDrawer.get());

    mMenu = MakeButton<TextOverButtonWidget>(kMenu, this, IMAGE_ROOM_GUI_VELL_MENU_BUTTON,
                                             IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEOVER,
                                             IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEDOWN,
                                             String("IDS_MENU_BUTTON_OVER", "Menu"));
    Lumo::Image* menu = IMAGE_ROOM_GUI_VELL_MENU_BUTTON;
    mMenu->Resize(mWidth - ImageWidth(menu) - 5, mSlideOffset + kMenuY, ImageWidth(menu), ImageHeight(menu));
    AddWidget(mMenu.get());

    mHint = MakeButton<HintButtonWidget>(kHint, this, IMAGE_ROOM_GUI_VELL_HINT_BUTTON,
                                         IMAGE_ROOM_GUI_VELL_HINT_BUTTON_MOUSEOVER,
                                         IMAGE_ROOM_GUI_VELL_HINT_BUTTON_MOUSEDOWN, String("IDS_HINT_BUTTON_OVER", "Hint"));
    Lumo::Image* hint = IMAGE_ROOM_GUI_VELL_HINT_BUTTON;
    // mFullY is the row of the fully charged button, 33 pixels above the bottom; while charging,
    // UpdateHintMeter puts the button below it.
    mHint->mFullY = mHeight - ImageHeight(hint) - 33;
    mHint->Resize(0, mHint->mFullY, ImageWidth(hint), ImageHeight(hint));
    mHint->SetVisible(false);
    AddWidget(mHint.get());

    mBonus = MakeButton<TextOverButtonWidget>(kBonus, this, IMAGE_ROOM_GUI_MAP_BUTTON, IMAGE_ROOM_GUI_MAP_BUTTON_OVER,
                                              IMAGE_ROOM_GUI_MAP_BUTTON_DOWN, BonusCaption());
    Lumo::Image* bonus = IMAGE_ROOM_GUI_MAP_BUTTON;
    mBonus->Resize(mWidth - ImageWidth(bonus) - 5, mSlideOffset + kBonusY, ImageWidth(bonus), ImageHeight(bonus));
    AddWidget(mBonus.get());
}

void GameHUD::PlaceButtons()
{
    if (mMenu)
        mMenu->Move(mMenu->mX, mSlideOffset + kMenuY);
    if (mBonus)
        mBonus->Move(mBonus->mX, mSlideOffset + kBonusY);
}

// The slide waits while its next step would carry a button away from a pointer resting on it:
// the Menu button, 52 pixels high, rises 78, so the player who aimed at it would otherwise click
// the shell counter that rises into its place (and lowering would bring the Menu button under a
// pointer aimed at the counter).
bool GameHUD::SlideLeavesPointer(int offset)
{
    if (!mWidgetManager)
        return false;
    const struct
    {
        TextOverButtonWidget* mButton;
        int mY;
    } buttons[] = {{mMenu.get(), offset + kMenuY}, {mBonus.get(), offset + kBonusY}};
    for (const auto& b : buttons)
    {
        if (!b.mButton || !b.mButton->mIsOver)
            continue;
        const Lumo::Point origin = b.mButton->GetAbsolutePosition();
        const int x = mWidgetManager->mMouseX - origin.mX;
        // Shifts the pointer by the button's pending move instead of moving the button. With the
        // Menu at row 620 and a new row of 618, a pointer 10 pixels into it tests as 12.
        const int y = mWidgetManager->mMouseY - origin.mY - (b.mY - b.mButton->mY);
        const bool inside = x >= 0 && y >= 0 && x < b.mButton->mWidth && y < b.mButton->mHeight;
        // A pointer that would fall off the button, or onto an invisible part of it, holds the
        // slide; only hovered buttons are tested.
        if (!inside || !b.mButton->IsPointVisible(x, y))
            return true;
    }
    return false;
}

bool GameHUD::InInventoryMode() const
{
    return mDrawer && mDrawer->GetMode() == 1;
}

void GameHUD::ShowHOListMode()
{
    SetVisible(true);
    if (!mDrawer)
        return;
    if (mHint)
        mHint->SetVisible(true);
    mDrawer->SetMode(0);
    // Steps the drawer ten times at once rather than over ten frames.
    for (int i = 0; i < 10; ++i)
        mDrawer->Update();
    // List mode keeps the buttons raised and stops any slide.
    mSlideState = 0;
    mSlideOffset = 0;
    PlaceButtons();
}

void GameHUD::ShowInventoryMode()
{
    SetVisible(true);
    if (!mDrawer)
        return;
    if (mHint)
        mHint->SetVisible(false);
    mDrawer->SetMode(1);
    for (int i = 0; i < 10; ++i)
        mDrawer->Update();
    // Inventory mode starts with the buttons lowered; a rest on Menu raises them.
    mSlideOffset = kSlideDown;
    mSlideState = 0;
    PlaceButtons();
}

void GameHUD::Hide()
{
    mVisible = false;
}

GamePlay::HOListListener* GameHUD::SetHOList(GamePlay::HOList* list)
{
    if (!mDrawer)
        return nullptr;
    mDrawer->SetHOList(list);
    // The drawer is the listener handed back for the list; null when there is no drawer.
    return mDrawer.get();
}

GameState::InventoryDBEventListener* GameHUD::GetInventoryListener()
{
    return mDrawer.get();
}

void GameHUD::StepNotice()
{
    if (mNotices.empty())
        return;
    // Kind 0 with value 0 to 2 sets the slide state; kind 3 with value 0 pops the same actor as
    // the Menu button. Any other notice is dropped.
    const auto [kind, value] = mNotices.front();
    mNotices.pop_front();
    if (kind == 0 && value >= 0 && value <= 2)
        mSlideState = value;
    else if (kind == 3 && value == 0)
        GameTheater::Stage::Instance().PopActor(0, -1);
}

void GameHUD::Update()
{
    Widget::Update();
    ++mUpdates;
    const bool inventory = InInventoryMode();
    if (mSlideState == 0)
    {
        StepNotice();
    }
    else if (inventory)
    {
        // State 2 adds 2 (lowering) and state 1 subtracts 2 (raising). The clamp lands exactly on
        // 0 or kSlideDown, which ends the slide.
        const int offset = std::clamp(mSlideOffset + (mSlideState == 2 ? 2 : -2), 0, static_cast<int>(kSlideDown));
        // A blocked step is retried next update, so the slide pauses under a resting pointer.
        if (!SlideLeavesPointer(offset))
        {
            mSlideOffset = offset;
            if (offset == 0 || offset == kSlideDown)
                mSlideState = 0;
            PlaceButtons();
            MarkDirty();
        }
    }
    if (inventory)
    {
        // The pointer must rest on Menu for more than 75 updates before the buttons rise; leaving
        // earlier clears the request.
        if (mSlideRequest && mUpdates - mRequestTime > 75)
        {
            mSlideState = 1;
            mSlideRequest = false;
            mRequestTime = mUpdates;
        }
        // Raised buttons drop again more than 350 updates after the last request or leave, unless
        // the pointer is on Menu.
        if (mSlideState == 0 && mSlideOffset != kSlideDown && !(mMenu && mMenu->mIsOver) &&
            mUpdates - mRequestTime > 350)
            mSlideState = 2;
    }
    UpdateHintMeter();
    // Rebuilt each update so a shell counted elsewhere shows at once.
    if (mBonus)
        mBonus->mCaption = BonusCaption();
    // The flash lasts 101 updates, the span DrawOverlay's fade covers.
    if (mFlash && ++mFlashCounter > 100)
        mFlash = false;
}

void GameHUD::UpdateHintMeter()
{
    GameState::MasterGameState* state = GameStateNow();
    if (!state || !mHint)
        return;
    const int charge = state->GetHintCharge();
    Lumo::Image* image = mHint->mNormalImage;
    const Lumo::Rect cel = image ? image->GetCelRect(0) : Lumo::Rect();
    mHint->mFullY = mHeight - ImageHeight(image) - 33;
    if (charge < 100)
    {
        // Shows only the bottom share of the cel. Charge 25 on an 80-pixel cel gives v = 20, a
        // strip from row 60, and the button moves to mHeight - 53, so its foot stays 33 pixels
        // above the bottom as it fills.
        const double v = (charge < 0 ? 0 : charge) / 100.0 * cel.mHeight;
        const Lumo::Rect part(cel.mX, static_cast<int>(cel.mHeight - v), cel.mWidth, static_cast<int>(v));
        mHint->mNormalCel = part;
        mHint->mOverCel = part;
        mHint->Move(mHint->mX, static_cast<int>(mHeight - v - 33));
        mHint->SetDisabled(true);
        return;
    }
    // A button still disabled means the charge has just reached 100, so the flash and sound fire
    // once per refill.
    if (mHint->mDisabled)
    {
        mFlash = true;
        mFlashCounter = 0;
        PlayHudSound(SOUND_HINT_REFILLED);
    }
    mHint->SetDisabled(false);
    mHint->Move(mHint->mX, mHint->mFullY);
    mHint->mNormalCel = cel;
    mHint->mOverCel = cel;
}

void GameHUD::UpdateFraction(float)
{
    MarkDirty();
}

void GameHUD::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    if (InInventoryMode())
        if (Lumo::Image* corner = IMAGE_ROOM_GUI_VELL_HUD_CORNER_RIGHT)
            g->DrawImage(corner, mWidth - corner->GetWidth(), mSlideOffset + mHeight - corner->GetHeight());
    if (mFlash)
        DeferOverlay(2);
}

void GameHUD::DrawOverlay(Lumo::Graphics* g)
{
    // The hint button is shown only in list mode, so its flash is drawn only there.
    if (!mDrawer || mDrawer->GetMode() != 0 || !mHint || !mFlash)
        return;
    Lumo::GraphicsStateScope scope(g);
    const int n = mFlashCounter;
    // Triangle fade over the counter: 0 at n = 0, 0.5 at 25, 1 at 50, 0.5 at 75, 0 at 100.
    const float f = static_cast<float>(n < 50 ? n : 100 - n) / 50.0f;
    if (Lumo::Image* image = mHint->mNormalImage)
    {
        // White drawn additively over cel 0 brightens the hint image, up to alpha 200 at the peak.
        g->SetColor(Lumo::Color(255, 255, 255, static_cast<int>(200 * f)));
        g->SetColorizeImages(true);
        g->SetDrawMode(Lumo::DrawModeAdditive);
        g->DrawImage(image, mHint->mX, mHint->mY, image->GetCelRect(0));
    }
    g->SetDrawMode(Lumo::DrawModeNormal);
    g->SetColorizeImages(false);
    if (!FONT_ROOM_GUI_LIST)
        return;
    g->SetFont(FONT_ROOM_GUI_LIST);
    const int h = FONT_ROOM_GUI_LIST->GetHeight();
    // The caption is centred vertically on the button, its halo and text fading by the same
    // factor.
    WriteHaloText(g, mHint->mCaption, Lumo::Rect(mHint->mX, mHint->mY + (mHint->mHeight - h) / 2, mHint->mWidth, h),
                  static_cast<int>(164 * f), Lumo::Color(255, 255, 255, static_cast<int>(255 * f)));
}

void GameHUD::ButtonPressCount(int, int)
{
    if (!GamePaused())
        PlayHudSound(SOUND_MOUSE_CLICK);
}

void GameHUD::ButtonClick(int id)
{
    // While paused, any click only resumes the game; GameStateNow is non-null here because
    // GamePaused needed it.
    if (GamePaused())
    {
        GameStateNow()->SetPaused(false);
        return;
    }
    PlayHudSound(SOUND_MOUSE_UP);
    Lumo::GameServices* services = Lumo::GetGameServices();
    switch (id)
    {
    case kMenu:
        GameTheater::Stage::Instance().PopActor(0, -1);
        break;
    case kHint:
        if (services)
            services->UseHint();
        // Using the hint ends a running flash.
        mFlash = false;
        break;
    case kBonus:
        if (Lumo::gLumoApp)
        {
            auto* dialog = new BonusDlg();
            Lumo::gLumoApp->AddDialogObject(dialog);
            dialog->WaitForResult(true);
        }
        break;
    case kJournal:
        // The journal is a screen, a floor above the rooms: the game's services open it, with this
        // HUD listening for its end.
        if (services)
            services->OpenJournal();
        break;
    case kPause:
        if (GameState::MasterGameState* state = GameStateNow())
            state->SetPaused(true);
        break;
    default:
        break;
    }
}

void GameHUD::ButtonMouseEnter(int id)
{
    if (GamePaused())
        return;
    PlayHudSound(SOUND_MOUSE_OVER);
    // Only a Menu that is lowered, even partly, starts a request; the timestamp begins the
    // 75-update wait in Update.
    if (InInventoryMode() && id == kMenu && mSlideOffset > 0)
    {
        mSlideRequest = true;
        mRequestTime = mUpdates;
    }
}

void GameHUD::ButtonMouseLeave(int id)
{
    if (InInventoryMode() && id == kMenu)
    {
        mSlideRequest = false;
        // Leaving also restarts the 350-update wait before the buttons drop.
        mRequestTime = mUpdates;
    }
}

void GameHUD::OnActorRemoved(std::string name, int code)
{
    Lumo::GameServices* services = Lumo::GetGameServices();
    // When the actor named "Story" leaves with any code but -2, the game view switches room.
    if (name == "Story" && code != -2 && services)
        if (GameView* view = services->GetGameView())
            view->SwitchRoom();
}
} // namespace GameScreens
