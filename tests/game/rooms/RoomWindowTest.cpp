// The sample room in a real window on an X server: a level of the test opens the room of the
// sample data behind the game view's fade; its layout appears while the screen runs on, its
// script moves the lantern, and the pause covers it. The window is read back at both points and,
// when LUMO_SCREENSHOT_DIR names a folder, written there as PNG pictures to look at.
#include "RoomTestSupport.h"

#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/media/ImageWriters.h"
#include "framework/media/ResourceManager.h"
#include "game/base/GameResources.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "scripting/TimerContainer.h"
#include "x11/XVideo.h"
#include "support/SampleData.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

namespace
{
using Screen = std::vector<uint32_t>;

// The level: one room, current from the start.
class OneRoomLevel : public GameState::MasterGameState
{
public:
    GameScreens::GameRoom* GetCurrentRoom() override { return mRoom.get(); }
    std::unique_ptr<GameScreens::GameRoom> mRoom;
};

class RoomWindowApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;

    // The game's timers first, as the game application runs them; then the script of the test.
    void UpdateFrames() override
    {
        LuaScript::TimerContainer::Instance().Update();
        LumoAppBase::UpdateFrames();
        GameScreens::GameRoom* room = mLevel.mRoom.get();
        // The room loads on its own thread, as long as the machine takes; the script's timers
        // count updates from then on.
        if (mLoadedAt < 0 && !room->GetModel()->IsLoading())
            mLoadedAt = mUpdateCount;
        if (mLoadedAt >= 0 && mUpdateCount == mLoadedAt + 260)
        {
            mScene = Read("room_scene");
            mLantern = room->GetModel()->GetObjects()[0].GetPosition();
            room->SetPaused(true);
        }
        if (mLoadedAt >= 0 && mUpdateCount == mLoadedAt + 290)
        {
            mPause = Read("room_pause");
            Shutdown();
        }
        if (mUpdateCount > 30000)
            Shutdown();  // never hang the test run
    }

    Screen Read(const std::string& name)
    {
        auto* device = dynamic_cast<Lumo::WindowDisplayDevice*>(mDDInterface->GetDevice());
        Screen pixels;
        if (!device || device->GetDisplay().ReadWindowPixels(Platform::PixelRect{0, 0, 1024, 768}, pixels) !=
                           Platform::DD_OK)
            return {};
        if (const char* folder = std::getenv("LUMO_SCREENSHOT_DIR"))
        {
            Lumo::ImageLib::Image image;
            image.mWidth = 1024;
            image.mHeight = 768;
            image.mBits = new uint32_t[pixels.size()];
            for (size_t i = 0; i < pixels.size(); ++i)
                image.mBits[i] = pixels[i] | 0xFF000000u;
            Lumo::WritePngImage(std::string(folder) + "/" + name + ".png", image);
        }
        return pixels;
    }

    OneRoomLevel mLevel;
    Screen mScene;
    Screen mPause;
    Lumo::FPoint mLantern;
    int mLoadedAt = -1;  // the update that found the room loaded
};

uint32_t Pixel(const Screen& screen, int x, int y)
{
    return screen[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFFu;
}

bool Near(uint32_t pixel, uint32_t rgb)
{
    for (int shift : {0, 8, 16})
    {
        const int d = static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
        if (d < -4 || d > 4)
            return false;
    }
    return true;
}

TEST(RoomWindow, TheSampleRoomAppearsMovesAndPausesInARealWindow)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    const std::string data = std::filesystem::weakly_canonical(TestSupport::SampleDataFolder()).string();
    if (!std::filesystem::exists(data + "/data/roomtest/roomtest.lua"))
        GTEST_SKIP() << "build the target sample_data";

    LumoTest::ScopedUserFolders folders;
    TestSupport::TempFolder appData;
    Lumo::SetAppDataFolder(appData.Path() + "/");
    const std::string startFolder = Platform::WorkingFolder();
    ASSERT_TRUE(Platform::SetWorkingFolder(data));
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    {
        RoomWindowApp app(Platform::SystemClock());
        app.mWidth = 1024;
        app.mHeight = 768;
        app.mProductName = "RoomWindow";
        app.mAutoStartLoadingThread = false;
        app.Init();
        ASSERT_TRUE(app.mHWnd);
        Lumo::ResourceManager resources(&app);
        ASSERT_TRUE(resources.LoadManifest("properties\\resources.xml"));
        ASSERT_TRUE(resources.LoadResources("Init")) << resources.GetErrorText();
        FONT_PROFILE_LARGE = resources.GetFontThrow("FONT_PROFILE_LARGE");

        app.mLevel.mRoom = std::make_unique<RoomTest::TestRoom>();
        app.mLevel.mRoom->LoadRoom("data/roomtest/roomtest");
        GameScreens::GameView view(&app.mLevel);
        app.mWidgetManager->AddWidget(&view);
        app.Start();
        app.mWidgetManager->RemoveWidget(&view);
        FONT_PROFILE_LARGE = nullptr;

        ASSERT_GE(app.mLoadedAt, 0) << "the room never finished loading";
        ASSERT_EQ(1024u * 768u, app.mScene.size());
        ASSERT_EQ(1024u * 768u, app.mPause.size());
        // The scene: the wall, the floor, the chest's frame, and the lantern where the script
        // moved it, well to the right of where the layout put it.
        EXPECT_TRUE(Near(Pixel(app.mScene, 20, 20), 0x344058)) << std::hex << Pixel(app.mScene, 20, 20);
        EXPECT_TRUE(Near(Pixel(app.mScene, 20, 700), 0x5A422C)) << std::hex << Pixel(app.mScene, 20, 700);
        EXPECT_GT(app.mLantern.mX, 260.0);
        EXPECT_TRUE(Near(Pixel(app.mScene, static_cast<int>(app.mLantern.mX), 418), 0xFFF0C8))
            << std::hex << Pixel(app.mScene, static_cast<int>(app.mLantern.mX), 418);
        EXPECT_TRUE(Near(Pixel(app.mScene, 200, 416), 0x344058)) << std::hex << Pixel(app.mScene, 200, 416);
        // The pause: black, with the white text about the middle (grey where its edges are
        // smoothed) and nowhere else.
        int light = 0;
        int lightElsewhere = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
            {
                const uint32_t p = Pixel(app.mPause, x, y);
                const bool isLight = (p & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80 && (p >> 16) > 0x80;
                const bool middle = y >= 364 && y < 404 && x >= 440 && x < 584;
                (middle ? light : lightElsewhere) += isLight;
                if (!middle && p != 0)
                    ++lightElsewhere;
            }
        EXPECT_GT(light, 60);
        EXPECT_EQ(0, lightElsewhere);
    }
    Platform::SetWorkingFolder(startFolder);
    GameState::ProfileDB::Release();
    ObjectNameDB::Release();
    Lumo::SetAppDataFolder("");
}
} // namespace
