#include "game/flow/GameApp.h"

#include "animation/CAnimationObjectLua.h"
#include "framework/base/util/FileUtils.h"
#include "scripting/TimerContainer.h"

namespace Lumo
{
GameApp::GameApp()
{
    mProductName = "VellAshmund";
    mProductVersion = "1.03";
    mCompanyName = "QuivGames";
    mTitle = "Vell Ashmund: The Quarry Lane Affair - " + mProductVersion;
    mRegistryKey = mCompanyName + "\\VellAshmund";
    mCompanyFolder = mCompanyName;  // player data beside the settings: <data home>/QuivGames/VellAshmund/
    mStartFolder = FindDataFolder(GetProgramFolder());

    mWidth = 1024;
    mHeight = 768;
    mColorDepth = 32;
    mWindowed = false;
    mMusicVolume = 0.18;
    mVSyncUpdates = true;
    mTest3D = true;
    mAspectCorrection = false;
    mAspectNoStretch = true;
    // "RequireModule" reaches the scene objects' Lua module from here on.
    LumoAnimation::InstallAnimationObjectModule();
}

GameApp::~GameApp() = default;

std::string GameApp::FindDataFolder(const std::string& programFolder)
{
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // An installed copy keeps its data beside the program.
    if (FileExists(folder + "main.pak") || IsFolder(folder + "properties"))
        return folder;
    // A build tree: <tree>/build/<configuration>/ holds the program, <tree>/data/ the data.
    const size_t configuration = folder.find_last_of('/', folder.size() - 2);
    const size_t build = configuration == std::string::npos || configuration == 0
                             ? std::string::npos
                             : folder.find_last_of('/', configuration - 1);
    if (build != std::string::npos)
    {
        const std::string tree = folder.substr(0, build + 1);
        if (IsFolder(tree + "data") && FileExists(tree + "CMakeLists.txt"))
            return tree + "data/";
    }
    return folder;
}

void GameApp::UpdateFrames()
{
    LuaScript::TimerContainer::Instance().Update();
    LumoAppBase::UpdateFrames();
}

void GameApp::InitHook()
{
    // A manifest that does not read ends the program with its error text.
    LoadResourceManifest();
}
} // namespace Lumo
