/*
 * Declares the heads-up widget laid over each room, which also listens to its own buttons and to
 * actors leaving the stage. It owns its four control widgets through unique_ptr, holds the state
 * of a slide that starts fully down at kSlideDown, and keeps a flash flag with its counter. It
 * also keeps a queue of (kind, value) notices that PostNotice appends to.
 */
#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"
#include "game/base/Stage.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace GamePlay
{
// Forward declarations suffice here, because these types appear only as pointers or inside
// unique_ptr.
class HOList;
class HOListListener;
} // namespace GamePlay

namespace GameState
{
class InventoryDBEventListener;
}

namespace GameScreens
{
class DrawerWidget;
class HintButtonWidget;
class TextOverButtonWidget;

// The controls over every room: the drawer, the Menu button, the Hint button with its recharge
// meter and the bonus counter. Clicks on its empty area reach the room.
class GameHUD : public Lumo::Widget, public Lumo::ButtonListener, public GameTheater::StageListener
{
public:
    // The HUD's button numbers, fixed from 0 to 4.
    enum ButtonId
    {
        kMenu = 0,
        kHint = 1,
        kBonus = 2,
        kJournal = 3,
        kPause = 4,
    };
    // The slide offset a new HUD starts at, in the same units GetSlideOffset reports.
    static constexpr int kSlideDown = 78;

    GameHUD();
    // Declared here and defined out of line so that the unique_ptr members of the forward-declared
    // widget types are destroyed where those types are complete.
    ~GameHUD() override;

    virtual void ShowHOListMode();
    virtual void ShowInventoryMode();
    virtual void Hide();
    virtual GamePlay::HOListListener* SetHOList(GamePlay::HOList* list);
    virtual void Init();
    virtual void StepNotice();

    void Update() override;
    void UpdateFraction(float fraction) override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    void ButtonPressCount(int id, int count) override;
    void ButtonClick(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;
    void OnActorRemoved(std::string name, int code) override;

    GameState::InventoryDBEventListener* GetInventoryListener();
    DrawerWidget* GetDrawer() const { return mDrawer.get(); }
    TextOverButtonWidget* GetMenuButton() const { return mMenu.get(); }
    HintButtonWidget* GetHintButton() const { return mHint.get(); }
    TextOverButtonWidget* GetBonusButton() const { return mBonus.get(); }
    int GetSlideOffset() const { return mSlideOffset; }
    int GetSlideState() const { return mSlideState; }
    bool IsFlashing() const { return mFlash; }
    // Appends at the back with no size limit, so notices keep the order in which they were posted.
    void PostNotice(int kind, int value) { mNotices.emplace_back(kind, value); }

private:
    bool InInventoryMode() const;
    bool SlideLeavesPointer(int offset);
    void PlaceButtons();
    void UpdateHintMeter();

    std::unique_ptr<DrawerWidget> mDrawer;
    std::unique_ptr<TextOverButtonWidget> mMenu;
    std::unique_ptr<HintButtonWidget> mHint;
    std::unique_ptr<TextOverButtonWidget> mBonus;
    // Starts equal to kSlideDown (78), so a new HUD begins slid down.
    int mSlideOffset = kSlideDown;
    int mSlideState = 0;
    bool mSlideRequest = false;
    int mRequestTime = 0;
    bool mFlash = false;
    int mFlashCounter = 0;
    int mUpdates = 0;
    // Pairs of (kind, value) in posting order, oldest at the front.
    std::deque<std::pair<int, int>> mNotices;
};
} // namespace GameScreens
