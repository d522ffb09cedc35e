#pragma once

#include "framework/app/LumoAppBase.h"

namespace Lumo
{
// The game's application: its identity and its display and sound defaults over the framework's.
class GameApp : public LumoAppBase
{
public:
    GameApp();
    ~GameApp() override;
    void InitHook() override;
};
} // namespace Lumo
