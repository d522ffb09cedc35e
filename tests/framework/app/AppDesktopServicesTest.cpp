// Popups and message boxes, the screen-saver log, web pages, crash information, screenshots and
// whole-file reads and writes through the application.
#include "TestApp.h"

#include "framework/base/util/Buffer.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/DDInterface.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "support/AdoptedChildren.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>


namespace
{
using LumoTest::TestApp;
using TestSupport::TempFolder;

// The app is built after mClock, whose count starts at 1000.
class AppDesktopServicesTest : public ::testing::Test
{
protected:
    AppDesktopServicesTest() : mClock(1000), mApp(mClock) {}

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    TestApp mApp;
};

using TestSupport::ScopedWorkingFolder;

TEST_F(AppDesktopServicesTest, MessageBoxesAnswerAndPopupsAreBracketed)
{
    // Answers are used in order: the first box gets "no", the second "yes".
    LumoTest::ScopedUserFolders::SetEnv("LUMO_MESSAGEBOX_ANSWERS", "no,yes");
    // The app is made to look fullscreen with Ctrl held, so the box call has key state to clear.
    mApp.mWindowedNow = false;
    mApp.mCtrlDown = true;
    EXPECT_EQ(mApp.MsgBox("Keep it?", "Question", Platform::MB_YESNO), Platform::IDNO);
    EXPECT_FALSE(mApp.mCtrlDown);  // the key states are cleared afterwards
    EXPECT_EQ(mApp.MsgBoxWide(u"Keep it?", u"Question", Platform::MB_YESNO), Platform::IDYES);
    ::unsetenv("LUMO_MESSAGEBOX_ANSWERS");
    // After both boxes the popup flag is off again, so each box opened and closed its bracket.
    EXPECT_FALSE(mApp.mInSystemPopup);
}

TEST_F(AppDesktopServicesTest, ScreenSaverPopupsGoToTheLog)
{
    TempFolder folder;
    // Running in the temporary folder makes ScrError.txt appear there.
    ScopedWorkingFolder cwd(folder.Path());
    mApp.mIsScreenSaver = true;
    mApp.Popup("first");
    // A screen saver shows no box: even a yes/no box answers IDOK, and its text goes to the log.
    EXPECT_EQ(mApp.MsgBox("second", "caption", Platform::MB_YESNO), Platform::IDOK);
    mApp.PopupWide(u"third");
    const std::string log = TempFolder::ReadFile(folder / "ScrError.txt");
    // Each line holds the text, an hh:mm:ss time and then 1000, the fake clock's count, which is
    // never advanced here.
    EXPECT_THAT(log, ::testing::MatchesRegex("first [0-9][0-9]:[0-9][0-9]:[0-9][0-9] 1000\n"
                                             "second [0-9:]+ 1000\nthird [0-9:]+ 1000\n"));
}

TEST_F(AppDesktopServicesTest, WebPagesOpenOnceAndSettleByTheTimer)
{
    TempFolder folder;
    // Each start of the opener adds a line to "<opener>.log"; the openers run detached and are
    // waited for as children of the test.
    TestSupport::AdoptedChildren openers;
    // The script appends its first argument to a log named after itself, so each launch adds
    // exactly one line.
    const std::string opener = folder.WriteFile("opener", "#!/bin/sh\necho \"$1\" >> \"$0.log\"\n");
    // Mode 0755 lets the script be run as the opener.
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    // Restored to xdg-open at the end, so later tests do not launch this script.
    Platform::SetWebPageOpener(opener);

    // Only web addresses are opened.
    EXPECT_FALSE(mApp.OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(mApp.mOpeningURL);

    ASSERT_TRUE(mApp.OpenURL("https://example.com/a", true));
    EXPECT_TRUE(mApp.mOpeningURL);
    // While an open is awaited, asking again returns true without a new launch, so WaitForAll
    // counts one.
    EXPECT_TRUE(mApp.OpenURL("https://example.com/a"));  // still awaited: not opened again
    EXPECT_EQ(openers.WaitForAll(), 1);
    EXPECT_EQ(TempFolder::ReadFile(opener + ".log"), "https://example.com/a\n");

    // The page counts as opened once the application lost the focus for long enough, and the
    // quit-after flag then ends the program.
    mApp.mRunning = true;
    // The app is marked as running without focus, which is what the timer waits for before the
    // page counts as opened.
    mApp.mActive = false;
    // At most 90 passes of 100 ms, or 9 s of fake time. Each pass posts the window timer, runs one
    // step and resets the step state, as the focus test also does between steps.
    for (int i = 0; i < 90 && mApp.mOpeningURL; ++i)
    {
        mClock.Advance(100);
        mApp.PostAppMessage({nullptr, Lumo::WM_TIMER, Lumo::LumoAppBase::kWindowTimerId, 0});
        mApp.UpdateAppStep();
        mApp.mUpdateAppState = 0;
    }
    EXPECT_FALSE(mApp.mOpeningURL);
    EXPECT_TRUE(mApp.mShutdown);
    Platform::SetWebPageOpener("xdg-open");
}

TEST_F(AppDesktopServicesTest, CrashInfoShowsTheTimeSinceLoading)
{
    mApp.mProductName = "Game";
    mApp.mProductVersion = "1.2";
    // With mWindowed false, the info reads "Fullscreen: Yes".
    mApp.mWindowed = false;
    mApp.mTimeLoaded = mClock.TickCount();
    // 3725 s is 1 h 2 min 5 s, hence 01:02:05.
    mClock.Advance(3725 * 1000);
    EXPECT_THAT(mApp.GetCrashInfo(), ::testing::MatchesRegex("Product: Game\r\nVersion: 1.2\r\nTime Loaded: 01:02:05\r\n"
                                                             "Fullscreen: Yes\r\nPrimary ThreadId: [0-9A-F]+\r\n"));
    // A further 100 h gives 101:02:05: the hours grow past two digits and are not wrapped at 24.
    mClock.Advance(100 * 3600 * 1000);
    EXPECT_THAT(mApp.GetCrashInfo(), ::testing::HasSubstr("Time Loaded: 101:02:05\r\n"));
}

// A display whose draw surface is a 3x2 picture.
struct PictureDisplay : Lumo::DDInterface
{
    using DDInterface::DDInterface;
    bool ReadDrawSurface(std::vector<uint32_t>& argb, int& width, int& height) override
    {
        // Six values for a 3 x 2 surface, which is width * height, in row order.
        argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xFF123456};
        width = 3;
        height = 2;
        return true;
    }
};

TEST_F(AppDesktopServicesTest, ScreenshotsAreNumberedAfterTheHighest)
{
    TempFolder folder;
    Lumo::SetAppDataFolder(folder.Path());
    // With no display, not even the screenshot folder is made.
    mApp.TakeScreenshot();  // no display: nothing
    EXPECT_FALSE(Platform::FileExists(folder / "_screenshots"));

    mApp.mDDInterface = std::make_unique<PictureDisplay>(&mApp);
    folder.WriteFile("_screenshots/image1.png", "x");
    folder.WriteFile("_screenshots/image7.png", "x");
    // notes.png carries no number, so it plays no part in the count. The highest number is 7, so
    // the new file is image8 and not the gap image2.
    folder.WriteFile("_screenshots/notes.png", "x");
    mApp.TakeScreenshot();
    const std::string png = TempFolder::ReadFile(folder / "_screenshots/image8.png");
    // Cleared so that later tests do not write into this temporary folder.
    Lumo::SetAppDataFolder("");

    // 33 bytes cover the 8-byte signature and a whole IHDR chunk: 4 length, 4 type, 13 data and 4
    // check bytes.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    // IHDR: 3 x 2, 8 bits, colour type 6 (RGBA), not interlaced.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width and height are each 4 big-endian bytes: 3, then 2.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x03\0\0\0\x02", 8));
    // Bytes 24, 25 and 28 are the bit depth, the colour type and the interlace method.
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    EXPECT_EQ(png[28], 0);
    EXPECT_NE(png.find("sBIT"), std::string::npos);
}

TEST_F(AppDesktopServicesTest, WholeFilesAreWrittenSafelyAndRead)
{
    TempFolder folder;
    // Two missing folder levels: the write must create them.
    const std::string file = folder / "new/deeper/save.dat";
    Lumo::Buffer buffer;
    buffer.WriteString("hello");
    ASSERT_TRUE(mApp.WriteBufferToFile(file, &buffer));
    Lumo::Buffer back;
    ASSERT_TRUE(mApp.ReadBufferFromFile(file, &back));
    EXPECT_EQ(back.ReadString(), "hello");

    // An empty buffer makes an empty file.
    Lumo::Buffer empty;
    ASSERT_TRUE(mApp.WriteBufferToFile(folder / "empty.dat", &empty));
    EXPECT_EQ(TempFolder::ReadFile(folder / "empty.dat"), "");

    // A failed write is reported and leaves nothing half-written behind.
    folder.WriteFile("blocker", "x");
    // "blocker" is a file, so no folder can exist below it and the write fails.
    EXPECT_FALSE(mApp.WriteBytesToFile(folder / "blocker/inside.dat", "abc", 3));
    Platform::FindEntry entry;
    Platform::FileSearch search;
    int entries = 0;
    // Counts the entries in new/deeper, skipping "." and "..".
    for (bool found = search.First(folder / "new/deeper/*", entry); found; found = search.Next(entry))
        entries += entry.mName != "." && entry.mName != "..";
    // Only save.dat is there, so the earlier write left no temporary file behind.
    EXPECT_EQ(entries, 1);

    EXPECT_FALSE(mApp.ReadBufferFromFile(folder / "missing.dat", &back));
}

TEST_F(AppDesktopServicesTest, FileAndClipboardResultsReplayFromTheDemo)
{
    TempFolder folder;
    const std::string file = folder.WriteFile("data.bin", "abc");

    // While recording, the results of reads and writes and the clipboard text go into mDemoBuffer.
    mApp.mRecordingDemo = true;
    Lumo::Buffer buffer;
    ASSERT_TRUE(mApp.ReadBufferFromFile(file, &buffer));
    EXPECT_FALSE(mApp.ReadBufferFromFile(folder / "missing", &buffer));
    EXPECT_TRUE(mApp.WriteBytesToFile(folder / "out.bin", "z", 1));
    std::string text = "pasted";
    mApp.DemoSyncString(&text);
    // With the no-demo flag nothing is recorded.
    ASSERT_TRUE(mApp.ReadBufferFromFile(file, &buffer, true));
    mApp.mRecordingDemo = false;

    // Playing: the machine is not asked; the recorded results come back in order.
    Lumo::Buffer recorded;
    // The recording is rebuilt from its bytes alone before it is played back.
    recorded.SetDataBytes(mApp.mDemoBuffer.GetDataPtr(), mApp.mDemoBuffer.GetDataLen());
    mApp.mDemoBuffer = recorded;
    mApp.mDemoLastUpdate = 0;
    mApp.mDemoNeedsCommand = true;
    mApp.mPlayingDemo = true;
    // With the file gone, a successful read can only come from the recording.
    Platform::RemoveFile(file);
    Lumo::Buffer replayed;
    ASSERT_TRUE(mApp.ReadBufferFromFile(file, &replayed));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(replayed.GetDataPtr()), 3), "abc");
    EXPECT_FALSE(mApp.ReadBufferFromFile(folder / "missing", &replayed));
    EXPECT_TRUE(mApp.WriteBytesToFile(folder / "other.bin", "z", 1));
    // The recorded write result comes back, but no file is written.
    EXPECT_FALSE(Platform::FileExists(folder / "other.bin"));
    // The text recorded by DemoSyncString comes back as the clipboard.
    EXPECT_EQ(mApp.GetClipboard(), "pasted");
}
} // namespace
