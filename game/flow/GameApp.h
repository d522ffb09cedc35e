#pragma once

// May include: every floor below it (the rest of game/, editor, animation, scripting, framework/);
// never platform/.

#include "framework/app/LumoAppBase.h"

#include <string>

namespace Lumo
{
// The game's application: its identity and its display and sound defaults over the framework's.
class GameApp : public LumoAppBase
{
public:
    GameApp();
    ~GameApp() override;

    // Where the game finds its data, and so its working folder (unless -changedir names
    // another): the program's own folder when it holds the data (main.pak or properties/, an
    // installed copy), else the data/ folder of the source tree it was built in
    // (<tree>/build/<configuration>/), else the program's folder.
    static std::string FindDataFolder(const std::string& programFolder);

    // Lua timers count first in every update tick.
    void UpdateFrames() override;

    // Loads the resource manifest; one that does not read ends the program with its error text.
    void InitHook() override;
};
} // namespace Lumo
