/*
 * Tests the 3D capability tester against headless and fake display devices. Each test builds a
 * fixture whose application keeps its settings under one key in a temporary folder, runs TestD3D,
 * and checks the failure reason, the warning, the freshness flag and the values written to the
 * settings store. Driver list files written into the fixture's folder decide which renderers count
 * as hardware. The cases cover a software rasteriser, reuse of stored verdicts, driver lists,
 * 24-bit targets, failures before any device exists, and demo recording and playback.
 */
#include "Display3DTestSupport.h"

#include "../app/TestApp.h"
#include "framework/graphics/D3DTester.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

namespace
{
using Lumo::D3DTester;
using Lumo::HeadlessDisplayDevice;
using Lumo::HeadlessDisplayParams;

// The application and Store() both use this key, so Store() reads the same settings file the
// tester writes.
constexpr const char* kKey = "LumoTest\\Tester3D";

// A tester of a plain application with its settings in a temporary folder, testing SDL's
// software renderer on a headless desktop of the given depth.
class TesterFixture
{
public:
    // The key is set before the tester is made, so everything the tester stores lands under kKey;
    // bits sets the depth of the headless desktop.
    explicit TesterFixture(int bits = 32)
    {
        mApp.mRegistryKey = kKey;
        HeadlessDisplayParams params;
        params.mDesktop.mBitCount = bits;
        mDisplay = std::make_unique<HeadlessDisplayDevice>(params);
        mDisplay->Open(nullptr);
        mTester = MakeTester();
    }

    // A second tester made here with other limits is how the tests simulate a change of video
    // memory constraints against a stored verdict.
    std::unique_ptr<D3DTester> MakeTester(unsigned minimum = 6, unsigned recommended = 14)
    {
        auto tester = std::make_unique<D3DTester>(&mApp);
        tester->SetVidMemoryConstraints(minimum, recommended);
        // Tests write vhw.dat and vhwb.dat into this folder, and the tester reads them as its
        // driver lists.
        tester->mListFolder = mFolders.Folder().Path() + "/";
        return tester;
    }
    // Each call opens a new store on the file for kKey, so reads see whatever the tester has
    // written so far.
    Platform::SettingsStore Store() const { return Platform::SettingsStore(Platform::SettingsStore::FileForKey(kKey)); }

    // Members are built in declaration order and destroyed in reverse, so the temporary folders
    // exist before the app and outlive the tester and display.
    LumoTest::ScopedUserFolders mFolders;
    Lumo::LumoAppBase mApp;
    std::unique_ptr<HeadlessDisplayDevice> mDisplay;
    std::unique_ptr<D3DTester> mTester;
};

// An OpenGL that rasterises on the processor (as Mesa's llvmpipe does where there is no GPU)
// calls itself accelerated; the tester fails it before any drawing, and says why.
TEST(D3DTester, ASoftwareRasteriserBehindOpenGLFailsAsNoAcceleration)
{
    // Device creation hands back a named device whose description is the only sign that it
    // rasterises in software.
    struct SoftwareGl : HeadlessDisplayDevice
    {
        Platform::Result Create3DDevice(std::unique_ptr<Platform::Device3D>& device) override
        {
            device = std::make_unique<LumoTest::NamedDevice3D>("SDL renderer opengl (llvmpipe (LLVM 15.0.6, 256 bits))",
                                                               true);
            return Platform::DD_OK;
        }
    };
    TesterFixture f;
    // This display replaces the fixture's own for the run; the fixture still supplies the app,
    // settings and tester.
    SoftwareGl display;
    display.Open(nullptr);
    f.mTester->TestD3D(&display);
    EXPECT_EQ(f.mTester->mFailureReason,
              "No 3D acceleration: SDL renderer opengl (llvmpipe (LLVM 15.0.6, 256 bits)) rasterises in software.");
    // The verdict was computed in this run, not read back, and it is expected to be stored under
    // Test3D\FailureReason.
    EXPECT_TRUE(f.mTester->mFresh);
    std::string stored;
    EXPECT_TRUE(f.Store().ReadString("Test3D\\FailureReason", stored));
    EXPECT_EQ(stored, f.mTester->mFailureReason);
}

TEST(D3DTester, TheSoftwareRendererPassesTheFiveTestsButIsNoHardware)
{
    // The same software renderer is expected to pass every drawing test at both desktop depths.
    for (int bits : {32, 16})
    {
        TesterFixture f(bits);
        f.mTester->TestD3D(f.mDisplay.get());
        EXPECT_EQ(f.mTester->mFailureReason, "") << bits;
        // Every drawing test passed: none of them replaced the driver warning with its own.
        EXPECT_EQ(f.mTester->mWarning, "Unsupported video card: SDL renderer software") << bits;
        EXPECT_TRUE(f.mTester->mFresh);
        EXPECT_EQ(f.mTester->mTestImage.CountStripeErrors(62, 62, 0, 0), 0);
        EXPECT_EQ(f.mTester->mDevice, nullptr); // cleaned up after the test

        std::string stored;
        ASSERT_TRUE(f.Store().ReadString("Test3D\\Warning", stored));
        EXPECT_EQ(stored, f.mTester->mWarning);
        // The stored record is expected to carry version 2.
        uint32_t version = 0;
        ASSERT_TRUE(f.Store().ReadDword("Test3D\\Version", version));
        EXPECT_EQ(version, 2u);
    }
    // Listed as hardware, the same renderer passes cleanly.
    TesterFixture f;
    // The padding and blank line are expected to be ignored, and the "software" entry lets "SDL
    // renderer software" through, so no warning remains.
    f.mFolders.Folder().WriteFile("vhw.dat", "  opengl \n\nsoftware\n");
    f.mTester->TestD3D(f.mDisplay.get());
    EXPECT_EQ(f.mTester->mFailureReason, "");
    EXPECT_EQ(f.mTester->mWarning, "");
}

// A first run stores a verdict, the test overwrites parts of it, and a second tester decides
// whether to reuse it. Same limits and adapter: not fresh. After a stored pass the stored warning
// is returned, while a stored failure is not repeated and the real warning comes back. New limits
// or a new adapter: fresh, with a real verdict.
TEST(D3DTester, StoredVerdictsAreReusedOnlyWhenNothingChanged)
{
    const struct
    {
        const char* mName;
        std::string mStoredFailure;
        unsigned mMinimum;
        bool mOtherAdapter;
        bool mFresh;
        std::string mFailure, mWarning;
    } cases[] = {
        {"same, passed", "", 6, false, false, "", "stored warning"},
        {"same, failed before", "old failure", 6, false, false, "", "Unsupported video card: SDL renderer software"},
        {"other limits", "", 8, false, true, "", "Unsupported video card: SDL renderer software"},
        {"other adapter", "", 6, true, true, "", "Unsupported video card: SDL renderer software"},
    };
    for (const auto& c : cases)
    {
        TesterFixture f;
        f.mTester->TestD3D(f.mDisplay.get());
        Platform::SettingsStore store = f.Store();
        store.WriteString("Test3D\\FailureReason", c.mStoredFailure);
        store.WriteString("Test3D\\Warning", "stored warning");
        if (c.mOtherAdapter)
        {
            // A 16-byte value other than the one the first run stored, so the adapter looks
            // different.
            const uint8_t guid[16] = {1, 2, 3};
            store.Write("Test3D\\DisplayGUID", Platform::kSettingsBinary, guid, 16);
        }
        // Only the minimum changes; the recommended limit stays at the default 14.
        auto second = f.MakeTester(c.mMinimum);
        second->TestD3D(f.mDisplay.get());
        EXPECT_EQ(second->mFresh, c.mFresh) << c.mName;
        EXPECT_EQ(second->mFailureReason, c.mFailure) << c.mName;
        EXPECT_EQ(second->mWarning, c.mWarning) << c.mName;
    }
}

TEST(D3DTester, DriverListsDecideWhichAdaptersAreSupported)
{
    const struct
    {
        const char* mBlocked; // null: no file
        const char* mAllowed;
        // Set straight on the tester. Without list files, the year and the description decide the
        // verdict: "Atiq Graphics" from 1999 fails, while 2001 and 2004 drivers pass.
        int mYear;
        const char* mDescription;
        bool mSupported;
    } cases[] = {
        {nullptr, nullptr, 0, "ATI Rage 128", true},           {nullptr, nullptr, 1999, "Atiq Graphics", false},
        {nullptr, nullptr, 2001, "Old NVidia card", true},     {nullptr, nullptr, 2004, "Anything", true},
        {nullptr, "opengl\n", 0, "SDL renderer OpenGL", true}, {nullptr, "opengl\n", 0, "SDL renderer software", false},
        {"gl\n", "opengl\n", 0, "SDL renderer opengl", false}, {"\n   \n", "opengl\n", 0, "SDL renderer opengl", true},
    };
    // With lists, matching is expected to ignore case and to find "gl" inside "opengl", and a
    // blocked entry wins over an allowed one. A block list of blank lines blocks nothing.
    for (const auto& c : cases)
    {
        TesterFixture f;
        if (c.mBlocked != nullptr)
            f.mFolders.Folder().WriteFile("vhwb.dat", c.mBlocked);
        if (c.mAllowed != nullptr)
            f.mFolders.Folder().WriteFile("vhw.dat", c.mAllowed);
        f.mTester->mDriverYear = c.mYear;
        EXPECT_EQ(f.mTester->IsSupportedDriver(c.mDescription), c.mSupported) << c.mDescription;
    }
}

TEST(D3DTester, TwentyFourBitTargetsCannotBeTested)
{
    TesterFixture f;
    LumoTest::FakeDisplay3D display;
    // Runs on the fake device before the test and gives it a 24-bit render target.
    display.mSetup = [](Platform::FakeDevice3D& fake) { fake.mTargetBits = 24; };
    display.Open(nullptr);
    f.mTester->TestD3D(&display);
    EXPECT_EQ(f.mTester->mFailureReason, "Can't test 24-bit mode.");
}

TEST(D3DTester, FailuresBeforeTheRecordCountAsFreshUntilOneIsStored)
{
    TesterFixture f;
    // A null display fails before any device exists; the first verdict is fresh and is stored, so
    // the second tester is not fresh.
    f.mTester->TestD3D(nullptr);
    EXPECT_EQ(f.mTester->mFailureReason, "No DirectDrawCreateEx");
    EXPECT_TRUE(f.mTester->mFresh);
    auto second = f.MakeTester();
    second->TestD3D(nullptr);
    EXPECT_FALSE(second->mFresh);
}

// A recording run writes the verdict into the demo buffer. Playback with no display must reproduce
// it from the buffer alone and must not write to the settings.
TEST(D3DTester, PlaybackTakesTheRecordedVerdictAndLeavesTheSettingsAlone)
{
    TesterFixture f;
    f.mApp.mRecordingDemo = true;
    f.mTester->TestD3D(f.mDisplay.get());
    f.mApp.mRecordingDemo = false;
    const std::string warning = f.mTester->mWarning;
    // With the key deleted, a Version found later could only come from the playback run.
    f.Store().DeleteKey("Test3D");

    f.mApp.mPlayingDemo = true;
    // Rewinds the demo buffer so the replay reads the recorded verdict from the start.
    f.mApp.mDemoBuffer.SeekFront();
    auto replay = f.MakeTester();
    replay->TestD3D(nullptr); // whatever this run would find, the recorded verdict stands
    EXPECT_EQ(replay->mFailureReason, "");
    EXPECT_EQ(replay->mWarning, warning);
    EXPECT_TRUE(replay->mFresh);
    uint32_t version = 0;
    EXPECT_FALSE(f.Store().ReadDword("Test3D\\Version", version));
    f.mApp.mPlayingDemo = false;
}
} // namespace
