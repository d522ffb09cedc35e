#include "framework/app/AppQuitSignals.h"

#include "framework/app/LumoAppBase.h"
#include "platform/MessageBox.h"
#include "platform/QuitSignals.h"

namespace Lumo
{
AppQuitSignals::AppQuitSignals(LumoAppBase& app)
    : mSignals(std::make_unique<Platform::QuitSignals>([&app](int) {
          // Asked from this thread, performed by the main loop; the box would keep it away.
          app.Shutdown();
          Platform::CloseMessageBoxes();
      }))
{
}

AppQuitSignals::~AppQuitSignals() = default;
} // namespace Lumo
