#include "game/flow/GameApp.h"

#include "animation/CAnimationObjectLua.h"
#include "editor/EditorShell.h"
#include "framework/app/MessageBoxFlags.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/DDImage.h"
#include "framework/media/MusicInterface.h"
#include "framework/media/ResourceManager.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/DialogResources.h"
#include "game/base/dialogs/InputDialog.h"
#include "game/base/GameResources.h"
#include "game/base/InventoryDB.h"
#include "game/base/ObjectNameDB.h"
#include "game/base/ProfileDB.h"
#include "game/base/QuipDatabase.h"
#include "game/base/StatsManager.h"
#include "game/base/XMLTreeLeaf.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/rooms/RoomRegistry.h"
#include "game/base/SoundPlayer.h"
#include "game/flow/DevPubWidget.h"
#include "game/flow/MasterGameLogic.h"
#include "game/flow/MasterLogicModule.h"
#include "game/flow/TitleScreen.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameView.h"
#include "game/screens/MainMenu.h"
#include "game/screens/ProfileScreen.h"
#include "game/screens/StoryDialog.h"
#include "scripting/TimerContainer.h"

namespace Lumo
{
namespace
{
// The groups the loading thread loads, in its order, and how each is bound afterwards, in the
// binding order.
const char* const kLoadedGroups[] = {"Game", "OptionsDlg", "User_TopPlayers", "ROOM_GUI", "MainMenu"};
bool (*const kBinders[])(ResourceManager*) = {BindGameResources, BindOptionsDlgResources,
                                              BindUserTopPlayersResources, BindMainMenuResources,
                                              BindRoomGuiResources};

GameScreens::DevPubWidget* NewSlideShow(GameApp& app, std::initializer_list<const char*> pictures)
{
    auto* show = new GameScreens::DevPubWidget();
    show->Resize(0, 0, app.mWidth, app.mHeight);
    for (const char* picture : pictures)
        show->AddImage(app.GetSharedImage(picture, ""));
    return show;
}
} // namespace

GameApp::GameApp()
{
    mProductName = "VellAshmund";
    mProductVersion = "1.03";
    mCompanyName = "QuivGames";
    mTitle = "Vell Ashmund: The Quarry Lane Affair - " + mProductVersion;
    mRegistryKey = mCompanyName + "\\VellAshmund";
    mCompanyFolder = mCompanyName;  // player data beside the settings: <data home>/QuivGames/VellAshmund/
    mStartFolder = FindDataFolder(GetProgramFolder(), LUMO_BUILT_FROM_DATA);

    mWidth = 1024;
    mHeight = 768;
    mColorDepth = 32;
    mWindowed = false;
    mMusicVolume = 0.18;
    mVSyncUpdates = true;
    mTest3D = true;
    mAspectCorrection = false;
    mAspectNoStretch = true;
    // "RequireModule" reaches the scene objects' and the game flow's Lua modules from here on.
    LumoAnimation::InstallAnimationObjectModule();
    InstallMasterLogicModule();
    GameScreens::RegisterScriptRooms();
    GameScreens::RegisterMiniGameRooms();

    mSoundPlayer = std::make_unique<DaskLib::SoundPlayer>(this);
    mEditorShell = std::make_unique<KorvoEdit::EditorShell>();
    SetGameServices(this);
}

GameApp::~GameApp()
{
    TearDownGame();
    if (GetGameServices() == this)
        SetGameServices(nullptr);
}

std::string GameApp::FindDataFolder(const std::string& programFolder, const std::string& builtFromData)
{
    auto asFolder = [](std::string path) {
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path;
    };
    const std::string folder = asFolder(programFolder);
    // An installed copy keeps its data beside the program.
    if (FileExists(folder + "main.pak") || IsFolder(folder + "properties"))
        return folder;
    // A build, wherever its folder is: the build names the data of its source tree.
    if (!builtFromData.empty() && IsFolder(builtFromData))
        return asFolder(builtFromData);
    return folder;
}

void GameApp::UpdateFrames()
{
    LuaScript::TimerContainer::Instance().Update();
    mSoundPlayer->Update();
    LumoAppBase::UpdateFrames();
}

void GameApp::MakeWindow()
{
    LumoAppBase::MakeWindow();
    std::unique_ptr<DDImage> icon(GetImage("images/icon", true));
    if (icon)
        SetWindowIcon(icon.get());
}

void GameApp::PlaySample(int id)
{
    mSoundPlayer->PlaySound(id, 1);
}

DaskLib::SoundPlayer* GameApp::GetSoundPlayer()
{
    return mSoundPlayer.get();
}

void GameApp::StartGame()
{
    MasterGameLogic::Instance().StartGame();
}

GameState::MasterGameState* GameApp::GetGameState()
{
    return &MasterGameLogic::Instance().GetGameState();
}

GameScreens::GameView* GameApp::GetGameView()
{
    return MasterGameLogic::Instance().GetGameView();
}

GameState::InventoryDB& GameApp::GetInventory()
{
    return MasterGameLogic::Instance().GetInventory();
}

void GameApp::RoomComplete()
{
    MasterGameLogic::Instance().RoomComplete();
}

void GameApp::StartNextLevel()
{
    ::StartNextLevel();
}

void GameApp::SaveGameState()
{
    ::SaveGameState();
}

void GameApp::SetGamePaused(bool paused)
{
    ::SetGamePaused(paused);
}

bool GameApp::IsGamePaused()
{
    return ::IsGamePaused();
}

void GameApp::UseHint()
{
    MasterGameLogic::Instance().UseHint();
}

void GameApp::ClearHUDHOList()
{
    ::ClearHUDHOList();
}

void GameApp::HideHUD()
{
    ::HideHUD();
}

void GameApp::SetHUD_HOListMode()
{
    ::SetHUD_HOListMode();
}

void GameApp::SetHUD_InvMode()
{
    ::SetHUD_InvMode();
}

void GameApp::OpenInventory()
{
    ::OpenInventory();
}

void GameApp::OpenJournal()
{
    // The HUD hears when the journal closes: the room comes back.
    GameScreens::GameView* view = GetGameView();
    GameTheater::StageListener* hud = view ? view->GetHUD() : nullptr;
    const int level = GameState::ProfileDB::Instance().GetInt("User_Current_Level", 0);
    GameTheater::Stage::Instance().SetActor("Story", GameScreens::StoryDialog::StoryDialogForLevel(level), hud, true,
                                            1);
}

bool GameApp::AnySelected()
{
    return MasterGameLogic::Instance().AnySelected();
}

std::string GameApp::GetSelectedItemName()
{
    return MasterGameLogic::Instance().GetSelectedItemName();
}

void GameApp::NextSong()
{
    MasterGameLogic::Instance().NextSong();
}

void GameApp::ClearPlayList()
{
    MasterGameLogic::Instance().ClearPlayList();
}

void GameApp::AddMusicToPlayList(const std::string& file)
{
    MasterGameLogic::Instance().AddMusicToPlayList(file);
}

void GameApp::LostFocus()
{
    ::SetGamePaused(true);
    if (mWidgetManager)
        mWidgetManager->MarkAllDirty();
    DrawDirty();
    LumoAppBase::LostFocus();
}

void GameApp::GotFocus()
{
    LumoAppBase::GotFocus();
    ::SetGamePaused(false);
}

bool GameApp::DebugKeyDown(int key)
{
    KorvoEdit::EditorShell* shell = KorvoEdit::EditorShell::Instance();
    if (mDebugKeysEnabled && shell && shell->HandleKey(key))
        return true;
    return LumoAppBase::DebugKeyDown(key);
}

void GameApp::FailInit()
{
    mResourcesFailed = true;
    mLoadingFailed = true;
    ShowResourceError(true);
}

void GameApp::InitHook()
{
    // The base has made the player-data folder. Texts that cannot be read have had their popup,
    // which names the data folder and what is wrong with it; a manifest that fails as well is
    // the same fault, and the start ends on that one popup.
    const bool textsRead = LoadDefaultProperties();
    LoadResourceManifest(textsRead);
    if (!mResourceManager->LoadResources("Init") || !BindInitResources(mResourceManager.get()))
    {
        FailInit();
        return;
    }
    EnableCustomCursors(false);
    // In developer mode an unnamed object is named at the keyboard, through the one-line input.
    ObjectNameDB::SetInputDialog([](const std::string& prompt, Widget* parent) {
        return (new Dialogs::OptionPane::InputDialog(parent, prompt))->Run(gLumoApp);
    });
    mWidgetManager->AddWidget(&GameTheater::Stage::Instance());

    GameScreens::DevPubWidget* logo = NewSlideShow(*this, {"splash_1024x768", "images/logo"});
    if (mMusicInterface)
    {
        mMusicInterface->LoadMusic(0, "music/maintheme.ogg");
        mMusicInterface->FadeIn(0, -1, 0.002, false);
    }
    GameTheater::Stage::Instance().SetActor("DevPubLogo", logo, this, true, 0);

    int tasks = 0;
    for (const char* group : kLoadedGroups)
        tasks += mResourceManager->GetNumResources(group);
    mNumLoadingThreadTasks = tasks;
}

void GameApp::QueueResourceError()
{
    mResourcesFailed = true;
    std::lock_guard<std::mutex> lock(mResourceErrorLock);
    mResourceErrors.push_back(mResourceManager->GetErrorText());
}

void GameApp::ShowQueuedResourceErrors()
{
    std::vector<std::string> errors;
    {
        std::lock_guard<std::mutex> lock(mResourceErrorLock);
        errors.swap(mResourceErrors);
    }
    for (const std::string& text : errors)
        Popup(text);
}

void GameApp::LoadingThreadProc()
{
    // Runs on the loading thread: it touches only the resource manager, the statistics and the
    // task count; failures wait for the main thread, and the loading screen marks itself dirty.
    LoadStatistics();
    for (const char* group : kLoadedGroups)
    {
        mResourceManager->StartLoadResources(group);
        while (mResourceManager->LoadNextResource())
        {
            ++mCompletedLoadingThreadTasks;
            if (mShutdown)
                return;
        }
        if (mResourceManager->HasFailed())
            QueueResourceError();
        // Closed meanwhile: no further group is started.
        if (mShutdown)
            return;
    }
    // A group that failed earlier leaves nothing to bind, whatever the last group did.
    if (mResourcesFailed)
        return;
    for (auto* bind : kBinders)
    {
        if (!bind(mResourceManager.get()))
        {
            QueueResourceError();
            return;
        }
    }
    ReadMusicList();
}

void GameApp::LoadingThreadCompleted()
{
    LumoAppBase::LoadingThreadCompleted();
    ShowQueuedResourceErrors();
    if (mResourcesFailed)
    {
        // The next frame shuts the program down.
        mLoadingFailed = true;
        return;
    }
    // Every dialog, and the editor's panes, take their font and pictures from there.
    Dialogs::BindDialogResources(BoundImage, BoundFont);
    if (mLoadingScreen)
    {
        mLoadingScreen->MarkDirty();
        mLoadingScreen->LoadingFinished();
    }
}

void GameApp::ReadMusicList()
{
    // Read through and kept nowhere; a missing file is no error.
    XMLParser parser;
    if (!parser.OpenFile("properties/music.xml"))
        return;
    XMLItem item;
    while (parser.NextElement(&item))
    {
    }
}

void GameApp::OnActorRemoved(std::string name, int code)
{
    OnStartupSceneFinished(name, code);
}

void GameApp::OnStartupSceneFinished(const std::string& name, int code)
{
    GameTheater::Stage& stage = GameTheater::Stage::Instance();
    if (code != 0)
    {
        ++mStartupStep;
        return;
    }
    switch (mStartupStep)
    {
    case 0:
        // The logo or the loading screen has ended. Loading counts as finished at the update
        // that took it over (a played demo's is the recording's), not when the thread ended.
        if (mLoadingThreadStarted && !mLoaded)
        {
            mLoadingScreen = std::make_unique<TitleScreen>(this);
            mLoadingScreen->Resize(0, 0, mWidth, mHeight);
            mLoadingScreen->CreateLink();
            stage.SetActor("TitleScreen", mLoadingScreen.get(), this, true, 0);
            return;
        }
        if (mLoadingScreen)
            SafeDeleteWidget(mLoadingScreen.release());
        stage.SetActor("DevPubLogo", NewSlideShow(*this, {"images/Menu_graphics/titlescreen"}), this, true, 0);
        mStartupStep = 1;
        return;
    case 1:
    {
        // The title picture, or the profile screen, has ended.
        std::string lastUser;
        if (RegistryReadString("LastUser", &lastUser) && !lastUser.empty())
            SelectUser(lastUser);
        // Told once, before the player chooses among the players that were kept.
        const std::string damage = GameState::ProfileDB::Instance().TakeDamageNotice();
        if (!damage.empty())
            MsgBox(damage, mTitle, kMsgBoxWarning);
        if (mAskForProfile)
        {
            mAskForProfile = false;
            if (CurrentUserName().empty())
            {
                // Forced creation of the first player; it deletes itself once it has left.
                auto* profiles = new ProfileScreen(ProfileScreen::MODE_FORCE_NEW, true, nullptr);
                stage.SetActor("ProfileScreen", profiles, this, false, -1);
                return;
            }
        }
        mMainMenu = std::make_unique<GameScreens::MainMenu>();
        stage.SetActor("MainMenu", mMainMenu.get(), this, true, 0);
        mWidgetManager->AddWidget(mEditorShell.get());
        mStartupStep = 2;
        return;
    }
    case 2:
        // The player quits from the main menu.
        Shutdown();
        mStartupStep = 3;
        return;
    default:
        ++mStartupStep;
        return;
    }
}

void GameApp::SelectUser(const std::string& name)
{
    GameState::ProfileDB::Instance().SelectUser(name);
}

std::string GameApp::CurrentUserName()
{
    return GameState::ProfileDB::Instance().GetCurrentUserName();
}

void GameApp::LoadStatistics()
{
    GameState::StatsManager& stats = GameState::StatsManager::Instance();
    stats.GetRoot().SetName("VellStats");
    stats.Load("VellStats.xml");
}

void GameApp::ExitHook()
{
    TearDownGame();
}

void GameApp::TearDownGame()
{
    if (mTornDown)
        return;
    mTornDown = true;
    // The loading thread uses the resource manager to the end of its body.
    Shutdown();
    WaitForLoadingThread();
    // Errors the loading thread met after the main loop ended are still told (no box by now).
    ShowQueuedResourceErrors();
    // Clearing the stage tells every actor's listener, which saves a running game.
    if (GameTheater::Stage* stage = &GameTheater::Stage::Instance(); mWidgetManager)
        mWidgetManager->RemoveWidget(stage);
    if (mWidgetManager)
        mWidgetManager->RemoveAllWidgets(false, false);
    mLoadingScreen.reset();
    mSoundPlayer.reset();
    mMainMenu.reset();
    ProcessDeleteQueue();
    MasterGameLogic::Instance().ResetInventory();
    MasterGameLogic::Release();
    // The process-wide stores go while the application stands: the players' file is written
    // back into its data folder.
    GameTheater::Stage::Release();
    // The editor's panes hold images of the registry and widgets of the tree.
    mEditorShell.reset();
    GameState::ProfileDB::Release();
    GameState::StatsManager::Release();
    ObjectNameDB::Release();
    QuipDatabase::Release();
    // Nothing may point into the resources once they are gone: neither the globals nor the
    // dialogs' pictures and font.
    UnbindAllResources();
    Dialogs::BindDialogResources(BoundImage, BoundFont);
    mResourceManager->DeleteGroup("");
    // The recording holds what the stores' last writes gave, and is written before the run's
    // exit code is known: a demo lost here is no success. A start turned away records nothing.
    if (mInitialized)
        FinishDemoRecording();
}
} // namespace Lumo
