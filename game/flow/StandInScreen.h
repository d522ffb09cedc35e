#pragma once

#include "framework/widgets/Widget.h"
#include "game/base/Stage.h"

#include <string>

namespace Lumo
{
// Stands in for a screen that is not built yet (story pages, movies): a captioned full-window
// widget that pops itself off the stage with code 0 on a click, once.
class StandInScreen : public Widget
{
public:
    explicit StandInScreen(const std::string& caption);

    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int code) override;

    std::string mCaption;
    bool mPopped = false;
};
// A stand-in screen that is its own actor's listener: it passes what it hears on to the listener
// given, and once its actor is off the stage it deletes itself after the update. So a screen
// covered by another one, and later shown again, is never deleted early.
class StandInActorScreen : public StandInScreen, public GameTheater::StageListener
{
public:
    StandInActorScreen(const std::string& caption, GameTheater::StageListener* listener);

    void OnActorAdded(std::string name) override;
    void OnActorRemoved(std::string name, int code) override;
    void OnActorUncovered(std::string name, int code) override;
    void OnActorCovered(std::string name) override;

private:
    GameTheater::StageListener* mListener;
};
} // namespace Lumo
