#include "TestApp.h"

#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
using LumoTest::TestApp;

class RegistrySettingsTest : public ::testing::Test
{
protected:
    RegistrySettingsTest() : mClock(1000), mApp(mClock) { mApp.mRegistryKey = "LumoTest\\Settings"; }

    Platform::SettingsStore Store() const
    {
        return Platform::SettingsStore(Platform::SettingsStore::FileForKey("LumoTest\\Settings"));
    }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    TestApp mApp;
};

TEST_F(RegistrySettingsTest, FrameworkSettingsRoundTripThroughTheStore)
{
    mApp.mMusicVolume = 0.856;
    mApp.mSfxVolume = 0.3;
    mApp.mWindowed = false;
    mApp.mAspectCorrection = false;
    mApp.mAspectNoStretch = true;
    mApp.mPreferredX = 120;
    mApp.mPreferredY = -1;
    mApp.mCustomCursorsEnabled = true;
    mApp.mWaitForVSync = true;
    mApp.Mute(false);
    mApp.Mute(true);  // only the player's mute is stored
    mApp.WriteToRegistry();
    EXPECT_EQ(mApp.GetRegistryError(), "");

    uint32_t dword = 0;
    Platform::SettingsStore store = Store();
    ASSERT_TRUE(store.ReadDword("MusicVolume", dword));
    EXPECT_EQ(dword, 85u);
    ASSERT_TRUE(store.ReadDword("AspectNoStretch", dword));
    EXPECT_EQ(dword, 0u);  // stored inverted
    ASSERT_TRUE(store.ReadDword("InProgress", dword));
    EXPECT_EQ(dword, 0u);

    TestApp next(mClock);
    next.mRegistryKey = "LumoTest\\Settings";
    next.ReadFromRegistry();
    EXPECT_EQ(next.mMusicVolume, 0.85);
    EXPECT_EQ(next.mSfxVolume, 0.3);
    EXPECT_EQ(next.mMuteCount, 1);
    EXPECT_FALSE(next.mWindowed);
    EXPECT_FALSE(next.mAspectCorrection);
    EXPECT_FALSE(next.mAspectNoStretch);  // written but not read back
    EXPECT_EQ(next.mPreferredX, 120);
    EXPECT_EQ(next.mPreferredY, -1);
    EXPECT_TRUE(next.mCustomCursorsEnabled);
    EXPECT_TRUE(next.mWaitForVSync);
    EXPECT_TRUE(next.mPreviousRunEndedCleanly);
    EXPECT_TRUE(next.mRegistryRead);

    // A run marked as in progress that never saves leaves the mark behind.
    next.MarkRunInProgress();
    TestApp crashedRun(mClock);
    crashedRun.mRegistryKey = "LumoTest\\Settings";
    crashedRun.ReadFromRegistry();
    EXPECT_FALSE(crashedRun.mPreviousRunEndedCleanly);
}

TEST_F(RegistrySettingsTest, FirstSaveWithDefaultsAndScreenModeDecoding)
{
    mApp.WriteToRegistry();
    uint32_t dword = 9;
    Platform::SettingsStore store = Store();
    ASSERT_TRUE(store.ReadDword("AspectCorrection", dword));
    EXPECT_EQ(dword, 0u);
    ASSERT_TRUE(store.ReadDword("AspectNoStretch", dword));
    EXPECT_EQ(dword, 1u);
    ASSERT_TRUE(store.ReadDword("Muted", dword));
    EXPECT_EQ(dword, 0u);

    for (int mode : {0, 1, 7})
    {
        mApp.RegistryWriteInteger("ScreenMode", mode);
        mApp.ReadFromRegistry();
        EXPECT_EQ(mApp.mWindowed, mode == 0) << mode;
    }
}

TEST_F(RegistrySettingsTest, TypedValuesSubKeysAndMismatchedTypes)
{
    EXPECT_TRUE(mApp.RegistryWriteString("LastUser", "Ada"));
    EXPECT_TRUE(mApp.RegistryWriteInteger("Count", -5));
    EXPECT_TRUE(mApp.RegistryWriteBoolean("Is3D", true));
    EXPECT_TRUE(mApp.RegistryWriteString("Test3D\\RuntimeError", "lost device"));

    std::string text;
    int32_t number = 0;
    bool flag = false;
    EXPECT_TRUE(mApp.RegistryReadString("LastUser", &text));
    EXPECT_EQ(text, "Ada");
    EXPECT_TRUE(mApp.RegistryReadInteger("Count", &number));
    EXPECT_EQ(number, -5);
    EXPECT_TRUE(mApp.RegistryReadBoolean("Is3D", &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(mApp.RegistryReadString("Test3D\\RuntimeError", &text));
    EXPECT_EQ(text, "lost device");
    EXPECT_FALSE(mApp.RegistryReadString("RuntimeError", &text));  // only in the sub-key

    // Another type, an absent value or an over-long string leave the variable alone.
    number = 42;
    EXPECT_FALSE(mApp.RegistryReadInteger("LastUser", &number));
    EXPECT_FALSE(mApp.RegistryReadInteger("Missing", &number));
    EXPECT_EQ(number, 42);
    text = "kept";
    EXPECT_FALSE(mApp.RegistryReadString("Count", &text));
    mApp.RegistryWriteString("Long", std::string(1023, 'x'));
    EXPECT_FALSE(mApp.RegistryReadString("Long", &text));
    EXPECT_EQ(text, "kept");
    mApp.RegistryWriteString("Fits", std::string(1022, 'y'));
    EXPECT_TRUE(mApp.RegistryReadString("Fits", &text));
    EXPECT_EQ(text.size(), 1022u);

    mApp.RegistryEraseValue("LastUser");
    mApp.RegistryEraseValue("NeverThere");
    EXPECT_FALSE(mApp.RegistryReadString("LastUser", &text));

    // A trailing separator on the key names the same store.
    mApp.mRegistryKey = "LumoTest\\Settings\\";
    EXPECT_TRUE(mApp.RegistryReadInteger("Count", &number));
    EXPECT_EQ(number, -5);
}

TEST_F(RegistrySettingsTest, AnEmptyKeyDisablesEverythingAndRecordsNothing)
{
    mApp.mRegistryKey.clear();
    mApp.mRecordingDemo = true;
    int32_t number = 3;
    EXPECT_FALSE(mApp.RegistryWriteInteger("Count", 1));
    EXPECT_FALSE(mApp.RegistryReadInteger("Count", &number));
    EXPECT_EQ(number, 3);
    mApp.ReadFromRegistry();
    EXPECT_TRUE(mApp.mRegistryRead);
    EXPECT_EQ(mApp.mDemoBuffer.GetDataLen(), 0);
    mApp.mRecordingDemo = false;  // a recording is written at destruction, into the working folder
}

TEST_F(RegistrySettingsTest, TheRegistryKeyPropertyReplacesTheKey)
{
    Platform::SettingsStore store(Platform::SettingsStore::FileForKey("LumoTest\\FromProperty"));
    ASSERT_TRUE(store.WriteDword("MusicVolume", 40));
    mApp.SetString("RegistryKey", "LumoTest\\FromProperty");
    mApp.ReadFromRegistry();
    EXPECT_EQ(mApp.mRegistryKey, "LumoTest\\FromProperty");
    EXPECT_EQ(mApp.mMusicVolume, 0.4);
}

TEST_F(RegistrySettingsTest, AFailedWriteIsReported)
{
    // The settings folder cannot be made where a file stands.
    const std::string blocker = mFolders.Folder() / "blocked";
    std::ofstream(blocker) << "not a folder";
    LumoTest::ScopedUserFolders::SetEnv("XDG_CONFIG_HOME", blocker);

    EXPECT_FALSE(mApp.RegistryWriteInteger("Count", 1));
    EXPECT_NE(mApp.GetRegistryError(), "");
    mApp.mRecordingDemo = true;
    EXPECT_FALSE(mApp.RegistryWriteInteger("Count", 1));

    // The demo records the failure, so playback returns it too.
    mApp.mRecordingDemo = false;
    mApp.mPlayingDemo = true;
    mApp.mUpdateCount = 0;
    mApp.mDemoLastUpdate = 0;
    mApp.mDemoBuffer.SeekFront();
    EXPECT_FALSE(mApp.RegistryWriteInteger("Count", 1));
}

// The player is told of settings that cannot be saved when it happens, in a box naming the
// folder, once for the writes of one moment; a failure as the program ends makes the run fail.
TEST_F(RegistrySettingsTest, AFailedWriteIsToldInABoxNamingTheFolderAndFailsTheEnd)
{
    struct BoxApp : TestApp
    {
        using TestApp::TestApp;
        int MsgBox(const std::string& text, const std::string&, unsigned) override
        {
            mBoxes.push_back(text);
            return 1;
        }
        std::vector<std::string> mBoxes;
    };
    const std::string blocker = mFolders.Folder() / "blocked";
    std::ofstream(blocker) << "not a folder";
    LumoTest::ScopedUserFolders::SetEnv("XDG_CONFIG_HOME", blocker);
    BoxApp app(mClock);
    app.mInitialized = true;  // a run that started
    app.mRegistryKey = "LumoTest\\Told";
    const std::string told = "The settings could not be saved in:\n\"" + blocker + "/LumoTest/Told\"\n";

    EXPECT_FALSE(app.RegistryWriteInteger("Count", 1));
    EXPECT_FALSE(app.RegistryWriteString("Name", "x"));
    ASSERT_EQ(1u, app.mBoxes.size());
    EXPECT_EQ(0u, app.mBoxes[0].find(told)) << app.mBoxes[0];
    EXPECT_NE(std::string::npos, app.mBoxes[0].find(app.GetRegistryError())) << app.mBoxes[0];
    // Both values would be lost if the run ended now. A value is kept only by a write of its own.
    EXPECT_EQ(1, app.GetExitCode());
    std::filesystem::remove(blocker);
    std::filesystem::create_directories(blocker);
    EXPECT_TRUE(app.RegistryWriteInteger("Count", 2));
    EXPECT_EQ(1, app.GetExitCode());
    EXPECT_TRUE(app.RegistryWriteString("Name", "y"));
    EXPECT_EQ(0, app.GetExitCode());
    std::filesystem::remove_all(blocker);
    std::ofstream(blocker) << "not a folder";

    app.mUpdateCount = 1;
    app.mShutdown = true;
    app.WriteToRegistry();
    EXPECT_EQ(2u, app.mBoxes.size());
    EXPECT_EQ(1, app.GetExitCode());

    // A replay writes nothing of its own and tells nothing.
    BoxApp player(mClock);
    player.mRegistryKey = "LumoTest\\Told";
    player.mPlayingDemo = true;
    player.mDemoClosing = true;
    player.mShutdown = true;
    player.WriteToRegistry();
    EXPECT_TRUE(player.mBoxes.empty());
    EXPECT_EQ(0, player.GetExitCode());
}

TEST_F(RegistrySettingsTest, DemoRecordsResultsAndPlaybackReturnsThemWithoutTouchingTheStore)
{
    mApp.RegistryWriteInteger("Count", 17);
    mApp.mRecordingDemo = true;
    int32_t number = 0;
    std::string text;
    EXPECT_TRUE(mApp.RegistryReadInteger("Count", &number));
    mApp.mUpdateCount = 40;  // a later update: filler events bridge the gap
    EXPECT_FALSE(mApp.RegistryReadString("Missing", &text));
    EXPECT_TRUE(mApp.RegistryWriteString("LastUser", "Ada"));
    mApp.mRecordingDemo = false;

    // Change the store: playback must not see it.
    mApp.RegistryWriteInteger("Count", 99);
    mApp.RegistryWriteString("Missing", "now here");
    mApp.RegistryEraseValue("LastUser");

    mApp.mPlayingDemo = true;
    mApp.mUpdateCount = 0;
    mApp.mDemoLastUpdate = 0;
    mApp.mDemoNeedsCommand = true;
    mApp.mDemoBuffer.SeekFront();
    number = 0;
    EXPECT_TRUE(mApp.RegistryReadInteger("Count", &number));
    EXPECT_EQ(number, 17);
    mApp.mUpdateCount = 40;
    // The gap of 40 updates was bridged by two fillers (15 + 15) before the event's delta of 10.
    int fillers = 0;
    while (!mApp.DemoReadNext())
    {
        EXPECT_EQ(mApp.mDemoNextKind, 31);
        mApp.mDemoNeedsCommand = true;
        ++fillers;
    }
    EXPECT_EQ(fillers, 2);
    text = "untouched";
    EXPECT_FALSE(mApp.RegistryReadString("Missing", &text));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(mApp.RegistryWriteString("LastUser", "Bob"));
    EXPECT_TRUE(mApp.mDemoBuffer.AtEnd());
    mApp.RegistryEraseValue("Count");

    std::string stored;
    mApp.mPlayingDemo = false;
    EXPECT_FALSE(mApp.RegistryReadString("LastUser", &stored));  // the played write changed nothing
    EXPECT_TRUE(mApp.RegistryReadInteger("Count", &number));  // nor the played erase
    EXPECT_EQ(number, 99);

    // Once a close was taken during playback, writes succeed and reads fail without the stream.
    mApp.mPlayingDemo = true;
    mApp.mDemoClosing = true;
    EXPECT_TRUE(mApp.RegistryWriteInteger("Count", 1));
    EXPECT_FALSE(mApp.RegistryReadInteger("Count", &number));
}
TEST_F(RegistrySettingsTest, ReadsUnderAnotherRootFindNothing)
{
    ASSERT_TRUE(mApp.RegistryWriteInteger("Answer", 42));
    uint8_t data[4] = {};
    uint32_t type = 0;
    uint32_t length = 4;
    EXPECT_FALSE(mApp.RegistryReadKey("Answer", &type, data, &length, 0x80000002u));
    length = 4;
    EXPECT_TRUE(mApp.RegistryReadKey("Answer", &type, data, &length, TestApp::HKEY_CURRENT_USER_ROOT));
    EXPECT_EQ(data[0], 42);
}
} // namespace
