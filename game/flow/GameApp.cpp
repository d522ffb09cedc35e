#include "game/flow/GameApp.h"

namespace Lumo
{
GameApp::GameApp()
{
    mProductName = "VellAshmund";
    mProductVersion = "1.03";
    mCompanyName = "QuivGames";
    mTitle = "Vell Ashmund: The Quarry Lane Affair - " + mProductVersion;
    mRegistryKey = mCompanyName + "\\VellAshmund";

    mWidth = 1024;
    mHeight = 768;
    mColorDepth = 32;
    mWindowed = false;
    mMusicVolume = 0.18;
    mVSyncUpdates = true;
    mTest3D = true;
    mAspectCorrection = false;
    mAspectNoStretch = true;
}

GameApp::~GameApp() = default;

void GameApp::InitHook()
{
    // A manifest that does not read ends the program with its error text.
    LoadResourceManifest();
}
} // namespace Lumo
