// The application as the host of the floors below it.
#include "framework/app/LumoAppBase.h"

#include "framework/media/DSoundManager.h"

namespace Lumo
{
// Makes this object the one that each of the five global host pointers reaches; RemoveHosts clears
// the same five in reverse order.
void LumoAppBase::InstallHosts()
{
    gDisplaySettings = this;
    gMediaHost = this;
    gWidgetHost = this;
    gHTTPTransferHost = this;
    gCrashHost = this;
}

void LumoAppBase::RemoveHosts()
{
    gCrashHost = nullptr;
    gHTTPTransferHost = nullptr;
    gWidgetHost = nullptr;
    gMediaHost = nullptr;
    gDisplaySettings = nullptr;
}

SoundManager* LumoAppBase::GetSoundManager() { return mSoundManager.get(); }

// Clears both demo flags, so later code sees neither a recording nor a replay.
void LumoAppBase::StopDemoForCrash()
{
    mRecordingDemo = false;
    mPlayingDemo = false;
}
} // namespace Lumo
