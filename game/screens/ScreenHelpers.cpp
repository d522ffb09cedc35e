#include "game/screens/ScreenHelpers.h"

#include "framework/app/LumoAppBase.h"
#include "game/base/Stage.h"

namespace GameScreens
{
void PlayScreenSound(int id)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(id);
}

bool StageSettledFor(const Lumo::Widget* widget)
{
    const GameTheater::Stage& stage = GameTheater::Stage::Instance();
    if (stage.HasWaitingRequests())
        return false;
    const auto& actors = stage.GetActors();
    for (auto it = actors.rbegin(); it != actors.rend(); ++it)
        if (it->GetWidget() == widget)
            return it == actors.rbegin();
    return true;
}
} // namespace GameScreens
