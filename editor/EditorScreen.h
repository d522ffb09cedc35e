#pragma once

// May include: game/base, animation, scripting, framework; never game/rooms and above, never
// platform/.

#include <memory>
#include <string>

namespace Lumo
{
class Color;
class Font;
class Graphics;
class LumoAppBase;
class WidgetManager;
}

namespace KorvoEdit
{
// What the editor's panels read of the application: the screen they lie on, and nothing without
// an application (a test's bare widget tree): the game's 1024 x 768.
Lumo::LumoAppBase* EditorApp();
int ScreenWidth();
int ScreenHeight();
// The font of the editor's panes and plug-ins: the game's "FONT_ARIAL_14" once loading has
// finished, null before (a panel then keeps its own).
Lumo::Font* EditorPaneFont();
// The widened full-screen display, whose screen has an 80-pixel band beyond each side.
bool IsWidenedDisplay();
// The manager's last mouse position lies on the screen.
bool MouseOnScreen(Lumo::WidgetManager* manager);

// Horizontal one-pixel lines whose colour runs from the top colour on the first line toward the
// bottom colour, which the line below the last would reach.
void DrawGradient(Lumo::Graphics* g, int x, int y, int width, int height, const Lumo::Color& bottom,
                  const Lumo::Color& top);

// The states of the sliding panels (the dock and the ribbon), as their state ints hold them.
enum PanelState
{
    PANEL_CLOSED,
    PANEL_HOVERED,
    PANEL_OPENING,
    PANEL_OPEN,
    PANEL_CLOSING,
};

// The font a panel uses: one given by its owner, or the "Arial" 12 it makes and owns itself.
class PanelFont
{
public:
    PanelFont();
    ~PanelFont();
    PanelFont(const PanelFont&) = delete;
    PanelFont& operator=(const PanelFont&) = delete;

    // Null makes the panel's own font; any other drops the one owned before.
    void Set(Lumo::Font* font);
    Lumo::Font* Get() const { return mFont; }
    // The line height; 0 without a font.
    int Height() const;
    int Width(const std::string& text) const;

private:
    Lumo::Font* mFont = nullptr;
    std::unique_ptr<Lumo::Font> mOwned;
};
} // namespace KorvoEdit
