#include "framework/app/TestApp.h"

#include "framework/graphics/DDImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
// The application's own button listener, as every screen of the game has it.
class ButtonApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;
    void ButtonPress(int id) override { mButtons.push_back("press " + std::to_string(id)); }
    void ButtonClick(int id) override { mButtons.push_back("click " + std::to_string(id)); }
    std::vector<std::string> mButtons;
};
} // namespace

TEST(AppButton, QueuedWindowInputReachesAButtonThatReports)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(1000);
    ButtonApp app(clock);
    app.mProductName = "WidgetsAppButton";
    app.Init();
    ASSERT_TRUE(app.mWidgetManager->mScreenImage);

    Lumo::ButtonWidget button(42, &app);
    button.Resize(100, 100, 80, 30);
    app.mWidgetManager->AddWidget(&button);

    // The window's messages, as the event layer hands them over, queued and then handled.
    const intptr_t at = Platform::MakeLParam(110, 110);
    for (uint32_t id : {Lumo::WM_MOUSEMOVE, Lumo::WM_LBUTTONDOWN, Lumo::WM_LBUTTONUP})
        app.WindowProc({nullptr, id, id == Lumo::WM_LBUTTONDOWN ? Platform::MK_LBUTTON : 0, at});
    app.ProcessDeferredMessages(false);
    EXPECT_THAT(app.mButtons, ::testing::ElementsAre("press 42", "click 42"));

    // The button reaches the screen in the next draw; its face is the default grey, as near as
    // the display's pixel format holds it.
    button.mIsOver = false;
    button.MarkDirty();
    ASSERT_TRUE(app.mWidgetManager->DrawScreen());
    auto* screen = static_cast<Lumo::DDImage*>(app.mWidgetManager->mScreenImage);
    const uint32_t face = screen->GetBits()[120 * screen->GetWidth() + 140] & 0xFFFFFF;
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((face >> shift) & 0xFF), 212, 4) << shift;
    app.mWidgetManager->RemoveWidget(&button);
}
