/*
 * Plays one full-screen movie as a stage actor and leaves the stage when it ends or is skipped.
 * The constructor sizes the screen to the application and starts the flash child through
 * StartScreenMovie, which sizes the child, adds it to the tree and sets its looping and volume
 * variables. The key, click and movie-end handlers all end in Leave, whose shared flag lets only
 * the first of them pop the actor. On leaving the widget tree the screen hands itself to
 * ReleaseScreen.
 */
#include "game/screens/SWFMovie.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/StringUtils.h"
#include "framework/widgets/FlashWidget.h"
#include "game/screens/ScreenHelpers.h"

namespace GameScreens
{
std::unique_ptr<Lumo::FlashWidget> StartScreenMovie(Lumo::Widget& screen, Lumo::FlashListener* listener,
                                                    const std::string& path)
{
    auto flash = std::make_unique<Lumo::FlashWidget>(0, listener);
    flash->Resize(0, 0, screen.mWidth, screen.mHeight);
    screen.AddWidget(flash.get());
    flash->StartMovie(path);
    flash->mMouseVisible = false;
    flash->mWantsFocus = false;
    // A volume of 0.5 becomes "50"; the cast truncates, so 0.999 gives "99".
    auto percent = [](double volume) { return Lumo::FormatString("%i", static_cast<int>(volume * 100)); };
    Lumo::LumoAppBase* app = Lumo::gLumoApp;
    flash->SetVariable("Loop", "false");
    // Without an application both volumes are sent as "0".
    flash->SetVariable("soundVolume", percent(app ? app->GetSfxVolume() : 0.0));
    flash->SetVariable("musicVolume", percent(app ? app->GetMusicVolume() : 0.0));
    return flash;
}
} // namespace GameScreens

SWFMovie::SWFMovie(const std::string& path) : mPath(path)
{
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
    mMouseVisible = true;
    StartMovie();
}

SWFMovie::~SWFMovie()
{
    RemoveAllWidgets(false, false);
}

void SWFMovie::StartMovie()
{
    // The old child leaves the tree before the assignment below destroys it, so the tree never
    // holds a deleted child.
    if (mFlash)
        RemoveWidget(mFlash.get());
    mFlash = GameScreens::StartScreenMovie(*this, this, mPath);
}

void SWFMovie::AddedToManager(Lumo::WidgetManager* manager)
{
    AddedToManagerTakingFocus(manager);
}

void SWFMovie::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    GameScreens::ReleaseScreen(this);
}

void SWFMovie::Update()
{
    Widget::Update();
}

void SWFMovie::KeyDown(int key)
{
    // mKeyArmed lets only the first key after 875 update ticks call Leave.
    if (mUpdateCount < kSkippableAfter || !mKeyArmed)
        return;
    mKeyArmed = false;
    Leave();
}

void SWFMovie::MouseUpButton(int x, int y, int button, int clickCount)
{
    // Only button 0 counts; clicks are not disarmed, and a repeated click relies on the flag in
    // Leave.
    if (button != 0 || mUpdateCount < kSkippableAfter)
        return;
    mMouseVisible = false;
    Leave();
}

void SWFMovie::FlashMovieEnded(int id)
{
    Leave();
}

void SWFMovie::Leave()
{
    // The transition -1 goes to the stage unchanged.
    GameScreens::PopActorOnce(mLeaving, -1);
}
