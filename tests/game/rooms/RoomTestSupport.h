#pragma once

#include "framework/app/TestApp.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/graphics/GraphicsTestSupport.h"
#include "../base/QuietGameServices.h"
#include "game/base/InventoryDB.h"
#include "game/base/ObjectNameDB.h"
#include "game/base/ProfileDB.h"
#include "game/rooms/GameRoom.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomFileSource.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/RoomView.h"
#include "platform/ClockSource.h"
#include "platform/Paths.h"
#include "scripting/CLuaState.h"
#include "scripting/MemberDispatch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace RoomTest
{
// A solid picture the fake image loader hands out by file name.
struct Picture
{
    int mWidth;
    int mHeight;
    uint32_t mArgb;
};

// The game's 1024 x 768 screen on a fake clock, silent, whose images are solid pictures of a
// table and whose wall clock is a number; it writes down the samples it is asked to play.
class RoomTestApp : public LumoTest::TestApp
{
public:
    explicit RoomTestApp(Platform::ClockSource& clock) : TestApp(clock)
    {
        mWidth = 1024;
        mHeight = 768;
        mWidgetManager->SetDisplayRects(Lumo::Rect(0, 0, 1024, 768), Lumo::Rect(0, 0, 1024, 768));
        // Read by the loading thread too: the table is filled before any load starts.
        GetImageRegistry().mLoadImageFile = [this](const std::string& name, bool) -> Lumo::ImageLib::Image* {
            const auto found = mPictures.find(name);
            if (found == mPictures.end())
                return nullptr;
            auto* image = new Lumo::ImageLib::Image;
            image->mWidth = found->second.mWidth;
            image->mHeight = found->second.mHeight;
            image->mBits = new uint32_t[static_cast<size_t>(image->mWidth) * image->mHeight];
            std::fill(image->mBits, image->mBits + image->mWidth * image->mHeight, found->second.mArgb);
            return image;
        };
    }

    int64_t GetWallClockTime() override { return mNow; }
    void PlaySample(int id) override { mSamples.push_back(id); }

    std::map<std::string, Picture> mPictures;
    std::vector<int> mSamples;
    int64_t mNow = 1700000000;
};

// Holds the loading thread in OpenLayout until the test lets it go or the model is told to stop,
// and can throw from the image lookup of a given object.
class LatchSource : public GameState::RoomFileSource
{
public:
    bool OpenLayout(Lumo::XMLParser& parser, const std::string& path) override
    {
        ++mOpens;
        mEntered = true;
        std::unique_lock<std::mutex> lock(mLock);
        while (!mOpen && !(mModel && mModel->IsStopRequested()))
            mWake.wait_for(lock, std::chrono::milliseconds(1));
        return RoomFileSource::OpenLayout(parser, path);
    }
    Lumo::SharedImageHandle GetSharedImage(const std::string& key) override
    {
        ++mImageRequests;
        if (key == mThrowAt)
            throw std::runtime_error("the reader broke on " + key);
        return RoomFileSource::GetSharedImage(key);
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mOpen = true;
        }
        mWake.notify_all();
    }
    // Whether the loading thread came in within twenty seconds (it never does when no layout is
    // asked for).
    bool WaitUntilEntered() const
    {
        for (int i = 0; i < 20000 && !mEntered; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return mEntered;
    }

    GameState::RoomModel* mModel = nullptr;
    std::string mThrowAt;
    std::atomic<bool> mEntered{false};
    std::atomic<int> mOpens{0};
    std::atomic<int> mImageRequests{0};

private:
    std::mutex mLock;
    std::condition_variable mWake;
    bool mOpen = false;
};

// The master logic as the rooms reach it, installed for the life of the object: it writes down
// the pause requests; everything else does nothing.
class FakeServices : public LumoTest::QuietGameServices
{
public:
    FakeServices() { Lumo::SetGameServices(this); }
    ~FakeServices() override { Lumo::SetGameServices(nullptr); }

    void SetGamePaused(bool paused) override { mPauses.push_back(paused); }

    std::vector<bool> mPauses;
};

class TestRoom;

// The room type of the tests: its controller runs the room script, which may also call
// "Reload" to load the room again as the master logic would.
class TestController : public GamePlay::RoomController
{
public:
    TestController(GameScreens::RoomView* view, GameState::RoomModel* model, GameScreens::GameRoom* room)
        : RoomController(view, model), mRoom(room)
    {
    }
    void LoadRoom(std::string name) override
    {
        RoomController::LoadRoom(name);
        LuaScript::RegisterDispatchVoid(mLuaState->GetLuaState(), "Reload", this, &TestController::Reload);
        RunRoomScript(name);
    }
    void Reload() { mRoom->LoadRoom(mRoom->GetName()); }

    GameScreens::GameRoom* mRoom;
};

class TestRoom : public GameScreens::GameRoom
{
public:
    void LoadRoom(std::string name) override
    {
        auto model = std::make_unique<GameState::RoomModel>();
        model->SetFileSource(sSource);
        auto view = std::make_unique<GameScreens::RoomView>(model.get());
        auto controller = std::make_unique<TestController>(view.get(), model.get(), this);
        LoadScriptRoom(name, std::move(model), std::move(view), std::move(controller), true);
    }
    void SaveRoomState() override { SaveScriptRoomState(); }
    void LoadRoomState() override { LoadScriptRoomState(); }
    using GameRoom::GetSaveFilePath;

    // The source the rooms' models read from; the default one when null.
    static inline GameState::RoomFileSource* sSource = nullptr;
};

// A short silent mono WAV file's bytes: a sound the null sound device plays to its end at once.
inline std::string SilentWave()
{
    std::string wave = "RIFF";
    auto put = [&wave](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            wave += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(36 + 200, 4);
    wave += "WAVEfmt ";
    for (uint32_t value : {16u, 1u | (1u << 16), 22050u, 44100u, 2u | (16u << 16)})
        put(value, 4);
    wave += "data";
    put(200, 4);
    wave += std::string(200, '\0');
    return wave;
}

// The application, the players' folder and a scratch folder for the test's files; the
// process-wide stores the rooms reach are released after each test.
class RoomFixture : public ::testing::Test
{
protected:
    RoomFixture() : mClock(1000), mApp(mClock)
    {
        mFolder.WriteFile("AppData/users/.keep", "");
        mAppData = mFolder / "AppData/";
        Lumo::SetAppDataFolder(mAppData);
    }
    ~RoomFixture() override
    {
        mApp.mWidgetManager->RemoveAllWidgets(false, false);
        mApp.mWidgetManager->mScreenImage = nullptr;
        mApp.ProcessDeleteQueue();
        TestRoom::sSource = nullptr;
        GameState::ProfileDB::Release();
        ObjectNameDB::Release();
        Lumo::SetAppDataFolder("");
    }

    Lumo::WidgetManager& Manager() { return *mApp.mWidgetManager; }

    // Writes a file of the test; its path.
    std::string Write(const std::string& name, const std::string& text) { return mFolder.WriteFile(name, text); }
    // The bytes of the current player's save file of that key.
    static std::string SaveFileBytes(const std::string& key)
    {
        return TestSupport::TempFolder::ReadFile(Platform::ResolvePath(GameState::ProfileDB::Instance().GetSavePath(key)));
    }

    // Update ticks, as the application runs them in a window: without vertical-sync pacing there
    // is no fractional update.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Manager().UpdateFrame();
    }

    // Waits for the loading thread to be done with the scene; the next frame runs the completion.
    // A room whose script never ran has no scene: the caller stops at the failure
    // (ASSERT_NO_FATAL_FAILURE) instead of going on with none.
    static void WaitUntilLoaded(const GameState::RoomModel* model)
    {
        ASSERT_NE(nullptr, model) << "the room has no scene";
        for (int i = 0; i < 20000 && model->IsLoading(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(model->IsLoading()) << "the layout never finished loading";
    }

    // The whole screen drawn through the widget manager.
    uint32_t* Draw()
    {
        if (!mScreen)
        {
            mScreen = std::make_unique<Lumo::MemoryImage>(nullptr);
            mScreen->Create(1024, 768);
        }
        std::fill(mScreen->GetBits(), mScreen->GetBits() + 1024 * 768, 0xFF102030u);
        mScreen->BitsChanged();
        Manager().mScreenImage = mScreen.get();
        Manager().MarkAllDirty();
        Manager().DrawScreen();
        return mScreen->GetBits();
    }
    static uint32_t At(const uint32_t* bits, int x, int y) { return bits[y * 1024 + x] & 0xFFFFFFu; }
    // Alike but for the blender's rounding, one step per channel.
    static bool Near(uint32_t a, uint32_t b)
    {
        for (int shift : {0, 8, 16})
        {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d < -1 || d > 1)
                return false;
        }
        return true;
    }

    TestSupport::TempFolder mFolder;
    std::string mAppData;
    Platform::FakeClock mClock;
    RoomTestApp mApp;
    std::unique_ptr<Lumo::MemoryImage> mScreen;
};

// One object element of a layout.
inline std::string Item(const std::string& name, const std::string& path, int x, int y,
                        const std::string& extra = "")
{
    return "  <CAnimationObject name=\"" + name + "\" path=\"" + path + "\" position=\"" + std::to_string(x) + "," +
           std::to_string(y) + "\"" + extra + "/>\n";
}

inline std::string Layout(const std::string& body, const std::string& attributes = "")
{
    return "<?xml version=\"1.0\"?>\n<Room" + attributes + ">\n" + body + "</Room>\n";
}
} // namespace RoomTest
