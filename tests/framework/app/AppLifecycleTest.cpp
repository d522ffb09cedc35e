#include "TestApp.h"

#include "framework/app/AppQuitSignals.h"
#include "framework/widgets/Dialog.h"
#include "platform/MessageBox.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/media/BassMusicInterface.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/J2kCodec.h"
#include "framework/media/MusicInterface.h"
#include "framework/media/ResourceManager.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/CRandom.h"
#include "platform/Files.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/UserFolders.h"
#include "platform/Window.h"
#include "support/CapturedStderr.h"
#include "support/Programs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using LumoTest::TestApp;
using ::testing::ElementsAre;

// Counts the whole-file rewrites of a file (a temporary renamed over it) from now on.
class FileRewrites
{
public:
    explicit FileRewrites(const std::string& path)
        : mName(path.substr(path.rfind('/') + 1)), mFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(mFd, path.substr(0, path.rfind('/')).c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileRewrites() { close(mFd); }
    int Count()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(mFd, buffer, sizeof buffer)) > 0)
        {
            for (char* at = buffer; at < buffer + n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const bool ours = event->len > 0 && mName == event->name;
                mCount += ours && (event->mask & IN_MOVED_TO) ? 1 : 0;
                mCount += ours && (event->mask & IN_CLOSE_WRITE) ? 1 : 0;  // written in place
                at += sizeof(inotify_event) + event->len;
            }
        }
        return mCount;
    }

private:
    std::string mName;
    int mFd;
    int mCount = 0;
};

std::vector<std::string> gDestroyed;

struct LoggedWidgetManager : Lumo::WidgetManager
{
    using WidgetManager::WidgetManager;
    ~LoggedWidgetManager() override { gDestroyed.push_back("WidgetManager"); }
};
struct LoggedResourceManager : Lumo::ResourceManager
{
    using ResourceManager::ResourceManager;
    ~LoggedResourceManager() override { gDestroyed.push_back("ResourceManager"); }
};
struct LoggedDisplay : Lumo::DDInterface
{
    using DDInterface::DDInterface;
    ~LoggedDisplay() override { gDestroyed.push_back("Display"); }
};
// The master music volume as the BASS library holds it.
double MusicVolume(TestApp& app)
{
    auto* music = static_cast<Lumo::BassMusicInterface*>(app.mMusicInterface.get());
    auto getConfig = reinterpret_cast<Platform::Bass::GetConfigProc>(
        Platform::FindMusicProc(music->mBass->mModule, "BASS_GetConfig"));
    return getConfig(Platform::Bass::kConfigMusicVolume) / 100.0;
}

struct LoggedMusic : Lumo::MusicInterface
{
    ~LoggedMusic() override { gDestroyed.push_back("Music"); }
    void StopAllMusic() override { gDestroyed.push_back("StopAllMusic"); }
};
struct LoggedSound : Lumo::DSoundManager
{
    LoggedSound() : DSoundManager(nullptr, false) {}
    ~LoggedSound() override { gDestroyed.push_back("Sound"); }
};

// Records a deletion of itself.
struct TrackedWidget : Lumo::Widget
{
    explicit TrackedWidget(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    ~TrackedWidget() override { mLog.push_back(mName); }
    std::vector<std::string>& mLog;
    std::string mName;
};

class AppLifecycleTest : public ::testing::Test
{
protected:
    AppLifecycleTest() : mClock(777000) {}
    void SetUp() override { gDestroyed.clear(); }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
};

TEST_F(AppLifecycleTest, ConstructionSetsDefaultsAndPublishesTheApplication)
{
    {
        TestApp app(mClock);
        EXPECT_EQ(Lumo::gLumoApp, &app);
        EXPECT_EQ(app.mProductName, "Product");
        EXPECT_EQ(app.mTitle, "LumoApp");
        EXPECT_EQ(app.mWidth, 640);
        EXPECT_EQ(app.mHeight, 480);
        EXPECT_EQ(app.mMusicVolume, 0.85);
        EXPECT_EQ(app.mFrameTime, 10);
        EXPECT_EQ(app.mSyncRefreshRate, 100);
        EXPECT_TRUE(app.mWidgetManager);
        EXPECT_TRUE(app.mResourceManager);
        EXPECT_FALSE(app.mSoundManager);
        EXPECT_EQ(app.GetString("DIALOG_BUTTON_CANCEL", ""), "CANCEL");
        EXPECT_EQ(app.mAdditiveClampTable[100], 100);
        EXPECT_EQ(app.mAdditiveClampTable[300], 255);
    }
    EXPECT_EQ(Lumo::gLumoApp, nullptr);
}

TEST_F(AppLifecycleTest, InitRunsItsStepsInOrder)
{
    TestApp app(mClock);
    app.mProductName = "LifecycleOrder";
    app.Init();
    EXPECT_THAT(app.mCalls, ElementsAre("PreInitHook", "ReadFromRegistry", "DoParseCmdLine", "ChangeDirHook",
                                        "BeforeWindowHook", "MakeWindow", "PreDisplayHook", "PostDisplayHook",
                                        "CreateMusicInterface", "InitHook"));
    EXPECT_TRUE(app.mInitialized);
    EXPECT_TRUE(app.mCmdLineParsed);
    ASSERT_TRUE(app.mDDInterface);
    ASSERT_TRUE(app.mSoundManager);
    ASSERT_TRUE(app.mMusicInterface);
    EXPECT_EQ(app.mScreenBounds, Lumo::Rect(0, 0, 640, 480));
    EXPECT_EQ(app.mWidgetManager->mWidth, 640);
    // The volumes reach the sound and music layers.
    EXPECT_EQ(app.mSoundManager->GetMasterVolume(), 0.85);
    EXPECT_EQ(MusicVolume(app), 0.85);
    // The demo file lives in the product's data folder.
    EXPECT_EQ(app.mDemoFileName, Platform::UserDataFolder("", "LifecycleOrder") + "lumoapp.dmo");
}

TEST_F(AppLifecycleTest, InitSeedsBothRandomSourcesFromTheKeptSeed)
{
    TestApp app(mClock);
    app.mProductName = "LifecycleSeed";
    mClock.Advance(1234);
    app.Init();
    EXPECT_EQ(app.mRandSeed, 777000u + 1234u);

    // A demo replays the run by seeding with the kept value: both sequences must follow from it.
    const int first = Lumo::GlobalRandom();
    const int crand = Platform::CRand();
    Lumo::SeedGlobalRandom(app.mRandSeed);
    Platform::CSeedRand(app.mRandSeed);
    EXPECT_EQ(Lumo::GlobalRandom(), first);
    EXPECT_EQ(Platform::CRand(), crand);
}

TEST_F(AppLifecycleTest, ASecondInstanceIsTurnedAway)
{
    Platform::SingleInstance first;
    ASSERT_TRUE(first.Claim(Platform::UserRuntimeFolder("", "LifecycleSingle"), "LifecycleSingleMutex"));

    {
        // Gone before the fork below: a thread of its own could hold a lock the forked child needs.
        TestApp app(mClock);
        app.mProductName = "LifecycleSingle";
        app.Init();
        EXPECT_THAT(app.mCalls, ::testing::Contains("HandleAlreadyRunning"));
    }

    // The program's own handling wakes the first instance, which answers from its loop (here a
    // thread of the test), and leaves with 0.
    struct SecondApp : TestApp
    {
        using TestApp::TestApp;
        void HandleAlreadyRunning() override { LumoAppBase::HandleAlreadyRunning(); }
    };
    EXPECT_FALSE(first.PollWoken());
    std::atomic<bool> woken{false}, stop{false};
    std::thread loop([&]() {
        for (; !stop; Platform::SleepMs(5))
            woken = first.PollWoken() || woken;
    });
    EXPECT_EXIT(
        {
            SecondApp second(mClock);
            second.mProductName = "LifecycleSingle";
            second.Init();
        },
        ::testing::ExitedWithCode(0), "");
    stop = true;
    loop.join();
    EXPECT_TRUE(woken);

    first.Release();
    TestApp again(mClock);
    again.mProductName = "LifecycleSingle";
    again.Init();
    EXPECT_THAT(again.mCalls, ::testing::Not(::testing::Contains("HandleAlreadyRunning")));
}

// An idle loop makes no read of the single-instance socket: it is read only once a wake has
// arrived, and a second start still reaches the running copy within a few passes.
TEST_F(AppLifecycleTest, TheLoopReadsTheInstanceSocketOnlyOnceAWakeArrived)
{
    struct WokenApp : TestApp
    {
        using TestApp::TestApp;
        void HandleNotifyMessage(uintptr_t wParam, intptr_t lParam) override
        {
            ++mNotified;
            LumoAppBase::HandleNotifyMessage(wParam, lParam);
        }
        std::atomic<int> mNotified{0};
    };
    WokenApp app(mClock);
    app.mProductName = "LifecycleIdle";
    app.Init();
    ASSERT_TRUE(app.mMutex && app.mMutex->IsFirst());
    const int readsBefore = app.mMutex->SocketReads();
    for (int pass = 0; pass < 300; ++pass)
        app.UpdateAppStep();
    EXPECT_EQ(app.mMutex->SocketReads(), readsBefore);

    Platform::SingleInstance second;
    ASSERT_FALSE(second.Claim(Platform::UserRuntimeFolder("", "LifecycleIdle"), "LifecycleIdleMutex"));
    ASSERT_TRUE(second.WakeFirst());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (app.mNotified == 0 && std::chrono::steady_clock::now() < giveUp)
        app.UpdateAppStep();
    EXPECT_EQ(app.mNotified, 1);
    EXPECT_TRUE(second.FirstAnswered(0));
    for (int pass = 0; pass < 300; ++pass)
        app.UpdateAppStep();
    EXPECT_EQ(app.mNotified, 1);
    EXPECT_LE(app.mMutex->SocketReads() - readsBefore, 4);
}

// A lock held by something that does not answer (a copy that hangs, a process that took the lock
// with it) turns a start away with a message naming the lock file and its holder, not in silence.
TEST_F(AppLifecycleTest, ASecondInstanceThatGetsNoAnswerSaysWhatHoldsTheLock)
{
    const std::string folder = Platform::UserRuntimeFolder("", "LifecycleSilent");
    ASSERT_TRUE(Platform::CreatePrivateFolder(folder));
    const std::string lock = folder + "/LifecycleSilentMutex.lock";
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX | LOCK_NB));

    struct SecondApp : TestApp
    {
        using TestApp::TestApp;
        void HandleAlreadyRunning() override { LumoAppBase::HandleAlreadyRunning(); }
    };
    EXPECT_EXIT(
        {
            SecondApp second(mClock);
            second.mProductName = "LifecycleSilent";
            second.Init();
        },
        ::testing::ExitedWithCode(1),
        "holds the lock file .*/LifecycleSilentMutex\\.lock \\(process " + std::to_string(::getpid()) +
            " .*does not answer");
    ::close(held);
}

// Something planted in the lock file's place (a folder, a link) would let copies run together:
// each start is refused with a message that names it, and ends with 1.
TEST_F(AppLifecycleTest, ALockFileThatIsNoRegularFileRefusesTheStartNamingIt)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::string folder = Platform::UserRuntimeFolder("", "LifecyclePlanted");
    const std::string lock = folder + "/LifecyclePlantedMutex.lock";
    const std::string target = mFolders.Folder().WriteFile("elsewhere", "kept");
    struct RefusedApp : TestApp
    {
        using TestApp::TestApp;
        void HandleAlreadyRunning() override { LumoAppBase::HandleAlreadyRunning(); }
    };
    for (const bool link : {false, true})
    {
        SCOPED_TRACE(link ? "link" : "folder");
        ASSERT_TRUE(Platform::CreatePrivateFolder(folder));
        ASSERT_EQ(0, link ? ::symlink(target.c_str(), lock.c_str()) : ::mkdir(lock.c_str(), 0700));
        EXPECT_EXIT(
            {
                RefusedApp app(mClock);
                app.mProductName = "LifecyclePlanted";
                app.Init();
                std::exit(3);
            },
            ::testing::ExitedWithCode(1),
            "The program cannot start: the lock file [^\n]*/LifecyclePlantedMutex\\.lock is a " +
                std::string(link ? "symbolic link" : "folder") + ", not a regular file\\.");
        EXPECT_EQ("kept", TestSupport::TempFolder::ReadFile(target));
        ASSERT_EQ(0, link ? ::unlink(lock.c_str()) : ::rmdir(lock.c_str()));
    }
}

// Without a runtime folder the lock goes into the settings folder; where that cannot be made
// (a home folder that does not exist, as a service account has), the start is refused naming it,
// whatever else the environment lacks. That message is the only one: the settings it cannot
// keep on its way out are no news.
TEST_F(AppLifecycleTest, ALockFolderThatCannotBeMadeRefusesTheStartNamingIt)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::string blocked = mFolders.Folder().WriteFile("blocked", "a file, where folders would go");
    struct RefusedApp : TestApp
    {
        using TestApp::TestApp;
        void HandleAlreadyRunning() override { LumoAppBase::HandleAlreadyRunning(); }
        // As the game ends on its way out: shut down, which saves the settings.
        void ExitHook() override { Shutdown(); }
    };
    const struct
    {
        const char* mName;
        const char* mHome;
        const char* mConfigHome;  // null: unset
        const char* mFolder;  // below the file in the way
    } cases[] = {
        {"a home folder that cannot be made", "/home", nullptr, "/home/\\.config/+LifecycleLockless"},
        {"a settings folder that cannot be made", "/elsewhere", "/config", "/config/+LifecycleLockless"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EXIT(
            {
                ::setenv("LUMO_MESSAGEBOX_ANSWERS", "ok", 1);
                ::unsetenv("XDG_RUNTIME_DIR");
                ::unsetenv("XDG_DATA_HOME");
                ::unsetenv("XDG_CONFIG_HOME");
                ::setenv("HOME", (blocked + c.mHome).c_str(), 1);
                if (c.mConfigHome)
                    ::setenv("XDG_CONFIG_HOME", (blocked + c.mConfigHome).c_str(), 1);
                RefusedApp app(mClock);
                app.mCompanyFolder = "";
                app.mProductName = "LifecycleLockless";
                app.mRegistryKey = "LumoTest\\Lockless";
                app.Init();
                std::exit(3);
            },
            ::testing::ExitedWithCode(1),
            ::testing::AllOf(::testing::ContainsRegex(std::string("The program cannot start: the folder [^\n]*/blocked") +
                                                      c.mFolder + " cannot be made"),
                             ::testing::Not(::testing::HasSubstr("could not be saved"))));
    }
}

TEST_F(AppLifecycleTest, StartRunsTheLoopUntilShutdownThenSavesAndDestructionFollowsItsOrder)
{
    struct RunApp : TestApp
    {
        using TestApp::TestApp;
        void LoadingThreadProc() override
        {
            mNumLoadingThreadTasks = 4;
            mCompletedLoadingThreadTasks = 4;
        }
        void UpdateFrames() override
        {
            TestApp::UpdateFrames();
            if (mLoaded && mUpdateCount >= 50)
                Shutdown();
        }
    };

    {
        RunApp app(mClock);
        app.mProductName = "LifecycleRun";
        app.mRegistryKey = "LumoTest\\LifecycleRun";
        app.mWidgetManager = std::make_unique<LoggedWidgetManager>(&app);
        app.mResourceManager = std::make_unique<LoggedResourceManager>(&app);
        app.mSoundManager = std::make_unique<LoggedSound>();
        app.Init();
        // The run counts as in progress until it ends.
        uint32_t inProgress = 0;
        EXPECT_TRUE(Platform::SettingsStore(Platform::SettingsStore::FileForKey(app.mRegistryKey))
                        .ReadDword("InProgress", inProgress));
        EXPECT_EQ(inProgress, 1u);
        app.mDDInterface = std::make_unique<LoggedDisplay>(&app);
        app.mDDInterface->Init(nullptr, true);
        app.mMusicInterface = std::make_unique<LoggedMusic>();
        app.mCalls.clear();
        FileRewrites rewrites(Platform::SettingsStore::FileForKey(app.mRegistryKey));

        app.Start();
        EXPECT_TRUE(app.mShutdown);
        EXPECT_TRUE(app.mLoaded);
        EXPECT_FALSE(app.mRunning);
        EXPECT_EQ(app.GetLoadingThreadProgress(), 1.0);
        // The settings are saved once, after PreTerminate, in one rewrite of the store.
        EXPECT_THAT(app.mCalls, ElementsAre("LoadingThreadCompleted", "ShutdownHook", "PreTerminate", "WriteToRegistry"));
        EXPECT_THAT(gDestroyed, ElementsAre("StopAllMusic"));
        EXPECT_EQ(rewrites.Count(), 1);
    }
    EXPECT_THAT(gDestroyed,
                ElementsAre("StopAllMusic", "WidgetManager", "ResourceManager", "Display", "Music", "Sound"));
}

TEST_F(AppLifecycleTest, ShutdownFromAnotherThreadEndsTheLoopAtTheNextFramePass)
{
    struct LoaderQuits : TestApp
    {
        using TestApp::TestApp;
        void LoadingThreadProc() override
        {
            Shutdown();
            mRequestSeenOnThread = mShutdownRequested.load();
            mShutdownOnThread = mShutdown.load();
        }
        std::atomic<bool> mRequestSeenOnThread{false};
        std::atomic<bool> mShutdownOnThread{true};
    };
    LoaderQuits app(mClock);
    app.mProductName = "LifecycleQuit";
    app.Init();
    app.Start();
    EXPECT_TRUE(app.mRequestSeenOnThread);
    EXPECT_FALSE(app.mShutdownOnThread);  // only asked there, performed on the main thread
    EXPECT_TRUE(app.mShutdown);
}

// A quit signal ends the program whatever it shows: an open system message box closes, a modal
// dialog's wait returns, and the main loop ends.
TEST_F(AppLifecycleTest, AQuitSignalEndsTheProgramWhateverIsShown)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct ShowingApp : TestApp
    {
        using TestApp::TestApp;
        void UpdateFrames() override
        {
            TestApp::UpdateFrames();
            if (mShown)
                return;
            mShown = true;
            if (mDialog)
            {
                Lumo::Dialog* dialog = DoDialog(5, true, "Wait", "for ever", "", Lumo::Dialog::BUTTONS_OK_CANCEL);
                raise(SIGTERM);
                dialog->WaitForResult(true);
            }
            else
            {
                MsgBox("Quit?", "Q", Platform::MB_YESNO);
            }
        }
        bool mDialog = false;
        bool mShown = false;
    };
    for (bool dialog : {false, true})
    {
        SCOPED_TRACE(dialog ? "modal dialog" : "message box");
        EXPECT_EXIT(
            {
                // As the desktop's box: a process of its own that the showing thread waits for.
                Platform::SetMessageBoxStandIn([]() {
                    const pid_t box = fork();
                    if (box == 0)
                        for (;;)
                            pause();
                    raise(SIGTERM);
                    int status = 0;
                    waitpid(box, &status, 0);
                    return -1;
                });
                ShowingApp app(mClock);
                app.mProductName = "LifecycleSignal";
                app.mDialog = dialog;
                Lumo::AppQuitSignals quitSignals(app);
                app.Init();
                app.Start();
                std::exit(app.mShutdown ? 7 : 8);
            },
            ::testing::ExitedWithCode(7), "");
    }
}

// An application that starts in the folder it is given, as a game does.
struct DataApp : TestApp
{
    using TestApp::TestApp;
    bool ChangeDirHook(const std::string&) override { return false; }
};

// A resource error names what is wrong with the data folder, not only the first file missing.
TEST_F(AppLifecycleTest, AResourceErrorNamesAFolderWithoutAPackOrADamagedPack)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const TestSupport::TempFolder& root = mFolders.Folder();
    root.WriteFile("empty/readme.txt", "no data here");
    root.WriteFile("cut/main.pak", std::string("\xC0\x4A\xC0", 3));  // cut inside its header
    const struct
    {
        std::string folder;
        std::string problem;
    } cases[] = {
        // The re-run child of a death test has a scratch folder of its own: its name is not matched.
        {root / "empty", "No main.pak in the data folder [^\n]*/empty\n"},
        {root / "cut", "The data pack is damaged: [^\n]*/cut/main\\.pak \\(Invalid File"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        EXPECT_EXIT(
            {
                ::setenv("LUMO_MESSAGEBOX_ANSWERS", "ok", 1);
                DataApp app(mClock);
                app.mProductName = "LifecycleData";
                app.mStartFolder = c.folder;
                app.Init();
                app.LoadResourceManifest();
                std::exit(3);
            },
            // A fatal resource error is a failure, not a success.
            ::testing::ExitedWithCode(1), "Resource file not found: properties.resources\\.xml\r\n" + c.problem);
    }
}

// A "-changedir" folder that cannot be used ends the start at once with one message naming it,
// whether or not the folder the program started in holds data of its own.
TEST_F(AppLifecycleTest, AnUnusableChangedirFolderIsNamedOnceAndTheStartFails)
{
    const TestSupport::TempFolder& root = mFolders.Folder();
    Platform::CreateFolderTree(root / "empty");
    root.WriteFile("holding/main.pak", "");
    root.WriteFile("holding/properties/default.xml", "<Properties/>");
    const struct
    {
        std::string startedIn;
        std::string changedir;
        std::string message;
    } cases[] = {
        {root / "empty", root / "absent", "does not exist: [^\n]*/absent"},
        {root / "holding", root / "absent", "does not exist: [^\n]*/absent"},
        {root / "holding", "absent", "does not exist: [^\n]*/holding/absent"},
        {root / "holding", root / "holding/main.pak", "cannot be opened: [^\n]*/holding/main\\.pak"},
    };
    const std::string startFolder = Platform::WorkingFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.startedIn + " " + c.changedir);
        EXPECT_EXIT(
            {
                ::setenv("LUMO_MESSAGEBOX_ANSWERS", "ok", 1);
                Platform::SetWorkingFolder(c.startedIn);
                DataApp app(mClock);
                app.mProductName = "LifecycleData";
                app.ParseProcessCmdLine(TestSupport::CommandLineOf({"-changedir=" + c.changedir}));
                app.Init();
                std::exit(3);
            },
            // The box is the last word: nothing is read from a wrong folder, no second box.
            ::testing::ExitedWithCode(1), "\n[^\n]*The data folder " + c.message + "\n\\[OK\\] -> OK \\(1\\)\n$");
    }
    Platform::SetWorkingFolder(startFolder);
}

TEST_F(AppLifecycleTest, LoadingFailureShutsDownAtTheNextFrame)
{
    TestApp app(mClock);
    app.mLoadingFailed = true;
    app.RunFrame(true);
    EXPECT_TRUE(app.mShutdown);
}

// Once the program is ending no box comes up, but an error that makes the run end with 1 is
// still named, on the error output, once, from the main thread and a loading thread alike.
TEST_F(AppLifecycleTest, AnErrorMetWhileTheProgramEndsIsToldOnTheErrorOutputOnce)
{
    TestApp app(mClock);
    app.mInitialized = true;
    app.Shutdown();
    TestSupport::CaptureStderr();
    app.Popup("Font error: no glyphs");
    std::thread([&] {
        app.Popup("Font error: no glyphs");
        app.Popup("Font error: no kerning");
    }).join();
    EXPECT_EQ("Font error: no glyphs\nFont error: no kerning\n", TestSupport::GetCapturedStderr());
    EXPECT_EQ(1, app.GetExitCode());
}

// A loading thread may still be decoding pictures when the window is closed: the picture codec
// stays until that thread has ended, so nothing it loads fails for the end's own sake.
TEST_F(AppLifecycleTest, ThePictureCodecOutlivesALoadingThreadStillRunningAtTheClose)
{
    TestApp app(mClock);
    ASSERT_TRUE(Lumo::LoadJ2kCodec());
    app.mLoadingThreadStarted = true;
    app.Shutdown();
    EXPECT_TRUE(Lumo::IsJ2kCodecLoaded());
    app.mLoadingThreadCompleted = true;
    app.WaitForLoadingThread();
    EXPECT_FALSE(Lumo::IsJ2kCodecLoaded());
}

TEST_F(AppLifecycleTest, QueuedWidgetsAreDeletedOnlyAtTheirDepthOrShallower)
{
    struct Case
    {
        int queuedAt;
        int passAt;
        bool deleted;
    };
    for (Case c : {Case{3, 4, false}, Case{3, 3, true}, Case{3, 2, true}, Case{0, 1, false}, Case{0, 0, true}})
    {
        SCOPED_TRACE(testing::Message() << c.queuedAt << " " << c.passAt);
        std::vector<std::string> log;
        TestApp app(mClock);
        app.mUpdateAppDepth = c.queuedAt;
        app.SafeDeleteWidget(new TrackedWidget(log, "w"));
        app.mUpdateAppDepth = c.passAt;
        app.ProcessDeleteQueue();
        EXPECT_EQ(log.size(), c.deleted ? 1u : 0u);
        app.mUpdateAppDepth = 0;
    }
}

TEST_F(AppLifecycleTest, AWidgetQueuedBeforeAModalLoopOutlivesTheNestedSteps)
{
    struct ModalApp : TestApp
    {
        using TestApp::TestApp;
        void UpdateFrames() override
        {
            TestApp::UpdateFrames();
            if (mUpdateCount != 1)
                return;
            SafeDeleteWidget(new TrackedWidget(mLog, "outer"));
            for (int i = 0; i < 3; ++i)  // a modal loop keeping the game alive
                UpdateApp();
            mAliveAfterModal = mLog.empty();
        }
        std::vector<std::string> mLog;
        bool mAliveAfterModal = false;
    };
    ModalApp app(mClock);
    app.UpdateApp();
    EXPECT_TRUE(app.mAliveAfterModal);
    app.UpdateApp();
    EXPECT_THAT(app.mLog, ElementsAre("outer"));
}

TEST_F(AppLifecycleTest, MutingIsCountedAndAppliedToBothLayers)
{
    TestApp app(mClock);
    app.mProductName = "LifecycleMute";
    app.Init();

    app.Mute(false);
    app.Mute(true);
    EXPECT_TRUE(app.IsMuted());
    EXPECT_EQ(MusicVolume(app), 0.0);
    EXPECT_EQ(app.mSoundManager->GetMasterVolume(), 0.0);
    app.SetMusicVolume(0.5);  // kept while muted
    EXPECT_EQ(app.GetMusicVolume(), 0.5);
    EXPECT_EQ(MusicVolume(app), 0.0);

    app.Unmute(true);
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_EQ(app.mAutoMuteCount, 0);
    app.Unmute(false);
    app.Unmute(false);  // at zero: nothing more, but the volumes are reapplied
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_EQ(MusicVolume(app), 0.5);
    EXPECT_EQ(app.mSoundManager->GetMasterVolume(), 0.85);

    app.SetMasterVolume(0.3);
    EXPECT_EQ(app.GetSfxVolume(), 0.3);
    EXPECT_NEAR(app.GetMasterVolume(), 0.3, 1.0 / 65535); // the mixer control keeps 16 bits
}

TEST_F(AppLifecycleTest, LosingFocusMutesAutomaticallyAndRegainingUnmutes)
{
    TestApp app(mClock);
    app.mProductName = "LifecycleFocus";
    app.Init();
    Lumo::AppMessage activate;
    activate.mMessage = Lumo::WM_ACTIVATEAPP;
    activate.mWParam = 0;
    app.PostAppMessage(activate);
    app.UpdateAppStep();
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_EQ(app.mAutoMuteCount, 1);
    EXPECT_FALSE(app.mHasFocus);

    activate.mWParam = 1;
    app.PostAppMessage(activate);
    app.mUpdateAppState = 0;
    app.UpdateAppStep();
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_TRUE(app.mHasFocus);
}

TEST_F(AppLifecycleTest, MusicInterfaceFollowsTheSoundOptions)
{
    TestApp app(mClock);
    app.mNoSound = true;
    EXPECT_EQ(typeid(*app.CreateMusicInterface(nullptr)), typeid(Lumo::MusicInterface));
    app.mNoSound = false;
    EXPECT_EQ(typeid(*app.CreateMusicInterface(nullptr)), typeid(Lumo::BassMusicInterface));
}

TEST_F(AppLifecycleTest, CursorImagesShowPerNumberAndOption)
{
    TestApp app(mClock);
    app.mDDInterface = std::make_unique<Lumo::DDInterface>(&app);
    app.mMouseIn = true;
    char pixels[2];
    auto* image = reinterpret_cast<Lumo::MemoryImage*>(&pixels[0]);
    auto* other = reinterpret_cast<Lumo::MemoryImage*>(&pixels[1]);
    app.mCursorImages[12] = image;
    app.mCursorImages[1] = other;

    app.SetCursor(12);  // shown even with custom cursors off
    EXPECT_EQ(app.mDDInterface->mCursorImage, image);
    EXPECT_EQ(app.GetSystemCursor(), -1);
    EXPECT_TRUE(app.mCustomCursorDirty);

    app.SetCursor(1);  // custom cursors off: the system's own
    EXPECT_EQ(app.mDDInterface->mCursorImage, nullptr);
    EXPECT_EQ(app.GetSystemCursor(), 1);
    app.EnableCustomCursors(true);
    EXPECT_EQ(app.mDDInterface->mCursorImage, other);

    app.SetCursor(11);  // nothing at all
    EXPECT_EQ(app.mDDInterface->mCursorImage, nullptr);
    EXPECT_EQ(app.GetSystemCursor(), -1);

    app.mMouseIn = false;
    app.SetCursor(3);
    EXPECT_EQ(app.GetSystemCursor(), 0);
}

// A headless screen that, once told to, fails every present and finds the desktop's depth
// unusable for a window.
struct FailingScreen : Lumo::HeadlessDisplayDevice
{
    explicit FailingScreen(const bool& fail) : mFail(fail) {}
    Platform::Result SetWindowedMode(int width, int height) override
    {
        return mFail ? Platform::DDERR_INVALIDPIXELFORMAT : HeadlessDisplayDevice::SetWindowedMode(width, height);
    }
    Platform::Result Present() override { return mFail ? Platform::DDERR_SURFACELOST : HeadlessDisplayDevice::Present(); }
    Platform::Result Flip() override { return mFail ? Platform::DDERR_SURFACELOST : HeadlessDisplayDevice::Flip(); }
    const bool& mFail;
};

struct ModeSwitchApp : TestApp
{
    using TestApp::TestApp;
    void SwitchScreenMode(bool windowed) override { mSwitches.push_back(windowed); }
    std::vector<bool> mSwitches;
};

TEST_F(AppLifecycleTest, LostDisplayWhoseWindowedRebuildFailsOnDepthGoesFullScreenOnlyWhenActive)
{
    for (const bool active : {true, false})
    {
        ModeSwitchApp app(mClock);
        bool fail = false;
        app.mDDInterface = std::make_unique<Lumo::DDInterface>(&app);
        app.mDDInterface->SetDevice(std::make_unique<FailingScreen>(fail));
        ASSERT_EQ(app.InitDisplay(), Lumo::RESULT_OK);

        fail = true;
        app.mActive = active;
        app.PresentScreen();
        EXPECT_TRUE(Lumo::gDisplayLost);
        if (active)
            EXPECT_THAT(app.mSwitches, ElementsAre(false));
        else
            EXPECT_TRUE(app.mSwitches.empty());
        EXPECT_EQ(app.mForceFullscreen, active);
        Lumo::gDisplayLost = false;
    }
}

TEST_F(AppLifecycleTest, CrashHidesTheWindowAndSilencesTheMusic)
{
    TestApp app(mClock);
    app.mProductName = "CrashHides";
    app.Init();
    ASSERT_TRUE(app.mHWnd);
    app.mHWnd->Show(false);
    app.OnCrash();
    EXPECT_TRUE(app.mCrashed);
    EXPECT_FALSE(app.mHWnd->IsShown());
    EXPECT_EQ(MusicVolume(app), 0.0);
}

TEST_F(AppLifecycleTest, LoadingProgressFollowsTheCounters)
{
    TestApp app(mClock);
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.0);
    app.mLoadingThreadStarted = true;
    app.mLoadingThreadCompleted = true;  // no thread behind it in this test
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.0);  // no tasks counted yet
    app.mNumLoadingThreadTasks = 4;
    app.mCompletedLoadingThreadTasks = 1;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.25);
    app.mCompletedLoadingThreadTasks = 9;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 1.0);
    app.mNumLoadingThreadTasks = 0;
    app.mLoaded = true;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 1.0);
}

TEST_F(AppLifecycleTest, DialogButtonsArriveAsApplicationButtons)
{
    struct ButtonApp : TestApp
    {
        using TestApp::TestApp;
        void ButtonPress(int id) override { mPressed.push_back(id); }
        std::vector<int> mPressed;
    };
    ButtonApp app(mClock);
    app.DialogButtonPress(7, 1000);
    app.DialogButtonPress(7, 1001);
    app.DialogButtonPress(7, 1002);
    EXPECT_THAT(app.mPressed, ElementsAre(2007, 3007));
}
} // namespace
