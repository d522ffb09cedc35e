#pragma once

#include <cstdlib>
#include <string>

#include "platform/Files.h"

namespace BenchSupport
{
// The user's folders in a scratch folder, so that no real settings are touched.
struct ScratchHome
{
    std::string mRoot;
    ScratchHome()
    {
        char pattern[] = "/tmp/lumo-bench-XXXXXX";
        mRoot = mkdtemp(pattern);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        {
            const std::string folder = mRoot + "/" + name;
            Platform::CreateFolderTree(folder, 0700);
            setenv(name, folder.c_str(), 1);
        }
    }
};
} // namespace BenchSupport
