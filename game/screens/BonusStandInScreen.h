#pragma once

#include "framework/widgets/Widget.h"

namespace GameScreens
{
// Stands in for the bonus game until it is built: a captioned full-window screen that leaves the
// stage on a click, once, and deletes itself when it has left.
class BonusStandInScreen : public Lumo::Widget
{
public:
    BonusStandInScreen();

    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Draw(Lumo::Graphics* g) override;
    void MouseDown(int x, int y, int code) override;

private:
    bool mLeaving = false;
};
} // namespace GameScreens
