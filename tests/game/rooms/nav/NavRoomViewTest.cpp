#include "game/rooms/RoomViewEventListener.h"
#include "game/rooms/nav/NavRoomView.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct CommandCounter : GamePlay::RoomViewEventListener
{
    std::vector<int> levelsAtCommand;
    GameScreens::NavRoomView* view = nullptr;
    void OnViewCommand() override { levelsAtCommand.push_back(view->GetFadeLevel()); }
};
} // namespace

// Darker by 45 every fifth tick; at the sixth step the listener takes over at the darkest, then
// six steps lighten it and the fade is gone 30 ticks later. A second fade runs the same way.
TEST(NavRoomView, TheSceneFadeStepsAndHandsOverAtTheDarkest)
{
    GameScreens::NavRoomView view(nullptr);
    CommandCounter listener;
    listener.view = &view;
    view.SetListener(&listener);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        view.ViewCommand(0);
        std::vector<int> levels;
        int ticks = 0;
        while (view.IsFading() && ticks < 200)
        {
            view.Update();
            ++ticks;
            if (ticks % 5 == 0)
                levels.push_back(view.GetFadeLevel());
        }
        EXPECT_EQ(levels, (std::vector<int>{45, 90, 135, 180, 225, 265, 220, 175, 130, 85, 40, 0}));
        EXPECT_EQ(ticks, 60);
        EXPECT_EQ(listener.levelsAtCommand.size(), static_cast<size_t>(round + 1));
        EXPECT_EQ(listener.levelsAtCommand.back(), 270) << "handed over in the step that reaches the darkest";
    }
}
