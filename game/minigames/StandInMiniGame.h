#pragma once

#include "game/minigames/MiniGameRoom.h"

namespace GameScreens
{
// A mini-game not built yet: the frame with its game's music, hint and save file, a caption for
// a play field, and a click on the field that wins it.
class StandInMiniGame : public MiniGameRoom
{
public:
    StandInMiniGame(const MiniGameFrame& frame, const char* caption);

    void Draw(Lumo::Graphics* g) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

private:
    const char* mCaption;
};

// One class per key, as the factory makes rooms by class.
template <const MiniGameFrame& Frame, const char* Caption>
class StandInMiniGameOf : public StandInMiniGame
{
public:
    StandInMiniGameOf() : StandInMiniGame(Frame, Caption) {}
};
} // namespace GameScreens
