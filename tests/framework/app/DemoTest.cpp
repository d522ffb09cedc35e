#include "TestApp.h"

#include "framework/base/pak/PakScrambler.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "platform/SettingsStore.h"
#include "support/CapturedStderr.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <sys/resource.h>

namespace
{
using LumoTest::TestApp;
using TestSupport::TempFolder;

// Writes down every input the widget tree receives, with the update it arrived at.
struct LoggingWidgetManager : Lumo::WidgetManager
{
    using WidgetManager::WidgetManager;
    void Log(const std::string& text)
    {
        const auto* app = static_cast<Lumo::LumoAppBase*>(mApp);  // the manager's host is the application
        mLog += Lumo::FormatString("@%d ", app->mUpdateCount) + text + "; ";
    }
    bool MouseMove(int x, int y) override { Log(Lumo::FormatString("move %d,%d", x, y)); return true; }
    bool MouseDown(int x, int y, int code) override { Log(Lumo::FormatString("down %d,%d %d", x, y, code)); return true; }
    bool MouseUp(int x, int y, int code) override { Log(Lumo::FormatString("up %d,%d %d", x, y, code)); return true; }
    bool MouseWheel(int notches) override { Log(Lumo::FormatString("wheel %d", notches)); return true; }
    bool KeyDown(int key) override { Log(Lumo::FormatString("key %d", key)); return true; }
    bool KeyChar(char ch) override { Log(std::string("char ") + ch); return true; }
    std::string mLog;
};

Lumo::AppMessage Message(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0)
{
    Lumo::AppMessage message;
    message.mMessage = id;
    message.mWParam = wParam;
    message.mLParam = lParam;
    return message;
}

Lumo::AppMessage Mouse(uint32_t id, int x, int y)
{
    return Message(id, 0, static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF)));
}

// A demo file assembled by hand, field by field.
struct FileBytes
{
    FileBytes& Long(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            mBytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    FileBytes& Short(uint16_t v)
    {
        mBytes += static_cast<char>(v & 0xFF);
        mBytes += static_cast<char>(v >> 8);
        return *this;
    }
    FileBytes& Text(const std::string& text)
    {
        mBytes += text;
        return *this;
    }
    // The fields before the marker block.
    FileBytes& Head(uint32_t version, const std::string& productVersion = "1.0")
    {
        return Long(0x42BEEF78).Long(version).Long(4242).Short(static_cast<uint16_t>(productVersion.size())).Text(productVersion);
    }
    std::string mBytes;
};

// An application that writes its popups down instead of showing them.
struct PopupApp : TestApp
{
    using TestApp::TestApp;
    void Popup(const std::string& text) override { mPopups.push_back(text); }
    std::vector<std::string> mPopups;
};

// One key-character event at update 2 (delta 2, command 5, narrow, 'k'), then the padding.
const std::string kCharAtTwo = "\xA2\x58\x03";

class DemoTest : public ::testing::Test
{
protected:
    DemoTest() : mClock(1000), mApp(mClock)
    {
        mApp.mWidgetManager = std::make_unique<LoggingWidgetManager>(&mApp);
        mApp.mProductVersion = "1.0";
        mApp.mDemoFileName = mFolder / "run.dmo";
    }
    LoggingWidgetManager& Widgets() { return static_cast<LoggingWidgetManager&>(*mApp.mWidgetManager); }

    // Plays the stream from its start as a demo with everything already loaded.
    void Play(Lumo::Buffer stream, int length)
    {
        mApp.mDemoBuffer = stream;
        mApp.mDemoBuffer.SeekFront();
        mApp.mDemoLastUpdate = 0;
        mApp.mDemoNeedsCommand = true;
        mApp.mDemoLength = length;
        mApp.mDemoFailed = false;
        mApp.mRunFailed = false;
        mApp.mShutdownRequested = false;
        mApp.mPopups.clear();
        mApp.mPlayingDemo = true;
        mApp.mRecordingDemo = false;
        mApp.mLoaded = true;
        mApp.mDemoLoadingComplete = true;
        mApp.mUpdateCount = 0;
    }

    // Replays update by update up to the last, as the loop would between updates.
    void ReplayTo(int last)
    {
        for (int update = 0; update <= last; ++update)
        {
            mApp.mUpdateCount = update;
            mApp.DemoPlaybackStep();
        }
    }

    LumoTest::ScopedUserFolders mFolders;
    TempFolder mFolder;
    // The replay ended as a failure, told once in a message naming the demo and the fault.
    void ExpectFailedWith(const std::string& fault)
    {
        EXPECT_TRUE(mApp.mShutdownRequested);
        EXPECT_EQ(1, mApp.GetExitCode());
        ASSERT_EQ(1u, mApp.mPopups.size());
        EXPECT_EQ(0u, mApp.mPopups[0].find("The demo \"" + mApp.mDemoFileName + "\" cannot be replayed: "))
            << mApp.mPopups[0];
        EXPECT_NE(std::string::npos, mApp.mPopups[0].find(fault)) << mApp.mPopups[0];
        EXPECT_TRUE(mApp.DemoStreamEnded());
    }

    Platform::FakeClock mClock;
    PopupApp mApp;
};

TEST_F(DemoTest, ATinySessionIsWrittenByteForByteAndReplaysTheSameInput)
{
    mApp.mRecordingDemo = true;
    mApp.mRandSeed = 0x12345678;
    mApp.mUpdateCount = 3;  // two events at one update
    mApp.DemoRecordMessage(Message(Lumo::WM_KEYDOWN, 'A'));
    mApp.DemoRecordMessage(Message(Lumo::WM_CHAR, 'a'));
    mApp.mUpdateCount = 43;  // a gap of 40 updates
    mApp.DemoRecordMessage(Mouse(Lumo::WM_MOUSEMOVE, 31, 0));    // 31 pixels: relative
    mApp.DemoRecordMessage(Mouse(Lumo::WM_LBUTTONDOWN, 63, 0));  // 32 pixels: absolute
    mApp.DemoRecordMessage(Message(Lumo::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-120)) << 16));
    ASSERT_TRUE(mApp.WriteDemoFile());

    const unsigned char stream[] = {0x63, 0x04, 0x81, 0x22, 0xEC, 0xFD, 0xF7, 0xB5, 0x0F,
                                    0x00, 0xE0, 0x07, 0x00, 0x00, 0x1E, 0x50, 0xFF, 0x01};
    FileBytes body;
    body.Long(0x12345678).Short(3).Text("1.0");
    body.Long(4).Long(0);  // the marker block: no markers
    body.Long(43).Text(std::string(reinterpret_cast<const char*>(stream), sizeof stream));
    // The file's size and the checksum of everything after them come first.
    const uint64_t checksum = Lumo::PakHash(body.mBytes.data(), body.mBytes.size());
    FileBytes expected;
    expected.Long(0x42BEEF78).Long(4).Long(static_cast<uint32_t>(20 + body.mBytes.size()));
    expected.Long(static_cast<uint32_t>(checksum)).Long(static_cast<uint32_t>(checksum >> 32)).Text(body.mBytes);
    EXPECT_EQ(TempFolder::ReadFile(mFolder / "run.dmo"), expected.mBytes);

    PopupApp player(mClock);
    player.mWidgetManager = std::make_unique<LoggingWidgetManager>(&player);
    player.mProductVersion = "1.0";
    player.mDemoFileName = mFolder / "run.dmo";
    std::string error;
    ASSERT_TRUE(player.ReadDemoFile(&error)) << error;
    EXPECT_EQ(player.mRandSeed, 0x12345678u);
    EXPECT_EQ(player.mDemoLength, 43);
    player.mPlayingDemo = true;
    for (int update = 0; update <= 43; ++update)
    {
        player.mUpdateCount = update;
        player.DemoPlaybackStep();
    }
    EXPECT_EQ(static_cast<LoggingWidgetManager&>(*player.mWidgetManager).mLog,
              "@3 key 65; @3 char a; @43 move 31,0; @43 move 63,0; @43 down 63,0 1; @43 wheel -1; ");
    EXPECT_TRUE(player.DemoStreamEnded());
    // Its recording never closed: replayed to its end, it goes no further.
    ASSERT_EQ(1u, player.mPopups.size());
    EXPECT_NE(std::string::npos, player.mPopups[0].find("end at update 43, and the game has not ended")) << player.mPopups[0];
    EXPECT_EQ(1, player.GetExitCode());
}

TEST_F(DemoTest, WindowEventsReplayAsTheirEffects)
{
    mApp.mRecordingDemo = true;
    mApp.mUpdateCount = 1;
    mApp.DemoRecordMessage(Message(Lumo::WM_ACTIVATEAPP, 0));
    mApp.mUpdateCount = 2;
    mApp.DemoRecordMessage(Message(Lumo::WM_SIZE, Platform::SIZE_MINIMIZED));
    mApp.mUpdateCount = 3;
    mApp.DemoRecordMessage(Message(Lumo::WM_SIZE, 0));
    mApp.mUpdateCount = 4;
    mApp.DemoWriteCommand(7);  // the mouse came in
    mApp.mWindowed = false;
    mApp.mSyncRefreshRate = 75;
    mApp.DemoSyncDisplay();
    mApp.mUpdateCount = 5;
    mApp.DemoWriteCommand(9);  // loading complete
    mApp.mUpdateCount = 6;
    mApp.DemoRecordMessage(Message(Lumo::WM_CLOSE));
    Play(mApp.mDemoBuffer, 6);
    mApp.mWindowed = true;
    mApp.mSyncRefreshRate = 100;
    mApp.mDemoLoadingComplete = false;
    mApp.DemoPlaybackStep();  // at update 0 the first event is read ahead

    struct Step
    {
        int update;
        bool active;
        bool minimized;
        int muteCount;
        bool mouseIn;
        bool windowed;
        bool loaded;
        bool shutdown;
    };
    for (Step s : {Step{1, false, false, 1, false, true, false, false}, Step{2, false, true, 2, false, true, false, false},
                   Step{3, false, false, 1, false, true, false, false}, Step{4, false, false, 1, true, false, false, false},
                   Step{5, false, false, 1, true, false, true, false}, Step{6, false, false, 1, true, false, true, true}})
    {
        SCOPED_TRACE(s.update);
        mApp.mUpdateCount = s.update;
        mApp.DemoPlaybackStep();
        EXPECT_EQ(mApp.mActive, s.active);
        EXPECT_EQ(mApp.mMinimized, s.minimized);
        EXPECT_EQ(mApp.mMuteCount, s.muteCount);
        EXPECT_EQ(mApp.mMouseIn, s.mouseIn);
        EXPECT_EQ(mApp.mWindowed, s.windowed);
        EXPECT_EQ(mApp.mDemoLoadingComplete, s.loaded);
        EXPECT_EQ(mApp.mShutdown.load(), s.shutdown);
    }
    EXPECT_EQ(mApp.mSyncRefreshRate, 75);
}

TEST_F(DemoTest, HandMadeVersionOneAndTwoFilesReadBack)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        size_t markers;
    };
    const Case cases[] = {
        {"version 1 has no marker block", FileBytes().Head(1).Long(9).Text(kCharAtTwo).mBytes, 0},
        {"version 2 with two markers",
         FileBytes().Head(2).Long(4 + 2 + 5 + 4 + 2 + 3 + 4).Long(2).Short(5).Text("Start").Long(1)
             .Short(3).Text("End").Long(8).Long(9).Text(kCharAtTwo).mBytes,
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestApp app(mClock);
        app.mWidgetManager = std::make_unique<LoggingWidgetManager>(&app);
        app.mProductVersion = "1.0";
        app.mDemoFileName = mFolder.WriteFile("hand.dmo", c.bytes);
        std::string error;
        ASSERT_TRUE(app.ReadDemoFile(&error)) << error;
        EXPECT_EQ(app.mRandSeed, 4242u);
        EXPECT_EQ(app.mDemoLength, 9);
        ASSERT_EQ(app.mDemoMarkers.size(), c.markers);
        if (c.markers == 2)
        {
            EXPECT_EQ(app.mDemoMarkers[1].mName, "End");
            EXPECT_EQ(app.mDemoMarkers[1].mUpdate, 8);
        }
        app.mPlayingDemo = true;
        for (int update = 0; update <= 3; ++update)
        {
            app.mUpdateCount = update;
            app.DemoPlaybackStep();
        }
        EXPECT_EQ(static_cast<LoggingWidgetManager&>(*app.mWidgetManager).mLog, "@2 char k; ");
    }
}

TEST_F(DemoTest, DamagedFilesGiveTheirErrorTexts)
{
    const std::string markersDoNotFit = "its marker list does not fit in it: the file is cut short or damaged.";
    const std::string markersDamaged = "its marker list is damaged.";
    const std::string noEvents = "it holds no recorded events: the file is cut short or damaged.";
    const std::string longVersion(300, 'x');
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        {"wrong magic", FileBytes().Long(0x42BEEF79).Long(2).mBytes, "it is not a demo file."},
        {"cut inside the magic", std::string("\x78\xEF\xBE", 3), "it is not a demo file."},
        {"cut after the magic", FileBytes().Long(0x42BEEF78).mBytes, "it is cut short."},
        {"version 0", FileBytes().Head(0).Long(4).Long(0).Long(9).Text(kCharAtTwo).mBytes,
         "it is of demo version 0, which this program does not know: the file is damaged, or a later program wrote it."},
        {"a later version", FileBytes().Head(5).Long(4).Long(0).Long(9).Text(kCharAtTwo).mBytes,
         "it is of demo version 5, which this program does not know: the file is damaged, or a later program wrote it."},
        {"another product", FileBytes().Head(2, "9.9").Long(4).Long(0).Long(9).Text(kCharAtTwo).mBytes,
         "it was recorded by version '9.9' of the program, and this is version '1.0'."},
        // 255 bytes of the text are read; the rest is taken for the marker block's length.
        {"300 bytes of version text", FileBytes().Head(2, longVersion).Long(4).Long(0).Long(9).Text(kCharAtTwo).mBytes,
         markersDoNotFit},
        {"negative marker block", FileBytes().Head(2).Long(0xFFFFFFF0).Long(0).Long(9).Text(kCharAtTwo).mBytes,
         markersDoNotFit},
        {"marker block past the end", FileBytes().Head(2).Long(13).Long(0).Long(9).Text(kCharAtTwo).mBytes,
         markersDoNotFit},
        {"more markers counted than held",
         FileBytes().Head(2).Long(4 + 2 + 1 + 4).Long(1000000000).Short(1).Text("a").Long(1).Long(9).Text(kCharAtTwo).mBytes,
         markersDamaged},
        {"negative marker count", FileBytes().Head(2).Long(4).Long(0xFFFFFFFF).Long(9).Text(kCharAtTwo).mBytes,
         markersDamaged},
        {"marker name past its block", FileBytes().Head(2).Long(4 + 2 + 1).Long(1).Short(60000).Text("a").Long(9)
             .Text(kCharAtTwo).mBytes, markersDamaged},
        {"no event stream", FileBytes().Head(2).Long(4).Long(0).Long(9).mBytes, noEvents},
        {"negative demo length", FileBytes().Head(2).Long(4).Long(0).Long(0xFFFFFFFF).Text(kCharAtTwo).mBytes, noEvents},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestApp app(mClock);
        app.mProductVersion = c.name == std::string("300 bytes of version text") ? longVersion.substr(0, 255) : "1.0";
        app.mDemoFileName = mFolder.WriteFile("bad.dmo", c.bytes);
        std::string error;
        EXPECT_FALSE(app.ReadDemoFile(&error));
        EXPECT_EQ(error, "The demo \"" + app.mDemoFileName + "\" cannot be replayed: " + c.error);
        EXPECT_TRUE(app.mDemoMarkers.empty());
    }

    std::string error;
    mApp.mDemoFileName = mFolder / "absent.dmo";
    EXPECT_FALSE(mApp.ReadDemoFile(&error));
    EXPECT_EQ(error, "The demo \"" + (mFolder / "absent.dmo") + "\" cannot be replayed: there is no such file.");
    mFolder.WriteFile("folder.dmo/inside", "");
    mApp.mDemoFileName = mFolder / "folder.dmo";
    EXPECT_FALSE(mApp.ReadDemoFile(&error));
    EXPECT_EQ(error, "The demo \"" + (mFolder / "folder.dmo") + "\" cannot be replayed: the file cannot be read.");
}

// A demo of this build carries its size and a checksum: one cut short or damaged anywhere is
// refused before it plays, with what is wrong.
TEST_F(DemoTest, ADemoCutShortOrDamagedAnywhereIsRefusedBeforeItPlays)
{
    mApp.mRecordingDemo = true;
    mApp.mDemoMarkers.push_back({"Start", 1});
    for (int update = 1; update < 400; update += 7)
    {
        mApp.mUpdateCount = update;
        mApp.DemoRecordMessage(Message(Lumo::WM_CHAR, static_cast<uintptr_t>('a' + update % 26)));
    }
    mApp.DemoRecordMessage(Message(Lumo::WM_CLOSE));
    ASSERT_TRUE(mApp.WriteDemoFile());
    const std::string whole = TempFolder::ReadFile(mApp.mDemoFileName);
    ASSERT_GT(whole.size(), 100u);

    const auto flipped = [&](std::vector<size_t> at) {
        std::string bytes = whole;
        for (size_t i : at)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        return bytes;
    };
    std::vector<size_t> eight;
    for (size_t i = 0; i < 8; ++i)
        eight.push_back(24 + i * (whole.size() - 25) / 8);
    const std::string cut = "it is cut short";
    const std::string damaged = "it is damaged";
    struct Case
    {
        const char* mName;
        std::string mBytes;
        std::string mFault;  // empty: it plays
    };
    const Case cases[] = {
        {"whole", whole, ""},
        {"31 bytes", whole.substr(0, 31), cut + ": it holds 31 of the " + std::to_string(whole.size()) + " bytes"},
        {"half", whole.substr(0, whole.size() / 2), cut},
        {"one byte short", whole.substr(0, whole.size() - 1), cut},
        {"inside the checksum", whole.substr(0, 15), cut},
        {"one byte more", whole + "x", damaged + ": it holds " + std::to_string(whole.size() + 1) + " bytes"},
        {"eight flipped bytes", flipped(eight), damaged + ": its bytes are not those it was written with"},
        {"a flipped seed", flipped({20}), damaged},
        {"a flipped event", flipped({whole.size() - 3}), damaged},
        {"a flipped checksum", flipped({13}), damaged},
        {"a flipped size", flipped({9}), cut},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        PopupApp player(mClock);
        player.mProductVersion = "1.0";
        player.mDemoFileName = mFolder.WriteFile("played.dmo", c.mBytes);
        std::string error;
        EXPECT_EQ(c.mFault.empty(), player.ReadDemoFile(&error)) << error;
        if (c.mFault.empty())
            continue;
        EXPECT_EQ(0u, error.find("The demo \"" + player.mDemoFileName + "\" cannot be replayed: " + c.mFault)) << error;
    }
}

// No demo this program writes is larger than an event stream as large as a buffer holds with the
// fields around it, this program's version text among them. A larger file, whatever it holds, is
// refused from the size of the opened file before a byte of it is read (the large files are
// sparse: they take no room on the disk); one that holds more than it showed when opened is read
// no further than one byte past the bound. An earlier version's shorter fields leave room for a
// stream larger than any this program writes: refused as too large, not taken for a file cut short.
TEST_F(DemoTest, ADemoLargerThanAnyThisProgramWritesIsRefusedAsTooLarge)
{
    const std::string head = FileBytes().Head(2).Long(4).Long(0).Long(9).Text(kCharAtTwo).mBytes;
    // Head, seed, the version text "1.0", marker block, length.
    const int64_t largest = 20 + 4 + 2 + 3 + 4 + 4 + 4 + int64_t{Lumo::Buffer::kMaxDataBytes};
    EXPECT_EQ(largest, mApp.MaxDemoFileBytes());
    const std::string tooLarge = "it is too large: ";
    for (const int64_t size : {largest + 1, int64_t{1536} << 20})
    {
        SCOPED_TRACE(size);
        const std::string file = mFolder.WriteFile("large.dmo", head);
        std::filesystem::resize_file(file, static_cast<uintmax_t>(size));
        mApp.mDemoFileName = file;
        std::string error;
        EXPECT_FALSE(mApp.ReadDemoFile(&error));
        EXPECT_EQ(error, "The demo \"" + file + "\" cannot be replayed: " + tooLarge + "it holds " + std::to_string(size) +
                             " bytes, and no demo this program writes holds more than " + std::to_string(largest) + ".");
        EXPECT_EQ(0, mApp.mDemoBuffer.GetDataLen());
    }

    // With a bound of 64 bytes of events, so that nothing large is needed.
    struct Case
    {
        const char* mName;
        std::string mFile;
        std::string mFault;
    };
    const Case cases[] = {
        // Shown with size 0 when opened, it holds a page of text.
        {"a file larger than it showed", "/proc/self/status",
         "it holds more than 105 bytes, which no demo this program writes does."},
        {"a version 1 stream a byte too large", mFolder.WriteFile("v1.dmo", FileBytes().Head(1).Long(9).Text(std::string(65, '\0')).mBytes),
         "its recorded events take 65 bytes, and no demo this program writes holds more than 64."},
        {"a version 2 stream a byte too large",
         mFolder.WriteFile("v2.dmo", FileBytes().Head(2).Long(4).Long(0).Long(9).Text(std::string(65, '\0')).mBytes),
         "its recorded events take 65 bytes, and no demo this program writes holds more than 64."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        PopupApp app(mClock);
        app.mProductVersion = "1.0";
        app.mMaxDemoStreamBytes = 64;
        app.mDemoFileName = c.mFile;
        std::string error;
        EXPECT_FALSE(app.ReadDemoFile(&error));
        EXPECT_EQ(error, "The demo \"" + c.mFile + "\" cannot be replayed: " + tooLarge + c.mFault);
        EXPECT_EQ(0, app.mDemoBuffer.GetDataLen());
    }
}

// A demo that cannot be written is a keeper lost at the end: a box names the file, and the run
// ends with 1. So is a recording too large for a demo (its events, or a stream that lost one for
// want of room), which is not written at all; one of the largest size is written and plays.
TEST_F(DemoTest, ADemoThatCannotBeWrittenIsToldInABoxAndTheRunEndsWithOne)
{
    struct BoxApp : PopupApp
    {
        using PopupApp::PopupApp;
        int MsgBox(const std::string& text, const std::string&, unsigned) override
        {
            mBoxes.push_back(text);
            return 1;
        }
        std::vector<std::string> mBoxes;
    };
    const std::string tooLarge = "The recording is too large: a demo holds no more than 105 bytes.";
    struct Case
    {
        const char* mName;
        std::string mFile;
        int mEvents;          // one a char, at updates 1 to this
        bool mStreamFull;     // the stream refused an event for want of room
        bool mDiskFull;       // every write of more than a few bytes fails
        std::string mReason;  // empty: written
    };
    const Case cases[] = {
        {"a folder that does not exist", mFolder / "absent/run.dmo", 3, false, false, "The folder does not exist."},
        {"a full disk", mFolder / "full.dmo", 3, false, true, "The folder may be full or read-only."},
        {"events past the bound", mFolder / "large.dmo", 40, false, false, tooLarge},
        {"a stream that lost an event", mFolder / "lost.dmo", 3, true, false, tooLarge},
        {"events up to the bound", mFolder / "largest.dmo", 0, false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mFolder.WriteFile("full.dmo", "old");
        mFolder.WriteFile("large.dmo", "old");
        mFolder.WriteFile("lost.dmo", "old");
        BoxApp app(mClock);
        app.mProductVersion = "1.0";
        app.mMaxDemoStreamBytes = 64;
        app.mDemoFileName = c.mFile;
        app.mRecordingDemo = true;
        app.mInitialized = true;  // a run that started and is ending
        app.mShutdown = true;
        for (int update = 1; update <= c.mEvents; ++update)
        {
            app.mUpdateCount = update;
            app.DemoRecordMessage(Message(Lumo::WM_CHAR, 'a'));
        }
        if (c.mEvents == 0)
        {
            // A mouse button (10 bits) at each of 50 updates, and the filler at the run's end
            // (10 bits too): 520 bits, the stream's 64 bytes.
            for (int update = 1; update <= 50; ++update)
            {
                app.mUpdateCount = update;
                app.DemoRecordMessage(Mouse(Lumo::WM_LBUTTONDOWN, 0, 0));
            }
            app.mUpdateCount = 51;
        }
        if (c.mStreamFull)
        {
            // Where a stream of 256 MB stands: its next event does not fit.
            const int32_t written = app.mDemoBuffer.mWriteBit;
            app.mDemoBuffer.mWriteBit = Lumo::Buffer::kMaxDataBytes * 8;
            app.DemoRecordMessage(Message(Lumo::WM_CHAR, 'b'));
            app.mDemoBuffer.mWriteBit = written;
        }
        struct rlimit limit = {};
        getrlimit(RLIMIT_FSIZE, &limit);
        const struct rlimit small = {16, limit.rlim_max};
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (c.mDiskFull)
            setrlimit(RLIMIT_FSIZE, &small);
        app.FinishDemoRecording();
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldSignal);
        EXPECT_FALSE(app.mRecordingDemo);
        app.FinishDemoRecording();  // once only: the application's end finds nothing left to do
        if (c.mReason.empty())
        {
            EXPECT_TRUE(app.mBoxes.empty()) << app.mBoxes[0];
            EXPECT_EQ(0, app.GetExitCode());
            PopupApp player(mClock);
            player.mProductVersion = "1.0";
            player.mMaxDemoStreamBytes = 64;
            player.mDemoFileName = c.mFile;
            std::string error;
            EXPECT_TRUE(player.ReadDemoFile(&error)) << error;
            EXPECT_EQ(64, player.mDemoBuffer.GetDataLen());
            EXPECT_EQ(105u, TempFolder::ReadFile(c.mFile).size());
            continue;
        }
        EXPECT_EQ(std::vector<std::string>{"The demo could not be saved to:\n\"" + c.mFile + "\"\n" + c.mReason},
                  app.mBoxes);
        EXPECT_EQ(1, app.GetExitCode());
        // What was there is kept.
        if (Platform::FileExists(c.mFile))
            EXPECT_EQ("old", TempFolder::ReadFile(c.mFile));
    }
}

// The start ends with the popup, and as a failure.
TEST_F(DemoTest, ADemoThatCannotBeReadEndsTheProgramWithItsPopup)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    mFolder.WriteFile("bad.dmo", "not a demo");
    mFolder.WriteFile("other.dmo", FileBytes().Head(2, "9.9").Long(4).Long(0).Long(9).Text(kCharAtTwo).mBytes);
    const struct
    {
        const char* mFile;
        const char* mShown;
    } cases[] = {
        {"bad.dmo", "The demo \"[^\n]*/bad\\.dmo\" cannot be replayed: it is not a demo file\\."},
        {"other.dmo", "The demo \"[^\n]*/other\\.dmo\" cannot be replayed: it was recorded by version '9\\.9'"},
        {"absent.dmo", "The demo \"[^\n]*/absent\\.dmo\" cannot be replayed: there is no such file\\."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mFile);
        EXPECT_EXIT(
            {
                ::setenv("LUMO_MESSAGEBOX_ANSWERS", "ok", 1);
                TestApp app(mClock);
                app.mProductName = "DemoUnreadable";
                app.mProductVersion = "1.0";
                app.mPlayingDemo = true;
                app.mDemoFileName = mFolder / c.mFile;
                app.Init();
                std::exit(3);
            },
            ::testing::ExitedWithCode(1), std::string("FATAL ERROR\n") + c.mShown);
    }
}

TEST_F(DemoTest, AFailedWriteKeepsWhatWasThereAndIsReported)
{
    // The target is a folder: the rename over it fails, and the folder with its file is kept.
    mFolder.WriteFile("run.dmo/keep.txt", "kept");
    mApp.mRecordingDemo = true;
    mApp.DemoWriteCommand(6);
    EXPECT_FALSE(mApp.WriteDemoFile());
    EXPECT_EQ(TempFolder::ReadFile(mFolder / "run.dmo/keep.txt"), "kept");

    mApp.mDemoFileName = mFolder / "old.dmo";
    mFolder.WriteFile("old.dmo", "old");
    EXPECT_TRUE(mApp.WriteDemoFile());
    EXPECT_EQ(TempFolder::ReadFile(mFolder / "old.dmo").substr(0, 4), "\x78\xEF\xBE\x42");
}

TEST_F(DemoTest, PlaybackKeysSetSpeedPauseStepsAndFastForwardTargets)
{
    struct Case
    {
        std::string keys;
        double multiplier;
        int fastForwardTo;
        bool paused;
        bool step;
        bool marker;
    };
    // Demo of 100000 updates, now at update 500, with 10 ms updates.
    const Case cases[] = {
        {"+", 1.5, 0, false, false, false},
        {"--", 1.0 / 1.5 / 1.5, 0, false, false, false},
        {"++=", 1.0, 0, false, false, false},
        {"0", 1.0, 100000, false, false, false},
        {"4", 1.0, 100000 - 12000, false, false, false},
        {"5", 1.0, 100000 - 9000, false, false, false},
        {"6", 1.0, 100000 - 6000, false, false, false},
        {"7", 1.0, 100000 - 3000, false, false, false},
        {"8", 1.0, 100000 - 1000, false, false, false},
        {"9", 1.0, 100000 - 500, false, false, false},
        {"p", 1.0, 0, true, false, false},
        {"Pp", 1.0, 0, false, false, false},
        {"n", 1.0, 501, false, true, false},
        {"M", 1.0, 0, false, false, true},
        {"x", 1.0, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        TestApp app(mClock);
        app.mPlayingDemo = true;
        app.mDemoLength = 100000;
        app.mUpdateCount = 500;
        for (char key : c.keys)
            app.DemoPlaybackKeyChar(key);
        EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, c.multiplier);
        EXPECT_EQ(app.mFastForwardTo, c.fastForwardTo);
        EXPECT_EQ(app.mPaused, c.paused);
        EXPECT_EQ(app.mFastForwardStep, c.step);
        EXPECT_EQ(app.mFastForwardToMarker, c.marker);
    }

    // The sound key keeps the volumes and gives them back.
    mApp.SetMusicVolume(0.4);
    mApp.SetSfxVolume(0.6);
    mApp.DemoPlaybackKeyChar('s');
    EXPECT_EQ(mApp.GetMusicVolume(), 0.0);
    EXPECT_EQ(mApp.GetSfxVolume(), 0.0);
    mApp.DemoPlaybackKeyChar('S');
    EXPECT_EQ(mApp.GetMusicVolume(), 0.4);
    EXPECT_EQ(mApp.GetSfxVolume(), 0.6);
}

TEST_F(DemoTest, JumpTextsCountBackFromTheEndWithinTheDemo)
{
    mApp.mDemoLength = 100000;
    struct Case
    {
        const char* text;
        int target;
    };
    for (Case c : {Case{"1:30", 100000 - 9100}, Case{"", 100000 - 100}, Case{"90", 100000 - 9100},
                   Case{"0:1:30", 100000 - 9100}, Case{"2:0:0", 0}, Case{"99999999999999999999:99:99", 0},
                   Case{"-5", 100000}, Case{"abc", 100000 - 100}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mApp.DemoJumpTarget(c.text), c.target);
    }
}

TEST_F(DemoTest, TheJumpDialogKeepsItsTextInTheSettingsOutsideTheDemo)
{
    mApp.mRegistryKey = "LumoTest\\DemoJump";
    mApp.mPlayingDemo = true;
    mApp.mDemoLength = 100000;
    ::setenv("LUMO_DIALOG_ANSWERS", "ok=1:30|ok|cancel", 1);
    mApp.DemoPlaybackKeyChar('j');
    EXPECT_EQ(mApp.mFastForwardTo, 90900);
    std::string stored;
    EXPECT_TRUE(Platform::SettingsStore(Platform::SettingsStore::FileForKey("LumoTest\\DemoJump"))
                    .ReadString("DemoJumpTime", stored));
    EXPECT_EQ(stored, "1:30");

    mApp.mFastForwardTo = 0;
    mApp.DemoPlaybackKeyChar('J');  // "ok" takes the stored text as shown
    EXPECT_EQ(mApp.mFastForwardTo, 90900);
    mApp.mFastForwardTo = 0;
    mApp.DemoPlaybackKeyChar('J');  // cancel
    EXPECT_EQ(mApp.mFastForwardTo, 0);
    // No recorded event was asked for.
    EXPECT_TRUE(mApp.mDemoBuffer.AtEnd());
    ::unsetenv("LUMO_DIALOG_ANSWERS");
}

TEST_F(DemoTest, TheMarkerListShowsMarkersAheadAndADoubleClickJumpsToOne)
{
    mApp.mPlayingDemo = true;
    mApp.mDemoLength = 400000;
    mApp.mUpdateCount = 100;
    mApp.mDemoMarkers = {{"Start", 50}, {"Here", 100}, {"Boss", 305000}, {"Long", 101}, {"End", 393900}};
    std::vector<int> updates;
    const std::vector<std::string> lines = mApp.DemoMarkerLines(&updates);
    EXPECT_EQ(lines, (std::vector<std::string>{"Boss (00:15:50)", "Long (01:06:38)", "End (00:01:01)"}));
    EXPECT_EQ(updates, (std::vector<int>{305000, 101, 393900}));

    ::setenv("LUMO_DIALOG_ANSWERS", "3|0", 1);
    mApp.DemoPlaybackKeyChar('l');
    EXPECT_EQ(mApp.mFastForwardTo, 393900);
    mApp.mFastForwardTo = 7;
    mApp.DemoPlaybackKeyChar('L');  // closed without a choice
    EXPECT_EQ(mApp.mFastForwardTo, 7);
    ::unsetenv("LUMO_DIALOG_ANSWERS");
}

TEST_F(DemoTest, FastForwardReplaysDueEventsAndReachesTheEnd)
{
    mApp.mRecordingDemo = true;
    mApp.mUpdateCount = 5;
    mApp.DemoRecordMessage(Message(Lumo::WM_CHAR, 'x'));
    mApp.mUpdateCount = 8;
    mApp.DemoRecordMessage(Message(Lumo::WM_CHAR, 'y'));
    Play(mApp.mDemoBuffer, 20);

    mApp.DemoPlaybackKeyChar('0');
    for (int step = 0; step < 200 && mApp.mUpdateCount < 20; ++step)
        mApp.UpdateAppStep();
    EXPECT_EQ(mApp.mUpdateCount, 20);
    EXPECT_EQ(Widgets().mLog, "@5 char x; @8 char y; ");
    // Fast-forward never waited for time, and its mute is lifted once it is over.
    EXPECT_EQ(mClock.SleepCount(), 0u);
    mApp.UpdateAppStep();
    EXPECT_FALSE(mApp.mFastForwardMuted);
    EXPECT_FALSE(mApp.IsMuted());
}

TEST_F(DemoTest, TheMarkerRunEndsWithAStreamThatHasNoClose)
{
    mApp.mRecordingDemo = true;
    mApp.mUpdateCount = 5;
    mApp.DemoRecordMessage(Message(Lumo::WM_CHAR, 'x'));
    Play(mApp.mDemoBuffer, 5000);

    mApp.DemoPlaybackKeyChar('m');
    for (int step = 0; step < 500; ++step)
        mApp.UpdateAppStep();
    EXPECT_EQ(Widgets().mLog, "@5 char x; ");
    EXPECT_TRUE(mApp.DemoStreamEnded());
    // Back to paced updates: the loop sleeps again and the fast-forward mute is lifted.
    EXPECT_GT(mClock.SleepCount(), 0u);
    EXPECT_FALSE(mApp.mFastForwardMuted);
}

TEST_F(DemoTest, ASynchronisedOperationTakesOnlyItsOwnDueEvent)
{
    struct Case
    {
        const char* name;
        int code;
        int atUpdate;
    };
    for (Case c : {Case{"another command", 12, 0}, Case{"not due yet", 15, 5}, Case{"input", 3, 0}})
    {
        SCOPED_TRACE(c.name);
        PopupApp app(mClock);
        app.mRecordingDemo = true;
        app.mUpdateCount = c.atUpdate;
        app.DemoWriteCommand(c.code);
        app.mDemoBuffer.WriteNumBits(1, 1);
        app.mDemoBuffer.WriteLong(3);
        app.mDemoBuffer.WriteLong(0x00636261);
        app.mDemoBuffer.SeekFront();
        app.mRecordingDemo = false;
        app.mPlayingDemo = true;
        app.mDemoLastUpdate = 0;
        app.mUpdateCount = 0;
        app.mLoaded = app.mDemoLoadingComplete = true;

        Lumo::Buffer read;
        EXPECT_FALSE(app.ReadBufferFromFile(mFolder / "any", &read));
        EXPECT_EQ(read.GetDataLen(), 0);
        EXPECT_TRUE(app.DemoStreamEnded());
        // The replay went another way than the recording: it ends, as a failure, saying so.
        ASSERT_EQ(1u, app.mPopups.size());
        EXPECT_NE(std::string::npos, app.mPopups[0].find("at update 0 the game needs recorded result 15, and the demo holds"))
            << app.mPopups[0];
        EXPECT_TRUE(app.mShutdownRequested);
        EXPECT_EQ(1, app.GetExitCode());
        // Playback is over: nothing holds the updates back any more.
        EXPECT_TRUE(app.DoUpdateFrames());
    }
}

TEST_F(DemoTest, RecordedByteCountsBeyondTheStreamEndPlayback)
{
    mApp.mRegistryKey = "LumoTest\\DemoCounts";
    struct Case
    {
        const char* name;
        int code;
        int32_t count;
    };
    for (Case c : {Case{"registry value", 11, 1 << 30}, Case{"file", 15, 0x7FFFFFFF}, Case{"buffer", 18, 100},
                   Case{"negative buffer", 18, -5}})
    {
        SCOPED_TRACE(c.name);
        mApp.mRecordingDemo = true;
        mApp.mPlayingDemo = false;
        mApp.mDemoBuffer.Clear();
        mApp.mDemoLastUpdate = 0;
        mApp.mUpdateCount = 0;
        mApp.DemoWriteCommand(c.code);
        if (c.code == 11)
        {
            mApp.mDemoBuffer.WriteNumBits(1, 1);
            mApp.mDemoBuffer.WriteLong(4);  // type
        }
        else if (c.code == 15)
        {
            mApp.mDemoBuffer.WriteNumBits(1, 1);
        }
        mApp.mDemoBuffer.WriteLong(c.count);
        mApp.mDemoBuffer.WriteLong(0x01020304);
        Play(mApp.mDemoBuffer, 10);

        if (c.code == 11)
        {
            int32_t value = 77;
            EXPECT_FALSE(mApp.RegistryReadInteger("Value", &value));
            EXPECT_EQ(value, 77);
        }
        else if (c.code == 15)
        {
            Lumo::Buffer read;
            EXPECT_FALSE(mApp.ReadBufferFromFile(mFolder / "any", &read));
        }
        else
        {
            std::string text = "live";
            mApp.DemoSyncString(&text);
            EXPECT_EQ(text, "live");
        }
        ExpectFailedWith(Lumo::FormatString("a recorded size of %d bytes at update 0 that does not fit", c.count));
    }
}

// A replay ends where its recording did: at the recorded close, or where the game ended on its
// own, which the recording's events reach. Without either (cut short, or a recording that ended
// in a crash) it fails on the update after its last event, whatever length the file claims,
// never going on as a game that nobody plays; events past the recorded length, which the recorder
// never writes, fail it on the update after that length. An event cut off fails where it stands.
TEST_F(DemoTest, AReplayEndsAtItsRecordedCloseOrFailsWithoutIt)
{
    struct Case
    {
        const char* mName;
        int mEndsAt;  // the recorded close, or with mOwnEnd the game's own end; -1: none
        bool mOwnEnd;
        int mLength;
        int mBitsCut;
        int mFailsAt;  // -1: ends without a failure
        std::string mFault;
        int mLaterEventAt = -1;  // an event the recorder never writes, past the length
    };
    const std::string noEnd = "its recorded events end at update 5, and the game has not ended";
    const std::string goesOn = "its recorded run ended at update 6, and its events go on past it: the file is damaged";
    const Case cases[] = {
        {"no close", -1, false, 8, 0, 6, noEnd},
        {"no close, and a length of 2^31-1", -1, false, 0x7FFFFFFF, 0, 6, noEnd},
        {"no close, and its length at its last event", -1, false, 5, 0, 5, noEnd},
        {"an event cut off", -1, false, 8, 3, 5, "its last event, at update 5, is cut off: the file is cut short"},
        {"the stream ends before a result", -1, false, 8, 0, 5, "at update 5 the game needs recorded result 15"},
        {"closed", 8, false, 8, 0, -1, ""},
        {"the game ends on its own", 8, true, 8, 0, -1, ""},
        {"an event past its length", -1, false, 6, 0, 7, goesOn, 8},
        // 60,000 fillers to it: its replay would have shown a still picture for hours.
        {"an event 900,000 updates past its length", -1, false, 6, 0, 7, goesOn, 900000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mApp.mRecordingDemo = true;
        mApp.mPlayingDemo = false;
        mApp.mShutdown = false;
        mApp.mDemoBuffer.Clear();
        mApp.mDemoLastUpdate = 0;
        mApp.mUpdateCount = 5;
        mApp.DemoRecordMessage(Message(Lumo::WM_CHAR, 'x'));
        mApp.mUpdateCount = c.mEndsAt;
        if (c.mEndsAt >= 0 && !c.mOwnEnd)
            mApp.DemoRecordMessage(Message(Lumo::WM_CLOSE));
        if (c.mOwnEnd)
            ASSERT_TRUE(mApp.WriteDemoFile());
        mApp.mUpdateCount = c.mLaterEventAt;
        if (c.mLaterEventAt >= 0)
            mApp.DemoRecordMessage(Message(Lumo::WM_CHAR, 'y'));
        mApp.mDemoBuffer.mBitCount -= c.mBitsCut;
        Play(mApp.mDemoBuffer, c.mLength);
        Widgets().mLog.clear();
        for (int update = 0; update <= 8 && mApp.mPopups.empty() && !mApp.mShutdown; ++update)
        {
            mApp.mUpdateCount = update;
            if (c.mOwnEnd && update == c.mEndsAt)
                mApp.Shutdown();  // in the update that brought the count here
            mApp.DemoPlaybackStep();
            // A file the game reads at update 5, after the last event, which the recording did not hold.
            Lumo::Buffer read;
            if (update == 5 && c.mFault.find("result 15") != std::string::npos)
                mApp.ReadBufferFromFile(mFolder / "absent", &read);
        }
        if (c.mFailsAt < 0)
        {
            EXPECT_TRUE(mApp.mShutdown);
            EXPECT_TRUE(mApp.mPopups.empty()) << mApp.mPopups[0];
            EXPECT_EQ(0, mApp.GetExitCode());
            continue;
        }
        EXPECT_EQ(c.mFailsAt, mApp.mUpdateCount);
        ExpectFailedWith(c.mFault);
        // What the game meets after the failure is read as it stands, and nothing more is told:
        // it would only blame what is sound.
        mFolder.WriteFile("after.txt", "sound");
        Lumo::Buffer read;
        EXPECT_TRUE(mApp.ReadBufferFromFile(mFolder / "after.txt", &read));
        TestSupport::CaptureStderr();
        mApp.LumoAppBase::Popup("Unable to open properties file");
        EXPECT_EQ("", TestSupport::GetCapturedStderr());
        EXPECT_EQ(1u, mApp.mPopups.size());
    }
}

// A data file that cannot be used is told in a box that does not end the program, and the run
// then ends with 1 however it is ended. A replay that meets one (a recorded file that no longer
// reads) ends as its failure: one box naming the demo and the error, and nothing after it.
TEST_F(DemoTest, AnErrorTheGameMeetsFailsTheRunAndEndsAReplay)
{
    const std::string damaged = mFolder.WriteFile("default.xml", "<Properties>\n<String id=\"A\"<a</String>\n</Properties>\n");
    // The damaged file as a recording read it.
    PopupApp recorder(mClock);
    recorder.mDemoFileName = mFolder / "recorded.dmo";
    recorder.mRecordingDemo = true;
    EXPECT_FALSE(recorder.LoadProperties(damaged, true, false));
    ASSERT_EQ(1u, recorder.mPopups.size());
    const std::string error = recorder.mPopups[0];
    ASSERT_NE(std::string::npos, error.find("Unexpected '<'")) << error;

    ::setenv("LUMO_MESSAGEBOX_ANSWERS", "ok,ok,ok", 1);
    for (const bool replaying : {false, true})
    {
        SCOPED_TRACE(replaying ? "replaying" : "playing");
        TestApp app(mClock);
        app.mDemoFileName = mFolder / "run.dmo";
        if (replaying)
        {
            app.mPlayingDemo = true;
            app.mDemoBuffer = recorder.mDemoBuffer;
            app.mDemoBuffer.SeekFront();
            app.mLoaded = app.mDemoLoadingComplete = true;
        }
        TestSupport::CaptureStderr();
        EXPECT_FALSE(app.LoadProperties(damaged, true, false));
        EXPECT_FALSE(app.LoadProperties(mFolder / "absent.xml", true, false));
        const std::string shown = TestSupport::GetCapturedStderr();
        EXPECT_EQ(1, app.GetExitCode());
        EXPECT_EQ(replaying, app.mShutdownRequested.load());
        size_t boxes = 0;
        for (size_t at = shown.find("FATAL ERROR"); at != std::string::npos; at = shown.find("FATAL ERROR", at + 1))
            ++boxes;
        EXPECT_EQ(replaying ? 1u : 2u, boxes) << shown;
        EXPECT_NE(std::string::npos, shown.find("Unexpected '<'")) << shown;
        EXPECT_EQ(replaying, shown.find("The demo \"" + app.mDemoFileName + "\" cannot be replayed: at update 0 the "
                                        "game met an error: ") != std::string::npos) << shown;
        EXPECT_EQ(!replaying, shown.find("Unable to open properties file") != std::string::npos) << shown;
    }
    ::unsetenv("LUMO_MESSAGEBOX_ANSWERS");
}

TEST_F(DemoTest, ResultsNobodyAskedForEndPlaybackInsteadOfBeingReadAsInput)
{
    mApp.mRecordingDemo = true;
    mApp.DemoWriteCommand(15);
    mApp.mDemoBuffer.WriteNumBits(1, 1);
    mApp.mDemoBuffer.WriteLong(2);
    mApp.mDemoBuffer.WriteNumBits(0x06, 8);  // bytes that read as a close if taken for events
    mApp.mDemoBuffer.WriteNumBits(0x06, 8);
    Play(mApp.mDemoBuffer, 10);
    mApp.DemoPlaybackStep();
    EXPECT_FALSE(mApp.mShutdown);
    ExpectFailedWith("at update 0 it holds recorded result 15, which the game did not ask for");
}

TEST_F(DemoTest, LongClipboardTextReplaysAsTheRecordingRunSawIt)
{
    mApp.mRecordingDemo = true;
    std::string text(40000, 'q');
    mApp.DemoSyncString(&text);
    EXPECT_EQ(text.size(), 32767u);

    Play(mApp.mDemoBuffer, 10);
    std::string replayed;
    mApp.DemoSyncString(&replayed);
    EXPECT_EQ(replayed, std::string(32767, 'q'));

    // Booleans travel the same way.
    mApp.mRecordingDemo = true;
    mApp.mPlayingDemo = false;
    mApp.mDemoBuffer.Clear();
    bool passed = true;
    mApp.DemoSyncBool(&passed);
    Play(mApp.mDemoBuffer, 10);
    bool replayedBool = false;
    mApp.DemoSyncBool(&replayedBool);
    EXPECT_TRUE(replayedBool);
}

TEST_F(DemoTest, WallClockReplaysTheRecordedTime)
{
    // A recorded time far from now, beyond 32 bits, comes back whole.
    mApp.mRecordingDemo = true;
    Lumo::Buffer recorded;
    recorded.WriteLong(0x23456789);
    recorded.WriteLong(1);
    mApp.DemoSyncBuffer(&recorded);
    const int64_t live = mApp.GetWallClockTime();
    EXPECT_GT(live, 1600000000);
    Play(mApp.mDemoBuffer, 10);
    EXPECT_EQ(mApp.GetWallClockTime(), 0x123456789LL);
    EXPECT_EQ(mApp.GetWallClockTime(), live);  // the second reading of the recording run
    EXPECT_TRUE(mApp.DemoStreamEnded());
}
} // namespace

namespace
{
std::string Text(const Lumo::Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), static_cast<size_t>(buffer.GetDataLen()));
}

// A script's text never comes from a demo: a recording keeps what it read as a digest (an earlier
// build kept the bytes), and a replay reads the data folder and ends, telling the player, when
// what it reads is not what the recording read.
TEST_F(DemoTest, AReplayRunsTheDataFoldersScriptsAndEndsWhenOneDiffers)
{
    const std::string script = mFolder / "game.lua";
    const std::string text = "Game = { function() OpenNavLevel('data/levels/lane') end }  -- the level sequence";
    mFolder.WriteFile("game.lua", text);

    // Recorded now: the digest of what was read, far shorter than the text.
    PopupApp recorder(mClock);
    recorder.mDemoFileName = mFolder / "digest.dmo";  // a recording is written out when it ends
    recorder.mRecordingDemo = true;
    Lumo::Buffer read;
    ASSERT_TRUE(recorder.ReadScriptFile(script, &read));
    EXPECT_EQ(text, Text(read));
    EXPECT_FALSE(recorder.ReadScriptFile(mFolder / "absent.lua", &read));
    const Lumo::Buffer digestForm = recorder.mDemoBuffer;
    EXPECT_LT(digestForm.GetDataLen(), 32);
    // As an earlier build recorded a script read: the bytes themselves, of the file as it was
    // or as someone rewrote them.
    const auto bytesForm = [this](const std::string& bytes) {
        TestApp app(mClock);
        app.mDemoFileName = mFolder / "bytes.dmo";
        app.mRecordingDemo = true;
        app.DemoWriteCommand(15);
        app.mDemoBuffer.WriteNumBits(1, 1);
        app.mDemoBuffer.WriteLong(static_cast<int32_t>(bytes.size()));
        for (char c : bytes)
            app.mDemoBuffer.WriteNumBits(static_cast<uint8_t>(c), 8);
        return app.mDemoBuffer;
    };
    std::string rewritten = "os.execute('id > pwned')";
    rewritten.resize(text.size(), ' ');

    struct Case
    {
        const char* mName;
        Lumo::Buffer mStream;
        std::string mOnDisk;
        bool mRefused;
    };
    const Case cases[] = {
        {"the same script", digestForm, text, false},
        {"a changed script", digestForm, "Game = {}" + std::string(text.size() - 9, ' '), true},
        {"an earlier build's demo", bytesForm(text), text, false},
        {"an earlier build's demo with other bytes", bytesForm(rewritten), text, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mFolder.WriteFile("game.lua", c.mOnDisk);
        PopupApp player(mClock);
        player.mPlayingDemo = true;
        player.mDemoBuffer = c.mStream;
        player.mDemoBuffer.SeekFront();
        player.mLoaded = player.mDemoLoadingComplete = true;
        Lumo::Buffer replayed;
        EXPECT_TRUE(player.ReadScriptFile(script, &replayed));
        // Whatever the demo holds, the text is the data folder's.
        EXPECT_EQ(c.mOnDisk, Text(replayed));
        EXPECT_EQ(c.mRefused, player.mShutdownRequested);
        // A replay that cannot go on is a failure, not a success.
        EXPECT_EQ(c.mRefused ? 1 : 0, player.GetExitCode());
        if (c.mRefused)
        {
            ASSERT_EQ(1u, player.mPopups.size());
            EXPECT_EQ("The demo \"" + player.mDemoFileName + "\" cannot be replayed: the script \"" + script +
                          "\" is not the one it was recorded with. The replay ends here.",
                      player.mPopups[0]);
            EXPECT_TRUE(player.DemoStreamEnded());
        }
        else
        {
            EXPECT_TRUE(player.mPopups.empty());
            // The script that was missing in the recording is missing now too.
            if (&c == &cases[0])
                EXPECT_FALSE(player.ReadScriptFile(mFolder / "absent.lua", &replayed));
            EXPECT_TRUE(player.mPopups.empty());
        }
    }
}
} // namespace
