/*
 * Tests of the application's 3D path, run on a fake clock under the settings key kKey. The fixture
 * can attach a display device before Init and can read pixels back from the draw surface. The
 * first test shows a clean 3D test turning acceleration on and frames drawing through the
 * renderer. The second shows a failing renderer call sending the app back to 2D. The third checks
 * that Shutdown asks about a 3D switch or about drawing problems and stores "Is3D" as the scripted
 * answer says.
 */
#include "TestApp.h"

#include "../graphics/Display3DTestSupport.h"
#include "framework/base/types/Color.h"
#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "platform/SettingsStore.h"
#include "support/CapturedStderr.h"

#include <gtest/gtest.h>

namespace
{
using LumoTest::ScopedUserFolders;
using LumoTest::TestApp;

// Both the fixture's app and Store() use this key, so settings the tests write are the ones the
// app reads.
constexpr const char* kKey = "LumoTest\\App3D";

class App3DTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so mClock, starting at 1000, exists before mApp
    // takes it.
    App3DTest() : mClock(1000), mApp(mClock) { mApp.mRegistryKey = kKey; }

    // The display is made ahead of the application's start so that it shows on this device.
    void Attach(std::unique_ptr<Lumo::DisplayDevice> device)
    {
        // This replaces any interface the app already has, and the moved device leaves the
        // caller's pointer empty.
        mApp.mDDInterface = std::make_unique<Lumo::DDInterface>(&mApp);
        mApp.mDDInterface->SetDevice(std::move(device));
    }
    // Each call opens the store file for kKey afresh, so a later read sees what the app wrote in
    // between.
    Platform::SettingsStore Store() const { return Platform::SettingsStore(Platform::SettingsStore::FileForKey(kKey)); }
    // Reads the whole draw surface, which is stored row by row, and indexes it as y * width + x,
    // so (2, 3) is element 3 * width + 2.
    uint32_t ScreenPixel(int x, int y)
    {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        // A failed read gives a sentinel that matches neither colour the tests expect, so it fails
        // the check instead of passing as black.
        if (!mApp.mDDInterface->ReadDrawSurface(pixels, width, height))
            return 0xDEADBEEF;
        // Masking off the top byte makes a comparison such as 0xFF0000 ignore that byte.
        return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
    }

    // Declared first, so it is built before the app and destroyed after it.
    ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    TestApp mApp;
};

TEST_F(App3DTest, ACleanTestTurns3DOnAndFramesDrawThroughTheRenderer)
{
    // A stored choice is planted so the test can show that a fresh verdict removes it.
    Store().WriteDword("Is3D", 0);
    mApp.mTest3D = true;
    Attach(std::make_unique<LumoTest::HardwareNamedDisplay>());
    mApp.Init();
    // The tester's warning and failure reason are streamed into the failure message, so a failed
    // run shows why 3D stayed off.
    ASSERT_TRUE(mApp.Is3DAccelerated()) << mApp.mDDInterface->mD3DTester->mWarning
                                        << mApp.mDDInterface->mD3DTester->mFailureReason;
    EXPECT_TRUE(mApp.D3DTestClean());
    uint32_t stored = 0;
    EXPECT_FALSE(Store().ReadDword("Is3D", stored)); // a fresh verdict drops the stored choice

    Lumo::DDImage* screen = mApp.mDDInterface->GetScreenImage();
    ASSERT_TRUE(screen->Is3DScreen());
    Lumo::Graphics g(screen);
    g.SetColor(Lumo::Color(255, 0, 0));
    g.FillRect(2, 3, 10, 10);
    mApp.PresentScreen();
    EXPECT_EQ(ScreenPixel(2, 3), 0xFF0000u);
    // (1, 3) lies just left of the filled rectangle, so it must stay black, which shows the fill
    // starts at x = 2.
    EXPECT_EQ(ScreenPixel(1, 3), 0u);
    // Presenting through the renderer did not itself switch acceleration off.
    EXPECT_TRUE(mApp.Is3DAccelerated());

    // Switched off (Shift+F8), the next frames are drawn in software.
    mApp.Set3DAcceleration(false, true);
    // The switch takes effect at once: the next screen image is already a software one.
    EXPECT_FALSE(mApp.Is3DAccelerated());
    EXPECT_FALSE(mApp.mDDInterface->GetScreenImage()->Is3DScreen());
    mApp.Shutdown();
}

TEST_F(App3DTest, AFailedStartOrARendererErrorReturnsTo2D)
{
    // Each failing call gets a fresh user folder and app, so no setting or state from one round
    // reaches the next.
    for (const char* failing : {"SetRenderTarget", "DrawPrimitive"})
    {
        ScopedUserFolders folders;
        TestApp app(mClock);
        auto device = std::make_unique<LumoTest::FakeDisplay3D>();
        device->mSetup = [&](Platform::FakeDevice3D& fake) {
            fake.mFailCall = failing;
            fake.mFailOccurrence = -1;
        };
        app.mDDInterface = std::make_unique<Lumo::DDInterface>(&app);
        app.mDDInterface->SetDevice(std::move(device));
        // Forced on so that Init starts in 3D, and the failing call must then bring the app back.
        app.mDDInterface->mIs3D = true;
        app.Init();
        Lumo::Graphics g(app.mDDInterface->GetScreenImage());
        g.FillRect(0, 0, 4, 4);
        app.PresentScreen();
        EXPECT_FALSE(app.Is3DAccelerated()) << failing;
        // Falling back keeps the display interface initialised rather than tearing it down.
        EXPECT_TRUE(app.mDDInterface->mInitialized) << failing;
        EXPECT_FALSE(app.mDDInterface->GetScreenImage()->Is3DScreen()) << failing;
        app.Shutdown();
    }
}

TEST_F(App3DTest, ExitAsksAboutA3DSwitchAndAboutDrawingProblems)
{
    // Each row traces one exit. For example, row 1 has nothing stored and answers "no": the switch
    // question is asked and "Is3D" stays absent. Row 3 has 0 stored, a failed target and the
    // answer "no": the drawing question is asked and 0 remains.
    const struct
    {
        bool mStored;       // "Is3D" exists before the run
        bool mTargetFailed; // the renderer could not set its target
        const char* mAnswer;
        const char* mAsked;
        int mIs3DAfter; // -1: not stored
    } cases[] = {
        {false, false, "no", "Hardware Acceleration was switched on", -1},
        {false, false, "yes", "Hardware Acceleration was switched on", 1},
        {true, true, "no", "may not have been working correctly", 0},
        {true, false, "no", nullptr, 1},
    };
    for (const auto& c : cases)
    {
        ScopedUserFolders folders;
        // The message box takes its answer from this variable, and its text is read back from the
        // captured error output.
        ScopedUserFolders::SetEnv("LUMO_MESSAGEBOX_ANSWERS", c.mAnswer);
        Platform::SettingsStore store = Store();
        if (c.mStored)
            store.WriteDword("Is3D", 0);
        TestSupport::CaptureStderr();
        {
            TestApp app(mClock);
            app.mRegistryKey = kKey;
            app.mDDInterface = std::make_unique<Lumo::DDInterface>(&app);
            app.mDDInterface->SetDevice(std::make_unique<Lumo::HeadlessDisplayDevice>());
            app.Init();
            app.Set3DAcceleration(true, true);
            ASSERT_TRUE(app.Is3DAccelerated());
            // This is a global, reset after each case so that a failed target does not reach the
            // next case or test.
            Lumo::gRenderTargetFailed = c.mTargetFailed;
            app.Shutdown();
        }
        const std::string output = TestSupport::GetCapturedStderr();
        ::unsetenv("LUMO_MESSAGEBOX_ANSWERS");
        Lumo::gRenderTargetFailed = false;
        if (c.mAsked != nullptr)
            EXPECT_NE(output.find(c.mAsked), std::string::npos) << c.mAnswer << output;
        else
            EXPECT_EQ(output.find("Hardware Acceleration"), std::string::npos) << output;
        uint32_t value = 0;
        const bool found = store.ReadDword("Is3D", value);
        // An absent value is mapped to -1 so that it compares against mIs3DAfter.
        EXPECT_EQ(found ? static_cast<int>(value) : -1, c.mIs3DAfter) << c.mAnswer << " " << c.mStored;
    }
}
} // namespace
