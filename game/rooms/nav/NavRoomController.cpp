/*
 * Runs the navigation room. The room script registers a scene table of names and paths, plus
 * action functions. SetScene switches between per-scene NavRoomModels, creating and loading each
 * one in the background on its first visit, and LoadScene finishes each load. Mouse moves and
 * clicks resolve to hot spots of the current model, which drive the hover line, the cursor image,
 * the enter and leave functions and the action calls. An open story takes over clicks and turns
 * hover off, and a location caption fades in, holds and fades out. A session record counts time
 * and clicks per scene, while SaveState and LoadStateSection write and read each scene's state,
 * holding state for unloaded scenes in mPendingStates.
 */
#include "game/rooms/nav/NavRoomController.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/Graphics.h"
#include "game/base/DeveloperMode.h"
#include "game/base/GamePointer.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/ProfileDB.h"
#include "game/base/StatsManager.h"
#include "game/base/StoryPagePlayer.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/RoomSaveData.h"
#include "game/rooms/nav/HotSpotEditor.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "game/rooms/nav/NavRoomView.h"
#include "scripting/CLuaState.h"
#include "scripting/MemberDispatch.h"

#include <algorithm>
#include <luabind/luabind.hpp>
#include <stdexcept>

namespace GamePlay
{
namespace
{
// Cursor codes given to the app: the first whenever the scene is on screen, and it is the one
// Hover restores; the second when the view leaves.
constexpr int kNavCursorDrawnByRoom = 11;
constexpr int kCursorSystem = 0;
// Section tags of the saved state: SaveState writes the current scene and each scene under these
// and ends with kTagEnd, and LoadStateSection reads them back.
constexpr int kTagScript = 0;
constexpr int kTagEnd = 1;
constexpr int kTagCurrentScene = 2;
constexpr int kTagScene = 3;
// The location caption's top line, and its least distance from the open drawer below it.
constexpr int kCaptionTop = 660;
constexpr int kCaptionGap = 6;

void SetAppCursor(int cursor)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SetCursor(cursor);
}

// Paused, the pause screen covers the scene and the system pointer shows over it.
bool GamePaused()
{
    Lumo::GameServices* services = Lumo::GetGameServices();
    GameState::MasterGameState* state = services ? services->GetGameState() : nullptr;
    return state && state->IsPaused();
}

void PlayNavSound(int sound)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(sound);
}

// Without an app the fallback is returned as is; the caption passes an empty fallback, so it then
// draws nothing.
std::string GetText(const std::string& id, const std::string& fallback)
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetString(id, fallback) : fallback;
}

// The picture drawn at the mouse for a hot spot's cursor code.
Lumo::Image* CursorImage(int cursor)
{
    // Any code not listed here gets the plain pointer image.
    switch (cursor)
    {
    case GameState::HotSpot::kLeft: return IMAGE_CURSOR_LEFT;
    case GameState::HotSpot::kRight: return IMAGE_CURSOR_RIGHT;
    case GameState::HotSpot::kUp: return IMAGE_CURSOR_UP;
    case GameState::HotSpot::kDown: return IMAGE_CURSOR_DOWN;
    case GameState::HotSpot::kBack: return IMAGE_CURSOR_BACK;
    case GameState::HotSpot::kForward: return IMAGE_CURSOR_FORWARD;
    case GameState::HotSpot::kPickup: return IMAGE_CURSOR_PICKUP;
    case GameState::HotSpot::kInteract: return IMAGE_CURSOR_INTERACT;
    case GameState::HotSpot::kDisabled: return IMAGE_CURSOR_DISABLED;
    default: return IMAGE_CURSOR_POINTER;
    }
}

// A scene's saved state block, applied to its loaded model.
void ApplyState(GameState::NavRoomModel& model, const std::vector<uint8_t>& bytes)
{
    // The bytes are copied into a fresh buffer and rewound, so LoadState reads from the first
    // byte.
    Lumo::Buffer state;
    state.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    state.SeekFront();
    model.LoadState(&state);
}

bool IsType(const luabind::object& value, int type)
{
    return value.is_valid() && luabind::type(value) == type;
}

// A table key as the tables store it: strings and numbers only.
bool KeyText(const luabind::object& key, std::string& text)
{
    // Boolean, table or function keys are refused, so both table parsers skip such entries.
    if (!IsType(key, LUA_TSTRING) && !IsType(key, LUA_TNUMBER))
        return false;
    text = RoomController::LuaText(key);
    return true;
}
} // namespace

NavRoomController::NavRoomController(GameScreens::NavRoomView* view) : RoomController(view, nullptr) {}

// mModel is dropped before the scene models it points into are destroyed; the session's record is
// completed before the session goes, and the story is released before its pointer is reset.
NavRoomController::~NavRoomController()
{
    // The view may still point at a scene; the room removes the view before its controller goes.
    mModel = nullptr;
    mSceneModels.clear();
    CloseSession();
    if (mStory)
        mStory->Release();
    mStory.reset();
    mActionTable.clear();
}

void NavRoomController::CloseSession()
{
    // Without a session, before LoadRoom or after an earlier close, nothing is written, so a
    // second call adds no duplicate lists.
    if (!mSession)
        return;
    GameState::XMLTreeLeaf& record = mSession->GetRecord();
    // Adds one list under the record with one Scene child per map entry, in name order; for
    // example mSceneClicks holding hall = 3 gives a SceneClicks list with a Scene whose id is hall
    // and clicks is 3.
    auto addScenes = [&record](const char* name, const char* attribute, const std::map<std::string, int>& values) {
        GameState::XMLTreeLeaf list;
        list.SetName(name);
        for (const auto& [scene, value] : values)
        {
            GameState::XMLTreeLeaf child;
            child.SetName("Scene");
            child.SetStringAttribute("id", scene);
            child.SetIntAttribute(attribute, value);
            list.mChildren.push_back(child);
        }
        record.mChildren.push_back(list);
    };
    addScenes("SceneTimes", "time", mSceneTimes);
    addScenes("SceneClicks", "clicks", mSceneClicks);
    mSession.reset();
}

GameScreens::NavRoomView* NavRoomController::NavView() const
{
    // Null when there is no view or it is not a NavRoomView.
    return dynamic_cast<GameScreens::NavRoomView*>(mView);
}

GameState::NavRoomModel* NavRoomController::GetSceneModel(const std::string& name) const
{
    const auto found = mSceneModels.find(name);
    return found == mSceneModels.end() ? nullptr : found->second.get();
}

GameState::NavRoomModel* NavRoomController::GetCurrentModel() const
{
    // Null until a scene is chosen, since the room passes no model of its own.
    return dynamic_cast<GameState::NavRoomModel*>(mModel);
}

std::vector<std::string> NavRoomController::GetActionNames() const
{
    std::vector<std::string> names;
    // Names come out in the map's key order, which is the order the hot-spot editor offers them.
    for (const auto& entry : mActionTable)
        names.push_back(entry.first);
    return names;
}

void NavRoomController::LoadRoom(std::string name)
{
    RoomController::LoadRoom(name);
    // The session is created paused before the script runs; OnViewAttached unpauses it and
    // OnViewDetached pauses it again.
    mSession = std::make_unique<GameState::Session>("NavLevelSession", "LevelSessions");
    mSession->GetRecord().SetStringAttribute("path", name);
    mSession->GetRecord().SetStringAttribute("player", GameState::ProfileDB::Instance().GetCurrentUserName());
    mSession->SetPaused(true);
    RunRoomScript(name);
}

void NavRoomController::RegisterLuaApi()
{
    RoomController::RegisterLuaApi();
    lua_State* L = mLuaState->GetLuaState();
    using Self = NavRoomController;
    LuaScript::RegisterRoomDispatchObject(L, "ParseSceneTable", this, &Self::ParseSceneTable);
    LuaScript::RegisterRoomDispatchObject(L, "ParseActionTable", this, &Self::ParseActionTable);
    // SetStartScene and SetScene bind to the same method.
    LuaScript::RegisterDispatchString(L, "SetStartScene", this, &Self::SetScene);
    LuaScript::RegisterDispatchString(L, "SetScene", this, &Self::SetScene);
    LuaScript::RegisterDispatchObjectReturnString(L, "GetScenePath", this, &Self::GetScenePath);
    LuaScript::RegisterRoomDispatchObjectObject(L, "SetAction", this, &Self::SetAction);
    LuaScript::RegisterRoomDispatchObjectObject(L, "SetHOParticles", this, &Self::SetHOParticles);
    LuaScript::RegisterRoomDispatchObjectObject(L, "ActivateHotSpot", this, &Self::ActivateHotSpot);
    LuaScript::RegisterDispatchString(L, "OpenNavStory", this, &Self::OpenNavStory);
    LuaScript::RegisterDispatchString(L, "SetLocationBug", this, &Self::SetLocationBug);
}

void NavRoomController::OnViewAttached()
{
    SetAppCursor(kNavCursorDrawnByRoom);
    if (mSession)
        mSession->SetPaused(false);
}

void NavRoomController::OnViewDetached()
{
    SetAppCursor(kCursorSystem);
    if (mSession)
        mSession->SetPaused(true);
}

void NavRoomController::OnViewCommand()
{
    if (mView)
        mView->SetModel(mModel);
}

void NavRoomController::SetCursorImage(GameState::NavRoomModel* model, int cursor)
{
    if (model)
        model->SetCursorImage(CursorImage(cursor));
}

void NavRoomController::SetScene(const std::string& name)
{
    // mCurrentScene changes even for a name that is neither loaded nor in the scene table; the
    // model and view then stay on the previous scene.
    mCurrentScene = name;
    // Forgetting the hovered spot means the next hover on the new scene counts as an entry, and no
    // leave function runs for the old scene's spot.
    mHoverIndex = -1;
    if (GameState::NavRoomModel* current = GetCurrentModel(); current && !current->IsLoading())
    {
        current->SetMessage("");
        SetCursorImage(current, GameState::HotSpot::kNone);
    }
    SetAppCursor(kNavCursorDrawnByRoom);
    if (GameState::NavRoomModel* known = GetSceneModel(name))
    {
        if (mView)
            mView->SetModel(known);
        mModel = known;
        SetCursorImage(known, GameState::HotSpot::kNone);
        CallGlobalQuietly("OnNavSceneLoaded");
    }
    else if (const auto path = mSceneTable.find(name); path != mSceneTable.end())
    {
        // The model is stored in mSceneModels before its load starts, so LoadScene finds it by
        // name when the load ends, and a second SetScene to the same name takes the known branch
        // instead of loading again.
        auto model = std::make_unique<GameState::NavRoomModel>();
        GameState::NavRoomModel* scene = model.get();
        mSceneModels[name] = std::move(model);
        scene->LoadInBackground(path->second, [this, name] { LoadScene(name); });
        if (GameScreens::NavRoomView* view = NavView())
            view->ViewCommand(0);
        mModel = scene;
        SetCursorImage(scene, GameState::HotSpot::kNone);
    }
    // "OnNavSceneLoaded" may have switched again: what follows is for the scene current now.
    if (GameState::NavRoomModel* current = GetCurrentModel())
    {
        if (GameState::HotSpotEditor* editor = current->GetHotSpotEditor())
            SetEditorActions(editor);
        SetCursorImage(current, GameState::HotSpot::kNone);
    }
}

void NavRoomController::LoadScene(const std::string& name)
{
    // Runs when a background load ends. A scene switched away from while it loaded still gets its
    // pending state and fallback path, but only the current scene gets the layout callback and the
    // look under the mouse.
    GameState::NavRoomModel* model = GetSceneModel(name);
    if (!model)
        return;
    if (model == mModel)
        RoomController::OnLayoutLoaded();
    // A caption armed by SetLocationBug starts fading in only here, when a scene's load finishes.
    if (mLocationState == kCaptionArmed)
        mLocationState = kCaptionFadingIn;
    if (const auto pending = mPendingStates.find(name); pending != mPendingStates.end())
    {
        // The entry is moved out and erased before it is applied, so SaveState from then on writes
        // the model's own state instead of the pending bytes.
        const std::vector<uint8_t> state = std::move(pending->second);
        mPendingStates.erase(pending);
        ApplyState(*model, state);
    }
    const std::string layout = model->GetLayoutPath();
    if (!layout.empty() && model->GetNavLayerPath().empty())
    {
        // A scene whose layout names no hot-spot file reads the one shipped beside the layouts;
        // without it the layout's own hot spots stay, and the path is where the editor saves.
        const std::string fallback = "navlayers/" + Lumo::GetFileName(layout, true) + ".xml";
        if (model->FileExists(fallback))
            model->SetNavLayerPath(fallback);
        else
            model->GameState::RoomModel::SetNavLayerPath(fallback);
        // Play writes no file: only the developer's scenes are written back.
        if (Lumo::DeveloperMode())
            model->SaveLayout();
    }
    CallGlobalQuietly("OnNavSceneLoaded");
    // The mouse that clicked the way here may rest on a hot spot of this scene.
    if (model == mModel)
        LookUnderStillMouse();
}

void NavRoomController::ParseSceneTable(const luabind::object& table)
{
    if (!IsType(table, LUA_TTABLE))
        return;
    // emplace keeps the first path for a name, so a later table cannot change an entry already
    // read; values that are not strings are skipped.
    for (luabind::iterator it(table), end; it != end; ++it)
    {
        const luabind::object value = *it;
        std::string key;
        if (IsLuaString(value) && KeyText(it.key(), key))
            mSceneTable.emplace(key, LuaText(value));
    }
}

void NavRoomController::ParseActionTable(const luabind::object& table)
{
    // Nil, false or an invalid object leaves the current actions untouched.
    const bool falsy = !table.is_valid() || luabind::type(table) == LUA_TNIL ||
                       (IsType(table, LUA_TBOOLEAN) && !luabind::object_cast<bool>(table));
    if (falsy)
        return;
    // Any other value clears the actions first, so a value that is not a table leaves none; only
    // function values with string or number keys are kept.
    mActionTable.clear();
    if (!IsType(table, LUA_TTABLE))
        return;
    for (luabind::iterator it(table), end; it != end; ++it)
    {
        const luabind::object value = *it;
        std::string key;
        if (IsType(value, LUA_TFUNCTION) && KeyText(it.key(), key))
            mActionTable[key] = value;
    }
}

std::string NavRoomController::GetScenePath(const luabind::object& name)
{
    if (!IsLuaString(name))
        return {};
    const std::string scene = LuaText(name);
    const auto found = mSceneTable.find(scene);
    // A name missing from the table comes back unchanged, and a value that is not a string gives
    // an empty string.
    return found == mSceneTable.end() ? scene : found->second;
}

void NavRoomController::SetAction(const luabind::object& name, const luabind::object& function)
{
    if (!IsLuaString(name) || !IsType(function, LUA_TFUNCTION))
        return;
    const std::string action = LuaText(name);
    // The C++ table is updated before the global is checked, so when Actions is not a table the
    // exception leaves the action registered here but not in Lua.
    mActionTable[action] = function;
    luabind::object actions = luabind::globals(mLuaState->GetLuaState())["Actions"];
    if (!IsType(actions, LUA_TTABLE))
        throw std::runtime_error("SetAction: the global Actions is not a table");
    actions[action] = function;
}

void NavRoomController::SetHOParticles(const luabind::object& name, const luabind::object& flag)
{
    // A loading scene's hot spots are the loading thread's.
    GameState::NavRoomModel* model = GetCurrentModel();
    if (model && !model->IsLoading() && IsLuaString(name) && IsType(flag, LUA_TBOOLEAN))
        model->SetHOParticles(LuaText(name), luabind::object_cast<bool>(flag));
}

void NavRoomController::ActivateHotSpot(const luabind::object& name, const luabind::object& flag)
{
    GameState::NavRoomModel* model = GetCurrentModel();
    // Ignored while no scene is current or it is loading, or when the arguments are not a string
    // and a boolean; nothing is kept for later.
    if (model && !model->IsLoading() && IsLuaString(name) && IsType(flag, LUA_TBOOLEAN))
        model->SetHotSpotEnabled(LuaText(name), luabind::object_cast<bool>(flag));
}

void NavRoomController::OpenNavStory(const std::string& file)
{
    // The path is lower-cased; an empty name leaves any open story as it is, and an open story is
    // released before the new one replaces it.
    const std::string path = Lumo::ToLowerCase(file);
    if (path.empty())
        return;
    if (mStory)
        mStory->Release();
    mStory = std::make_unique<GameState::StoryPagePlayer>(path);
    // Hover is off while the story is open: the scene's hover text and cursor go with it.
    if (GameState::NavRoomModel* model = GetCurrentModel(); model && !model->IsLoading())
    {
        model->SetMessage("");
        SetCursorImage(model, GameState::HotSpot::kNone);
    }
}

void NavRoomController::SetLocationBug(const std::string& textId)
{
    mLocationTextId = textId;
    // From -768 the fade-in needs (255 + 768) / 5 = 204.6 units of delta to reach full, and
    // DrawOverlay clamps alpha to 0 for the first 768 / 5 = 153.6 of them, so the caption shows
    // only late in the fade.
    mLocationValue = -768.0f;
    mLocationState = kCaptionArmed;
}

void NavRoomController::SetEditorActions(GameState::HotSpotEditor* editor)
{
    if (editor)
        editor->SetActionList(GetActionNames());
}

std::string NavRoomController::HoverMessage(int cursor, const std::string& text) const
{
    switch (cursor)
    {
    case GameState::HotSpot::kLeft:
    case GameState::HotSpot::kRight:
    case GameState::HotSpot::kUp:
    case GameState::HotSpot::kDown:
    case GameState::HotSpot::kBack:
    case GameState::HotSpot::kForward:
        // With the default words a direction spot over Hall reads Go Hall, and an interact spot
        // with a selected Key over Door reads Use Key On Door.
        return GetText("GO_DIRECTIVE", "Go") + " " + text;
    case GameState::HotSpot::kPickup:
        return GetText("PICKUP_DIRECTIVE", "Pickup") + " " + text;
    case GameState::HotSpot::kInteract:
    {
        const std::string use = GetText("USE_DIRECTIVE", "Use");
        Lumo::GameServices* services = Lumo::GetGameServices();
        if (services && services->AnySelected())
            return use + " " + services->GetSelectedItemName() + " " + GetText("ON_DIRECTIVE", "On") + " " + text;
        return use + " " + text;
    }
    default:
        // Any other cursor shows the text alone.
        return text;
    }
}

void NavRoomController::CallTableFunction(const std::map<std::string, luabind::object>& table, const std::string& action)
{
    const auto found = table.find(action);
    if (found == table.end())
        return;
    // A copy: the function may replace the table it came from.
    const luabind::object function = found->second;
    CallFunctionQuietly(function);
}

void NavRoomController::OnMouseMove(int x, int y)
{
    RoomController::OnMouseMove(x, y);
    UpdateHover(x, y);
}

void NavRoomController::OnMouseLeave()
{
    GameState::NavRoomModel* model = GetCurrentModel();
    // Leaving the view clears the hover as if the mouse were over no spot, so the leave function
    // of the spot it was on runs.
    if (!mStory && model && !model->IsLoading())
        Hover(*model, -1);
}

void NavRoomController::LookUnderStillMouse()
{
    Lumo::Point mouse;
    // Needs a view with the mouse over it and a known position; the screen position is turned into
    // view coordinates before the hit test.
    if (!mView || !mView->mIsOver || !GameTheater::MousePosition(mouse))
        return;
    const Lumo::Point origin = mView->GetAbsolutePosition();
    UpdateHover(mouse.mX - origin.mX, mouse.mY - origin.mY);
}

void NavRoomController::UpdateHover(int x, int y)
{
    GameState::NavRoomModel* model = GetCurrentModel();
    if (!mStory && model && !model->IsLoading())
        Hover(*model, model->HotSpotAt(x, y));
}

void NavRoomController::Hover(GameState::NavRoomModel& model, int index)
{
    const std::vector<GameState::HotSpot>& spots = model.GetHotSpots();
    auto valid = [&spots](int i) { return i >= 0 && i < static_cast<int>(spots.size()); };
    if (!valid(index))
    {
        // The message and cursor are cleared only when a spot was hovered, so moves over empty
        // ground do not clear them again and again.
        if (mHoverIndex >= 0)
        {
            model.SetMessage("");
            SetCursorImage(&model, GameState::HotSpot::kNone);
        }
    }
    else
    {
        const GameState::HotSpot& spot = spots[static_cast<size_t>(index)];
        // The message is cleared before the cursor changes and set again only for a spot with
        // text, so a spot without text shows no line.
        model.SetMessage("");
        SetCursorImage(&model, spot.mCursor);
        if (!spot.mMouseOverText.empty())
            model.SetMessage(HoverMessage(spot.mCursor, spot.mMouseOverText));
    }
    // Back on the scene from a control that showed a system pointer of its own (a button's hand,
    // then the arrow), the scene's pointer stands again; the pause screen keeps the system's.
    if (Lumo::gLumoApp && Lumo::gLumoApp->GetCursor() != kNavCursorDrawnByRoom && !GamePaused())
        SetAppCursor(kNavCursorDrawnByRoom);
    // The same spot again ends here, so the sound and the enter function run once per entry.
    if (index == mHoverIndex)
        return;
    // Settled before the script runs: its functions may switch the scene.
    const std::string left = valid(mHoverIndex) ? spots[static_cast<size_t>(mHoverIndex)].mAction : std::string();
    const bool wasValid = valid(mHoverIndex);
    const std::string entered = valid(index) ? spots[static_cast<size_t>(index)].mAction : std::string();
    mHoverIndex = index;
    // The leave function runs before the enter function, each with the action read before either
    // ran.
    if (wasValid)
        CallTableFunction(mMouseLeaveTable, left);
    if (index >= 0)
    {
        PlayNavSound(SOUND_NAV_MOUSE_OVER_HOTSPOT);
        CallTableFunction(mMouseEnterTable, entered);
    }
}

void NavRoomController::OnMouseUp(int x, int y, int button, int clicks)
{
    RoomController::OnMouseUp(x, y, button, clicks);
    // While a story is open a click only turns its page: it is not counted and reaches no hot
    // spot.
    if (mStory)
    {
        mStory->NextPage();
        return;
    }
    // Clicks count for the current scene even when the scene is loading or nothing is hit.
    if (!mCurrentScene.empty())
        ++mSceneClicks[mCurrentScene];
    GameState::NavRoomModel* model = GetCurrentModel();
    if (!model || model->IsLoading())
        return;
    // An empty action means no hot spot was hit; an action with no function in mActionTable still
    // plays the click sound.
    const std::string action = model->GetActionAt(x, y);
    if (action.empty())
        return;
    PlayNavSound(SOUND_NAV_MOUSE_CLICK_HOTSPOT);
    CallTableFunction(mActionTable, action);
    // The action may have switched the hot spot off, enabled another in its place or taken the
    // selected item away: the line at the top and the pointer say what a click does now, not what
    // the last one did.
    UpdateHover(x, y);
}

void NavRoomController::Update()
{
    RoomController::Update();
    // Time counts in steps of 100 ticks: the scene current on each hundredth tick gets one more.
    if (mTickCount % 100 == 0 && !mCurrentScene.empty())
        ++mSceneTimes[mCurrentScene];
}

void NavRoomController::UpdateFraction(float delta)
{
    RoomController::UpdateFraction(delta);
    if (mStory)
    {
        // A finished story is released, the script is told, and hover is looked up again, since it
        // was off while the story was open.
        if (mStory->IsFinished())
        {
            mStory->Release();
            mStory.reset();
            CallGlobalQuietly("OnNavStoryFinished");
            LookUnderStillMouse();
        }
        else
        {
            mStory->Update(delta);
        }
    }
    // Fade-in adds 5 per unit of delta up to 255; holding spends 255 units of delta counting down;
    // fade-out then drops from 255 at 5 per unit, 51 units, and the caption goes idle.
    switch (mLocationState)
    {
    case kCaptionFadingIn:
        mLocationValue += 5.0f * delta;
        if (mLocationValue >= 255.0f)
        {
            mLocationValue = 255.0f;
            mLocationState = kCaptionHolding;
        }
        break;
    case kCaptionHolding:
        mLocationValue -= delta;
        if (mLocationValue <= 0.0f)
        {
            mLocationState = kCaptionFadingOut;
            mLocationValue = 255.0f;
        }
        break;
    case kCaptionFadingOut:
        mLocationValue -= 5.0f * delta;
        if (mLocationValue <= 0.0f)
        {
            mLocationValue = 0.0f;
            mLocationState = kCaptionIdle;
        }
        break;
    default:
        break;
    }
}

void NavRoomController::Draw(Lumo::Graphics* g)
{
    if (FONT_PROFILE)
        g->SetFont(FONT_PROFILE);
    if (mStory)
        mStory->Draw(g);
}

void NavRoomController::DrawOverlay(Lumo::Graphics* g)
{
    if (FONT_PROFILE)
        g->SetFont(FONT_PROFILE);
    // An unset id, or an id whose text is empty, draws nothing; so does an idle or armed caption.
    const std::string text = mLocationTextId.empty() ? std::string() : GetText(mLocationTextId, "");
    if (text.empty())
        return;
    int alpha = 0;
    if (mLocationState == kCaptionFadingIn || mLocationState == kCaptionFadingOut)
        alpha = std::clamp(static_cast<int>(mLocationValue), 0, 255);
    else if (mLocationState == kCaptionHolding)
        alpha = 255;
    else
        return;
    const int width = Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 1024;
    const int height = 768 - (Lumo::gLumoApp ? Lumo::gLumoApp->mHeight : 768);
    // Over the open drawer the caption would hide what it holds: it stands above it then.
    int top = kCaptionTop;
    // With a font, the caption rises so that it ends kCaptionGap plus one pixel above the drawer:
    // with the drawer's top at 600 and 40 pixels of text, top becomes min(660, 600 - 6 - 1 - 40) =
    // 553.
    if (g->GetFont())
        top = std::min(top, DrawerTop() - kCaptionGap - 1 - g->GetWordWrappedHeight(width, text, -1));
    Lumo::GraphicsStateScope scope(g);
    // A black copy one pixel right and down is drawn first as a shadow, and the white text goes
    // over it at the same alpha.
    g->SetColor(Lumo::Color(0, 0, 0, alpha));
    g->WriteWordWrapped(Lumo::Rect(1, top + 1, width, height), text, -1, -1);
    g->SetColor(Lumo::Color(255, 255, 255, alpha));
    g->WriteWordWrapped(Lumo::Rect(0, top, width, height), text, -1, -1);
}

int NavRoomController::DrawerTop() const
{
    Lumo::GameServices* services = Lumo::GetGameServices();
    GameScreens::GameView* view = services ? services->GetGameView() : nullptr;
    GameScreens::GameHUD* hud = view ? view->GetHUD() : nullptr;
    GameScreens::DrawerWidget* drawer = hud ? hud->GetDrawer() : nullptr;
    // Any missing link from the services to the drawer gives kCoversNothing.
    return drawer ? drawer->CoveredTop() : GameScreens::DrawerWidget::kCoversNothing;
}

void NavRoomController::SaveState(Lumo::Buffer* buffer)
{
    if (!buffer)
        return;
    // The current scene's section comes before the scene sections, so on load SetScene runs first
    // and the sections after it find that scene's model created, and possibly loading, or go to
    // pending.
    SaveScriptState(buffer);
    if (mModel)
    {
        // The loop finds the current model's name; a current model that is not in mSceneModels
        // gets no current-scene section.
        for (const auto& [name, model] : mSceneModels)
        {
            if (model.get() != mModel)
                continue;
            buffer->WriteLong(kTagCurrentScene);
            buffer->WriteString(name);
        }
    }
    for (const auto& [name, model] : mSceneModels)
    {
        // A scene still loading, or loaded but not yet visited since the state was read, has
        // no played state of its own: its pending state, written below, is the one (once).
        if (model->IsLoading() || mPendingStates.count(name) != 0)
            continue;
        buffer->WriteLong(kTagScene);
        buffer->WriteString(name);
        model->SaveState(buffer);
    }
    // Pending states are written back as they were read, so a scene not visited since a load keeps
    // its state through a further save.
    for (const auto& [name, state] : mPendingStates)
    {
        buffer->WriteLong(kTagScene);
        buffer->WriteString(name);
        buffer->WriteByteVector(state);
    }
    buffer->WriteLong(kTagEnd);
}

void NavRoomController::LoadState(Lumo::Buffer* buffer)
{
    // After the sections are read the script is told a scene is loaded, even when the current one
    // is still loading.
    RoomController::LoadState(buffer);
    CallGlobalQuietly("OnNavSceneLoaded");
}

void NavRoomController::LoadStateSection(int tag, Lumo::Buffer* buffer)
{
    if (!buffer)
        return;
    std::string name;
    if (tag == kTagCurrentScene)
    {
        // SetScene runs as soon as this section is read, so the scene sections after it find the
        // model it creates.
        if (GameState::ReadSectionString(*buffer, name))
            SetScene(name);
        return;
    }
    if (tag != kTagScene || !GameState::ReadSectionString(*buffer, name))
        return;
    std::vector<uint8_t> bytes;
    // The bytes are read whether they are applied or kept, so the buffer stays aligned for the
    // next section.
    buffer->ReadByteVector(bytes);
    GameState::NavRoomModel* model = GetSceneModel(name);
    // A scene not yet created, or still loading, keeps its bytes until LoadScene applies them;
    // emplace keeps the first entry if a name repeats.
    if (!model || model->IsLoading())
    {
        mPendingStates.emplace(name, std::move(bytes));
        return;
    }
    ApplyState(*model, bytes);
}

void NavRoomController::OnRoomActivated(std::string message)
{
    // An empty message calls nothing; any other message is called as a global script function.
    if (!message.empty())
        CallGlobalQuietly(message);
}
} // namespace GamePlay
