#pragma once

#include <memory>

namespace Platform
{
class QuitSignals;
}

namespace Lumo
{
class LumoAppBase;

// While it lives, a quit signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ends the application as closing
// its window would, whatever it shows: the shutdown is asked for, and an open system message box
// is closed so that the main thread gets back to its loop. Made before Init, so that the desktop
// layer keeps these handlers; the application must outlive it.
class AppQuitSignals
{
public:
    explicit AppQuitSignals(LumoAppBase& app);
    ~AppQuitSignals();
    AppQuitSignals(const AppQuitSignals&) = delete;
    AppQuitSignals& operator=(const AppQuitSignals&) = delete;

private:
    std::unique_ptr<Platform::QuitSignals> mSignals;
};
} // namespace Lumo
