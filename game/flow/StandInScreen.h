#pragma once

#include "framework/widgets/Widget.h"

#include <string>

namespace Lumo
{
// Stands in for a screen that is not built yet (the profile screen, the main menu): a captioned
// full-window widget that pops itself off the stage with code 0 on a click, once.
class StandInScreen : public Widget
{
public:
    // With deleteWhenRemoved the screen deletes itself once it has left the stage.
    StandInScreen(const std::string& caption, bool deleteWhenRemoved);

    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int code) override;

    std::string mCaption;
    bool mDeleteWhenRemoved;
    bool mPopped = false;
};
} // namespace Lumo
