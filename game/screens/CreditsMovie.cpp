/*
 * A full-window widget that plays a movie file through a Flash child started at construction. It
 * redraws every frame and leaves the stage once, on Esc or when the movie ends. Removal from the
 * widget tree releases the screen.
 */
#include "game/screens/CreditsMovie.h"

#include "framework/app/LumoAppBase.h"
#include "framework/widgets/FlashWidget.h"
#include "game/screens/SWFMovie.h"
#include "game/screens/ScreenHelpers.h"

namespace
{
constexpr int kKeyEscape = 27;
}

CreditsMovie::CreditsMovie(const std::string& path) : mPath(path)
{
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
    mMouseVisible = true;
    mWantsFocus = true;
    mFlash = GameScreens::StartScreenMovie(*this, this, mPath);
}

CreditsMovie::~CreditsMovie()
{
    RemoveAllWidgets(false, false);
}

void CreditsMovie::AddedToManager(Lumo::WidgetManager* manager)
{
    AddedToManagerTakingFocus(manager);
}

void CreditsMovie::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    GameScreens::ReleaseScreen(this);
}

void CreditsMovie::UpdateFraction(float fraction)
{
    // Marked dirty on every frame update, so each frame of the movie gets drawn.
    MarkDirty();
}

void CreditsMovie::KeyDown(int key)
{
    if (key == kKeyEscape)
        Leave();
}

void CreditsMovie::FlashMovieEnded(int id)
{
    Leave();
}

void CreditsMovie::Leave()
{
    GameScreens::PopActorOnce(mLeaving, -1);
}
