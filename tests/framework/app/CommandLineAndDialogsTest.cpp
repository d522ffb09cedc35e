// The command line, the developer keys and the application's dialogs by id.
#include "TestApp.h"

#include "framework/base/util/FileUtils.h"
#include "framework/graphics/DDInterface.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Keyboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

namespace
{
using LumoTest::TestApp;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Param = std::pair<std::string, std::string>;

// Collects the parameters instead of acting on them.
struct ParamApp : TestApp
{
    using TestApp::TestApp;
    void HandleCmdLineParam(const std::string& name, const std::string& value) override
    {
        mParams.emplace_back(name, value);
    }
    std::vector<Param> mParams;
};

class CommandLineTest : public ::testing::Test
{
protected:
    CommandLineTest() : mClock(1000) {}
    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
};

TEST_F(CommandLineTest, SplitsParametersAsTheTableSays)
{
    struct Case
    {
        const char* mText;
        std::vector<Param> mParams;
    };
    const Case cases[] = {
        {"", {}},
        {"-play", {{"-play", ""}}},
        {"-play -record", {{"-play", ""}, {"-record", ""}}},
        {"-demofile=\"C:\\my demos\\a.dmo\" -play", {{"-demofile", "C:\\my demos\\a.dmo"}, {"-play", ""}}},
        {"\"-changedir=/a b\"", {{"-changedir", "/a b"}}},
        {"-recnum=3", {{"-recnum", "3"}}},
        {"-a=b=c", {{"-a", "bc"}}},     // every '=' is dropped
        {"\"x y\"z", {{"x y", ""}, {"z", ""}}},  // a closing quote ends the parameter
        {"  -play  ", {{"-play", ""}}},
        {"=value", {}},                  // no name, nothing handled
        {"\"-x=a\" \"-y=b", {{"-x", "a"}, {"-y", "b"}}},
    };
    for (const Case& c : cases)
    {
        ParamApp app(mClock);
        app.ParseCmdLine(c.mText);
        EXPECT_THAT(app.mParams, ElementsAreArray(c.mParams)) << c.mText;
    }
}

TEST_F(CommandLineTest, TheProgramNameIsSkipped)
{
    struct Case
    {
        const char* mText;
        std::vector<Param> mParams;
    };
    const Case cases[] = {
        {"/usr/bin/game", {}},
        {"/usr/bin/game -play", {{"-play", ""}}},
        {"\"/opt/my game/game\" -play -record", {{"-play", ""}, {"-record", ""}}},
        {"\"/opt/my game/game -play", {}},  // no closing quote: nothing is read
        {"\"/opt/game\"", {}},
    };
    for (const Case& c : cases)
    {
        ParamApp app(mClock);
        app.ParseProcessCmdLine(c.mText);
        EXPECT_THAT(app.mParams, ElementsAreArray(c.mParams)) << c.mText;
        EXPECT_TRUE(app.mCmdLineParsed);
    }
}

// A started program's arguments reach the switches whole: folders with spaces and tabs, in a
// program whose own path holds a space or not.
TEST_F(CommandLineTest, ArgumentsOfAStartedProgramArriveWhole)
{
    const std::vector<std::string> arguments = {"-changedir=/home/ann/my games/vell", "-record",
                                                "-demofile=/tmp/a b.c/run\t1.dmo", "-play"};
    for (const char* program : {"/opt/vell/vellashmund", "/home/ann/my games/vell/build/vellashmund"})
    {
        std::vector<const char*> argv{program};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        ParamApp app(mClock);
        app.ParseProcessCmdLine(Platform::JoinCommandLine(static_cast<int>(argv.size()), argv.data()));
        EXPECT_THAT(app.mParams, ElementsAre(Param{"-changedir", "/home/ann/my games/vell"}, Param{"-record", ""},
                                             Param{"-demofile", "/tmp/a b.c/run\t1.dmo"}, Param{"-play", ""}))
            << program;
    }
}

TEST_F(CommandLineTest, SwitchesSetTheirOptions)
{
    TestApp app(mClock);
    Lumo::SetAppDataFolder("/data/");
    app.ParseCmdLine("-record -screensaver -changedir=/games/here -demofile=run.dmo");
    EXPECT_TRUE(app.mRecordingDemo);
    EXPECT_TRUE(app.mIsScreenSaver);
    EXPECT_EQ(app.mStartFolder, "/games/here");
    EXPECT_EQ(app.mDemoFileName, "/data/run.dmo");
    app.ParseCmdLine("-play -demofile=C:\\x.dmo");
    EXPECT_TRUE(app.mPlayingDemo);
    EXPECT_FALSE(app.mRecordingDemo);
    EXPECT_EQ(app.mDemoFileName, "C:\\x.dmo");
    Lumo::SetAppDataFolder("");
}

TEST_F(CommandLineTest, NumberedDemosKeepTheNewestAndPlayBackwards)
{
    const std::string folder = mFolders.Folder() / "demos";
    ASSERT_TRUE(Platform::CreateFolderTree(folder));
    auto touch = [&](int n) { std::ofstream(folder + "/run" + std::to_string(n) + ".dmo") << "x"; };
    for (int n = 3; n <= 7; ++n)
        touch(n);
    std::ofstream(folder + "/runner.dmo") << "x";  // not numbered

    TestApp app(mClock);
    Lumo::SetAppDataFolder("/data/");
    app.mDemoPrefix = folder + "/run";
    app.ParseCmdLine("-recnum=0");  // keeps 5: number 3 goes, 8 is recorded
    EXPECT_EQ(app.mDemoFileName, folder + "/run8.dmo");
    EXPECT_TRUE(app.mRecordingDemo);
    EXPECT_FALSE(Platform::FileExists(folder + "/run3.dmo"));
    EXPECT_TRUE(Platform::FileExists(folder + "/run4.dmo"));

    touch(1);
    touch(2);
    app.ParseCmdLine("-playnum=2");  // the one before the newest
    EXPECT_EQ(app.mDemoFileName, folder + "/run6.dmo");
    EXPECT_TRUE(app.mPlayingDemo);
    EXPECT_TRUE(Platform::FileExists(folder + "/run1.dmo"));
    app.ParseCmdLine("-playnum");
    EXPECT_EQ(app.mDemoFileName, folder + "/run7.dmo");
    Lumo::SetAppDataFolder("");
}

// With the default prefix (a bare name) both count in the folder demos are written to, whatever
// the working folder.
TEST_F(CommandLineTest, ANumberedRecordingIsTheOneANumberedPlaybackFinds)
{
    const std::string folder = mFolders.Folder() / "player";
    ASSERT_TRUE(Platform::CreateFolderTree(folder));
    Lumo::SetAppDataFolder(folder + "/");
    for (int run = 1; run <= 2; ++run)
    {
        TestApp recorder(mClock);
        recorder.ParseCmdLine("-recnum");
        EXPECT_EQ(recorder.mDemoFileName, folder + "/lumoapp" + std::to_string(run) + ".dmo");
        std::ofstream(recorder.mDemoFileName) << "x";

        TestApp player(mClock);
        player.ParseCmdLine("-playnum");
        EXPECT_EQ(player.mDemoFileName, recorder.mDemoFileName);
    }
    Lumo::SetAppDataFolder("");
}

// The box is not all: the terminal hears of the switch and of the switches there are.
TEST_F(CommandLineTest, AnUnknownSwitchEndsTheProgramAndListsTheSwitches)
{
    for (const char* name : {"-nosuchswitch", "--help", "-Play"})
    {
        SCOPED_TRACE(name);
        const std::string said = std::string("Invalid command line parameter: ") + name +
                                 "\nThe switches the program takes:\n(.*\n)*  -changedir=<folder> ";
        EXPECT_EXIT(
            {
                TestApp app(mClock);
                app.ParseCmdLine(name);
            },
            ::testing::ExitedWithCode(1), said);
    }
}

// ---------------------------------------------------------------------------------------------

struct KeyApp : TestApp
{
    using TestApp::TestApp;
    int MsgBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        mBoxes.push_back(caption + ": " + text);
        return 1;
    }
    std::vector<std::string> mBoxes;
};

TEST_F(CommandLineTest, DeveloperKeys)
{
    KeyApp app(mClock);
    app.Init();
    bool* keys = app.mWidgetManager->mKeyDown;
    const int F2 = Platform::VK_F1 + 1, F3 = Platform::VK_F1 + 2, F8 = Platform::VK_F1 + 7, F11 = Platform::VK_F1 + 10;

    // F2 starts and ends a timing run, which is reported; the key goes on to the game.
    EXPECT_FALSE(app.DebugKeyDown(F2));
    EXPECT_FALSE(app.DebugKeyDown(F2));
    ASSERT_EQ(app.mBoxes.size(), 1u);
    EXPECT_EQ(app.mBoxes[0].rfind("Perf Results: Total Time: ", 0), 0u);

    // F3 toggles the overlay; with Shift it stays on and switches what it shows.
    EXPECT_FALSE(app.DebugKeyDown(F3));
    EXPECT_TRUE(app.mShowDebugOverlay);
    EXPECT_FALSE(app.DebugKeyDown(F3));
    EXPECT_FALSE(app.mShowDebugOverlay);
    keys[Platform::VK_SHIFT] = true;
    app.DebugKeyDown(F3);
    EXPECT_TRUE(app.mShowDebugOverlay);
    EXPECT_EQ(app.mDebugOverlayMode, 1);
    app.DebugKeyDown(F3);
    EXPECT_TRUE(app.mShowDebugOverlay);
    EXPECT_EQ(app.mDebugOverlayMode, 0);

    // Shift+F8 switches 3D and says which mode the display ended in (SDL's software renderer
    // draws the 3D frames here).
    EXPECT_TRUE(app.DebugKeyDown(F8));
    EXPECT_TRUE(app.Is3DAccelerated());
    EXPECT_TRUE(app.mD3DSwitchedThisRun);
    EXPECT_EQ(app.mBoxes.back(), "Mode Switch: 3D-Mode: ON");
    keys[Platform::VK_SHIFT] = false;

    EXPECT_TRUE(app.DebugKeyDown(F8));
    EXPECT_TRUE(app.DebugKeyDown(Platform::VK_F10));
    EXPECT_TRUE(app.DebugKeyDown(F11));
    EXPECT_FALSE(app.DebugKeyDown('A'));
    ASSERT_EQ(app.mBoxes.size(), 3u);
    EXPECT_EQ(app.mBoxes[2].rfind("Video Stats: 3D-Mode is On (3D is ", 0), 0u) << app.mBoxes[2];
}

// ---------------------------------------------------------------------------------------------

struct DialogApp : TestApp
{
    using TestApp::TestApp;
    void ButtonPress(int id) override { mButtons.push_back(id); }
    void ButtonClick(int id) override { mButtons.push_back(-id); }
    void ModalOpen() override { Record("ModalOpen"); }
    void ModalClose() override { Record("ModalClose"); }
    std::vector<int> mButtons;
};

TEST_F(CommandLineTest, DialogsByIdArePlacedReplacedAndKilled)
{
    DialogApp app(mClock);
    app.mWidth = 800;
    app.mHeight = 600;
    Lumo::Dialog* first = app.DoDialog(7, true, "Head", "Lines", "Foot", Lumo::Dialog::BUTTONS_OK_CANCEL);
    EXPECT_EQ(first->mWidth, 400);
    EXPECT_EQ(first->mX, 200);
    EXPECT_EQ(first->mY, 120);
    EXPECT_EQ(first->mHeight, first->GetPreferredHeight(400));
    EXPECT_EQ(app.GetDialog(7), first);
    EXPECT_TRUE(app.mWidgetManager->HasWidget(first));
    ASSERT_EQ(app.mWidgetManager->mModalStack.size(), 1u);
    EXPECT_EQ(app.mWidgetManager->mModalStack.back().mWidget, first);
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, first);

    // Its buttons reach the application as button ids of its own.
    first->ButtonPress(Lumo::Dialog::ID_OK);
    first->ButtonPress(Lumo::Dialog::ID_CANCEL);
    first->ButtonPress(1234);
    app.DialogButtonClick(7, Lumo::Dialog::ID_OK);
    EXPECT_THAT(app.mButtons, ElementsAre(2007, 3007, -2007));

    // The same id replaces the dialog; the old one is deleted at the next delete pass.
    first->mResult = -1;
    Lumo::Dialog* second = app.DoDialog(7, false, "", "", "", Lumo::Dialog::BUTTONS_NONE);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_EQ(app.GetDialog(7), second);
    EXPECT_FALSE(app.mWidgetManager->HasWidget(first));
    EXPECT_TRUE(app.mWidgetManager->mModalStack.empty());
    ASSERT_EQ(app.mSafeDeleteList.size(), 1u);
    EXPECT_EQ(app.mSafeDeleteList.front().second, first);
    EXPECT_EQ(first->mResult, 0);
    app.ProcessDeleteQueue();
    EXPECT_TRUE(app.mSafeDeleteList.empty());

    // A dialog already sized keeps its place; killing without deleting leaves it to the caller.
    Lumo::Dialog* own = app.NewDialog(9, false, "", "", "", Lumo::Dialog::BUTTONS_NONE);
    own->Resize(1, 2, 3, 4);
    app.AddDialogObject(own);
    EXPECT_EQ(own->mX, 1);
    EXPECT_EQ(app.GetDialogCount(), 2);
    EXPECT_TRUE(app.KillDialog(9, true, false));
    EXPECT_FALSE(app.KillDialog(9, true, true));
    EXPECT_TRUE(app.mSafeDeleteList.empty());
    delete own;
    EXPECT_THAT(app.mCalls, ElementsAre("ModalOpen", "ModalClose"));
}

// The widget a box covered hears that the mouse rests on it again when the box goes, not only at
// the next move: a room shows its own pointer and what lies under it.
TEST_F(CommandLineTest, AClosedBoxHandsTheStillMouseBackToWhatItCovered)
{
    struct Below : Lumo::Widget
    {
        void MouseEnter() override { ++mEnters; }
        void MouseMove(int x, int y) override { mAt = {x, y}; }
        int mEnters = 0;
        std::pair<int, int> mAt{-1, -1};
    };
    DialogApp app(mClock);
    app.mWidth = 800;
    app.mHeight = 600;
    Below below;
    below.Resize(0, 0, 800, 600);
    app.mWidgetManager->AddWidget(&below);
    for (const bool modal : {true, false})
    {
        SCOPED_TRACE(modal ? "modal box" : "box");
        Lumo::Dialog* box = app.DoDialog(7, modal, "Head", "Lines", "Foot", Lumo::Dialog::BUTTONS_OK_CANCEL);
        const int x = box->mX + box->mWidth / 2, y = box->mY + box->mHeight / 2;
        app.mWidgetManager->MouseMove(x, y);
        ASSERT_NE(app.mWidgetManager->mOverWidget, &below);
        const int enters = below.mEnters;
        ASSERT_TRUE(app.KillDialogById(7));
        EXPECT_EQ(app.mWidgetManager->mOverWidget, &below);
        EXPECT_EQ(below.mEnters, enters + 1);
        EXPECT_EQ(below.mAt, std::make_pair(x, y));
        app.ProcessDeleteQueue();
    }
    app.mWidgetManager->RemoveWidget(&below);
}
} // namespace
