#pragma once

// May include: every floor below it (the rest of game/, editor, animation, scripting, framework/);
// never platform/.

#include "framework/app/LumoAppBase.h"
#include "game/base/GameServices.h"
#include "game/base/Stage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace DaskLib
{
class SoundPlayer;
}

namespace KorvoEdit
{
class EditorShell;
}

namespace Lumo
{
class TitleScreen;

// The game's application: its identity and display and sound defaults over the framework's, its
// sound player, the start-up resources and the logo during initialisation, the other resource
// groups on the loading thread, and the start-up sequence of screens on the stage (logo, loading
// screen, title picture, profile place, main menu), driven by their removal.
class GameApp : public LumoAppBase, public GameTheater::StageListener, public GameServices
{
public:
    GameApp();
    ~GameApp() override;

    // Where the game finds its data, and so its working folder (unless -changedir names
    // another): the program's own folder when it holds the data (main.pak or properties/, an
    // installed copy), else the data folder of the source tree the build was made from, when
    // it still stands, else the program's folder.
    static std::string FindDataFolder(const std::string& programFolder, const std::string& builtFromData);

    // Ends the game once its run is over: the stores are written back (a running game is saved)
    // and the resources go. A write that fails here makes the run a failure (GetExitCode).
    // Destruction does it too, when it was not done.
    void TearDownGame();

    // Lua timers, then the sound player, then the framework's update.
    void UpdateFrames() override;
    void MakeWindow() override;
    void LoadingThreadCompleted() override;
    void LoadingThreadProc() override;
    // The properties, the manifest, group "Init" and its binding, the stage and the logo.
    void InitHook() override;
    void PlaySample(int id) override;
    bool DebugKeyDown(int key) override;
    // The game's part of the shutdown while the application still stands, also on ExitNow.
    void ExitHook() override;

    virtual void ReadMusicList();
    DaskLib::SoundPlayer* GetSoundPlayer() override;

    // The master game logic's calls, for the floors below.
    void StartGame() override;
    GameState::MasterGameState* GetGameState() override;
    GameScreens::GameView* GetGameView() override;
    GameState::InventoryDB& GetInventory() override;
    void RoomComplete() override;
    void StartNextLevel() override;
    void SaveGameState() override;
    void SetGamePaused(bool paused) override;
    bool IsGamePaused() override;
    void UseHint() override;
    void ClearHUDHOList() override;
    void HideHUD() override;
    void SetHUD_HOListMode() override;
    void SetHUD_InvMode() override;
    void OpenInventory() override;
    // The story journal of the player's level, over the game view.
    void OpenJournal() override;
    bool AnySelected() override;
    std::string GetSelectedItemName() override;
    void NextSong() override;
    void ClearPlayList() override;
    void AddMusicToPlayList(const std::string& file) override;

    // Losing the focus pauses the game and redraws at once; getting it back resumes.
    void LostFocus() override;
    void GotFocus() override;

    // The start-up sequence.
    void OnActorRemoved(std::string name, int code) override;
    void OnStartupSceneFinished(const std::string& name, int code);

    // Also 1 once the game's resources failed.
    int GetExitCode() const override { return mResourcesFailed ? 1 : LumoAppBase::GetExitCode(); }

    std::unique_ptr<DaskLib::SoundPlayer> mSoundPlayer;
    std::unique_ptr<TitleScreen> mLoadingScreen;  // while the loading screen exists
    std::unique_ptr<Widget> mMainMenu;
    // The in-game editor, over the game from the main menu on.
    std::unique_ptr<KorvoEdit::EditorShell> mEditorShell;
    int mStartupStep = 0;
    bool mAskForProfile = true;

private:
    // A group fails: its text waits for the main thread, which shows it.
    void QueueResourceError();
    void ShowQueuedResourceErrors();
    void FailInit();
    // The player store and the statistics as the start-up uses them.
    void SelectUser(const std::string& name);
    std::string CurrentUserName();
    void LoadStatistics();

    std::atomic<bool> mResourcesFailed{false};
    std::mutex mResourceErrorLock;  // guards mResourceErrors
    std::vector<std::string> mResourceErrors;
    bool mTornDown = false;
};
} // namespace Lumo
