#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace LumoAnimation
{
class CAnimationDisplay;
}

namespace Lumo
{
class ButtonWidget;
class EditWidget;
class Font;
class Image;
class MenuButtonWidget;
} // namespace Lumo

namespace GameScreens
{
class MainMenu;
}

// Creates, chooses and deletes the players: standalone as the stage actor the start-up pushes when
// no player is current, or owned by the main menu, which lays it over itself. A full-screen modal
// widget with one layer of its layout and one set of buttons per mode.
class ProfileScreen : public Lumo::Widget, public Lumo::ButtonListener, public Lumo::EditListener
{
public:
    enum Mode
    {
        MODE_MAIN = 0,            // the current player, with change, new and delete
        MODE_NEW = 1,             // type a new name; back allowed
        MODE_FORCE_NEW = 2,       // type the first name; no way back
        MODE_PROFILE_DELETE = 3,  // confirm deleting the current player
        MODE_CHANGE = 4,          // choose one of five slots; back allowed
        MODE_FORCE_CHANGE = 5,    // choose a slot; no way back
        MODE_COUNT = 6,
    };
    enum ButtonId
    {
        BUTTON_BACK = 0,
        BUTTON_CREATE = 1,
        BUTTON_YES = 2,
        BUTTON_NO = 3,
        BUTTON_ACCEPT = 4,
        BUTTON_EXIT = 5,
        BUTTON_CHANGE = 6,
        BUTTON_NEW = 7,
        BUTTON_DELETE = 8,
        BUTTON_FIRST_SLOT = 9,  // 9..13
    };
    static constexpr int kSlotCount = 5;
    static constexpr int kMaxNameLength = 10;

    // Forced creation with players present becomes the forced choice. A mode outside 0..5 is Main.
    ProfileScreen(int mode, bool standalone, GameScreens::MainMenu* owner);
    ~ProfileScreen() override;

    virtual void DrawProfileName(Lumo::Graphics* g);
    // The mode's buttons (and the name field) in place of the old ones.
    virtual void CreateButtons();
    void SetMode(int mode);
    int GetMode() const { return mMode; }
    // Normally clear; with an image that image over, down and disabled, else the menu's pictures.
    static void SetButtonImages(Lumo::ButtonWidget& button, Lumo::Image* image);

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void UpdateFraction(float fraction) override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override {}
    // 'n' cycles through the modes, in developer mode only.
    void KeyChar(char ch) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

    void ButtonClick(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override {}
    bool AllowChar(int id, char ch) override;

    Lumo::ButtonWidget* FindButton(int id);
    Lumo::EditWidget* GetNameField() { return mNameField.get(); }

    // Half-open areas of the picture: the options tab and the close tab.
    const Lumo::Rect mOptionsArea{797, 39, 113, 34};
    const Lumo::Rect mCloseArea{684, 39, 113, 34};

private:
    // Standalone: off the stage, which continues the start-up; owned: out of the widget tree, to
    // open in the main mode next time.
    void Close();
    // Buttons act only while nothing the screen asked of the stage or the tree is pending.
    bool Settled() const;
    void AddButton(int id, int x, int y, Lumo::Image* image);
    void AddSlots();
    void MarkSlot(const std::string& name);
    void OpenOptions();
    void ClickInMode(int id);
    // The text centred in the area once per pass, each pass moved diagonally by its offset.
    struct TextPass
    {
        int mOffset;
        Lumo::Color mColor;
    };
    static void WriteCentred(Lumo::Graphics* g, const Lumo::Rect& area, Lumo::Font* font, const std::string& text,
                             const std::vector<TextPass>& passes);
    static void DrawOutlinedText(Lumo::Graphics* g, const Lumo::Rect& area, Lumo::Font* font, const std::string& text);
    static void FormatCurrentName(Lumo::Graphics* g, const Lumo::Rect& area, Lumo::Font* font, const std::string& text);

    // What the screen shows beside its child widgets (which mark themselves): the layout, the
    // mode and the names it writes; empty when the layout shows what this cannot read.
    std::vector<double> Look();

    int mMode;
    int mPreviousMode;
    bool mStandalone;
    GameScreens::MainMenu* mOwner;  // not owned; null when standalone
    std::unique_ptr<LumoAnimation::CAnimationDisplay> mDisplay;
    std::vector<std::unique_ptr<Lumo::ButtonWidget>> mButtons;
    std::unique_ptr<Lumo::EditWidget> mNameField;
    std::string mChosenName;
    std::string mNameToDelete;
    std::vector<double> mShownLook;  // at the last fifth tick
    int mLookedAt = -1;              // the update count of that tick
};
