#pragma once

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/FileUtils.h"
#include "framework/media/ResourceManager.h"
#include "game/base/GameResources.h"
#include "platform/Files.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace BenchSupport
{
// Puts the application on the sample data: its own data (the players' file) in a fresh scratch
// folder, named in folder so that the caller can remove it, the sample data as the working folder,
// and the resources of the first screens and of the room's GUI loaded and bound. Returns what
// failed, or an empty text.
inline std::string UseSampleResources(Lumo::LumoAppBase& app, std::unique_ptr<Lumo::ResourceManager>& resources,
                                      std::string& folder)
{
    char pattern[] = "/tmp/lumo-bench-XXXXXX";
    folder = mkdtemp(pattern);
    Lumo::SetAppDataFolder(folder + "/");
    if (!Platform::SetWorkingFolder(LUMO_SAMPLE_DATA))
        return "no sample data: build the target sample_data";
    resources = std::make_unique<Lumo::ResourceManager>(&app);
    if (!resources->LoadManifest("properties\\resources.xml") || !resources->LoadResources("Init") ||
        !resources->LoadResources("ROOM_GUI") || !BindInitResources(resources.get()) ||
        !BindRoomGuiResources(resources.get()))
        return "the sample resources do not load: " + resources->GetErrorText();
    return std::string();
}
} // namespace BenchSupport
