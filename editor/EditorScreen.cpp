/*
 * Helpers the editor's panels share: the application's screen size with a 1024 x 768 fallback when
 * no application exists, the pane font, a display-mode test, a mouse bounds test and a
 * line-by-line gradient fill. PanelFont keeps either a borrowed font or one it builds and owns, so
 * a panel always has a font to measure with.
 */
#include "editor/EditorScreen.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/media/SysFont.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/DialogResources.h"

namespace KorvoEdit
{
Lumo::LumoAppBase* EditorApp()
{
    return Lumo::gLumoApp;
}

int ScreenWidth()
{
    return EditorApp() ? EditorApp()->mWidth : 1024;
}

int ScreenHeight()
{
    return EditorApp() ? EditorApp()->mHeight : 768;
}

Lumo::Font* EditorPaneFont()
{
    return Dialogs::GetDialogResources().mDialogFont;
}

bool IsWidenedDisplay()
{
    const Lumo::LumoAppBase* app = EditorApp();
    // All four display settings must hold; a null application gives false.
    return app && app->Is3DAccelerated() && !app->mWindowed && app->mCorrectAspect && app->mAspectNoStretch;
}

bool MouseOnScreen(Lumo::WidgetManager* manager)
{
    return manager && manager->mMouseX >= 0 && manager->mMouseY >= 0 && manager->mMouseX < ScreenWidth() &&
           manager->mMouseY < ScreenHeight();
}

void DrawGradient(Lumo::Graphics* g, int x, int y, int width, int height, const Lumo::Color& bottom,
                  const Lumo::Color& top)
{
    // An empty or negative area draws nothing and leaves the colour untouched.
    if (height <= 0 || width <= 0)
        return;
    const Lumo::Color saved = g->GetColor();
    for (int line = 0; line < height; ++line)
    {
        // Each channel moves from top toward bottom by line/height with integer division: top 204,
        // bottom 182, height 2 gives 204 then 193, so bottom itself is never drawn.
        auto channel = [&](int from, int to) { return from + (to - from) * line / height; };
        g->SetColor(Lumo::Color(channel(top.mRed, bottom.mRed), channel(top.mGreen, bottom.mGreen),
                                channel(top.mBlue, bottom.mBlue), channel(top.mAlpha, bottom.mAlpha)));
        g->FillRect(x, y + line, width, 1);
    }
    g->SetColor(saved);
}

PanelFont::PanelFont()
{
    Set(nullptr);
}

PanelFont::~PanelFont() = default;

void PanelFont::Set(Lumo::Font* font)
{
    // Passing the owned font back must not reset it, which would free the font mFont then points
    // at.
    if (font && font == mOwned.get())
        return;
    if (font)
    {
        mFont = font;
        mOwned.reset();
        return;
    }
    // Null builds a new owned font on each call, replacing any owned before.
    mOwned = std::make_unique<Lumo::SysFont>("Arial", 12);
    mFont = mOwned.get();
}

int PanelFont::Height() const
{
    return mFont ? mFont->GetHeight() : 0;
}

int PanelFont::Width(const std::string& text) const
{
    return mFont ? mFont->StringWidth(text) : 0;
}
} // namespace KorvoEdit
