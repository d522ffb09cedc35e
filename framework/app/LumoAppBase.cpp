#include "framework/app/LumoAppBase.h"
#include "framework/app/MessageBoxFlags.h"

#include "framework/app/crash/CrashCatcher.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/media/BassMusicInterface.h"
#include "framework/media/DSoundInstance.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/FModMusicInterface.h"
#include "framework/graphics/Font.h"
#include "framework/media/J2kCodec.h"
#include "framework/media/MusicInterface.h"
#include "framework/media/ResourceManager.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/CRandom.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/ClockSource.h"
#include "platform/Events.h"
#include "platform/Window.h"
#include "platform/Files.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/Thread.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Lumo
{
LumoAppBase* gLumoApp = nullptr;
bool gIdleBlanked = false;
bool gDisplayLost = false;

namespace
{
// Demo command codes used here.
constexpr int kDemoClose = 6;
constexpr int kDemoLoadingComplete = 9;
constexpr int kDemoRegistryRead = 11;
constexpr int kDemoRegistryWrite = 12;
constexpr int kDemoDisplay = 23;

// Cursor numbers with a meaning of their own.
constexpr int kCursorArrow = 0;
constexpr int kCursorNotAllowed = 4;
constexpr int kCursorNone = 11;
constexpr int kCursorCustomOnly = 12;
constexpr int kCursorHidden = -1;

// How long a later start waits for the running copy to answer its wake; the running copy
// answers from its main loop.
constexpr int kFirstInstanceAnswerMs = 3000;

// The built-in hands as 32x32 pictures: ' ' transparent, '#' black, '.' white. Rows and columns
// left out are transparent.
const char* const kPointingHand[] = {
    "", "", "", "",
    "           ##",
    "          #..#",
    "          #..#",
    "          #..#",
    "          #..#",
    "          #..###",
    "          #..#..###",
    "          #..#..#..##",
    "       ## #..#..#..#.#",
    "      #..##........#.#",
    "      #...#..........#",
    "       #.............#",
    "        #............#",
    "        #...........#",
    "         #..........#",
    "         #.........#",
    "          #........#",
    "          #........#",
    "          ##########",
};
const char* const kOpenHand[] = {
    "", "", "",
    "          ## ## ##",
    "         #..#..#..#",
    "         #..#..#..###",
    "      ## #..#..#..#..#",
    "     #..##..#..#..#..#",
    "     #..##..#..#..#..#",
    "     #...#........#..#",
    "      #..............#",
    "       #.............#",
    "       #.............#",
    "        #...........#",
    "        #...........#",
    "         #.........#",
    "         #.........#",
    "          #########",
};

// A monochrome 32x32 cursor from a picture of the rows above.
template <size_t kRows>
std::unique_ptr<Platform::Cursor> MakeHandCursor(const char* const (&rows)[kRows], int hotX, int hotY)
{
    static_assert(kRows <= 32, "a cursor has 32 rows");
    uint8_t andPlane[32 * 4];
    uint8_t xorPlane[32 * 4] = {};
    std::fill(std::begin(andPlane), std::end(andPlane), 0xFF);
    for (size_t y = 0; y < kRows; ++y)
    {
        const std::string row = rows[y];
        for (size_t x = 0; x < row.size() && x < 32; ++x)
        {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            const size_t index = y * 4 + x / 8;
            if (row[x] == '#' || row[x] == '.')
                andPlane[index] &= static_cast<uint8_t>(~bit);
            if (row[x] == '.')
                xorPlane[index] |= bit;
        }
    }
    return Platform::Cursor::FromBitPlanes(andPlane, xorPlane, 32, 32, hotX, hotY);
}

void DebugOutput(const std::string& text)
{
    DebugPrint("%s", text.c_str());
}

// Waits between threads are real time, whatever clock paces the main loop.
void RealSleep(uint32_t milliseconds)
{
    Platform::SystemClock().SleepMs(milliseconds);
}

// Absolute by either system's rules: a leading separator or a drive letter.
bool IsAbsolutePath(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    return path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// A settings dword: 4 bytes, low first.
Platform::SettingsValue DwordValue(const std::string& name, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 24)};
    return Platform::SettingsValue{name, Platform::kSettingsDword, std::string(bytes, 4)};
}
} // namespace

LumoAppBase::LumoAppBase() : mClock(&Platform::SystemClock())
{
    CrashCatcher::Install();  // armed since static initialisation; this keeps it in every program
    InitImageHost();
    mStartFolder = Platform::ProgramFolder();
    mProductVersion = GetProductVersion(Platform::ProgramFolder());
    StartTicks();
    LoadJ2kCodec();

    SetString("DIALOG_BUTTON_OK", "OK");
    SetString("DIALOG_BUTTON_CANCEL", "CANCEL");
    SetString("UPDATE_CHECK_TITLE", "Update Check");
    SetString("UPDATE_CHECK_BODY", "Checking if there are any updates available for this product ...");
    SetString("UP_TO_DATE_TITLE", "Up to Date");
    SetString("UP_TO_DATE_BODY", "There are no updates available for this product at this time.");
    SetString("NEW_VERSION_TITLE", "New Version");
    SetString("NEW_VERSION_BODY",
              "There is an update available for this product.  Would you like to visit the web site to download it?");

    mWidgetManager = std::make_unique<WidgetManager>(this);
    mResourceManager = std::make_unique<ResourceManager>(this);

    for (int i = 0; i < 512; ++i)
        mAdditiveClampTable[i] = static_cast<uint8_t>(std::min(i, 255));

    gLumoApp = this;
    InstallHosts();
}

void LumoAppBase::SetClock(Platform::ClockSource* clock)
{
    mClock = clock;
    StartTicks();
}

// Tick fields start at the clock's present, never at 0: a count in the upper half of its range
// would put 0 in the future and hold frames back until the count wraps.
void LumoAppBase::StartTicks()
{
    const uint32_t now = mClock->TickCount();
    mTimeLoaded = now;
    mLastDrawTick = now - 1000;
    mNextDrawTick = now;
    mCursorThreadNextDrawTick = now;
    mVSyncBrokenTestTick = now;
    mLastIdleCheckTick = now - 1001;
}

LumoAppBase::~LumoAppBase()
{
    Shutdown();

    // A 3D switch made during the run is kept only when it is known to work or confirmed; a
    // renderer that could not draw is offered to be switched off.
    const std::string caption =
        mCompanyName + " " + GetString("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
    auto askYesNo = [&](const std::string& text) { return MsgBox(text, caption, kMsgBoxYesNoQuestion); };
    constexpr int kAnswerYes = 6;
    constexpr int kAnswerNo = 7;
    bool askAboutProblems = true;
    if (mD3DSwitchedThisRun && mDDInterface)
    {
        int32_t stored = 0;
        if (RegistryReadInteger("Is3D", &stored) || D3DTestClean())
        {
            RegistryWriteBoolean("Is3D", mDDInterface->mIs3D);
        }
        else if (mDDInterface->mIs3D)
        {
            askAboutProblems = false;
            if (askYesNo(GetString("HARDWARE_ACCEL_SWITCHED_ON",
                                   "Hardware Acceleration was switched on during this session.\r\n"
                                   "If this resulted in slower performance, it should be switched off.\r\n"
                                   "Would you like to keep Hardware Acceleration switched on?")) == kAnswerYes)
                RegistryWriteBoolean("Is3D", true);
        }
    }
    if (askAboutProblems && gRenderTargetFailed && !mIsScreenSaver &&
        askYesNo(GetString("HARDWARE_ACCEL_NOT_WORKING",
                           "Hardware Acceleration may not have been working correctly during this session.\r\n"
                           "If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n"
                           "Would you like to keep Hardware Acceleration switched on?")) == kAnswerNo)
        RegistryWriteBoolean("Is3D", false);

    for (auto& entry : mDialogMap)
    {
        if (mWidgetManager)
            mWidgetManager->RemoveWidget(entry.second);
        delete entry.second;
    }
    mDialogMap.clear();
    mDialogList.clear();

    // Widgets still queued for deletion belong to the queue.
    for (auto& entry : mSafeDeleteList)
        delete entry.second;
    mSafeDeleteList.clear();

    mWidgetManager.reset();
    mResourceManager.reset();
    mDebugOverlayImage.reset();
    mDemoClockImage.reset();
    mDebugOverlayFont.reset();

    ShutdownImageHost(); // shared images go before the display
    mDDInterface.reset();
    mMusicInterface.reset();
    mSoundManager.reset();

    if (mEvents && mMainWindow)
        mEvents->KillTimer(mMainWindow.get(), kWindowTimerId);
    mHWnd = nullptr;
    mMainWindow.reset();

    WaitForLoadingThread();
    mHandCursor.reset();
    mDraggingCursor.reset();
    if (gLumoApp == this)
    {
        gLumoApp = nullptr;
        RemoveHosts();
    }

    FinishDemoRecording();
    EndReplayData();

    mMutex.reset();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void LumoAppBase::Init()
{
    mPrimaryThreadId = std::this_thread::get_id();
    mPrimaryThreadNumber = Platform::Thread::CurrentId();
    if (mShutdown)
        return;

    PreInitHook();
    ReadFromRegistry();

    // The shared data folder of the product: demos, saves and logs go there.
    const std::string dataFolder = Platform::UserDataFolder(mCompanyFolder, mProductName);
    if (dataFolder.empty())
    {
        // Named all the same: a write there fails and the player is told, where without it the
        // players' files would go into whatever folder the program stands in.
        SetAppDataFolder(Platform::UserDataFolderName(mCompanyFolder, mProductName));
    }
    else
    {
        // Stored first: the folder came from the environment, and is taken as it stands.
        SetAppDataFolder(dataFolder);
        MakeDirs(dataFolder);
        GrantSharedAccess(dataFolder);
        if (!IsAbsolutePath(mDemoFileName))
            mDemoFileName = GetAppDataFolder() + mDemoFileName;
    }

    if (!mCmdLineParsed)
        DoParseCmdLine();
    if (mIsScreenSaver)
        mSingleInstance = false;
    // Marked once the command line is known, so that a replay leaves the settings as they are.
    // The mark stays out of the demo stream, which has never held it.
    if (!mIsScreenSaver && !mPlayingDemo)
        MarkRunInProgress();

    // What is wrong with the data folder is told with any resource error, which would otherwise
    // only name the first file that could not be found.
    mDataFolderProblem.clear();
    if (!ChangeDirHook(mStartFolder) && !Platform::SetWorkingFolder(mStartFolder))
    {
        // Nothing could be read from where the program stands (nor would a wrong folder be
        // noticed where it does hold data): one message naming the folder, and a failure.
        const std::string folder =
            IsAbsolutePath(mStartFolder) ? mStartFolder : Platform::WorkingFolder() + "/" + mStartFolder;
        Popup((FileExists(folder) ? "The data folder cannot be opened: " : "The data folder does not exist: ") +
              folder);
        ExitNow(1);
    }

    if (gPakInterface && !gPakInterface->AddPakFile("main.pak"))
    {
        const std::string pack = Platform::WorkingFolder() + "/main.pak";
        if (!Platform::FileExists(pack))
            mDataFolderProblem = "No main.pak in the data folder " + Platform::WorkingFolder();
        else
        {
            const std::string reason = gPakInterface->GetErrorText();
            mDataFolderProblem = "The data pack is damaged: " + pack + (reason.empty() ? "" : " (" + reason + ")");
        }
    }

    // One running copy per user: a later one announces itself to the first and leaves.
    mMutex = std::make_unique<Platform::SingleInstance>();
    std::string lockFolder = Platform::UserRuntimeFolder(mCompanyFolder, mProductName);
    // A folder that cannot be made is claimed all the same, so the refusal names it: whatever
    // the environment lacks, no copy runs without the lock.
    if (lockFolder.empty())
        lockFolder = Platform::UserRuntimeFolderName(mCompanyFolder, mProductName);
    if (!mMutex->Claim(lockFolder, mProductName + "Mutex"))
        HandleAlreadyRunning();

    // A player's data is not left lying in the temporary folder by a replay that was killed.
    RemoveOrphanedReplayData();

    // The run's seed, kept so that a demo records it and a played demo replaces it.
    mRandSeed = mClock->TickCount();
    SeedGlobalRandom(mRandSeed);
    Platform::CSeedRand(mRandSeed);

    // A demo that cannot be played ends the program before any window exists.
    if (mPlayingDemo)
    {
        std::string error;
        if (!ReadDemoFile(&error) || !BeginReplayData(&error))
        {
            mPlayingDemo = false;
            Popup(error);
            ExitNow(1);
        }
    }

    // The desktop's queue: window, mouse and keyboard messages for the window procedure.
    if (!mEvents)
        mEvents = std::make_unique<Platform::Events>();
    mEvents->SetClock([this]() { return mClock->TickCount(); });

    BeforeWindowHook();

    mWidgetManager->SetDisplayRects(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));

    // A window as large as the work area cannot be windowed.
    if (mWindowed)
    {
        const Platform::PixelRect work = Platform::Window().WorkArea();
        if (!work.IsEmpty() && (mWidth >= work.Width() || mHeight >= work.Height()))
        {
            mWindowed = false;
            mForceFullscreen = true;
        }
    }

    MakeWindow();
    // The recorded display comes first in the stream: the game sees the recording's mode and rate.
    if (mPlayingDemo && DemoTakeCommand(kDemoDisplay))
    {
        mWindowed = mDemoBuffer.ReadNumBits(8, false) != 0;
        mSyncRefreshRate = mDemoBuffer.ReadNumBits(8, false);
    }
    // The desktop makes cursors only once video is up, which the window brings.
    mHandCursor = MakeHandCursor(kPointingHand, 11, 4);
    mDraggingCursor = MakeHandCursor(kOpenHand, 15, 10);

    if (!mSoundManager)
        mSoundManager = std::make_unique<DSoundManager>(mNoSound ? nullptr : mHWnd, mUseFMod);
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisHWnd);
    SetMusicVolume(mMusicVolume);

    if (mIsScreenSaver)
        mCursorNum = kCursorNone;

    InitHook();
    mInitialized = true;
}

void LumoAppBase::Start()
{
    if (mShutdown)
        return;

    StartCursorThread();
    if (mAutoStartLoadingThread)
        StartLoadingThread();

    if (mHWnd)
    {
        mHWnd->Show(true);
        mWindowVisible = true;
    }

    mRunning = true;
    const uint32_t start = mClock->TickCount();
    mLastUserInputTick = start;
    mLastTimerTick = start;

    MainLoop();

    ProcessDeleteQueue();
    mRunning = false;
    WaitForLoadingThread();

    const uint32_t seconds = mClock->TickCount() - start;
    std::string stats = FormatString("Seconds       = %g\r\n", seconds / 1000.0);
    stats += FormatString("Sleep Count   = %d\r\n", mSleepCount);
    stats += FormatString("Update Count  = %d\r\n", mUpdateCount);
    stats += FormatString("Draw Count    = %d\r\n", mDrawCount);
    stats += FormatString("Draw Time     = %d\r\n", mDrawTime);
    stats += FormatString("Screen Blt    = %d\r\n", mScreenBltTime);
    if (mDrawTime + mScreenBltTime > 0)
        stats += FormatString("Avg FPS       = %d\r\n", mDrawCount * 1000 / (mDrawTime + mScreenBltTime));
    DebugOutput(stats);

    PreTerminate();
    WriteToRegistry();
}

void LumoAppBase::Shutdown()
{
    if (std::this_thread::get_id() != mPrimaryThreadId)
    {
        // Performed by the main thread at its next frame pass.
        mShutdownRequested = true;
        return;
    }
    if (mShutdown)
        return;

    mExitToTop = true;
    mShutdown = true;
    mLoadingFailed = true;
    // A loading thread waiting for a recorded result must not hold the end up.
    DemoEndThreadResults();
    ShutdownHook();

    if (mPlayingDemo)
    {
        SetMusicVolume(mDemoMusicVolume);
        SetSfxVolume(mDemoSfxVolume);
    }

    WakeCursorThread();
    while (mCursorThreadRunning)
        RealSleep(10);
    if (mCursorThread)
        mCursorThread->Join();

    if (mMusicInterface)
        mMusicInterface->StopAllMusic();

    // Full screen here is the desktop's, so no display mode needs restoring.
    if (mHWnd)
        mHWnd->Hide();
    mWindowVisible = false;

    // A running main loop saves once on its way out (Start), after PreTerminate.
    if (mRegistryRead && !mRunning)
        WriteToRegistry();

    // A loading thread may be decoding with the codec: it goes once that thread has ended.
    if (!mLoadingThreadStarted || mLoadingThreadCompleted)
        FreeJ2kCodec();
}

void LumoAppBase::ExitNow(int code)
{
    ExitHook();
    EndReplayData();
    // A run that failed on its way (a replay that could not go on) never ends as a success.
    std::exit(code == 0 && (mRunFailed || StoreLost()) ? 1 : code);
}

void LumoAppBase::HandleAlreadyRunning()
{
    if (!mSingleInstance)
        return;
    if (mMutex && !mMutex->AnotherRunning())
    {
        // No copy may be running, but without the lock nothing would keep the next one out.
        Popup("The program cannot start: " + mMutex->ErrorText() +
              ". Without its lock file it cannot make sure that only one copy runs. Remove what is in the way, "
              "then start the program again.");
        ExitNow(1);
    }
    if (mMutex && !(mMutex->WakeFirst() && mMutex->FirstAnswered(kFirstInstanceAnswerMs)))
    {
        // Leaving in silence would look as if the program never started, while a copy that
        // hangs, or a process that took the lock with it, keeps every later start away.
        const std::string holders = mMutex->LockHolders();
        Popup("Another copy of the program holds the lock file " + mMutex->LockPath() +
              (holders.empty() ? std::string() : " (" + holders + ")") +
              " but does not answer. Close that copy or end the process, then start the program again.");
        ExitNow(1);
    }
    ExitNow(0);
}

void LumoAppBase::OnCrash()
{
    SetMusicVolume(0);
    if (mHWnd)
        mHWnd->Hide();
    mWindowVisible = false;
    mCrashed = true;
    UpdateCursor();
}

void LumoAppBase::URLOpenFailed(const std::string& url)
{
    mOpeningURL = false;
}

void LumoAppBase::URLOpenSucceeded(const std::string& url)
{
    mOpeningURL = false;
    if (mShutdownOnURLOpen)
        Shutdown();
}

void LumoAppBase::LoadResourceManifest(bool showError)
{
    if (mResourceManager->LoadManifest("properties/resources.xml"))
        return;
    if (showError)
        ShowResourceError(true);
    ExitNow(1);
}

void LumoAppBase::ShowResourceError(bool exit)
{
    Popup(mResourceManager->GetErrorText() + (mDataFolderProblem.empty() ? "" : "\r\n" + mDataFolderProblem));
    if (exit)
        ExitNow(1);
}

bool LumoAppBase::Is3DAccelerated() const
{
    return mDDInterface && mDDInterface->mIs3D;
}

void LumoAppBase::DialogButtonPress(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        ButtonPress(dialogId + 2000);
    else if (buttonId == Dialog::ID_NO)
        ButtonPress(dialogId + 3000);
}

void LumoAppBase::DialogButtonClick(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        ButtonClick(dialogId + 2000);
    else if (buttonId == Dialog::ID_NO)
        ButtonClick(dialogId + 3000);
}

// ---------------------------------------------------------------------------------------------
// Deferred widget deletion

void LumoAppBase::SafeDeleteWidget(Widget* widget)
{
    mSafeDeleteList.emplace_back(mUpdateAppDepth, widget);
}

void LumoAppBase::ProcessDeleteQueue()
{
    DiagnosticsPauseHold pause;
    // Deleting a widget may queue more; those are seen in the same pass.
    for (auto it = mSafeDeleteList.begin(); it != mSafeDeleteList.end();)
    {
        if (it->first >= mUpdateAppDepth)
        {
            Widget* widget = it->second;
            it = mSafeDeleteList.erase(it);
            delete widget;
        }
        else
        {
            ++it;
        }
    }
}


// ---------------------------------------------------------------------------------------------
// Main loop and frame scheduler

void LumoAppBase::MainLoop()
{
    while (!mShutdown)
    {
        mExitToTop = false;
        UpdateApp();
    }
}

bool LumoAppBase::UpdateApp()
{
    bool updated = false;
    for (;;)
    {
        bool stepUpdated = false;
        if (!UpdateAppStep(&stepUpdated))
            break;
        if (stepUpdated)
        {
            updated = true;
            break;
        }
    }
    return updated;
}

bool LumoAppBase::UpdateAppStep(bool* updated)
{
    if (updated)
        *updated = false;
    if (mExitToTop)
        return false;

    if (mUpdateAppState == 3)
        mUpdateAppState = 0;
    ++mUpdateAppDepth;
    // The cursor thread moves the software cursor in memory; the screen is shown from here.
    if (mDDInterface)
        mDDInterface->ShowCursorMove();

    if (mUpdateAppState == 0)
    {
        PumpMessages();
        DemoPlaybackStep();
        if (!ProcessDeferredMessages(true))
            mUpdateAppState = 1;
    }
    else
    {
        const int updatesBefore = mUpdateCount;
        RunFrame(true);
        if (mDemoCloseDue)
        {
            mDemoCloseDue = false;
            DemoWriteCommand(kDemoClose);
        }
        if (updated)
            *updated = mUpdateCount != updatesBefore;
    }

    --mUpdateAppDepth;
    return true;
}

bool LumoAppBase::VSyncPacing() const
{
    return !mPlayingDemo && mVSyncUpdates && !mLastDrawEmpty && !mVSyncBroken && !mWindowedNow;
}

bool LumoAppBase::RunFrame(bool allowSleep)
{
    if (mShutdownRequested && !mShutdown)
    {
        // Asked from outside the game (a quit signal): the run ends as a closed window ends it,
        // and a recording says so, or its replay would never end. The close is written after
        // this pass, whose last update its replay then runs too.
        mDemoCloseDue = mRecordingDemo;
        mDemoClosing = true;
    }
    if (mShutdownRequested || mLoadingFailed)
        Shutdown();

    const bool vsyncPacing = VSyncPacing();

    // Floating point throughout, so a refresh rate that does not divide the update rate carries
    // its remainder as fractional updates.
    double duration;
    float fractionStep;
    if (mVSyncUpdates)
    {
        duration = 1000.0 / mSyncRefreshRate / mUpdateMultiplier;
        fractionStep = static_cast<float>(1000.0 / (static_cast<double>(mFrameTime) * mSyncRefreshRate));
    }
    else
    {
        duration = mFrameTime / mUpdateMultiplier;
        fractionStep = 1.0f;
    }

    // Demo fast-forward: updates at full speed, one present a second, no message pumping.
    if (mPlayingDemo)
    {
        // A recording without its close ends the marker run with the stream.
        while (mUpdateCount < mFastForwardTo || (mFastForwardToMarker && !DemoStreamEnded()))
        {
            if (!mFastForwardMuted && !mFastForwardStep)
            {
                Mute(true);
                mFastForwardMuted = true;
                if (!mFastForwardTickSet)
                {
                    mFastForwardTick = mClock->TickCount();
                    mFastForwardTickSet = true;
                }
            }

            ClearUpdateBacklog();
            const int updatesBefore = mUpdateCount;
            // Events due now hold the update back until they are replayed.
            DemoPlaybackStep();
            if (DoUpdateFrames())
            {
                mUpdateFraction += fractionStep - 1;
                ProcessDeleteQueue();
                while (mUpdateFraction >= 1)
                {
                    DemoPlaybackStep();
                    if (!DoUpdateFrames())
                        break;
                    ProcessDeleteQueue();
                    mUpdateFraction -= 1;
                }
                UpdateFramesFraction(fractionStep);
                ProcessDeleteQueue();
            }
            if (mUpdateCount == updatesBefore)
                return true;

            const uint32_t now = mClock->TickCount();
            if (now - mFastForwardTick >= 1000 || mFastForwardStep)
            {
                mFastForwardStep = false;
                mFastForwardTick = now;
                DrawDirty();
                return true;
            }
        }
        if (mFastForwardMuted)
        {
            mFastForwardMuted = false;
            if (mSoundManager)
                mSoundManager->StopAllSounds();
            Unmute(true);
        }
    }

    if (mPaused || !(mUpdateMultiplier > 0))
    {
        mUpdateAppState = 3;
        // Only input can be due: rest until the window timer's next tick instead of spinning.
        if (allowSleep)
            WaitForInput(static_cast<uint32_t>(mFrameTime));
        ProcessDeleteQueue();
        return true;
    }

    const uint32_t now = mClock->TickCount();
    if (!vsyncPacing)
        AccumulateFrameTime();

    uint32_t slept = 0;
    if (gIdleBlanked)
    {
        // Blanked: nothing updates or draws, but the idle check must keep running to lift the
        // blank, and the loop gives the time away instead of spinning, also while loading.
        mUpdateAppState = 3;
        mUpdatesSinceDraw = 0;
        DrawDirty();
        if (gIdleBlanked)
        {
            const uint32_t ms = static_cast<uint32_t>(std::max(1.0, duration));
            if (!allowSleep)
                return false;
            ++mSleepCount;
            mClock->SleepMs(ms);
        }
        ProcessDeleteQueue();
        return true;
    }

    bool drawStep = false;
    if (mUpdateAppState == 1)
    {
        ++mUpdatesSinceDraw;
        if (mUpdatesSinceDraw >= static_cast<int>(std::ceil(10 * mUpdateMultiplier)) && mLoaded)
        {
            drawStep = true;
        }
        else
        {
            bool due;
            if (vsyncPacing)
                due = !mUpdatedSinceDraw || mUpdateTimeAcc >= static_cast<int>(0.75 * duration);
            else
                due = mUpdateTimeAcc >= duration;

            if (!due)
            {
                drawStep = true;
            }
            else
            {
                // A second of game time that took under 800 ms three times in a row means the
                // refresh pacing runs fast: it is switched off for good.
                if (!mPlayingDemo && mUpdateMultiplier == 1.0)
                {
                    if (++mVSyncBrokenTestUpdates >= (mFrameTime + 999) / mFrameTime)
                    {
                        if (now - mVSyncBrokenTestTick <= 800)
                        {
                            if (++mVSyncBrokenCount >= 3)
                                mVSyncBroken = true;
                        }
                        else
                        {
                            mVSyncBrokenCount = 0;
                        }
                        mVSyncBrokenTestTick = now;
                        mVSyncBrokenTestUpdates = 0;
                    }
                }

                if (DoUpdateFrames())
                    mUpdateAppState = 2;
                else
                    mUpdateAppState = 3;  // held back: let messages and demo events through
                mUpdatedSinceDraw = true;
            }
        }
    }
    else if (mUpdateAppState == 2)
    {
        mUpdateAppState = 3;
        mUpdateFraction += fractionStep - 1;
        ProcessDeleteQueue();
        while (mUpdateFraction >= 1)
        {
            DemoPlaybackStep();
            ++mUpdatesSinceDraw;
            if (!DoUpdateFrames())
                break;
            // The pacing test counts game time: fractional updates are part of it.
            if (!mPlayingDemo && mUpdateMultiplier == 1.0)
                ++mVSyncBrokenTestUpdates;
            ProcessDeleteQueue();
            mUpdateFraction -= 1;
        }
        UpdateFramesFraction(fractionStep);
        ProcessDeleteQueue();

        mUpdateTimeAcc -= duration;
        if (vsyncPacing)
            mUpdateTimeAcc = std::max(0.0, mUpdateTimeAcc - 0.2f);
    }

    if (drawStep)
    {
        mUpdateAppState = 3;
        mUpdatesSinceDraw = 0;
        if (mUpdatedSinceDraw)
        {
            DrawDirty();
        }
        else
        {
            const double rest = duration - mUpdateTimeAcc;
            const int ms = static_cast<int>(rest);
            if (ms >= 1 && !allowSleep)
                return false;
            // Time is counted in whole ticks: the step is due at the start of the tick that brings
            // the count to it, reached in one sleep (a rest with a fraction would take two).
            const uint32_t due = mLastTimeCheck + static_cast<uint32_t>(std::ceil(rest));
            const int32_t ticks = Platform::TickDiff(mClock->TickCount(), due);
            if (rest > 0 && ticks > 0 && allowSleep)
            {
                ++mSleepCount;
                mClock->SleepTicks(static_cast<uint32_t>(ticks));
                slept = static_cast<uint32_t>(ms);
            }
        }
    }

    // The loading thread gets about two thirds of the time while it runs.
    if (mYieldMainThread)
    {
        const uint32_t now2 = mClock->TickCount();
        int yield = 2 * (static_cast<int>(now2 - slept - now)) - static_cast<int>(slept);
        yield = std::min(yield, 250);
        if (yield >= 0)
        {
            if (!allowSleep)
                return false;
            mClock->SleepMs(static_cast<uint32_t>(yield));
        }
    }

    ProcessDeleteQueue();
    return true;
}

bool LumoAppBase::DoUpdateFrames()
{
    if (gIdleBlanked)
        return false;

    if (mPlayingDemo)
    {
        // A replayed close ends the updates; a stream that ended early holds nothing back.
        if (mShutdown)
            return false;
        const bool streamEnded = DemoStreamEnded();
        if (streamEnded && !mDemoLoadingComplete)
        {
            // The recording's loading completed at an event the stream no longer holds; nothing
            // would end the loading it waits for.
            if (!mDemoClosing && !mDemoFailed)
                DemoFail(FormatString("its recorded events end at update %d, before the loading they recorded "
                                      "completed: the file is cut short",
                                      mUpdateCount));
            mDemoLoadingComplete = true;
        }
        if (streamEnded)
            DemoEndThreadResults();
        if (mLoadingThreadCompleted && !mLoaded && mDemoLoadingComplete)
        {
            mLoaded = true;
            Platform::Thread::SetCurrentPriority(Platform::ThreadPriority::Normal);
            mYieldMainThread = false;
            LoadingThreadCompleted();
        }
        if (mLoaded != mDemoLoadingComplete || (mUpdateCount == mDemoLastUpdate && !streamEnded))
            return false;
    }
    else
    {
        // Read first: once the thread has finished, all its results are waiting.
        const bool completed = mLoadingThreadCompleted && !mLoaded;
        // The loading thread's results take their place here, before the update and before
        // loading is complete, where playback hands them back.
        if (mRecordingDemo)
            DemoWriteThreadResults();
        if (completed)
        {
            Platform::Thread::SetCurrentPriority(Platform::ThreadPriority::Normal);
            mLoaded = true;
            mYieldMainThread = false;
            LoadingThreadCompleted();
            if (mRecordingDemo)
                DemoWriteCommand(kDemoLoadingComplete);
        }
    }

    UpdateFrames();
    return true;
}

void LumoAppBase::UpdateFrames()
{
    ++mUpdateCount;
    if (!mMinimized)
        mWidgetManager->UpdateFrame();
    if (mMusicInterface)
        mMusicInterface->Update();
    FreeUnusedSharedImages();
}

void LumoAppBase::UpdateFramesFraction(float fraction)
{
    if (VSyncPacing() && !mMinimized)
        mWidgetManager->UpdateFrameFraction(fraction);
}

void LumoAppBase::WaitForInput(uint32_t milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(mPostedLock);
        if (!mPostedMessages.empty())
            return;
    }
    // A plain sleep: the window timer is due as often anyway, and waiting on the desktop's
    // queue polls without pause on drivers that cannot wait (SDL's dummy one).
    mClock->SleepMs(milliseconds);
}

void LumoAppBase::ClearUpdateBacklog()
{
    mUpdateTimeAcc = 0;
    mLastTimeCheck = mClock->TickCount();
    mTimeBaseSet = true;
}

void LumoAppBase::AccumulateFrameTime()
{
    const uint32_t now = mClock->TickCount();
    if (mTimeBaseSet)
        mUpdateTimeAcc = std::min(mUpdateTimeAcc + static_cast<double>(now - mLastTimeCheck), 200.0);
    mLastTimeCheck = now;
    mTimeBaseSet = true;
}

bool LumoAppBase::DrawDirty()
{
    DiagnosticsPauseHold pause;
    const uint32_t start = mClock->TickCount();

    auto nothingToPresent = [this]() {
        mUpdatedSinceDraw = false;
        mLastDrawEmpty = true;
        return false;
    };

    if (gDisplayLost)
    {
        PresentScreen();
        return nothingToPresent();
    }

    if (mShowDebugOverlay)
        RenderDebugOverlay();

    if (start - mLastIdleCheckTick > 1000)
    {
        mLastIdleCheckTick = start;
        IdleCheck(start);
    }
    if (gIdleBlanked)
        return nothingToPresent();

    mDrawing = true;
    const bool drawn = mWidgetManager->DrawScreen();
    mDrawing = false;

    const uint32_t now = mClock->TickCount();
    if (!drawn && now - mLastDrawTick < 1000 && !mCustomCursorDirty)
        return nothingToPresent();
    if (Platform::TickDiff(now, mNextDrawTick) > 0)
        return nothingToPresent();

    ++mDrawCount;
    mLastDrawEmpty = false;
    mDrawTime += static_cast<int>(now - start);
    if (mShowDebugOverlay)
        DrawDebugOverlay();

    if (mWindowedNow && mWaitForVSync && mDDInterface)
    {
        const uint32_t period = static_cast<uint32_t>(mDDInterface->mMillisecondsPerFrame);
        const uint32_t since = mClock->TickCount() - mLastDrawTick;
        if (since < period)
            mClock->SleepMs(period - since);
    }

    // Paced by the refresh, a frame is shown at the display's vertical blank: without the wait
    // a present returning at once would run game time fast.
    if (VSyncPacing() && mDDInterface)
        mDDInterface->WaitForVerticalBlank();

    const uint32_t presentStart = mClock->TickCount();
    mLastDrawTick = presentStart;
    PresentScreen();
    AccumulateFrameTime();
    const uint32_t end = mClock->TickCount();
    mScreenBltTime = static_cast<int>(end - presentStart);

    if (mLoadingThreadStarted && !mLoadingThreadCompleted)
    {
        // Presents at least 50 ms apart while loading, to leave the loader time.
        const int pass = static_cast<int>(end - start);
        mNextDrawTick += static_cast<uint32_t>(std::max(pass, 15) + 35);
        if (Platform::TickDiff(end, mNextDrawTick) <= 0)
            mNextDrawTick = end;
    }
    else
    {
        mNextDrawTick = end;
    }

    mUpdatedSinceDraw = false;
    mCustomCursorDirty = false;
    mCursorThreadNextDrawTick = mNextDrawTick;
    if (!mFramesPresented.exchange(true))
        WakeCursorThread();
    return true;
}

void LumoAppBase::PresentScreen(const Rect* rect)
{
    if (mDrawing || mShutdown || gIdleBlanked || !mDDInterface)
        return;

    if (mDDInterface->Redraw(rect))
    {
        // The window may have changed size: a mouse standing still is elsewhere on the picture.
        if (MapMouseToDisplay())
            SeedMousePosition();
        if (gDisplayLost)
        {
            gDisplayLost = false;
            mLastDisplayRebuildTick = 0;
        }
        return;
    }

    gDisplayLost = true;
    const uint32_t now = mClock->TickCount();
    if ((mActive || (now - mLastDisplayRebuildTick > 1000 && mWindowedNow)) && !mMinimized)
    {
        mLastDisplayRebuildTick = now;
        mWidgetManager->mScreenImage = nullptr;
        const int result = InitDisplay();
        if (result == RESULT_OK)
        {
            ReInitImages();
            mWidgetManager->mScreenImage = mDDInterface->GetScreenImage();
            mWidgetManager->MarkAllDirty();
        }
        else if (result == RESULT_INVALID_COLORDEPTH && mWindowed)
        {
            // The desktop's depth changed under the window: only full screen can go on.
            if (mActive)
            {
                SwitchScreenMode(false);
                mForceFullscreen = true;
            }
        }
        else if (result == RESULT_3D_FAIL)
        {
            Set3DAcceleration(false, true);
        }
    }
}

void LumoAppBase::IdleCheck(uint32_t now)
{
    if (!mWindowedNow || mIsScreenSaver)
        return;

    const IdleState state = QueryIdleState();
    if (!mIdleRead || now - mLastIdleReadTick > 10000)
    {
        mIdleRead = true;
        mLastIdleReadTick = now;
        mSystemSaverActive = state.mScreenSaverActive;
        mIdleLimit = static_cast<uint32_t>(std::max(state.mScreenSaverTimeout - 2, 1)) * 1000;
        if (!mSystemSaverActive)
            gIdleBlanked = false;
    }
    if (state.mHasLastInput)
        mLastUserInputTick = Platform::TickDiff(state.mLastInputTick, now) < 0 ? now : state.mLastInputTick;

    if (!mSystemSaverActive)
        return;
    const uint32_t idle = now - mLastUserInputTick;
    if (gIdleBlanked)
    {
        if (!state.mScreenSaverRunning && idle < mIdleLimit)
        {
            gIdleBlanked = false;
            mWidgetManager->MarkAllDirty();
        }
    }
    else if (idle > mIdleLimit)
    {
        gIdleBlanked = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Volumes and sound

std::unique_ptr<MusicInterface> LumoAppBase::CreateMusicInterface(Platform::Window* window)
{
    if (mNoSound)
        return std::make_unique<MusicInterface>();
    if (mUseFMod)
        return std::make_unique<FModMusicInterface>(window);
    return std::make_unique<BassMusicInterface>(window);
}

void LumoAppBase::PlaySampleWithPan(int id, int pan)
{
    if (!mSoundManager)
        return;
    DSoundInstance* instance = mSoundManager->GetSoundInstance(id);
    if (!instance)
        return;
    instance->SetPan(pan);
    instance->Play(false, true);
}

void LumoAppBase::PlaySample(int id)
{
    if (!mSoundManager)
        return;
    DSoundInstance* instance = mSoundManager->GetSoundInstance(id);
    if (instance)
        instance->Play(false, true);
}

double LumoAppBase::GetMasterVolume()
{
    return mSoundManager ? mSoundManager->GetMasterMixerVolume() : 0.0;
}

double LumoAppBase::GetMusicVolume()
{
    return mMusicVolume;
}

double LumoAppBase::GetSfxVolume()
{
    return mSfxVolume;
}

bool LumoAppBase::IsMuted()
{
    return mMuteCount > 0;
}

void LumoAppBase::SetMasterVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager)
        mSoundManager->SetMasterMixerVolume(volume);
}

void LumoAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    if (mMusicInterface)
        mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void LumoAppBase::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager)
        mSoundManager->SetMasterVolume(mMuteCount > 0 ? 0.0 : volume);
}

void LumoAppBase::Mute(bool autoMute)
{
    ++mMuteCount;
    if (autoMute)
        ++mAutoMuteCount;
    ApplyVolumes();
}

void LumoAppBase::Unmute(bool autoMute)
{
    if (mMuteCount > 0)
    {
        --mMuteCount;
        if (autoMute)
            --mAutoMuteCount;
    }
    ApplyVolumes();
}

void LumoAppBase::ApplyVolumes()
{
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

// ---------------------------------------------------------------------------------------------
// Cursors

void LumoAppBase::SetCursor(int num)
{
    mCursorNum = num;
    UpdateCursor();
}

void LumoAppBase::EnableCustomCursors(bool enabled)
{
    mCustomCursorsEnabled = enabled;
    UpdateCursor();
}

void LumoAppBase::UpdateCursor()
{
    if (!mDDInterface)
        return;

    if (mCrashed || !mMouseIn)
    {
        mSystemCursor = kCursorArrow;
        ShowSystemCursor();
        return;
    }

    MemoryImage* image = (mCursorNum >= 0 && mCursorNum < 13) ? mCursorImages[mCursorNum] : nullptr;
    if (image && (mPlayingDemo || mCustomCursorsEnabled || mCursorNum == kCursorCustomOnly))
    {
        if (mDDInterface->SetCursorImage(image))
            mCustomCursorDirty = true;
        // During playback the live mouse has no say, which the system cursor shows.
        mSystemCursor = mPlayingDemo ? kCursorNotAllowed : kCursorHidden;
        ShowSystemCursor();
        return;
    }

    if (mOverrideCursor != 0)
        mSystemCursor = mOverrideCursor;
    else if (mCursorNum == kCursorNone || mCursorNum == kCursorCustomOnly)
        mSystemCursor = kCursorHidden;
    else if (mCursorNum >= 0 && mCursorNum <= 10)
        mSystemCursor = mCursorNum;
    else
        mSystemCursor = kCursorArrow;
    if (mDDInterface->SetCursorImage(nullptr))
        mCustomCursorDirty = true;
    ShowSystemCursor();
}

void LumoAppBase::ShowSystemCursor()
{
    if (!mHWnd || mSystemCursor == mShownSystemCursor)
        return;
    mShownSystemCursor = mSystemCursor;
    using Platform::SystemCursor;
    switch (mSystemCursor)
    {
    case kCursorHidden: Platform::ShowCursor(SystemCursor::Hidden); return;
    case 1:
        if (mHandCursor)
            Platform::ShowCursor(*mHandCursor);
        else
            Platform::ShowCursor(SystemCursor::Hand);
        return;
    case 2:
        if (mDraggingCursor)
            Platform::ShowCursor(*mDraggingCursor);
        else
            Platform::ShowCursor(SystemCursor::Hand);
        return;
    case 3: Platform::ShowCursor(SystemCursor::IBeam); return;
    case 4: Platform::ShowCursor(SystemCursor::No); return;
    case 5: Platform::ShowCursor(SystemCursor::SizeAll); return;
    case 6: Platform::ShowCursor(SystemCursor::SizeNESW); return;
    case 7: Platform::ShowCursor(SystemCursor::SizeNS); return;
    case 8: Platform::ShowCursor(SystemCursor::SizeNWSE); return;
    case 9: Platform::ShowCursor(SystemCursor::SizeWE); return;
    case 10: Platform::ShowCursor(SystemCursor::Wait); return;
    default: Platform::ShowCursor(SystemCursor::Arrow); return;
    }
}

// ---------------------------------------------------------------------------------------------
// Threads

void LumoAppBase::StartLoadingThread()
{
    if (mLoadingThreadStarted)
        return;
    mYieldMainThread = true;
    Platform::Thread::SetCurrentPriority(Platform::ThreadPriority::AboveNormal);
    mLoadingThreadStarted = true;
    mLoadingThread = std::make_unique<Platform::Thread>();
    mLoadingThread->Start([this]() {
        LoadingThreadProc();
        DebugOutput(FormatString("Resource Loading Time: %d\r\n",
                                 static_cast<int>(mClock->TickCount() - mTimeLoaded)));
        mLoadingThreadCompleted = true;
    });
}

void LumoAppBase::WaitForLoadingThread()
{
    while (mLoadingThreadStarted && !mLoadingThreadCompleted)
        RealSleep(20);
    if (mLoadingThread)
        mLoadingThread->Join();
    // The codec the shutdown left to the loading thread.
    if (mShutdown)
        FreeJ2kCodec();
}

double LumoAppBase::GetLoadingThreadProgress()
{
    if (mLoaded)
        return 1.0;
    if (!mLoadingThreadStarted)
        return 0.0;
    const int total = mNumLoadingThreadTasks;
    if (total == 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(mCompletedLoadingThreadTasks) / total);
}

// ---------------------------------------------------------------------------------------------
// Texts

std::string LumoAppBase::GetString(const std::string& id, const std::string& defaultValue)
{
    return mProperties.GetString(id, defaultValue);
}

std::string LumoAppBase::GetStringOrEmpty(const std::string& id)
{
    return mProperties.GetStringOrEmpty(id);
}

void LumoAppBase::SetString(const std::string& id, const std::string& value)
{
    mProperties.SetString(id, StringToWide(value));
}

// ---------------------------------------------------------------------------------------------
// Settings

bool LumoAppBase::RegistryWrite(const std::string& valueName, uint32_t type, const uint8_t* data, uint32_t length)
{
    const std::string bytes = length > 0 ? std::string(reinterpret_cast<const char*>(data), length) : std::string();
    return RegistryWriteValues({Platform::SettingsValue{valueName, type, bytes}});
}

bool LumoAppBase::RegistryWriteValues(const std::vector<Platform::SettingsValue>& values)
{
    if (mRegistryKey.empty())
        return false;

    if (mPlayingDemo)
    {
        // The recorded outcomes stand in for the store, which is left alone.
        if (mDemoClosing || mDemoFailed)
            return true;
        bool ok = true;
        for (size_t i = 0; i < values.size(); ++i)
        {
            Buffer* recorded = DemoTakeResult(kDemoRegistryWrite);
            ok = recorded && recorded->ReadNumBits(1, false) != 0 && ok;
        }
        return ok;
    }

    const bool ok = WriteSettingsStore(values);
    const std::string file = Platform::SettingsStore::FileForKey(mRegistryKey);
    // A value is kept only by a write of its own: another value written later does not bring it back.
    for (const Platform::SettingsValue& value : values)
        NoteStoreWrite(file + "#" + value.mName, ok);
    if (!ok)
    {
        TellWriteFailure("The settings could not be saved in:\n\"" + GetFileDir(file) + "\"\n" + mRegistryError + ".");
    }
    for (const Platform::SettingsValue& value : values)
    {
        if (!ok)
            DebugOutput("Failed to save the setting " + value.mName + ": " + mRegistryError + "\r\n");
        if (mRecordingDemo)
        {
            Buffer result;
            result.WriteNumBits(ok ? 1 : 0, 1);
            DemoWriteResult(kDemoRegistryWrite, result);
        }
    }
    return ok;
}

bool LumoAppBase::WriteSettingsStore(const std::vector<Platform::SettingsValue>& values)
{
    const std::string file = Platform::SettingsStore::FileForKey(mRegistryKey);
    if (file.empty())
    {
        mRegistryError = "No settings folder for the key " + mRegistryKey;
        return false;
    }
    Platform::SettingsStore store(file);
    const bool ok = store.WriteValues(values);
    mRegistryError = ok ? std::string() : store.ErrorText();
    return ok;
}

bool LumoAppBase::RegistryWriteString(const std::string& valueName, const std::string& value)
{
    std::vector<uint8_t> bytes(value.begin(), value.end());
    bytes.push_back(0);
    return RegistryWrite(valueName, Platform::kSettingsString, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool LumoAppBase::RegistryWriteInteger(const std::string& valueName, int32_t value)
{
    return RegistryWriteValues({DwordValue(valueName, value)});
}

bool LumoAppBase::RegistryWriteBoolean(const std::string& valueName, bool value)
{
    return RegistryWriteInteger(valueName, value ? 1 : 0);
}

bool LumoAppBase::RegistryRead(const std::string& valueName, uint32_t* type, uint8_t* data, uint32_t* length)
{
    return RegistryReadKey(valueName, type, data, length, HKEY_CURRENT_USER_ROOT);
}

bool LumoAppBase::RegistryReadKey(const std::string& valueName, uint32_t* type, uint8_t* data, uint32_t* length,
                                  uint32_t root)
{
    if (mRegistryKey.empty())
        return false;

    if (mPlayingDemo && !mDemoFailed)
    {
        Buffer* stream = DemoTakeResult(kDemoRegistryRead);
        if (!stream || stream->ReadNumBits(1, false) == 0)
            return false;
        *type = static_cast<uint32_t>(stream->ReadLong());
        const int32_t size = stream->ReadLong();
        if (!DemoCountFits(*stream, size))
            return false;
        const uint32_t recorded = static_cast<uint32_t>(size);
        // Every recorded byte is consumed so the stream stays in step; a value larger than the
        // caller's buffer (only a damaged demo holds one) reads as absent.
        const uint32_t capacity = *length;
        for (uint32_t i = 0; i < recorded; ++i)
        {
            const uint8_t byte = static_cast<uint8_t>(stream->ReadNumBits(8, false));
            if (i < capacity)
                data[i] = byte;
        }
        *length = recorded;
        return recorded <= capacity;
    }

    bool found = false;
    const std::string file = Platform::SettingsStore::FileForKey(mRegistryKey);
    if (!file.empty() && root == HKEY_CURRENT_USER_ROOT)
    {
        Platform::SettingsStore store(file);
        found = store.Read(valueName, *type, data, *length) == Platform::SettingsStatus::Ok;
    }

    if (mRecordingDemo)
    {
        Buffer result;
        result.WriteNumBits(found ? 1 : 0, 1);
        if (found)
        {
            result.WriteLong(static_cast<int32_t>(*type));
            result.WriteLong(static_cast<int32_t>(*length));
            for (uint32_t i = 0; i < *length; ++i)
                result.WriteNumBits(data[i], 8);
        }
        DemoWriteResult(kDemoRegistryRead, result);
    }
    return found;
}

bool LumoAppBase::RegistryReadString(const std::string& valueName, std::string* value)
{
    uint8_t buffer[1024];
    uint32_t type = 0;
    uint32_t length = 1023;
    if (!RegistryRead(valueName, &type, buffer, &length) || type != Platform::kSettingsString)
        return false;
    buffer[length] = 0;
    *value = reinterpret_cast<const char*>(buffer);
    return true;
}

bool LumoAppBase::RegistryReadInteger(const std::string& valueName, int32_t* value)
{
    uint8_t buffer[4];
    uint32_t type = 0;
    uint32_t length = 4;
    if (!RegistryRead(valueName, &type, buffer, &length) || type != Platform::kSettingsDword || length != 4)
        return false;
    *value = static_cast<int32_t>(buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) |
                                  (static_cast<uint32_t>(buffer[3]) << 24));
    return true;
}

bool LumoAppBase::RegistryReadBoolean(const std::string& valueName, bool* value)
{
    int32_t number = 0;
    if (!RegistryReadInteger(valueName, &number))
        return false;
    *value = number != 0;
    return true;
}

void LumoAppBase::RegistryEraseValue(const std::string& valueName)
{
    // A replay leaves the settings as it found them.
    if (mRegistryKey.empty() || mPlayingDemo)
        return;
    const std::string file = Platform::SettingsStore::FileForKey(mRegistryKey);
    if (file.empty())
        return;
    Platform::SettingsStore store(file);
    store.DeleteValue(valueName);
}

void LumoAppBase::ReadFromRegistry()
{
    mRegistryRead = true;
    mRegistryKey = GetString("RegistryKey", mRegistryKey);
    if (mRegistryKey.empty())
        return;

    int32_t value = 0;
    if (RegistryReadInteger("MusicVolume", &value))
        mMusicVolume = value / 100.0;
    if (RegistryReadInteger("SfxVolume", &value))
        mSfxVolume = value / 100.0;
    if (RegistryReadInteger("Muted", &value))
        mMuteCount = value;
    if (RegistryReadInteger("ScreenMode", &value))
        mWindowed = value == 0;
    if (RegistryReadInteger("AspectCorrection", &value))
        mAspectCorrection = value == 0;
    if (RegistryReadInteger("PreferredX", &value))
        mPreferredX = value;
    if (RegistryReadInteger("PreferredY", &value))
        mPreferredY = value;
    if (RegistryReadInteger("CustomCursors", &value))
        EnableCustomCursors(value != 0);
    RegistryReadBoolean("WaitForVSync", &mWaitForVSync);
    if (RegistryReadInteger("InProgress", &value))
        mPreviousRunEndedCleanly = value == 0;
}

void LumoAppBase::MarkRunInProgress()
{
    if (!mRegistryKey.empty() && !WriteSettingsStore({DwordValue("InProgress", 1)}))
        DebugOutput("Failed to save the setting InProgress: " + mRegistryError + "\r\n");
}

void LumoAppBase::WriteToRegistry()
{
    RegistryWriteValues({DwordValue("MusicVolume", static_cast<int32_t>(mMusicVolume * 100)),
                         DwordValue("SfxVolume", static_cast<int32_t>(mSfxVolume * 100)),
                         DwordValue("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0),
                         DwordValue("ScreenMode", mWindowed ? 0 : 1),
                         DwordValue("AspectCorrection", mAspectCorrection ? 0 : 1),
                         DwordValue("AspectNoStretch", mAspectNoStretch ? 0 : 1),
                         DwordValue("PreferredX", mPreferredX),
                         DwordValue("PreferredY", mPreferredY),
                         DwordValue("CustomCursors", mCustomCursorsEnabled ? 1 : 0),
                         DwordValue("InProgress", 0),
                         DwordValue("WaitForVSync", mWaitForVSync ? 1 : 0)});
}
} // namespace Lumo
