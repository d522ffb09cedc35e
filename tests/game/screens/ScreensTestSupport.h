#pragma once

// The menu screens on the sample data: an application on a fake clock whose update step can run a
// script (so a modal wait can be driven step by step), which writes down the sounds it plays, its
// screen-mode switches and its music, with the stage in its widget tree and a recording stand-in
// for the master logic.

#include "framework/app/TestApp.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"
#include "framework/media/MusicInterface.h"
#include "framework/media/ResourceManager.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "../base/QuietGameServices.h"
#include "game/base/InventoryDB.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"
#include "game/base/TransitionWidget.h"
#include "game/base/dialogs/DialogResources.h"
#include "game/base/dialogs/PictureDialogs.h"
#include "game/screens/MainMenu.h"
#include "game/screens/OptionsDialog.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/TempFolder.h"
#include "support/SampleData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ScreensTest
{
enum Sounds
{
    kClick = 101,
    kOver = 102,
    kUp = 103,
};

class RecordingMusic : public Lumo::MusicInterface
{
public:
    void FadeIn(int id, int offset, double speed, bool noLoop) override
    {
        mCalls.push_back("FadeIn " + std::to_string(id));
        mPlaying.insert(id);
    }
    void FadeOut(int id, bool stopWhenFaded, double speed) override
    {
        mCalls.push_back("FadeOut " + std::to_string(id));
        mPlaying.erase(id);
    }
    void FadeOutAll(bool stopWhenFaded, double speed) override
    {
        mCalls.push_back("FadeOutAll");
        mPlaying.clear();
    }
    bool IsPlaying(int id) override { return mPlaying.count(id) != 0; }

    std::vector<std::string> mCalls;
    std::set<int> mPlaying;
};

struct ModeSwitch
{
    bool mWindowed;
    bool mUse3D;
    bool mForce;
};

class ScreenApp : public LumoTest::TestApp
{
public:
    explicit ScreenApp(Platform::ClockSource& clock) : TestApp(clock)
    {
        mWidth = 1024;
        mHeight = 768;
        mRegistryKey = "QuivGames\\ScreensTest";
        mWidgetManager->SetDisplayRects(Lumo::Rect(0, 0, 1024, 768), Lumo::Rect(0, 0, 1024, 768));
        GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        auto music = std::make_unique<RecordingMusic>();
        mMusic = music.get();
        mMusicInterface = std::move(music);
    }
    // One tick of the widgets, then the script.
    bool UpdateAppStep(bool* updated) override
    {
        ++mSteps;
        Tick();
        const bool go = mOnStep ? mOnStep(mSteps) : mSteps < 3000;
        return go && !mShutdown;
    }
    void Tick()
    {
        mWidgetManager->UpdateFrame();
        mWidgetManager->UpdateFrameFraction(1.0f);
    }
    void PlaySample(int id) override { mSounds.push_back(id); }
    void SwitchScreenModeFull(bool windowed, bool use3D, bool force) override
    {
        mModeSwitches.push_back({windowed, use3D, force});
        mWindowed = windowed;
    }
    bool Is3DAccelerated() const override { return m3D; }

    int mSteps = 0;
    std::function<bool(int)> mOnStep;
    std::vector<int> mSounds;
    std::vector<ModeSwitch> mModeSwitches;
    bool m3D = false;
    RecordingMusic* mMusic;
};

// The master logic as the menu sees it: it counts the games started and, when asked to, pushes
// a game screen behind a fade as the real one does.
class RecordingServices : public LumoTest::QuietGameServices
{
public:
    void StartGame() override
    {
        ++mGamesStarted;
        if (mPushGame)
            GameTheater::Stage::Instance().SetActor("GameView", &mGameScreen, nullptr, true, 1);
    }

    int mGamesStarted = 0;
    bool mPushGame = false;
    Lumo::Widget mGameScreen;
};

// Writes down what leaves the stage.
class StageLog : public GameTheater::StageListener
{
public:
    void OnActorRemoved(std::string name, int code) override { mRemoved.push_back(name + " " + std::to_string(code)); }
    std::vector<std::string> mRemoved;
};

inline std::string SampleData()
{
    return std::filesystem::weakly_canonical(TestSupport::SampleDataFolder()).string();
}

class ScreensFixture : public testing::Test
{
protected:
    ScreensFixture() : mClock(1000), mApp(mClock) {}

    void SetUp() override
    {
        const std::string data = SampleData();
        if (!std::filesystem::exists(data + "/data/layouts/mainmenu_layout.xml"))
            GTEST_SKIP() << "build the target sample_data";
        mStartFolder = Platform::WorkingFolder();
        Platform::SetWorkingFolder(data);
        Lumo::SetAppDataFolder(mAppData.Path() + "/");
        mManager = std::make_unique<Lumo::ResourceManager>(&mApp);
        ASSERT_TRUE(mManager->LoadManifest("properties\\resources.xml"));
        // The group "Game" holds the sounds: the tests number the three they listen for.
        for (const char* group : {"Init", "MainMenu", "OptionsDlg", "ROOM_GUI"})
            ASSERT_TRUE(mManager->LoadResources(group)) << mManager->GetErrorText();
        ASSERT_TRUE(BindInitResources(mManager.get()) && BindMainMenuResources(mManager.get()) &&
                    BindOptionsDlgResources(mManager.get()) && BindRoomGuiResources(mManager.get()));
        SOUND_MOUSE_CLICK = kClick;
        SOUND_MOUSE_OVER = kOver;
        SOUND_MOUSE_UP = kUp;
        Dialogs::BindDialogResources(BoundImage, BoundFont);
        mApp.LoadProperties("properties\\default.xml", true, false);
        Manager().AddWidget(&GameTheater::Stage::Instance());
        Lumo::SetGameServices(&mServices);
    }

    void TearDown() override
    {
        Lumo::SetGameServices(nullptr);
        if (mStartFolder.empty())
            return;
        if (mMenu)
        {
            GameTheater::Stage::Instance().RemoveAllActors();
            mMenu.reset();
        }
        // Questions a test left open go with it.
        std::vector<Lumo::Dialog*> open;
        for (Lumo::Widget* widget : Manager().mWidgets)
            if (auto* dialog = dynamic_cast<GameScreens::PictureDialog*>(widget))
                open.push_back(dialog);
        for (Lumo::Dialog* dialog : open)
        {
            Manager().RemoveModalWidget(dialog);
            Manager().RemoveWidget(dialog);
            delete dialog;
        }
        // The stage clears itself as it leaves; a running transition deletes itself.
        Manager().RemoveAllWidgets(false, false);
        GameTheater::Stage::Release();
        mApp.ProcessDeleteQueue();
        GameState::ProfileDB::Release();
        Dialogs::GetDialogResources() = Dialogs::DialogResources();
        UnbindAllResources();
        mManager->DeleteGroup("");
        mManager.reset();
        mApp.GetImageRegistry().DeleteAllSharedImages();
        Platform::SetWorkingFolder(mStartFolder);
        Lumo::SetAppDataFolder("");
    }

    Lumo::WidgetManager& Manager() { return *mApp.mWidgetManager; }

    // The menu as the start-up puts it on the stage.
    GameScreens::MainMenu& ShowMenu(GameTheater::StageListener* listener = nullptr)
    {
        mMenu = std::make_unique<GameScreens::MainMenu>();
        GameTheater::Stage::Instance().SetActor("MainMenu", mMenu.get(), listener, true, 0);
        return *mMenu;
    }
    // Steps of a modal wait that close the options box as soon as it is open, noting that it was.
    std::function<bool(int)> ClosingOptions(bool* opened)
    {
        return [this, opened](int) {
            if (auto* box = dynamic_cast<Dialogs::OptionsDialog*>(mApp.GetDialog(Dialogs::OptionsDialog::kDialogId)))
            {
                *opened = true;
                if (box->mCloseState == Dialogs::OptionsDialog::STATE_OPEN)
                    box->mCloseState = Dialogs::OptionsDialog::STATE_CLOSING;
            }
            return true;
        };
    }
    GameState::ProfileDB& Profiles() { return GameState::ProfileDB::Instance(); }

    void Click(int x, int y, int code = 1)
    {
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, code);
        Manager().MouseUp(x, y, code);
    }
    // The centre of a widget, as the mouse would click it.
    void Click(Lumo::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        const Lumo::Point at = widget->GetAbsolutePosition();
        Click(at.mX + widget->mWidth / 2, at.mY + widget->mHeight / 2);
    }
    void Key(int key)
    {
        Manager().KeyDown(key);
        Manager().KeyUp(key);
    }
    void Type(const std::string& text)
    {
        for (char ch : text)
            Manager().KeyChar(ch);
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            mApp.Tick();
        mApp.ProcessDeleteQueue();
    }
    // Until every transition has run to its end and gone.
    void Settle()
    {
        auto running = [this] {
            for (Lumo::Widget* widget : Manager().mWidgets)
                if (dynamic_cast<Transitions::TransitionWidget*>(widget))
                    return true;
            return false;
        };
        for (int guard = 0; guard < 500 && running(); ++guard)
            mApp.Tick();
        Ticks(1);
    }
    // A screen standing still is not drawn again; after each change of what it shows it is,
    // within five ticks, and then no more.
    using Changes = std::vector<std::pair<const char*, std::function<void()>>>;
    void ExpectDrawnAgainOnlyAfterEachChange(const Lumo::Widget& screen, const Changes& changes)
    {
        auto drawnAgainWithinFiveTicks = [&]() {
            Manager().DrawScreen();
            Ticks(5);
            return screen.mDirty;
        };
        drawnAgainWithinFiveTicks();
        EXPECT_FALSE(drawnAgainWithinFiveTicks());
        for (const auto& [what, change] : changes)
        {
            change();
            EXPECT_TRUE(drawnAgainWithinFiveTicks()) << what;
            EXPECT_FALSE(drawnAgainWithinFiveTicks()) << what;
        }
    }
    // The open dialog of that id, the top one when several are open.
    Lumo::Dialog* OpenDialog(int id)
    {
        Lumo::Dialog* found = nullptr;
        for (Lumo::Widget* widget : Manager().mWidgets)
            if (auto* dialog = dynamic_cast<Lumo::Dialog*>(widget); dialog && dialog->mId == id)
                found = dialog;
        return found;
    }
    std::vector<std::string> StageNames()
    {
        std::vector<std::string> names;
        for (const GameTheater::StageActor& actor : GameTheater::Stage::Instance().GetActors())
            names.push_back(actor.GetName());
        return names;
    }
    bool InTree(Lumo::Widget* widget) { return widget->mWidgetManager == &Manager(); }

    // The game's pointer becomes a small square of a colour no screen shows otherwise.
    static constexpr uint32_t kPointerColour = 0xFF00FF;
    void PaintPointer()
    {
        mPointer = std::make_unique<Lumo::MemoryImage>(nullptr);
        mPointer->Create(8, 8);
        std::fill(mPointer->GetBits(), mPointer->GetBits() + 64, 0xFF000000u | kPointerColour);
        mPointer->BitsChanged();
        IMAGE_CURSOR_POINTER = mPointer.get();
    }
    // The whole screen as the widgets draw it now shows that colour at (x, y), but for the
    // blender's rounding.
    bool PointerDrawnAt(int x, int y)
    {
        Lumo::MemoryImage screen(nullptr);
        screen.Create(1024, 768);
        Manager().mScreenImage = &screen;
        Manager().MarkAllDirty();
        Manager().DrawScreen();
        Manager().mScreenImage = nullptr;
        const uint32_t pixel = screen.GetBits()[y * 1024 + x];
        for (int shift : {0, 8, 16})
            if (std::abs(int((pixel >> shift) & 0xFF) - int((kPointerColour >> shift) & 0xFF)) > 1)
                return false;
        return true;
    }

    LumoTest::ScopedUserFolders mFolders;
    TestSupport::TempFolder mAppData;
    Platform::FakeClock mClock;
    ScreenApp mApp;
    RecordingServices mServices;
    std::unique_ptr<Lumo::ResourceManager> mManager;
    std::unique_ptr<GameScreens::MainMenu> mMenu;
    std::string mStartFolder;
    std::unique_ptr<Lumo::MemoryImage> mPointer;
};
} // namespace ScreensTest
