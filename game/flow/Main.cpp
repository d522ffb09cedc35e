// Entry point of the game: creates the one application object, initialises and runs it, and
// deletes it once its main loop has ended. SIGINT and SIGTERM ask it to quit, as closing its
// window would.
#include "game/flow/GameApp.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace
{
volatile std::sig_atomic_t gQuitSignal = 0;

extern "C" void OnQuitSignal(int)
{
    gQuitSignal = 1;
}
} // namespace

int main(int /*argc*/, char** /*argv*/)
{
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);

    auto app = std::make_unique<Lumo::GameApp>();
    app->Init();

    // A signal handler may only set a flag; this watcher turns it into a shutdown request,
    // which the main loop performs at its next frame pass.
    std::atomic<bool> running{true};
    std::thread watcher([&app, &running]() {
        while (running)
        {
            if (gQuitSignal)
            {
                app->Shutdown();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    app->Start();
    running = false;
    watcher.join();
    // A failed load ends the program like a closed window, but not as a success.
    const int code = app->GetExitCode();
    app.reset();
    return code;
}
