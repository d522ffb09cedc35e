// Entry point of the game: creates the one application object, initialises and runs it, and
// deletes it once its main loop has ended. A quit signal ends it as closing its window would.
#include "framework/app/AppQuitSignals.h"
#include "framework/app/DisplayCheck.h"
#include "game/flow/GameApp.h"

#include <cstdio>
#include <memory>

int main(int /*argc*/, char** argv)
{
    // Without a screen the game would run unseen and keep the next start out; it says so instead.
    std::string problem;
    if (!Lumo::CanOpenDisplay(problem))
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], problem.c_str());
        return 1;
    }
    auto app = std::make_unique<Lumo::GameApp>();
    int code = 0;
    {
        Lumo::AppQuitSignals quitSignals(*app);
        app->Init();
        app->Start();
        // The players' data is written back before the code is known: a failed write is no success.
        app->TearDownGame();
        // A failed load ends the program like a closed window, but not as a success.
        code = app->GetExitCode();
    }
    app.reset();
    return code;
}
