/*
 * A script room variant. REPGameRoom builds the model, view and controller and passes all three to
 * LoadScriptRoom, and the view draws the model's message and the game pointer. The controller runs
 * the room script after the base load, hosts a Lua console bound to F2 while its view is attached,
 * and sends clicks on objects to functions in the script's global ClickTable, keyed by object name
 * or image path.
 */
#include "game/rooms/rep/REPRoom.h"

#include "animation/CAnimationObject.h"
#include "editor/EditorShell.h"
#include "editor/LuaEditor.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GamePointer.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "scripting/CLuaState.h"

#include <luabind/luabind.hpp>

namespace GameScreens
{
void REPRoomView::Draw(Lumo::Graphics* g)
{
    RoomView::Draw(g);
    if (auto* model = dynamic_cast<GameState::REPRoomModel*>(mModel))
        model->DrawMessage(g);
}

void REPRoomView::DrawOverlay(Lumo::Graphics* g)
{
    RoomView::DrawOverlay(g);
    GameTheater::DrawGamePointer(g, IMAGE_CURSOR_POINTER, GetAbsolutePosition());
}

REPGameRoom::REPGameRoom()
{
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
}

void REPGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    ScriptRoom::AddedToManager(manager);
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        services->SetHUD_InvMode();
}

void REPGameRoom::LoadRoom(std::string name)
{
    auto model = std::make_unique<GameState::REPRoomModel>();
    auto view = std::make_unique<REPRoomView>(model.get());
    // The view and controller take raw pointers before ownership moves into LoadScriptRoom.
    auto controller = std::make_unique<GamePlay::REPRoomController>(view.get(), model.get());
    LoadScriptRoom(name, std::move(model), std::move(view), std::move(controller), true);
}
} // namespace GameScreens

namespace GamePlay
{
REPRoomController::REPRoomController(GameScreens::RoomView* view, GameState::RoomModel* model)
    : RoomController(view, model), mConsole(std::make_unique<KorvoEdit::LuaEditor>(mLuaState.get()))
{
}

// The console unbinds itself as it goes.
REPRoomController::~REPRoomController() = default;

void REPRoomController::OnViewAttached()
{
    RoomController::OnViewAttached();
    mConsole->RegisterHotKey(KorvoEdit::EditorShell::KEY_F2);
}

void REPRoomController::OnViewDetached()
{
    RoomController::OnViewDetached();
    // This pairs with the F2 registration in OnViewAttached.
    if (KorvoEdit::EditorShell* shell = KorvoEdit::EditorShell::Instance())
        shell->UnregisterPlugin(mConsole.get());
}

void REPRoomController::LoadRoom(std::string name)
{
    RoomController::LoadRoom(name);
    RunRoomScript(name);
}

void REPRoomController::UpdateFraction(float delta)
{
    // Only the model advances; the base UpdateFraction is not called.
    if (mModel)
        mModel->UpdateFraction(delta);
}

void REPRoomController::OnMouseUp(int x, int y, int button, int clicks)
{
    RoomController::OnMouseUp(x, y, button, clicks);
    if (!mModel || mModel->IsLoading())
        return;
    auto& objects = mModel->GetObjects();
    // Objects are tried from last to first. An object must be visible, contain the click in its
    // bounds and pass the pixel test; the first one that finds a ClickTable entry ends the search.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    {
        if (!it->isVisible() || !it->ContainsClick(x, y) || !it->HitTestPixels(x, y))
            continue;
        // Copies: a handler may load the room again, which replaces the objects.
        if (RunClickHandler(it->GetName(), it->GetImagePath()))
            return;
    }
}

bool REPRoomController::RunClickHandler(const std::string& name, const std::string& path)
{
    lua_State* L = mLuaState->GetLuaState();
    LuaScript::LuaCallScope scope(L);
    lua_getglobal(L, "ClickTable");
    // With no ClickTable nothing is handled, and the loop goes on to the next object.
    if (lua_type(L, -1) != LUA_TTABLE)
        return false;
    // An absolute index, because the pushes that follow shift the relative ones.
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0)
    {
        // Only string and number keys name anything; the copy keeps lua_next's key intact.
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER)
        {
            lua_pushvalue(L, -2);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            const std::string key = ResolveName(std::string(text, length));
            lua_pop(L, 1);
            // Either the object's name or its image path matches; a number key is compared as its
            // text, for example 3 as "3".
            if (key == name || key == path)
            {
                // A matching entry that is not a function still counts as handled. A call error is
                // popped and ignored, and still counts as handled.
                if (lua_type(L, -1) == LUA_TFUNCTION)
                {
                    lua_pushvalue(L, -1);
                    if (lua_pcall(L, 0, 0, 0) != 0)
                        lua_pop(L, 1);
                }
                return true;
            }
        }
        // Pops the value and keeps the key, which lua_next needs for the next entry.
        lua_pop(L, 1);
    }
    return false;
}
} // namespace GamePlay
