/*
 * Runs a room's life: it installs new parts, retires the ones they replace and frees those only at
 * the start of a later tick, steps the controller each tick and frame unless paused, and draws the
 * pause screen as an overlay. Loads are guarded by mInLoad, so a load asked during another is
 * refused. Script rooms additionally load under the controller's mutex and save or restore the
 * controller's state through a per-room file.
 */
#include "game/rooms/GameRoom.h"

#include "animation/SpriteServices.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "game/base/GamePointer.h"
#include "game/base/GameResources.h"
#include "game/base/ProfileDB.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/RoomView.h"

#include <mutex>

namespace GameScreens
{
namespace
{
// The application's cursors while a room is paused and while it is played (drawn by the room).
constexpr int kCursorPaused = 0;
} // namespace

GameRoom::GameRoom()
{
    const LumoAnimation::ScreenSize screen = LumoAnimation::GetScreenSize();
    // The room covers the whole screen from the origin.
    Resize(0, 0, screen.mWidth, screen.mHeight);
}

GameRoom::~GameRoom()
{
    // The children leave first and mView is then cleared; after that the model goes before the
    // controller, and the retired parts are freed last in their own order.
    RemoveAllWidgets(true);
    mView = nullptr;
    mModel.reset();
    mController.reset();
    FreeRetiredParts();
}

void GameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (mController)
        mController->OnActivate();
}

void GameRoom::Update()
{
    // Parts retired during the previous tick's events are freed here, before anything in this tick
    // can run them again.
    FreeRetiredParts();
    Widget::Update();
    if (!mPaused && mController)
        mController->Update();
    // With no app at all, each tick also counts as one whole frame.
    if (!Lumo::gLumoApp || !Lumo::gLumoApp->IsFractionPaced())
        FrameStep(1.0f);
}

void GameRoom::UpdateFraction(float fraction)
{
    FreeRetiredParts();
    FrameStep(fraction);
}

void GameRoom::FrameStep(float delta)
{
    // The room is marked for redraw on every frame step, even while paused.
    MarkDirty();
    if (mView)
        mView->MarkDirty();
    if (!mPaused && mController)
        mController->UpdateFraction(delta);
}

void GameRoom::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    // Minimised but not paused, the deferred overlay draws nothing, because DrawOverlay returns at
    // once unless paused.
    if (mPaused || (Lumo::gLumoApp && Lumo::gLumoApp->mMinimized))
        DeferOverlay(4);
}

void GameRoom::DrawOverlay(Lumo::Graphics* g)
{
    if (!mPaused)
        return;
    Lumo::GraphicsStateScope scope(g);
    g->SetColor(Lumo::Color(0, 0, 0));
    g->FillRect(0, 0, mWidth, mHeight);
    const std::string text =
        Lumo::gLumoApp ? Lumo::gLumoApp->GetString("IDS_PAUSED", "Paused!") : std::string("Paused!");
    g->SetFont(FONT_PROFILE_LARGE);
    g->SetColor(Lumo::Color(255, 255, 255));
    // A missing font counts as height 0; for example, with mHeight 600 and a 40-pixel font the
    // text box starts at 280.
    const int fontHeight = FONT_PROFILE_LARGE ? FONT_PROFILE_LARGE->GetHeight() : 0;
    g->WriteWordWrapped(Lumo::Rect(0, mHeight / 2 - fontHeight / 2, mWidth, mHeight), text, -1, 0);
    // Set only once the pause screen has really been drawn, so PauseScreenShown turns true from
    // the first pause frame onward.
    mPauseScreenDrawn = true;
}

void GameRoom::MouseEnter()
{
    Widget::MouseEnter();
    ShowGamePointer();
}

void GameRoom::ShowGamePointer()
{
    // The cursor is set only when it differs, so a repeated mouse enter does not reset it.
    if (!mPaused && Lumo::gLumoApp && Lumo::gLumoApp->GetCursor() != GameTheater::kCursorDrawnByGame)
        Lumo::gLumoApp->SetCursor(GameTheater::kCursorDrawnByGame);
}

bool GameRoom::InstallParts(std::unique_ptr<GameState::RoomModel> model, std::unique_ptr<RoomView> view,
                            std::unique_ptr<GamePlay::RoomController> controller)
{
    // On refusal the parts were moved into the parameters, so they are destroyed when this
    // returns.
    if (mInLoad)
    {
        Lumo::DebugPrint("Room %s: a load asked while it loads is refused\n", mName.c_str());
        return false;
    }
    // Each setter retires the part it replaces rather than deleting it.
    SetModel(model.release());
    SetView(view.release());
    SetController(controller.release());
    return true;
}

void GameRoom::LoadRoom(std::string name)
{
    auto model = std::make_unique<GameState::RoomModel>();
    // The view and controller keep raw pointers to the model, which the room owns once it is
    // installed.
    auto view = std::make_unique<RoomView>(model.get());
    auto controller = std::make_unique<GamePlay::RoomController>(view.get(), model.get());
    if (!InstallParts(std::move(model), std::move(view), std::move(controller)))
        return;
    // Raised only after installing, so a load asked from inside the controller's LoadRoom is the
    // one refused.
    mInLoad = true;
    mController->LoadRoom(name);
    // The name is set after the load, so during it GetName still returns the previous room's name.
    mName = name;
    AddWidget(mView);
    mInLoad = false;
}

void GameRoom::LoadScriptRoom(const std::string& name, std::unique_ptr<GameState::RoomModel> model,
                              std::unique_ptr<RoomView> view, std::unique_ptr<GamePlay::RoomController> controller,
                              bool viewToBack)
{
    if (!InstallParts(std::move(model), std::move(view), std::move(controller)))
        return;
    mInLoad = true;
    {
        // The lock waits without a time limit and is held across the load, the view's attachment
        // and the state read; mInLoad drops only after it is released.
        std::unique_lock<std::timed_mutex> lock(mController->GetLoadMutex());
        mController->LoadRoom(name);
        mName = name;
        AddWidget(mView);
        if (viewToBack)
            BringToBack(mView);
        // A missing flag counts as no saved game.
        if (GameState::ProfileDB::Instance().GetBool("USER_HAS_SAVE", false))
            LoadRoomState();
    }
    mInLoad = false;
}

void GameRoom::ResetModel()
{
    // Null-checked, so a room without a model does nothing here.
    if (mModel)
        mModel->Reset();
}

GameState::RoomModel* GameRoom::GetModel()
{
    return mModel.get();
}

void GameRoom::SetModel(GameState::RoomModel* model)
{
    // Retiring the current model and then resetting to that same pointer would leave one object
    // owned twice; the early return prevents this.
    if (model == mModel.get())
        return;
    if (mModel)
        mRetiredModels.push_back(std::move(mModel));
    mModel.reset(model);
}

RoomView* GameRoom::GetView()
{
    return mView;
}

void GameRoom::SetView(RoomView* view)
{
    if (view == mView)
        return;
    // A null view is skipped inside RetireView.
    RetireView(mView);
    mView = view;
}

GamePlay::RoomController* GameRoom::GetController()
{
    return mController.get();
}

void GameRoom::SetController(GamePlay::RoomController* controller)
{
    if (controller == mController.get())
        return;
    if (mController)
        mRetiredControllers.push_back(std::move(mController));
    mController.reset(controller);
}

void GameRoom::RetireView(RoomView* view)
{
    if (!view)
        return;
    // Removed only if it is a child, since a view set but never loaded was never added.
    if (HasWidget(view))
        RemoveWidget(view);
    // The retired list takes ownership of the raw view pointer.
    mRetiredViews.emplace_back(view);
}

void GameRoom::FreeRetiredParts()
{
    // In the order a room is destroyed: views, then models (which stop their loads), then
    // controllers (which close their Lua states).
    mRetiredViews.clear();
    mRetiredModels.clear();
    mRetiredControllers.clear();
}

void GameRoom::SaveRoomState() {}

void GameRoom::LoadRoomState() {}

std::string GameRoom::GetSaveFilePath() const
{
    const std::string key = Lumo::FormatString("%s_SaveState", Lumo::GetFileName(mName, true).c_str());
    return GameState::ProfileDB::Instance().GetSavePath(key);
}

void GameRoom::SaveScriptRoomState()
{
    const std::string path = GetSaveFilePath();
    // Without a controller an empty buffer is still written.
    if (path.empty() || !Lumo::gLumoApp)
        return;
    Lumo::Buffer buffer;
    if (mController)
        mController->SaveState(&buffer);
    Lumo::gLumoApp->WriteBufferToFile(path, &buffer);
}

void GameRoom::LoadScriptRoomState()
{
    const std::string path = GetSaveFilePath();
    // A missing file returns before any read, and a failed read leaves the controller's state as
    // it was.
    if (path.empty() || !Lumo::gLumoApp || !Lumo::PathExists(path))
        return;
    Lumo::Buffer buffer;
    if (!Lumo::gLumoApp->ReadBufferFromFile(path, &buffer, true))
        return;
    if (mController)
        mController->LoadState(&buffer);
}

void GameRoom::ShowHint()
{
    if (mController)
        mController->OnHint();
}

bool GameRoom::IsPaused()
{
    return mPaused;
}

void GameRoom::SetPaused(bool paused)
{
    mPaused = paused;
    // Cleared on every call, so a pause that is set again waits for a fresh draw before
    // PauseScreenShown turns true.
    mPauseScreenDrawn = false;
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SetCursor(paused ? kCursorPaused : GameTheater::kCursorDrawnByGame);
}

bool GameRoom::TogglePause()
{
    // Returns the new state.
    SetPaused(!mPaused);
    return mPaused;
}

void GameRoom::CreateMenuButton() {}
} // namespace GameScreens
