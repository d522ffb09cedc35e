#pragma once

#include "framework/base/types/Rect.h"
#include "framework/graphics/SharedImage.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/DialogListener.h"
#include "framework/widgets/Widget.h"

#include <memory>
#include <vector>

class ProfileScreen;

namespace LumoAnimation
{
class CAnimationDisplay;
}

namespace Lumo
{
class ButtonWidget;
class Image;
class MenuButtonWidget;
} // namespace Lumo

namespace GameScreens
{
// The title screen: continue, start or restart the game, the options, the profile screen, the
// credits, the bonus game, and quitting after a confirmation. Composed from the menu layout; its
// buttons lie over the layout's named sprites (the credits' too), the options and the profile
// screen open from two areas of the picture. It owns the profile screen it lays over itself.
class MainMenu : public Lumo::Widget, public Lumo::ButtonListener, public Lumo::DialogListener
{
public:
    enum ButtonId
    {
        BUTTON_CONTINUE = 0,
        BUTTON_OPTIONS = 1,
        BUTTON_EXIT = 2,
        BUTTON_CREDITS = 3,
        BUTTON_PROFILE = 4,
        BUTTON_NEW_GAME = 5,
        BUTTON_BONUS = 6,
    };
    // The music id the application loads the title theme into.
    static constexpr int kMenuMusic = 0;

    MainMenu();
    ~MainMenu() override;

    // The custom draw of the layer "ProfileName": the current player at the bottom right.
    virtual void DrawProfileName(Lumo::Graphics* g);
    // A copy of the image drawn over itself additively, kept for the menu's life; empty for none.
    virtual Lumo::SharedImageHandle MakeHighlightImage(Lumo::Image* image);
    virtual void CreateButtons();
    virtual Lumo::MenuButtonWidget* FindMenuButton(int id);
    virtual Lumo::ButtonWidget* FindButton(int id);
    virtual LumoAnimation::CAnimationDisplay* GetDisplay();

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void UpdateFraction(float fraction) override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    // Esc acts on its release: the release of a key that answered a dialog opens nothing.
    void KeyUp(int key) override;
    void MouseMove(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

    void ButtonClick(int id) override;
    void DialogButtonPress(int dialogId, int buttonId) override;
    void DialogButtonClick(int dialogId, int buttonId) override;

    ProfileScreen* GetProfileScreen() { return mProfileScreen.get(); }

    // Half-open areas of the picture: the options and the profile tabs.
    const Lumo::Rect mOptionsArea{797, 39, 113, 34};
    const Lumo::Rect mProfileArea{910, 40, 113, 34};

private:
    // Buttons act only while the stage performs nothing the menu asked for.
    bool Settled() const;
    void OpenOptions();
    void StartGame();
    // Empties the player's values and save files, keeping the bonus and, when asked, the shells.
    void ResetProfile(bool keepShells);
    void RefreshLayers();
    void DrawCopyright(Lumo::Graphics* g);
    // What the menu shows, as numbers to compare; empty when it cannot be read.
    std::vector<double> Look();

    std::unique_ptr<LumoAnimation::CAnimationDisplay> mDisplay;
    std::vector<std::unique_ptr<Lumo::MenuButtonWidget>> mButtons;
    std::unique_ptr<ProfileScreen> mProfileScreen;
    std::vector<Lumo::SharedImageHandle> mHighlights;
    std::vector<double> mShownLook;  // at the last fifth tick
};
} // namespace GameScreens
