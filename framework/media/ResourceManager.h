#pragma once

#include <string>

namespace Lumo
{
class LumoAppBase;

// The application's resources, named in the manifest "properties\resources.xml". The
// application creates it empty at construction and deletes it at destruction.
class ResourceManager
{
public:
    explicit ResourceManager(LumoAppBase* app);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // False on failure, with the reason kept for GetErrorText.
    virtual bool LoadManifest(const std::string& fileName);
    const std::string& GetErrorText() const { return mError; }

protected:
    LumoAppBase* mApp;
    std::string mError;
};
} // namespace Lumo
