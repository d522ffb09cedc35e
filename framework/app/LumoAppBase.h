#pragma once

// May include: all of framework/ (the shell is its top) and platform/.

#include "framework/base/types/AppMessage.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/CriticalSection.h"
#include "framework/base/xml/PropertyTables.h"
#include "framework/base/types/Ratio.h"
#include "framework/base/types/Rect.h"
#include "framework/base/util/StringUtils.h"
#include "framework/app/crash/CrashHost.h"
#include "framework/app/net/HTTPTransferHost.h"
#include "framework/graphics/DisplaySettings.h"
#include "framework/graphics/SharedImage.h"
#include "framework/media/MediaHost.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/DialogListener.h"
#include "framework/widgets/WidgetHost.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Platform
{
class ClockSource;
class Cursor;
class Events;
class SingleInstance;
struct SettingsValue;
class Thread;
class Window;
}

namespace Lumo
{
class DDInterface;
class DDImage;
class Dialog;
class DSoundManager;
class Font;
class Image;
class ImageRegistry;
class MemoryImage;
class MusicInterface;
class ResourceManager;
class Widget;
class WidgetManager;

// Windowed idle blanking is on: no updates, no drawing.
extern bool gIdleBlanked;
// The last present failed; drawing only retries the present until the display is rebuilt.
extern bool gDisplayLost;

// The application object: one per process, created by the entry point as the game's derived
// class, then initialised (Init), run (Start, returns when the program ends) and deleted. It owns
// the windows, the display, the widget manager, the resource, sound and music managers, the
// dialogs, the settings and the main loop. Nearly everything is virtual so that the game can
// override it; operations that do nothing here are hooks. It is the host of every floor below it:
// the display, media, widgets, transfers and the crash catcher reach it only through the
// interfaces they declare.
class LumoAppBase : public ButtonListener,
                    public DialogListener,
                    public MediaHost,
                    public DisplaySettings,
                    public WidgetHost,
                    public CrashHost,
                    public HTTPTransferHost
{
public:
    LumoAppBase();
    ~LumoAppBase() override;
    LumoAppBase(const LumoAppBase&) = delete;
    LumoAppBase& operator=(const LumoAppBase&) = delete;

    // The main window's timer: mouse-inside test and web-page timing.
    static constexpr uintptr_t kWindowTimerId = 100;

    // Frame scheduler.
    virtual bool RunFrame(bool allowSleep);
    virtual void UpdateFrames();
    virtual bool DoUpdateFrames();
    virtual void UpdateFramesFraction(float fraction);
    // Window and display.
    virtual void MakeWindow();
    virtual void UpdateCursor();
    virtual void ReInitImages();
    virtual void DeleteNativeImageData();
    virtual void DeleteExtraImageBuffers();
    virtual void LoadingThreadCompleted() {}
    virtual std::unique_ptr<MusicInterface> CreateMusicInterface(Platform::Window* window);
    virtual void InitHook() {}
    virtual void ShutdownHook() {}
    virtual void PreTerminate() {}
    virtual void LoadingThreadProc() {}
    virtual void WriteToRegistry();
    virtual void ReadFromRegistry();
    // Marks the run as in progress in the settings until WriteToRegistry clears the mark at its
    // end; written to the store alone, never through the demo stream.
    void MarkRunInProgress();
    virtual Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode);
    virtual void BeforeWindowHook() {}
    virtual void BeginPopup();
    virtual void EndPopup();
    // System message boxes and error popups; in screen-saver mode the text goes to the log instead.
    virtual int MsgBoxWide(const WString& text, const WString& caption, unsigned flags);
    virtual int MsgBox(const std::string& text, const std::string& caption, unsigned flags);
    // The player's data or the settings could not be written: the player is told at once, in a
    // box (a text told at this update is not repeated), and a failure while the program ends makes it end
    // with 1. A replay writes nothing of its own, so it tells nothing.
    virtual void TellWriteFailure(const std::string& text);
    // A store the player keeps (a file by its path on disk, a setting by its file and name) was
    // written, well or not. A store whose last write failed holds less than the run gave it:
    // once the run ends that is lost, so it ends with 1, whenever the write failed. A replay
    // writes nothing of its own, and a start turned away keeps nothing.
    void NoteStoreWrite(const std::string& store, bool written);
    // The player let go of what a folder held (a new game, a deleted player): a failed write
    // below it loses nothing any more.
    void ForgetStoresIn(const std::string& folder);
    // Whether any store's last write failed.
    bool StoreLost() const;
    virtual void PopupWide(const WString& text);
    void Popup(const std::string& text) override;
    // A popup's text when the program is ending and no box comes up: to the error output, each
    // text once.
    void TellWithoutABox(const std::string& text);
    virtual void LogScreenSaverError(const std::string& text);
    void SafeDeleteWidget(Widget* widget) override;
    virtual void URLOpenFailed(const std::string& url);
    virtual void URLOpenSucceeded(const std::string& url);
    // Opens a web page in the desktop's browser (http and https only); true when it was started.
    virtual bool OpenURL(const std::string& url, bool shutdownOnOpen = false);
    virtual std::string GetProductVersion(const std::string& fileName);
    void OnCrash() override;
    std::string GetCrashInfo() override;
    virtual void Shutdown();
    virtual void DoParseCmdLine();
    virtual void ParseCmdLine(const std::string& cmdLine);
    virtual void HandleCmdLineParam(const std::string& name, const std::string& value);
    // The switches HandleCmdLineParam knows, one a line with what each does.
    static const char* CmdLineUsage();
    virtual void HandleNotifyMessage(uintptr_t wParam, intptr_t lParam);
    // The single-instance claim failed: another copy is woken and this one leaves with 0, or,
    // when that copy does not answer or no lock could be held, a message and 1.
    virtual void HandleAlreadyRunning();
    virtual void Start();
    virtual void Init();
    virtual void PreDisplayHook() {}
    virtual void PostDisplayHook() {}
    virtual bool ChangeDirHook(const std::string& startFolder) { return false; }
    // Volumes and sound.
    virtual void PlaySampleWithPan(int id, int pan);
    virtual void PlaySample(int id);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume();
    virtual double GetSfxVolume();
    virtual bool IsMuted();
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool autoMute = false);
    virtual void Unmute(bool autoMute = false);
    virtual double GetLoadingThreadProgress();
    // Screen modes.
    virtual void SwitchScreenModeFull(bool windowed, bool use3D, bool force = false);
    virtual void SwitchScreenMode(bool windowed);
    virtual void ReapplyScreenMode();
    virtual void SetVideoOnlyDraw(bool videoOnly);
    // The application's dialogs by id.
    virtual Dialog* DoDialog(int id, bool modal, const std::string& header, const std::string& lines,
                             const std::string& footer, int buttonMode);
    virtual Dialog* GetDialog(int id);
    virtual void AddDialogObject(Dialog* dialog);
    virtual void AddDialog(int id, Dialog* dialog);
    virtual bool KillDialogObject(Dialog* dialog);
    bool KillDialogById(int id) override;
    virtual bool KillDialog(int id, bool removeWidget, bool deleteWidget);
    virtual int GetDialogCount();
    virtual void ModalOpen() {}
    virtual void ModalClose() {}
    virtual void GotFocus() {}
    virtual void LostFocus() {}
    virtual bool IsAltKeyUsed(char ch);
    virtual bool DebugKeyDown(int key);
    virtual bool PreKeyDown(int key, bool ctrlDown, bool altDown) { return false; }
    virtual void CloseRequest() {}
    virtual bool DrawDirty();
    virtual void PresentScreen(const Rect* rect = nullptr);
    virtual void PreInitHook() {}
    virtual void MainLoop();
    bool UpdateAppStep(bool* updated = nullptr) override;
    virtual bool UpdateApp();
    virtual bool AllowWindowRestore() { return !mWindowDisabled; }
    // Called by the display after a fresh 3D hardware test.
    void D3DTestHook() override {}
    // The file attached to a crash report; "" means the recorded demo.
    std::string GetCrashAttachmentFile() override { return std::string(); }
    // Extra form fields of an uploaded crash report, by name; the base adds none.
    void GetCrashReportFields(std::map<std::string, std::string>& fields) override {}

    // Whether the widgets get a fractional update with every drawn frame (vertical-sync pacing);
    // otherwise each update tick is their frame.
    bool IsFractionPaced() const { return VSyncPacing(); }

    // Ends the process at once with the code after ExitHook; process-wide objects are destroyed,
    // the application object is not.
    [[noreturn]] void ExitNow(int code);
    // What a derived application must tear down while it still stands when ExitNow ends the
    // process; the base has nothing.
    virtual void ExitHook() {}
    // The process's exit code once the main loop has ended: 1 when the run met a failure or a
    // store's last write failed.
    virtual int GetExitCode() const { return mRunFailed || StoreLost() ? 1 : 0; }
    void ProcessDeleteQueue();
    void ClearUpdateBacklog();
    void AccumulateFrameTime();
    void FreeUnusedSharedImages();
    int InitDisplay();
    void Set3DAcceleration(bool on, bool rebuild = true);
    void ClearKeyStates();
    bool Is3DAccelerated() const override;
    // The display's 3D tester exists and reported no failure (and, for Clean, no warning either).
    bool D3DTestPassed() const;
    bool D3DTestClean() const;

    // Images (LumoAppBaseDisplay.cpp): the set of every live image and the shared images, both
    // under the display lock.
    void AddMemoryImage(MemoryImage* theImage) override;
    void RemoveMemoryImage(MemoryImage* theImage) override;
    void RemoveTextureData(MemoryImage* theImage) override;
    bool RecoverBits(MemoryImage* theImage, uint32_t* theBits) override;
    NativeDisplay* GetNativeDisplay() override;
    // The desktop's size as the display device reports it (a headless device's is scripted);
    // false before there is a device or when it cannot tell.
    bool GetDesktopSize(int* width, int* height);
    // A new display image with the file's pixels, or null; the caller owns it.
    DDImage* GetImage(const std::string& theFileName, bool commitBits = true) override;
    SharedImageHandle GetSharedImage(const std::string& theFileName, const std::string& theVariant = "",
                                     bool* isNew = nullptr) override;
    void DeleteAllSharedImages();
    ImageRegistry& GetImageRegistry() override { return *mImageRegistry; }
    // Makes the display the first time, then builds it for the main window (mHWnd) in the
    // current mode; the window code calls it once the window exists. The display's result code.
    int CreateDisplay();
    // A new display-surface image of the source's size with the source drawn into it.
    DDImage* CopyImage(Image* theImage);
    // The resource manifest "properties/resources.xml". One that cannot be read ends the program
    // with 1, after the resource error's popup unless a popup of the start has already said what
    // is wrong with the data.
    void LoadResourceManifest(bool showError = true);
    // The resource manager's error in a popup; with exit the program ends with code 1.
    void ShowResourceError(bool exit);
    // The picture becomes the main window's small and big icon.
    void SetWindowIcon(MemoryImage* picture);

    // The main loop's time source; the system clock unless a test hands in another. The clock
    // is not owned and must outlive the application.
    void SetClock(Platform::ClockSource* clock);
    Platform::ClockSource& GetClock() const { return *mClock; }

    // Input queue: posting is safe from any thread; the main loop takes posted messages when it
    // pumps and queues them for handling one per step.
    void PostAppMessage(const AppMessage& message);
    intptr_t WindowProc(const AppMessage& message);
    bool ProcessDeferredMessages(bool singleMessage);

    // The process's command line: the program name is skipped and the rest goes to ParseCmdLine.
    void ParseProcessCmdLine(const std::string& commandLine);

    // Desktop services.
    void CopyToClipboard(const std::string& text) override;
    std::string GetClipboard() override;
    void TakeScreenshot();
    // Whole files: reads go through the pack layer, writes straight to disk; both through the
    // demo stream unless noDemo.
    bool ReadBufferFromFile(const std::string& fileName, Buffer* buffer, bool noDemo = false) override;
    // A script's text, always from the data folder (pack, then disk). A recording keeps a digest
    // of what was read; a replay whose script differs from it ends with a message to the player.
    bool ReadScriptFile(const std::string& fileName, Buffer* buffer) override;
    // A replay returns the recorded outcome and writes a recorded success only into its copy of
    // the players' data.
    bool WriteBytesToFile(const std::string& fileName, const void* bytes, int count);
    bool WriteBufferToFile(const std::string& fileName, const Buffer* buffer);
    // The highest number n of the files prefix + "<n>.dmo"; with deleteOldest the lowest of them is
    // deleted when there are at least keep. 0 when there are none.
    int GetDemoFileNumber(const std::string& prefix, int keep, bool deleteOldest);
    // Developer dumps (LumoAppBaseDumps.cpp): the "Video Stats" box and the "_dump" folder.
    void DumpProgramInfo();
    void DumpImages();

    // The desktop's message queue of the main window; null before Init.
    Platform::Events* GetEvents() const { return mEvents.get(); }

    // Cursors.
    void SetCursor(int num) override;
    int GetCursor() const { return mCursorNum; }
    void EnableCustomCursors(bool enabled);
    // The system cursor now shown, by cursor number (-1 hidden); the window layer shows it.
    int GetSystemCursor() const { return mSystemCursor; }

    // Dialog buttons reach the application as its own button ids: OK or Yes as dialog id + 2000,
    // Cancel or No as dialog id + 3000.
    void DialogButtonPress(int dialogId, int buttonId) override;
    void DialogButtonClick(int dialogId, int buttonId) override;

    // Resource-loading thread.
    void StartLoadingThread();
    void WaitForLoadingThread();
    void StartCursorThread();

    // Settings in the registry of the current user, under mRegistryKey. A value name may carry
    // a sub-key path before its last backslash.
    bool RegistryWrite(const std::string& valueName, uint32_t type, const uint8_t* data, uint32_t length);
    bool RegistryWriteString(const std::string& valueName, const std::string& value);
    bool RegistryWriteInteger(const std::string& valueName, int32_t value);
    bool RegistryWriteBoolean(const std::string& valueName, bool value);
    // Values saved together go out in one rewrite of the store; each passes through the demo
    // stream as a write of its own. True when they were written.
    bool RegistryWriteValues(const std::vector<Platform::SettingsValue>& values);
    // The values written to the store, outside the demo stream; a failure leaves its reason in
    // GetRegistryError.
    bool WriteSettingsStore(const std::vector<Platform::SettingsValue>& values);
    // Settings roots in the system's numbering. Only the current user's settings are kept here,
    // so a read under another root finds nothing.
    static constexpr uint32_t HKEY_CURRENT_USER_ROOT = 0x80000001u;
    bool RegistryReadKey(const std::string& valueName, uint32_t* type, uint8_t* data, uint32_t* length,
                         uint32_t root);
    bool RegistryRead(const std::string& valueName, uint32_t* type, uint8_t* data, uint32_t* length);
    bool RegistryReadString(const std::string& valueName, std::string* value);
    bool RegistryReadInteger(const std::string& valueName, int32_t* value);
    bool RegistryReadBoolean(const std::string& valueName, bool* value);
    // Not while a demo plays.
    void RegistryEraseValue(const std::string& valueName);
    // Why the last registry write failed; empty after a success.
    const std::string& GetRegistryError() const { return mRegistryError; }

    // Texts by id with a built-in default.
    std::string GetString(const std::string& id, const std::string& defaultValue) override;
    std::string GetStringOrEmpty(const std::string& id);
    void SetString(const std::string& id, const std::string& value);
    void SetString(const std::string& id, const WString& value) { mProperties.SetString(id, value); }
    void SetBoolean(const std::string& id, bool value) { mProperties.SetBoolean(id, value); }
    void SetInteger(const std::string& id, int value) { mProperties.SetInteger(id, value); }
    void SetDouble(const std::string& id, double value) { mProperties.SetDouble(id, value); }
    // True when the file was loaded, or was absent and not required; a failure shows one popup.
    bool LoadProperties(const std::string& fileName, bool required, bool checkSignature);
    bool LoadDefaultProperties();
    // Verifies a properties file's bytes before they are parsed; the base trusts nothing.
    virtual bool CheckSignature(const Buffer& buffer, const std::string& fileName);

    // Identity and options.
    uint32_t mRandSeed = 0;
    std::string mCompanyName;
    std::string mCompanyFolder;
    std::string mProductName = "Product";
    std::string mTitle = "LumoApp";
    std::string mRegistryKey;
    std::string mStartFolder;
    int mPreferredX = -1;
    int mPreferredY = -1;
    int mWidth = 640;
    int mHeight = 480;
    int mColorDepth = 16;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mDemoMusicVolume = 0.0;
    double mDemoSfxVolume = 0.0;
    bool mNoSound = false;
    bool mUseFMod = false;
    bool mCmdLineParsed = false;
    std::unique_ptr<Platform::SingleInstance> mMutex;  // the single-instance claim
    bool mSingleInstance = true;
    uint32_t mNotifyMessage = 0;
    std::unique_ptr<WidgetManager> mWidgetManager;
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;
    std::thread::id mPrimaryThreadId;  // the thread that ran Init
    std::atomic<bool> mCrashed{false};
    std::atomic<bool> mShutdown{false};
    bool mExitToTop = false;
    bool mWindowed = true;
    bool mWindowedNow = true;
    bool mForceFullscreen = false;
    bool mForceWindowed = false;
    bool mInitialized = false;
    uint32_t mTimeLoaded = 0;
    Platform::Window* mHWnd = nullptr;
    Platform::Window* mInvisHWnd = nullptr;
    bool mIsScreenSaver = false;
    bool mAllowMonitorPowersave = true;
    std::list<AppMessage> mDeferredMessages;
    bool mInSystemPopup = false;
    bool mNotTabletPC = true;
    bool mIsTabletPC = false;
    bool mAllowHighChars = true;  // edit fields take typed characters 128-255 as well as 32-127
    // The display lock: the display's surfaces and images, the image set and the shared images.
    // Declared before everything that keeps a reference to it.
    CriticalSection mDisplayLock;
    std::unique_ptr<ImageRegistry> mImageRegistry;
    std::unique_ptr<DDInterface> mDDInterface;
    bool mVideoOnlyDraw = false;
    std::unique_ptr<MusicInterface> mMusicInterface;
    bool mRegistryRead = false;
    std::string mProductVersion;
    MemoryImage* mCursorImages[13] = {};
    int mOverrideCursor = 0;  // a system cursor shown instead of every built-in one; 0 none
    bool mOpeningURL = false;
    bool mShutdownOnURLOpen = false;
    std::string mOpeningURLText;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mFastForwardMuted = false;
    bool mMuteOnLostFocus = true;

    // Main-loop state.
    int mUpdatesSinceDraw = 0;
    int mFrameTime = 10;
    bool mDrawing = false;
    bool mLastDrawEmpty = false;
    bool mUpdatedSinceDraw = true;
    double mUpdateFraction = 0.0;
    double mUpdateTimeAcc = 0.0;
    uint32_t mLastTimeCheck = 0;
    uint32_t mLastUserInputTick = 0;
    int mSleepCount = 0;
    std::atomic<int> mCursorThreadPasses{0};  // times the cursor thread looked at the mouse
    int mDrawCount = 0;
    int mUpdateCount = 0;
    int mUpdateAppState = 0;
    int mUpdateAppDepth = 0;
    double mUpdateMultiplier = 1.0;
    bool mPaused = false;
    int mFastForwardTo = 0;
    bool mFastForwardToMarker = false;
    bool mFastForwardStep = false;
    uint32_t mLastDrawTick = 0;
    uint32_t mNextDrawTick = 0;

    int mCursorNum = 0;
    std::unique_ptr<DSoundManager> mSoundManager;
    // The built-in cursors 1 (pointing hand) and 2 (open hand); made by Init.
    std::unique_ptr<Platform::Cursor> mHandCursor;
    std::unique_ptr<Platform::Cursor> mDraggingCursor;
    std::list<std::pair<int, Widget*>> mSafeDeleteList;
    bool mMouseIn = false;
    bool mRunning = false;
    bool mActive = true;
    bool mMinimized = false;
    bool mSizeMinimized = false;
    bool mWindowDisabled = false;
    bool mHasFocus = true;
    int mDrawTime = 0;
    bool mShowDebugOverlay = false;
    int mDebugOverlayMode = 0;
    int mScreenBltTime = 0;

    // Resource-loading thread: flags and counters shared with it.
    bool mAutoStartLoadingThread = true;
    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadCompleted{false};
    bool mLoaded = false;
    std::atomic<bool> mLoadingFailed{false};  // resources failed: the next frame pass shuts down
    std::atomic<bool> mYieldMainThread{false};
    std::atomic<bool> mShutdownRequested{false};
    std::atomic<bool> mRunFailed{false};  // the run met a failure, and ends with 1 (any thread)
    std::string mLastWriteFailure;  // the last failed write told, with its update
    mutable std::mutex mStoreLock;   // guards mLostStores
    std::set<std::string> mLostStores;  // the stores whose last write failed
    std::mutex mUnboxedLock;            // guards mUnboxedTold
    std::set<std::string> mUnboxedTold;  // the popups told on the error output at the end
    std::atomic<bool> mCursorThreadRunning{false};
    bool mCustomCursorsEnabled = false;
    bool mCustomCursorDirty = false;
    std::atomic<int> mNumLoadingThreadTasks{0};
    std::atomic<int> mCompletedLoadingThreadTasks{0};

    // Demo state; the recorder and player fill it.
    bool mRecordingDemo = false;
    bool mPlayingDemo = false;
    std::atomic<bool> mDemoClosing{false};  // also read by the loading thread's synchronised calls
    bool mDemoCloseDue = false;  // recording: a quit asked from outside, written after its frame pass
    std::string mDemoPrefix = "lumoapp";
    std::string mDemoFileName = "lumoapp.dmo";
    int mDemoLength = 0;
    // The most bytes of events a demo holds: as many as a buffer holds (a test lowers it).
    int64_t mMaxDemoStreamBytes = Buffer::kMaxDataBytes;
    int mDemoMouseX = 0;
    int mDemoMouseY = 0;
    int mDemoLastUpdate = 0;
    int mDemoNextKind = 0;
    bool mDemoNextIsMouse = false;
    bool mDemoNeedsCommand = true;
    bool mDemoLoadingComplete = false;
    Buffer mDemoBuffer;  // the event stream
    std::map<int32_t, std::pair<int, std::string>> mDemoHttpResults;  // replayed, not yet taken
    // Machine results of the loading thread. It runs beside the updates, so its results cannot
    // take a place in the stream of their own: recording, they wait here until the main thread
    // writes them at its next update; playing, the main thread hands them here as it reaches
    // them, and the loading thread takes them in the order it asked for them.
    struct DemoThreadResult
    {
        int mCode = 0;
        Buffer mPayload;
    };
    std::mutex mDemoThreadLock;  // guards the two below
    std::condition_variable mDemoThreadWake;
    std::list<DemoThreadResult> mDemoThreadResults;
    bool mDemoThreadResultsEnded = false;  // playing: no more will come
    std::string mDemoRefusal;  // playing: why the replay cannot go on, still to be shown
    std::atomic<bool> mDemoFailed{false};  // playing: the replay cannot go on
    bool mShowingDemoRefusal = false;      // playing: the main thread shows its one message
    Buffer mDemoThreadPayload;  // playing: the loading thread's result being read
    // Points of a played demo that the marker list offers to jump to.
    struct DemoMarker
    {
        std::string mName;
        int mUpdate = 0;
    };
    std::vector<DemoMarker> mDemoMarkers;
    std::string mOwnDataFolder;     // playing: the application-data folder the copy stands in for
    std::string mReplayDataFolder;  // playing: the copy; empty when none

    bool mDebugKeysEnabled = false;
    // Keys whose press the developer-key hook consumed: their release is swallowed too.
    bool mDebugConsumedKeys[256] = {};
    bool mCtrlDown = false;
    bool mAltDown = false;
    int mSyncRefreshRate = 100;
    bool mVSyncUpdates = false;
    bool mVSyncBroken = false;
    int mVSyncBrokenCount = 0;
    uint32_t mVSyncBrokenTestTick = 0;
    int mVSyncBrokenTestUpdates = 0;
    bool mWaitForVSync = false;
    bool mPreviousRunEndedCleanly = true;
    bool mD3DSwitchedThisRun = false;
    bool mTest3D = false;
    bool mAutoEnable3D = false;
    int mD3DTestMinMemory[2] = {6, 14};
    bool mUseDesktopSize = false;
    bool mCorrectAspect = false;
    Rect mScreenBounds;
    Ratio mWindowAspect{4, 3};
    bool mAspectCorrection = true;
    bool mAspectNoStretch = false;
    PropertyTables mProperties;
    std::unique_ptr<ResourceManager> mResourceManager;
    uint8_t mAdditiveClampTable[512];

    // Demo event stream: each event carries the updates since the previous one, its kind and
    // code; machine results that the game depends on travel through it.
    void DemoWriteDelta();
    void DemoWriteCommand(int code);
    bool DemoReadNext();
    void DemoPlaybackStep();
    // Outside data the game depends on, written into the stream while recording and replaced by
    // the recorded data while playing.
    void DemoSyncBuffer(Buffer* buffer);
    void DemoSyncString(std::string* text) override;
    // Recording of input as it is taken from the queue, and the playback keys.
    void DemoRecordMessage(const AppMessage& message);
    void DemoPlaybackKeyChar(char ch);
    // The display's refresh rate, and while recording the display's parameters into the stream.
    void DemoSyncDisplay();
    void DemoSyncBool(bool* value) override;
    // The calendar time in seconds since 1970, through the stream like the results above, so
    // that whatever is seeded or stamped with it replays alike.
    virtual int64_t GetWallClockTime();
    // Playing: takes the next event as the synchronised operation's own. When it is another
    // event or not due now, playback ends with a message and the operation finds nothing.
    bool DemoTakeCommand(int code);
    // The same, for an operation whose recording may hold either of two codes (an earlier build's
    // form and the current one); the code taken, or -1.
    int DemoTakeEitherCommand(int code, int alternative);
    // The results of synchronised operations, from whichever thread asks. Recording: the event
    // with its payload. Playing: the stream to read the recorded payload from, or null when none
    // is there (a thread other than the main one waits for the main thread to reach it).
    bool OnMainThread() const;
    void DemoWriteResult(int code, const Buffer& payload);
    Buffer* DemoTakeResult(int code, int alternative = -1, int* taken = nullptr);
    // Playing: the recording read another script than the data folder holds now.
    void DemoRefuseScript(const std::string& fileName);
    // Playing: the demo cannot be replayed to its end as it was recorded (it is cut short or
    // damaged, or the run went another way). The replay ends, and on the main thread the player
    // is told, in one message naming the demo and the fault, and the program ends with 1. From
    // any thread; the first fault is the one told.
    void DemoFail(const std::string& fault);
    void DemoShowRefusal();
    // Playing: the replay failed; what the machine gives is then read live, as nothing of the
    // run is replayed any more.
    bool DemoFailed() const { return mDemoFailed; }
    // Recording: the loading thread's waiting results go into the stream at the current update.
    void DemoWriteThreadResults();
    // Playing: a result that the main thread did not ask for, handed to the loading thread.
    bool DemoPassThreadResult(int code);
    // Playing: the loading thread gets no further results (a thread waiting for one goes on).
    void DemoEndThreadResults();
    // Playing: a byte count read from the stream that the stream can hold; any other ends
    // playback.
    bool DemoCountFits(const Buffer& stream, int32_t count);
    // HTTP outcomes by transfer id. Playing: the recorded outcome of this transfer when one is
    // due; due outcomes of other transfers are kept for them, whichever asks first.
    void DemoRecordHttpResult(int32_t transferId, int result, const std::string& content) override;
    bool DemoTakeHttpResult(int32_t transferId, int* result, std::string* content) override;
    // No event is left to replay: the stream is used up, or playback ended early.
    bool DemoStreamEnded() const;
    // Stops replaying and says why on the log.
    void DemoEndPlayback(const std::string& reason);
    // Playing: the payload of the event just read ahead fits in what is left of the stream.
    bool DemoPayloadFits();
    // Playback works on a copy of the application-data folder, made in a private temporary
    // folder that stands in for it until playback ends, when it is removed: what the recorded
    // input does to the players' files happens to the copy, and what the game reads back is what
    // the recording read. False, with an error text, when no copy could be made.
    bool BeginReplayData(std::string* error);
    void EndReplayData();
    // Removes the copies that replays killed before their end left behind.
    void RemoveOrphanedReplayData();
    std::string ReplayDataPrefix() const;
    // The file lies inside the replay's copy.
    bool InReplayData(const std::string& fileName) const;
    // The demo file (mDemoFileName): read for playback, with an error text on failure; written
    // whole through a temporary file, so a failed write keeps the old file, with the text of the
    // box that tells it on failure. A file larger than MaxDemoFileBytes is neither read nor written.
    bool ReadDemoFile(std::string* error);
    bool WriteDemoFile(std::string* error = nullptr);
    // The largest demo this program writes: its longest event stream with the fields around it.
    int64_t MaxDemoFileBytes() const;
    // Ends a recording once nothing more of the run is recorded: the demo is written, and one
    // that cannot be is told as a keeper lost at the end (TellWriteFailure). Nothing after it is
    // recorded; the application's end does it when nothing did before.
    void FinishDemoRecording();
    // The marker list's lines, each with the update it jumps to; markers already passed are left out.
    std::vector<std::string> DemoMarkerLines(std::vector<int>* updates) const;
    // The update a jump text ("h:m:s", "m:s" or "s" before the end) leads to, within the demo.
    int DemoJumpTarget(const std::string& text) const;
    void DemoMarkerList();
    void DemoJumpToTime();

    // What the system reports for idle blanking in windowed mode.
    struct IdleState
    {
        int mScreenSaverTimeout = 0;     // seconds
        bool mScreenSaverActive = false; // a screen saver is configured
        bool mScreenSaverRunning = false;
        bool mHasLastInput = false;
        uint32_t mLastInputTick = 0;
    };

    // What the floors below read and write of the application (LumoAppBaseHosts.cpp), beyond
    // the operations above that they share.
    CriticalSection& GetDisplayLock() override { return mDisplayLock; }
    ImageHost* GetDisplayImageHost() override { return this; }
    int GetDrawWidth() const override { return mWidth; }
    int GetDrawHeight() const override { return mHeight; }
    int GetRequestedColorDepth() const override { return mColorDepth; }
    bool GetAspectCorrection() const override { return mAspectCorrection; }
    bool GetAspectNoStretch() const override { return mAspectNoStretch; }
    bool GetCorrectAspect() const override { return mCorrectAspect; }
    const Ratio& GetWindowAspect() const override { return mWindowAspect; }
    bool GetUseDesktopSize() const override { return mUseDesktopSize; }
    bool IsInSystemPopup() const override { return mInSystemPopup; }
    bool IsNotTabletPC() const override { return mNotTabletPC; }
    bool IsSizeMinimized() const override { return mSizeMinimized; }
    bool GetAutoEnable3D() const override { return mAutoEnable3D; }
    bool GetTest3D() const override { return mTest3D; }
    int GetD3DTestMinMemory(int index) const override { return mD3DTestMinMemory[index]; }
    const std::string& GetSettingsKey() const override { return mRegistryKey; }
    void SetScreenBounds(const Rect& bounds) override { mScreenBounds = bounds; }
    void SetVSyncBroken() override { mVSyncBroken = true; }
    SoundManager* GetSoundManager() override;
    void SetOverrideCursor(int cursor) override { mOverrideCursor = cursor; }
    bool AllowHighChars() const override { return mAllowHighChars; }
    bool IsActive() const override { return mActive; }
    DialogListener* GetDialogListener() override { return this; }
    bool IsPlayingDemo() const override { return mPlayingDemo; }
    bool IsRecordingDemo() const override { return mRecordingDemo; }
    bool WriteClosedDemo() const override;
    void ClosedDemoPath(char* path, size_t size) const override;
    const std::string& GetCrashProductName() const override { return mProductName; }
    const std::string& GetCrashProductVersion() const override { return mProductVersion; }
    void StopDemoForCrash() override;

protected:
    // The system's screen-saver settings and last input time; none known here, so windowed idle
    // blanking stays off unless a platform reports them.
    virtual IdleState QueryIdleState() { return IdleState(); }
    // The system cursor in client pixels, asked of the desktop; false where none can be asked.
    virtual bool QueryMousePosition(int& x, int& y);

private:
    // Makes the application the host of the floors below for the process, and no longer.
    void InstallHosts();
    void RemoveHosts();
    // The image host's part of construction and destruction (LumoAppBaseDisplay.cpp).
    void InitImageHost();
    void ShutdownImageHost();
    void SetActiveState();
    // The main window was minimised or restored: automatic mute, and a full redraw on restore.
    void ChangeMinimized(bool minimized);
    void HandleTimer();
    void HandleMouseMessage(const AppMessage& message);
    void MouseInsideChanged(bool inside, int x, int y);
    // The widgets learn where the mouse is without waiting for it to move: when the mouse lies on
    // the picture and the widget manager holds another place, a move to it is queued, handled
    // (and recorded into a demo) as the desktop's moves are. Run when the window is made, moved
    // or rescaled and when the mouse is found come in.
    void SeedMousePosition();
    void ReleaseCapture();
    bool ScreenSaverFilter(const AppMessage& message, intptr_t* result);
    void CloseScreenSaver(Platform::Window* window);
    void IdleCheck(uint32_t now);
    void PumpMessages();
    void HandleDeferredMessage(const AppMessage& message);
    void CursorThreadProc();
    void WakeCursorThread();
    void ApplyVolumes();
    // Puts the chosen system cursor (mSystemCursor) on the screen when it changed.
    void ShowSystemCursor();

    bool VSyncPacing() const;
    void StartTicks();
    // Rests the time given unless input already waits.
    void WaitForInput(uint32_t milliseconds);
    // True when what a window pixel stands for changed.
    bool MapMouseToDisplay();

    Platform::ClockSource* mClock;
    bool mTimeBaseSet = false;
    std::unique_ptr<Platform::Thread> mLoadingThread;
    std::unique_ptr<Platform::Thread> mCursorThread;
    std::mutex mPostedLock;  // guards mPostedMessages
    std::list<AppMessage> mPostedMessages;
    std::string mRegistryError;
    std::string mDataFolderProblem;  // a missing or damaged pack, for resource errors
    uint32_t mLastTimerTick = 0;
    uint32_t mLastIdleCheckTick = 0;
    uint32_t mLastIdleReadTick = 0;
    uint32_t mLastDisplayRebuildTick = 0;
    uint32_t mIdleLimit = 60000;
    bool mSystemSaverActive = true;
    bool mIdleRead = false;
    int mSystemCursor = 0;
    int mShownSystemCursor = -2;  // what ShowSystemCursor last put on the screen; -2 nothing yet
    uint32_t mFastForwardTick = 0;
    bool mFastForwardTickSet = false;

    std::unique_ptr<Platform::Events> mEvents;
    std::unique_ptr<Platform::Window> mMainWindow;  // mHWnd
    bool mWindowVisible = false;
    uint32_t mActivityStartTick = 0;
    uint32_t mURLOpenTick = 0;
    bool mFrameRateRestart = false;  // the overlay's frame-rate measurement starts again
    // What the cursor thread reads: the mouse in client coordinates and the present schedule.
    std::atomic<int> mCursorThreadX{0};
    std::atomic<int> mCursorThreadY{0};
    std::atomic<uint32_t> mCursorThreadNextDrawTick{0};
    std::atomic<bool> mFramesPresented{false};
    std::atomic<int> mCursorThreadFramePeriod{10};
    // The cursor thread sleeps on this while the drawn cursor is where the mouse is; whatever
    // changes what it reads counts a change and wakes it (WakeCursorThread).
    std::mutex mCursorThreadLock;
    std::condition_variable mCursorThreadWake;
    uint64_t mCursorThreadChanges = 0;  // under mCursorThreadLock
    uint64_t mPrimaryThreadNumber = 0;  // the system's id of the thread that ran Init
    int mLastDrawnCursorX = -1;
    int mLastDrawnCursorY = -1;

public:
    // Developer overlays: the font and the images they are drawn in, made on first use. The
    // frame rate and the mouse share one image; the demo clock has its own.
    Font* GetDebugOverlayFont();
    void RenderDebugOverlay();
    void DrawDebugOverlay();
    std::unique_ptr<Font> mDebugOverlayFont;
    std::unique_ptr<DDImage> mDebugOverlayImage;
    std::unique_ptr<DDImage> mDemoClockImage;
    int mFrameRateCount = 0;
    int mFrameRate = 0;
    uint32_t mDemoClockTick = 0;  // when the clock was last drawn
};

// The one application object of the process; set by its constructor, cleared by its destructor.
extern LumoAppBase* gLumoApp;
} // namespace Lumo
