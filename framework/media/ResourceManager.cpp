#include "framework/media/ResourceManager.h"

#include "platform/Files.h"
#include "platform/Paths.h"

namespace Lumo
{
ResourceManager::ResourceManager(LumoAppBase* app) : mApp(app) {}

ResourceManager::~ResourceManager() = default;

bool ResourceManager::LoadManifest(const std::string& fileName)
{
    // The resource groups are read by the loader of the media subsystem; until then only the
    // manifest's presence is checked.
    if (!Platform::FileExists(Platform::ResolvePath(fileName)))
    {
        mError = "Failed to load resource manifest: " + fileName;
        return false;
    }
    mError.clear();
    return true;
}
} // namespace Lumo
