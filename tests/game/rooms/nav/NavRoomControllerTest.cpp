#include "../RoomTestSupport.h"

#include "framework/base/util/Buffer.h"
#include "game/base/GameResources.h"
#include "game/base/StatsManager.h"
#include "game/base/StoryPagePlayer.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/nav/HotSpotEditor.h"
#include "game/rooms/nav/NavGameRoom.h"
#include "game/rooms/nav/NavRoomController.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "game/rooms/nav/NavRoomView.h"

#include <lua.h>

#include <filesystem>
#include <random>

namespace
{
using GamePlay::NavRoomController;
using GameScreens::NavGameRoom;
using GameState::NavRoomModel;

// A rectangular hot spot of the file.
std::string Spot(const std::string& action, const std::string& text, const std::string& cursor, int x, int y, int w = 40,
                 int h = 40)
{
    auto point = [](int px, int py) {
        return "<Point x=\"" + std::to_string(px) + "\" y=\"" + std::to_string(py) + "\"/>";
    };
    return "<HotSpot action=\"" + action + "\" mouseover_text=\"" + text + "\" cursor=\"" + cursor + "\">" + point(x, y) +
           point(x + w, y) + point(x + w, y + h) + point(x, y + h) + "</HotSpot>";
}

// The master logic's inventory selection, as the hover text reads it.
class SelectingServices : public RoomTest::FakeServices
{
public:
    bool AnySelected() override { return !mSelected.empty(); }
    std::string GetSelectedItemName() override { return mSelected; }
    std::string mSelected;
};

class NavRoomControllerTest : public RoomTest::RoomFixture
{
protected:
    NavRoomControllerTest()
    {
        mApp.mPictures["images/bg"] = {1024, 768, 0xFF203040};
        mApp.mPictures["images/box"] = {40, 40, 0xFF00FF00};
        Lumo::Image** cursors[] = {&IMAGE_CURSOR_POINTER, &IMAGE_CURSOR_LEFT,     &IMAGE_CURSOR_RIGHT,
                                   &IMAGE_CURSOR_UP,      &IMAGE_CURSOR_DOWN,     &IMAGE_CURSOR_BACK,
                                   &IMAGE_CURSOR_FORWARD, &IMAGE_CURSOR_PICKUP,   &IMAGE_CURSOR_INTERACT,
                                   &IMAGE_CURSOR_DISABLED};
        for (int i = 0; i < 10; ++i)
        {
            mCursors[i] = std::make_unique<Lumo::MemoryImage>(nullptr);
            *cursors[i] = mCursors[i].get();
        }
        SOUND_NAV_MOUSE_OVER_HOTSPOT = 71;
        SOUND_NAV_MOUSE_CLICK_HOTSPOT = 72;
    }
    ~NavRoomControllerTest() override
    {
        Manager().RemoveAllWidgets(false, false);
        mRooms.clear();
        for (Lumo::Image** cursor : {&IMAGE_CURSOR_POINTER, &IMAGE_CURSOR_LEFT, &IMAGE_CURSOR_RIGHT, &IMAGE_CURSOR_UP,
                                     &IMAGE_CURSOR_DOWN, &IMAGE_CURSOR_BACK, &IMAGE_CURSOR_FORWARD, &IMAGE_CURSOR_PICKUP,
                                     &IMAGE_CURSOR_INTERACT, &IMAGE_CURSOR_DISABLED})
            *cursor = nullptr;
        SOUND_NAV_MOUSE_OVER_HOTSPOT = 0;
        SOUND_NAV_MOUSE_CLICK_HOTSPOT = 0;
        GameState::StatsManager::Release();
    }

    // A scene's layout, its hot spots in a file the layout names; the layout's path.
    std::string Scene(const std::string& name, const std::string& spots, const std::string& objects = "")
    {
        const std::string layer = Write(name + "_spots.xml", "<NavLayer><HotSpots>" + spots + "</HotSpots></NavLayer>");
        return Write(name + ".xml", RoomTest::Layout(objects, " background_path=\"images/bg\" navlayer_path=\"" + layer + "\""));
    }

    // A room running the script, in the widget tree (so the view's fade runs with the updates);
    // each room has a file of its own unless named.
    NavGameRoom& Room(const std::string& script, std::string name = "")
    {
        if (name.empty())
            name = "level" + std::to_string(mRooms.size());
        Write(name + ".lua", "log = ''\nfunction Log(s) log = log .. s .. ';' end\n" + script);
        mRooms.push_back(std::make_unique<NavGameRoom>());
        NavGameRoom& room = *mRooms.back();
        room.LoadRoom(mFolder / name);
        Manager().AddWidget(&room);
        return room;
    }
    static NavRoomController& Controller(NavGameRoom& room) { return *static_cast<NavRoomController*>(room.GetController()); }
    // Ticks until the current scene has loaded and its completion has run.
    void Loaded(NavGameRoom& room)
    {
        ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(Controller(room).GetCurrentModel()));
        Step();
    }
    // A global of the room's script as text ("" for nil).
    static std::string Global(NavGameRoom& room, const char* name)
    {
        lua_State* L = Controller(room).GetLuaState().GetLuaState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string result = text ? text : "";
        lua_pop(L, 1);
        return result;
    }
    // The script's log since the last call.
    static std::string TakeLog(NavGameRoom& room)
    {
        const std::string log = Global(room, "log");
        Controller(room).GetLuaState().RunString("log = ''");
        return log;
    }
    static std::string Message(NavGameRoom& room) { return Controller(room).GetCurrentModel()->GetBannerText(); }
    std::string Paths(const std::map<std::string, std::string>& scenes)
    {
        std::string table = "ParseSceneTable{";
        for (const auto& [name, path] : scenes)
            table += name + " = '" + path + "', ";
        return table + "}\n";
    }

    std::unique_ptr<Lumo::MemoryImage> mCursors[10];
    std::vector<std::unique_ptr<NavGameRoom>> mRooms;
};
} // namespace

// One scene with a hot spot of every cursor word in a row, 50 pixels apart, and a last one
// without a text; the script logs the enter and leave functions of two of them.
TEST_F(NavRoomControllerTest, HoverShowsTheCursorAndTextAndCallsLeaveBeforeEnter)
{
    const char* words[] = {"none", "LEFT", "Right", "up", "down", "back", "forward", "pickup", "interact", "disabled"};
    std::string spots;
    for (int i = 0; i < 10; ++i)
        spots += Spot("act" + std::to_string(i), "T", words[i], i * 50, 100);
    spots += Spot("quiet", "", "left", 600, 100);
    SelectingServices services;
    NavGameRoom& room = Room(Paths({{"hall", Scene("hall", spots)}}) +
                             "SetMouseEnterTable{ act1 = function() Log('enter 1') end, act2 = function() Log('enter 2') end }\n"
                             "SetMouseLeaveTable{ act1 = function() Log('leave 1') end, act2 = function() Log('leave 2') end }\n"
                             "SetStartScene('hall')\n");
    NavRoomController& c = Controller(room);
    ASSERT_NO_FATAL_FAILURE(Loaded(room));
    NavRoomModel& model = *c.GetCurrentModel();
    struct Case
    {
        int spot;
        const char* selected;
        const char* message;
    };
    const Case cases[] = {{0, "", "T"},           {1, "", "Go T"},         {2, "", "Go T"},         {3, "", "Go T"},
                          {4, "", "Go T"},        {5, "", "Go T"},         {6, "", "Go T"},         {7, "", "Pickup T"},
                          {8, "", "Use T"},       {8, "Crowbar", "Use Crowbar On T"},               {9, "", "T"}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.spot);
        services.mSelected = k.selected;
        c.OnMouseMove(k.spot * 50 + 20, 120);
        EXPECT_EQ(k.message, Message(room));
        EXPECT_EQ(mCursors[k.spot].get(), model.GetCursorImage());
        EXPECT_EQ(k.spot, c.GetHoverIndex());
    }
    c.OnMouseMove(9 * 50 + 20, 500);
    EXPECT_EQ("", Message(room));
    EXPECT_EQ(IMAGE_CURSOR_POINTER, model.GetCursorImage());
    // A hot spot without a text shows its cursor and no text.
    c.OnMouseMove(620, 120);
    EXPECT_EQ(IMAGE_CURSOR_LEFT, model.GetCursorImage());
    EXPECT_EQ("", Message(room));

    // Straight from one hot spot to the next: leave, the hover sound, enter; within it nothing.
    c.OnMouseMove(70, 120);
    TakeLog(room);
    mApp.mSamples.clear();
    c.OnMouseMove(120, 120);
    c.OnMouseMove(125, 125);
    EXPECT_EQ("leave 1;enter 2;", TakeLog(room));
    EXPECT_EQ(std::vector<int>{71}, mApp.mSamples);
    // Leaving for the empty scene clears the text once; moving on there does nothing more.
    c.OnMouseMove(120, 400);
    model.SetMessage("kept");
    c.OnMouseMove(130, 400);
    EXPECT_EQ("leave 2;", TakeLog(room));
    EXPECT_EQ("kept", Message(room));
}

// The view keeps the old scene through six darkening steps, takes the new one at the darkest
// and lightens in six more; a scene already loaded comes back at once, without a fade. The hot
// spot under the mouse is forgotten with the scene.
TEST_F(NavRoomControllerTest, SceneSwitchesFadeOnceAndForgetTheHoveredHotSpot)
{
    NavGameRoom& room = Room(Paths({{"a", Scene("a", Spot("ina", "A", "left", 0, 0))},
                                    {"b", Scene("b", Spot("inb", "B", "right", 0, 0) + Spot("other", "O", "up", 100, 0))}}) +
                             "SetMouseEnterTable{ ina = function() Log('enter a') end, inb = function() Log('enter b') end }\n"
                             "SetMouseLeaveTable{ ina = function() Log('leave a') end, inb = function() Log('leave b') end }\n"
                             "function OnNavSceneLoaded() Log('loaded') end\n"
                             "SetStartScene('a')\n");
    NavRoomController& c = Controller(room);
    auto& view = *static_cast<GameScreens::NavRoomView*>(room.GetView());
    ASSERT_NO_FATAL_FAILURE(Loaded(room));
    Step(70);
    TakeLog(room);
    NavRoomModel* a = c.GetSceneModel("a");
    EXPECT_EQ(a, view.GetModel());
    EXPECT_FALSE(view.IsFading());

    c.SetScene("b");
    NavRoomModel* b = c.GetSceneModel("b");
    ASSERT_NE(nullptr, b);
    std::vector<int> levels;
    int level = view.GetFadeLevel();
    GameState::RoomModel* shownAtDarkest = nullptr;
    for (int tick = 0; tick < 60 && (view.IsFading() || levels.empty()); ++tick)
    {
        ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(b));
        Step();
        if (level != view.GetFadeLevel())
        {
            level = view.GetFadeLevel();
            levels.push_back(level);
            if (view.GetFadeLevel() == 265)
                shownAtDarkest = view.GetModel();
        }
    }
    EXPECT_EQ((std::vector<int>{45, 90, 135, 180, 225, 265, 220, 175, 130, 85, 40, 0}), levels);
    EXPECT_EQ(b, shownAtDarkest);
    EXPECT_EQ("loaded;", TakeLog(room));

    // Back to the loaded scene: at once, no fade, loaded again.
    c.OnMouseMove(10, 10);
    EXPECT_EQ("enter b;", TakeLog(room));
    c.SetScene("a");
    EXPECT_EQ(a, view.GetModel());
    EXPECT_FALSE(view.IsFading());
    EXPECT_EQ("loaded;", TakeLog(room));
    // In the new scene the same index is a new hot spot: entering it calls its enter function,
    // and nothing calls the leave function of the scene before.
    c.OnMouseMove(10, 10);
    EXPECT_EQ("enter a;", TakeLog(room));
    c.SetScene("b");
    c.OnMouseMove(500, 500);
    EXPECT_EQ("loaded;", TakeLog(room));
    // An unknown scene changes only the name.
    c.SetScene("nowhere");
    EXPECT_EQ("nowhere", c.GetCurrentScene());
    EXPECT_EQ(b, c.GetCurrentModel());
}

// Clicks run the hot spot's action and count for the scene; while a story is open they only
// turn its pages. A second story replaces the first without its callback; the one that finishes
// calls "OnNavStoryFinished" once.
TEST_F(NavRoomControllerTest, ClicksRunActionsOrTurnStoryPages)
{
    const std::string story = Write("story.xml", "<Display><Layer name=\"Background\"/><Layer name=\"Page1\"/></Display>");
    NavGameRoom& room = Room(Paths({{"hall", Scene("hall", Spot("Knock", "door", "interact", 0, 0))}}) +
                             "ParseActionTable{ Knock = function() Log('knock') end, [7] = function() end, bad = 'x' }\n"
                             "function OnNavStoryFinished() Log('finished') end\n"
                             "SetStartScene('hall')\n");
    NavRoomController& c = Controller(room);
    ASSERT_NO_FATAL_FAILURE(Loaded(room));
    EXPECT_EQ((std::vector<std::string>{"7", "Knock"}), c.GetActionNames());
    // The editor is handed the action names in name order.
    EXPECT_EQ(c.GetActionNames(), c.GetCurrentModel()->GetHotSpotEditor()->GetActionList());
    c.OnMouseMove(10, 10);
    mApp.mSamples.clear();
    c.OnMouseUp(10, 10, 0, 1);
    c.OnMouseUp(500, 500, 0, 1);
    EXPECT_EQ("knock;", TakeLog(room));
    EXPECT_EQ(std::vector<int>{72}, mApp.mSamples);

    c.OpenNavStory(story);
    GameState::StoryPagePlayer* first = c.GetStory();
    c.OpenNavStory(story);
    EXPECT_NE(first, c.GetStory());
    c.OnMouseUp(10, 10, 0, 1);
    EXPECT_EQ("", TakeLog(room));
    EXPECT_EQ(2, c.GetStory()->GetState());
    Step(40);
    EXPECT_EQ(nullptr, c.GetStory());
    EXPECT_EQ("finished;", TakeLog(room));

    // Seconds per scene from the update count, clicks per scene, in the room's record.
    Step(200);
    EXPECT_EQ(2, c.GetSceneClicks().at("hall"));
    const int seconds = c.GetSceneTimes().at("hall");
    EXPECT_EQ(c.GetTickCount() / 100, seconds);
    Manager().RemoveAllWidgets(false, false);
    mRooms.clear();
    GameState::XMLTreeLeaf* sessions = GameState::StatsManager::Instance().FindChild("LevelSessions");
    ASSERT_NE(nullptr, sessions);
    const GameState::XMLTreeLeaf& record = sessions->mChildren.back();
    EXPECT_EQ("NavLevelSession", record.GetName());
    ASSERT_EQ(2u, record.mChildren.size());
    EXPECT_EQ("SceneTimes", record.mChildren[0].GetName());
    EXPECT_EQ(seconds, record.mChildren[0].mChildren.at(0).GetIntAttribute("time", -1));
    EXPECT_EQ("SceneClicks", record.mChildren[1].GetName());
    EXPECT_EQ("hall", record.mChildren[1].mChildren.at(0).GetStringAttribute("id", ""));
    EXPECT_EQ(2, record.mChildren[1].mChildren.at(0).GetIntAttribute("clicks", -1));
}

// What a click's action changed shows at once under the still pointer: a hot spot it switched
// off leaves no text, one it switched on in its place gives its own, and the selected item it
// used up is no longer named.
TEST_F(NavRoomControllerTest, TheTextUnderAStillPointerFollowsWhatTheClickChanged)
{
    SelectingServices services;
    NavGameRoom& room = Room(Paths({{"yard", Scene("yard", Spot("Take", "a crowbar", "pickup", 0, 0) +
                                                               Spot("Open", "the gate", "interact", 100, 0) +
                                                               Spot("Enter", "into the archive", "forward", 100, 0))}}) +
                             "ParseActionTable{\n"
                             "  Take = function() ActivateHotSpot('Take', false) end,\n"
                             "  Open = function() ActivateHotSpot('Open', false); ActivateHotSpot('Enter', true) end,\n"
                             "}\n"
                             "SetStartScene('yard')\n");
    NavRoomController& c = Controller(room);
    ASSERT_NO_FATAL_FAILURE(Loaded(room));
    c.GetLuaState().RunString("ActivateHotSpot('Enter', false)");
    NavRoomModel& model = *c.GetCurrentModel();

    c.OnMouseMove(20, 20);
    EXPECT_EQ("Pickup a crowbar", Message(room));
    c.OnMouseUp(20, 20, 0, 1);
    EXPECT_EQ("", Message(room));
    EXPECT_EQ(IMAGE_CURSOR_POINTER, model.GetCursorImage());
    EXPECT_EQ(-1, c.GetHoverIndex());

    services.mSelected = "Crowbar";
    c.OnMouseMove(120, 20);
    EXPECT_EQ("Use Crowbar On the gate", Message(room));
    services.mSelected = "";
    c.OnMouseUp(120, 20, 0, 1);
    EXPECT_EQ("Go into the archive", Message(room));
    EXPECT_EQ(IMAGE_CURSOR_FORWARD, model.GetCursorImage());
}

// A story closing or a scene coming under a still pointer: the line at the top and the pointer
// tell what stands under it now, not what stood there before.
TEST_F(NavRoomControllerTest, WhatComesUnderAStillPointerShowsAtOnce)
{
    const std::string story = Write("story.xml", "<Display><Layer name=\"Background\"/><Layer name=\"Page1\"/></Display>");
    NavGameRoom& room = Room(Paths({{"lane", Scene("lane", Spot("ReadSign", "the old signpost", "interact", 0, 0) +
                                                               Spot("GoGate", "to the gate", "forward", 100, 0))},
                                    {"gate", Scene("gate", Spot("GoLane", "back to the lane", "back", 100, 0))}}) +
                             "ParseActionTable{\n"
                             "  ReadSign = function() OpenNavStory('" + story + "') end,\n"
                             "  GoGate = function() SetScene('gate') end,\n"
                             "  GoLane = function() SetScene('lane') end,\n"
                             "}\n"
                             "SetStartScene('lane')\n");
    NavRoomController& c = Controller(room);
    ASSERT_NO_FATAL_FAILURE(Loaded(room));
    auto click = [&](int x, int y) {
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    };
    auto expectHover = [&](const char* scene, const char* message, Lumo::Image* cursor) {
        EXPECT_EQ(scene, c.GetCurrentScene());
        EXPECT_EQ(message, Message(room));
        EXPECT_EQ(cursor, c.GetCurrentModel()->GetCursorImage());
    };
    click(20, 20);
    ASSERT_NE(nullptr, c.GetStory());
    EXPECT_EQ("", Message(room)) << "no hover while the story is open";
    click(120, 20);
    Step(40);
    ASSERT_EQ(nullptr, c.GetStory());
    {
        SCOPED_TRACE("the story closed");
        expectHover("lane", "Go to the gate", IMAGE_CURSOR_FORWARD);
    }
    click(120, 20);
    ASSERT_NO_FATAL_FAILURE(Loaded(room));
    {
        SCOPED_TRACE("a scene loaded");
        expectHover("gate", "Go back to the lane", IMAGE_CURSOR_BACK);
    }
    click(120, 20);
    {
        SCOPED_TRACE("a scene shown again");
        expectHover("lane", "Go to the gate", IMAGE_CURSOR_FORWARD);
    }
}

// Straight from a hot spot onto a control lying over the scene (the HUD's, a dialog's): no hot
// spot is under the pointer there, so its text, its cursor and its hover go; back on the scene
// they come again.
TEST_F(NavRoomControllerTest, APointerGoneOffTheSceneOntoAControlLeavesNoHoverBehind)
{
    NavGameRoom& room = Room(Paths({{"hall", Scene("hall", Spot("GoYard", "to the yard", "right", 100, 600, 100, 100))}}) +
                             "SetMouseLeaveTable{ GoYard = function() Log('leave') end }\n"
                             "SetStartScene('hall')\n");
    NavRoomController& c = Controller(room);
    ASSERT_NO_FATAL_FAILURE(Loaded(room));
    NavRoomModel& model = *c.GetCurrentModel();
    Lumo::Widget control;
    control.Resize(150, 650, 100, 60);
    Manager().AddWidget(&control);

    Manager().MouseMove(120, 660);
    ASSERT_EQ("Go to the yard", Message(room));
    Manager().MouseMove(160, 660);
    EXPECT_EQ("", Message(room));
    EXPECT_EQ(IMAGE_CURSOR_POINTER, model.GetCursorImage());
    EXPECT_EQ(-1, c.GetHoverIndex());
    EXPECT_EQ("leave;", TakeLog(room));
    Manager().MouseMove(120, 660);
    EXPECT_EQ("Go to the yard", Message(room));
    EXPECT_EQ(IMAGE_CURSOR_RIGHT, model.GetCursorImage());
    Manager().RemoveWidget(&control);
}

// The caption waits for the next scene load, stays invisible 153 ticks, is fully shown at the
// 205th, holds 255 ticks and fades out over 51.
TEST_F(NavRoomControllerTest, TheLocationCaptionFollowsItsTimings)
{
    NavGameRoom& room = Room(Paths({{"hall", Scene("hall", "")}}) + "SetLocationBug('LOC')\nSetStartScene('hall')\n");
    NavRoomController& c = Controller(room);
    EXPECT_EQ(NavRoomController::kCaptionArmed, c.GetLocationState());
    // The first update completes the load, which starts the caption, and moves it on.
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(c.GetCurrentModel()));
    int firstVisible = -1, shown = -1, holdEnd = -1, gone = -1;
    for (int tick = 1; tick <= 800 && gone < 0; ++tick)
    {
        c.UpdateFraction(1.0f);
        if (firstVisible < 0 && c.GetLocationValue() >= 0.0f)
            firstVisible = tick;
        if (shown < 0 && c.GetLocationState() == NavRoomController::kCaptionHolding)
            shown = tick;
        if (holdEnd < 0 && c.GetLocationState() == NavRoomController::kCaptionFadingOut)
            holdEnd = tick;
        if (c.GetLocationState() == NavRoomController::kCaptionIdle)
            gone = tick;
    }
    EXPECT_EQ(154, firstVisible);
    EXPECT_EQ(205, shown);
    EXPECT_EQ(205 + 255, holdEnd);
    EXPECT_EQ(205 + 255 + 51, gone);
}

// Over the open drawer the caption would hide what it holds (an item's icon): it stands above the
// drawer then, and in its place while the drawer is down.
TEST_F(NavRoomControllerTest, TheLocationCaptionStandsClearOfTheOpenDrawer)
{
    class ViewServices : public RoomTest::FakeServices
    {
    public:
        GameScreens::GameView* GetGameView() override { return mView; }
        GameScreens::GameView* mView = nullptr;
    };
    LumoTest::FixedFont font(8);
    struct Bound
    {
        Lumo::Font* mSaved = FONT_PROFILE;
        ~Bound() { FONT_PROFILE = mSaved; }
    } bound;
    FONT_PROFILE = &font;
    mApp.SetString("LOC", "Quarry Lane, at dusk");
    GameState::MasterGameState state;
    GameScreens::GameView view(&state);
    ViewServices services;
    services.mView = &view;
    NavGameRoom& room = Room(Paths({{"hall", Scene("hall", "")}}) + "SetLocationBug('LOC')\nSetStartScene('hall')\n");
    NavRoomController& c = Controller(room);
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(c.GetCurrentModel()));
    for (int tick = 0; tick < 300 && c.GetLocationState() != NavRoomController::kCaptionHolding; ++tick)
        c.UpdateFraction(1.0f);
    ASSERT_EQ(NavRoomController::kCaptionHolding, c.GetLocationState());
    // The rows the caption's letters and their shadow cover, from the baselines of the last two
    // draws (measuring the text records draws too).
    auto captionRows = [&] {
        font.mDraws.clear();
        Lumo::MemoryImage screen(nullptr);
        screen.Create(1024, 768);
        Lumo::Graphics g(&screen);
        c.DrawOverlay(&g);
        std::pair<int, int> rows{1 << 20, -1};
        const size_t count = font.mDraws.size();
        for (size_t i = count < 2 ? 0 : count - 2; i < count; ++i)
        {
            const LumoTest::FixedFont::Draw& draw = font.mDraws[i];
            rows.first = std::min(rows.first, draw.mY - (font.GetAscent() - font.GetAscentPadding()));
            rows.second = std::max(rows.second, draw.mY + font.GetHeight() - font.GetAscent());
        }
        return rows;
    };
    GameScreens::DrawerWidget& drawer = *view.GetHUD()->GetDrawer();
    ASSERT_FALSE(drawer.IsOpen());
    EXPECT_EQ(660, captionRows().first) << "in its place over the closed drawer";

    view.ShowHUDInventoryMode();
    drawer.OpenInventory();
    for (int update = 0; update < 30 && !drawer.IsOpen(); ++update)
        drawer.Update();
    ASSERT_TRUE(drawer.IsOpen());
    const std::pair<int, int> rows = captionRows();
    EXPECT_GT(rows.second, rows.first) << "the caption is drawn";
    EXPECT_LT(rows.second, drawer.GetAbsolutePosition().mY);
    EXPECT_GE(rows.first, 0);
}

// Saved, continued and saved again, one of the saves while the scenes still load: the scene the
// player stood in, every scene's objects and the script's own state come back each time.
TEST_F(NavRoomControllerTest, StateSurvivesSaveAndContinueRoundsAndASaveMidLoad)
{
    const std::string script =
        Paths({{"a", Scene("a", "", RoomTest::Item("crate", "images/box", 100, 100))},
               {"b", Scene("b", "", RoomTest::Item("lamp", "images/box", 300, 300))}}) +
        "steps = ''\n"
        "function SaveState() return steps end\n"
        "function LoadState(s) steps = s end\n"
        "SetStartScene('a')\n";
    NavGameRoom& first = Room(script);
    ASSERT_NO_FATAL_FAILURE(Loaded(first));
    Controller(first).GetLuaState().RunString("HideItem('crate')");
    Controller(first).SetScene("b");
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(Controller(first).GetCurrentModel()));
    Step(40);
    Controller(first).GetLuaState().RunString("steps = 'ab' HideItem('lamp')");
    Lumo::Buffer saved;
    Controller(first).SaveState(&saved);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        NavGameRoom& next = Room(script);
        saved.SeekFront();
        Controller(next).LoadState(&saved);
        NavRoomController& c = Controller(next);
        EXPECT_EQ("b", c.GetCurrentScene());
        EXPECT_EQ("ab", Global(next, "steps"));
        // The scenes load: round 1 saves before they are done.
        Lumo::Buffer again;
        if (round == 1)
        {
            c.SaveState(&again);
            ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(c.GetSceneModel("b")));
            Step(40);
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(c.GetSceneModel("b")));
            Step(40);
            c.SaveState(&again);
        }
        EXPECT_FALSE(c.GetSceneModel("b")->GetObjects().at(0).isVisible());
        // Scene a was not visited since: its state waits as a pending state, saved each time.
        EXPECT_EQ(1u, c.GetPendingStates().count("a"));
        EXPECT_EQ(0u, c.GetPendingStates().count("b"));
        saved = again;
    }
    NavGameRoom& last = Room(script);
    saved.SeekFront();
    Controller(last).LoadState(&saved);
    Controller(last).SetScene("a");
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(Controller(last).GetSceneModel("a")));
    Step(40);
    EXPECT_FALSE(Controller(last).GetSceneModel("a")->GetObjects().at(0).isVisible());
    EXPECT_EQ(0u, Controller(last).GetPendingStates().count("a"));
}

// Continued and left five times, as the player does from the menu: the lane restored from its save
// file holds its saved item list once and saves the same bytes again. The list the layout
// builds is no played state: the saved one replaces it.
TEST_F(NavRoomControllerTest, EachSessionSavesTheRestoredLaneAsItWas)
{
    const std::string script = Paths({{"lane", Scene("lane", "",
                                                     RoomTest::Item("gull", "images/box", 100, 100) +
                                                         RoomTest::Item("shells", "images/box", 300, 300))}}) +
                               "function OnNavSceneLoaded() HideItem('gull') end\n"
                               "SetStartScene('lane')\n";
    GameState::ProfileDB& profiles = GameState::ProfileDB::Instance();
    ASSERT_TRUE(profiles.NewUser("Ann"));
    std::string first;
    for (int session = 0; session <= 5; ++session)
    {
        SCOPED_TRACE(session);
        NavGameRoom& room = Room(script, "quay");
        Loaded(room);
        if (session == 0)
            Controller(room).GetLuaState().RunString("HideItem('shells')");
        std::vector<std::string> list = Controller(room).GetCurrentModel()->GetItemList();
        std::sort(list.begin(), list.end());
        EXPECT_EQ(list, (std::vector<std::string>{"gull", "shells"}));
        room.SaveRoomState();
        profiles.SetBool("USER_HAS_SAVE", true);
        const std::string bytes = SaveFileBytes("quay_SaveState");
        if (session == 0)
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
        for (const auto& object : Controller(room).GetCurrentModel()->GetObjects())
            EXPECT_FALSE(object.isVisible()) << object.GetName();
    }
}

// Damaged saves restore what precedes the damage and never crash: cut short at every length,
// and a seeded run of random byte changes under the sanitizers.
TEST_F(NavRoomControllerTest, DamagedSavesKeepWhatPrecedesTheDamage)
{
    const std::string script = Paths({{"a", Scene("a", "")}, {"b", Scene("b", "")}}) +
                               "steps = ''\nfunction SaveState() return 'abc' end\nfunction LoadState(s) steps = s end\n"
                               "SetStartScene('a')\n";
    NavGameRoom& first = Room(script);
    ASSERT_NO_FATAL_FAILURE(Loaded(first));
    Controller(first).SetScene("b");
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(Controller(first).GetCurrentModel()));
    Step(40);
    Lumo::Buffer saved;
    Controller(first).SaveState(&saved);
    const std::vector<uint8_t> bytes(saved.GetDataPtr(), saved.GetDataPtr() + saved.GetDataLen());
    // Tag 0 and "abc" take 4 + 2 + 3 bytes; tag 2 and "b" 4 + 2 + 1 more.
    struct Cut
    {
        size_t length;
        const char* steps;
        const char* scene;
    };
    const Cut cuts[] = {{0, "", "a"}, {3, "", "a"}, {8, "", "a"}, {9, "abc", "a"}, {15, "abc", "a"}, {16, "abc", "b"},
                        {bytes.size() - 5, "abc", "b"}, {bytes.size() - 1, "abc", "b"}};
    for (const Cut& cut : cuts)
    {
        SCOPED_TRACE(cut.length);
        NavGameRoom& room = Room(script);
        Lumo::Buffer damaged;
        damaged.WriteBytes(bytes.data(), static_cast<int>(cut.length));
        damaged.SeekFront();
        Controller(room).LoadState(&damaged);
        EXPECT_EQ(cut.steps, Global(room, "steps"));
        EXPECT_EQ(cut.scene, Controller(room).GetCurrentScene());
    }
    std::mt19937 random(42);
    for (int i = 0; i < 60; ++i)
    {
        std::vector<uint8_t> mutated = bytes;
        for (int k = 0; k < 3; ++k)
            mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
        NavGameRoom& room = Room(script);
        Lumo::Buffer damaged;
        damaged.WriteBytes(mutated.data(), static_cast<int>(mutated.size()));
        damaged.SeekFront();
        Controller(room).LoadState(&damaged);
        Step(2);
        Manager().RemoveWidget(&room);
        mRooms.pop_back();
    }
}

// Play writes no file: a scene without a hot-spot file of its own reads the one under
// "navlayers/" and only a developer's game writes the layout and the hot spots back.
TEST_F(NavRoomControllerTest, OnlyDeveloperModeWritesTheScenesBack)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(mFolder.Path());
    const std::string layout = RoomTest::Layout("", " background_path=\"images/bg\"");
    Write("scenes/shipped.xml", layout);
    Write("scenes/bare.xml", layout);
    Write("navlayers/shipped.xml", "<NavLayer><HotSpots>" + Spot("go", "on", "up", 0, 0) + "</HotSpots></NavLayer>");
    const std::string script = "ParseSceneTable{ shipped = 'scenes/shipped.xml', bare = 'scenes/bare.xml' }\n";
    for (bool developer : {false, true})
    {
        SCOPED_TRACE(developer);
        mApp.mDebugKeysEnabled = developer;
        NavGameRoom& room = Room(script + "SetStartScene('shipped')\n");
        ASSERT_NO_FATAL_FAILURE(Loaded(room));
        EXPECT_EQ(1u, Controller(room).GetCurrentModel()->GetHotSpots().size());
        Controller(room).SetScene("bare");
        ASSERT_NO_FATAL_FAILURE(Loaded(room));
        EXPECT_EQ(developer, std::filesystem::exists("navlayers/bare.xml"));
        EXPECT_EQ(layout == TestSupport::TempFolder::ReadFile("scenes/bare.xml"), !developer);
    }
    mApp.mDebugKeysEnabled = false;
    std::filesystem::current_path(before);
}

// The script's API checks its arguments: wrong types do nothing, "GetScenePath" answers a
// string, and "SetAction" needs the global table "Actions".
TEST_F(NavRoomControllerTest, TheLuaApiTakesOnlyWhatItExpects)
{
    NavGameRoom& room = Room(Paths({{"hall", Scene("hall", Spot("Go", "x", "up", 0, 0))}}) +
                             "ParseSceneTable{ hall = 'other.xml', [3] = 'three.xml', x = 5 }\n"
                             "SetStartScene('hall')\n");
    NavRoomController& c = Controller(room);
    ASSERT_NO_FATAL_FAILURE(Loaded(room));
    LuaScript::CLuaState& lua = c.GetLuaState();
    EXPECT_TRUE(lua.RunString("p1, p2, p3, p4 = GetScenePath('hall'), GetScenePath('nowhere'), GetScenePath(3), GetScenePath(nil)"));
    EXPECT_NE(std::string::npos, Global(room, "p1").find("hall.xml"));
    EXPECT_EQ("nowhere", Global(room, "p2"));
    EXPECT_EQ("", Global(room, "p3"));
    EXPECT_EQ("", Global(room, "p4"));
    EXPECT_EQ("three.xml", c.GetSceneTable().at("3"));
    EXPECT_FALSE(lua.RunString("SetScene(5)"));
    lua.PopError();
    EXPECT_FALSE(lua.RunString("SetAction('Go', function() end)"));
    lua.PopError();
    EXPECT_TRUE(lua.RunString("Actions = {} SetAction('Go', function() Log('go') end) SetAction(1, print)"));
    EXPECT_EQ("function", (lua.RunString("t = type(Actions.Go)"), Global(room, "t")));
    c.OnMouseUp(10, 10, 0, 1);
    EXPECT_EQ("go;", TakeLog(room));
    EXPECT_TRUE(lua.RunString("ActivateHotSpot('go', 1) ActivateHotSpot('GO', false)"));
    EXPECT_FALSE(c.GetCurrentModel()->GetHotSpots()[0].mEnabled);
    EXPECT_TRUE(lua.RunString("ParseActionTable(false)"));
    EXPECT_EQ(1u, c.GetActionNames().size());
    EXPECT_TRUE(lua.RunString("ParseActionTable(1)"));
    EXPECT_TRUE(c.GetActionNames().empty());
}
