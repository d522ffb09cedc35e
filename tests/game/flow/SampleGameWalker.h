#pragma once

// A player of the whole sample game who acts only through the application's input: it looks at
// whatever is on top of the running game (a screen of the stage, a dialog, the room of the game
// view) and posts the mouse and key messages a person's desktop would, so that a demo records
// them. The rooms whose moves the data fixes are walked by the data's own walk
// (tools/SampleGameWalk.h); hidden objects are found where the live room shows them; mini-games
// are played by the scripted players of their tests, one (the code breaker, which has none) skipped
// once its skip button comes.
#include "../minigames/MiniGamePlayers.h"
#include "tools/SampleGameWalk.h"

#include "animation/Animation.h"
#include "animation/CAnimationObject.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/StringUtils.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameServices.h"
#include "game/base/InventoryDB.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"
#include "game/base/StoryPagePlayer.h"
#include "game/minigames/MiniGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/movie/MovieRoom.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/TextOverButtonWidget.h"
#include "game/rooms/ho/HOGameRoom.h"
#include "game/rooms/ho/HORoomController.h"
#include "game/rooms/nav/NavGameRoom.h"
#include "game/rooms/nav/NavRoomController.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "game/rooms/rep/REPRoom.h"
#include "game/screens/CreditScreen.h"
#include "game/screens/CreditsMovie.h"
#include "game/screens/MainMenu.h"
#include "game/screens/MenuButtonWidget.h"
#include "game/screens/ProfileScreen.h"
#include "game/screens/StoryDialog.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace WalkTest
{
class SampleGameWalker
{
public:
    // What the walker is asked to do in this run.
    struct Plan
    {
        bool mContinue = false;  // start from the menu's "Continue" (a player exists already)
        int mStopInLevel = -1;   // close the window in the middle of this level (-1: play on)
        int mStopAtLevel = -1;   // close the window once a room of this level shows (-1: play on)
        bool mStopInFirstRoom = false;  // close the window as soon as a room shows
        // In the main menu: the profile screen, the first slot chosen, that player deleted; then
        // the window is closed.
        bool mDeleteFirstPlayer = false;
        // Leave the game for the menu by the HUD's Menu button before this click of the first room
        // (0: never), continue the game, and close the window a while after the room is back.
        size_t mLeaveBeforeClick = 0;
    };

    SampleGameWalker(Lumo::LumoAppBase& app, Plan plan) : mApp(app), mPlan(plan) {}

    // Called after each update: acts on what is on top.
    void Step()
    {
        ++mTick;
        if (mLog.size() != mLogSize)
        {
            mLogSize = mLog.size();
            mLogTick = mTick;
        }
        if (mClosed || mTick < mWaitUntil)
            return;
        if (Lumo::Dialog* dialog = TopDialog())
            return AnswerDialog(*dialog);
        const auto& actors = GameTheater::Stage::Instance().GetActors();
        if (actors.empty())
            return;
        const std::string top = actors.back().GetName();
        Lumo::Widget* widget = actors.back().GetWidget();
        Note(top);
        // What the menu asked for counts once it came.
        mStarted = mStarted || top == "GameView";
        mSawCredits = mSawCredits || top == "Credits";
        mPlayedBonus = mPlayedBonus || top == "Bonus";
        if (top == "ProfileScreen")
            return CreateProfile(static_cast<ProfileScreen*>(widget));
        if (top == "MainMenu")
            return UseMenu(static_cast<GameScreens::MainMenu*>(widget));
        if (top == "GameView")
            return PlayRoom();
        if ((top == "Story" || top == "Movie") && StopInScreen())
            return;
        if (top == "Story")
            return TurnStoryPage(static_cast<GameScreens::StoryDialog*>(widget));
        if (top == "Movie")
        {
            if (!mSawCredits && dynamic_cast<CreditsMovie*>(widget))
            {
                mSawCredits = true;
                mLog.push_back("Credits");
            }
            return WatchMovie();
        }
        if (top == "Credits")
            return WatchCredits(static_cast<Credits::CreditScreen*>(widget));
        if (top == "Bonus")
            return PlayMiniGame(static_cast<GameScreens::MiniGameRoom*>(widget), "Bonus");
        // The logos and the title screen pass by themselves.
    }

    // The screens and rooms met, each when it came on top; faults the walker saw.
    const std::vector<std::string>& GetLog() const { return mLog; }
    const std::vector<std::string>& GetFaults() const { return mFaults; }
    bool HasClosed() const { return mClosed; }
    // Nothing new for longer than any screen or room takes (the skip button comes after 15,000).
    bool Stalled() const { return mTick - mLogTick > 20000; }

private:
    // ----- input as the desktop delivers it
    void Post(uint32_t id, uintptr_t wParam, int x = 0, int y = 0)
    {
        Lumo::AppMessage message;
        message.mWindow = mApp.mHWnd;
        message.mMessage = id;
        message.mWParam = wParam;
        message.mLParam = static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
        mApp.PostAppMessage(message);
    }
    void Move(int x, int y)
    {
        OnTheDesktop(x, y);
        Post(Lumo::WM_MOUSEMOVE, mButtonDown ? 1 : 0, x, y);
        mMouseX = x;
        mMouseY = y;
    }
    // In a real window the desktop has a say too, as it has for a person: the program takes no
    // input while it is not the active application, and takes the mouse to have left whenever the
    // system pointer lies outside its window. So the program hears it became active, as a click on
    // its window would tell it, and the pointer goes where the posted input goes. The headless
    // driver has neither: there the program always counts as active.
    void OnTheDesktop(int x, int y)
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!mApp.mHWnd || !mApp.mHWnd->Handle() || !driver || SDL_strcmp(driver, "dummy") == 0)
            return;
        if (!mApp.mActive)
            Post(Lumo::WM_ACTIVATEAPP, 1);
        SDL_WarpMouseInWindow(mApp.mHWnd->Handle(), x, y);
    }
    void Down(int x, int y)
    {
        Move(x, y);
        Post(Lumo::WM_LBUTTONDOWN, 1, x, y);
        mButtonDown = true;
    }
    void Up(int x, int y)
    {
        if (!mButtonDown)
            Down(x, y);
        Move(x, y);
        Post(Lumo::WM_LBUTTONUP, 0, x, y);
        mButtonDown = false;
    }
    // A click, then a rest before the next move. A button a mini-game's player left held (its
    // last drag won the game) is let go where it is first: a click is a press and a release on
    // the same spot.
    void Click(int x, int y, int rest = 40)
    {
        if (mButtonDown)
            Up(mMouseX, mMouseY);
        Up(x, y);
        mWaitUntil = mTick + rest;
    }
    void ClickWidget(Lumo::Widget* widget, int rest = 40)
    {
        const Lumo::Point at = widget->GetAbsolutePosition();
        Click(at.mX + widget->mWidth / 2, at.mY + widget->mHeight / 2, rest);
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            Post(Lumo::WM_CHAR, static_cast<uint8_t>(c));
    }
    void CloseWindow()
    {
        Post(Lumo::WM_CLOSE, 0);
        mClosed = true;
        mLog.push_back("closed");
    }

    // The first point near (x, y) where the test holds, searched outwards; false for none.
    static bool FindPoint(const std::function<bool(int, int)>& hits, int x0, int y0, int x1, int y1, int* x, int* y)
    {
        const int cx = (x0 + x1) / 2;
        const int cy = (y0 + y1) / 2;
        const int reach = std::max(x1 - x0, y1 - y0) / 2 + 1;
        for (int r = 0; r <= reach; r += 2)
            for (int dy = -r; dy <= r; dy += 2)
                for (int dx = -r; dx <= r; dx += 2)
                {
                    if (std::max(std::abs(dx), std::abs(dy)) != r)
                        continue;
                    const int px = cx + dx;
                    const int py = cy + dy;
                    if (px >= std::max(x0, 0) && px < std::min(x1, 1024) && py >= std::max(y0, 0) && py < std::min(y1, 768) &&
                        hits(px, py))
                    {
                        *x = px;
                        *y = py;
                        return true;
                    }
                }
        return false;
    }

    Lumo::Widget* WidgetAt(int x, int y) { return mApp.mWidgetManager->GetWidgetAt(x, y); }

    void Fault(const std::string& text)
    {
        if (mFaults.empty() || mFaults.back() != text)
            mFaults.push_back(text);
    }

    // Each screen or room once, when it comes on top; its own tick counts from there.
    void Note(const std::string& what)
    {
        if (what == mLast)
            return;
        mLast = what;
        mLog.push_back(what);
        mSince = mTick;
        mPlayer = nullptr;
        mPlayerTick = 0;
    }
    int Since() const { return mTick - mSince; }

    // ----- dialogs: yes to every question (the new game, the exit), OK to every note
    Lumo::Dialog* TopDialog()
    {
        return dynamic_cast<Lumo::Dialog*>(mApp.mWidgetManager->mBaseModalWidget);
    }
    void AnswerDialog(Lumo::Dialog& dialog)
    {
        Note(std::string("Dialog ") + typeid(dialog).name());
        if (Since() < 40 || !dialog.mYesButton)
            return;
        ClickWidget(dialog.mYesButton.get());
    }

    // ----- the profile screen: a name typed and created
    void CreateProfile(ProfileScreen* screen)
    {
        if (Since() < 60)
            return;
        Lumo::EditWidget* field = screen->GetNameField();
        if (screen->GetMode() != ProfileScreen::MODE_FORCE_NEW && screen->GetMode() != ProfileScreen::MODE_NEW)
            return Fault("the profile screen opened in mode " + std::to_string(screen->GetMode()));
        if (!mTyped && field)
        {
            ClickWidget(field, 10);
            Type("Walker");
            mTyped = true;
            return;
        }
        if (Lumo::ButtonWidget* create = screen->FindButton(ProfileScreen::BUTTON_CREATE))
            ClickWidget(create, 60);
    }

    // ----- the main menu: a new game or the saved one; once the game is over, the credits, then
    // the bonus, then quit
    void UseMenu(GameScreens::MainMenu* menu)
    {
        if (Since() < 80)
            return;
        if (mPlan.mDeleteFirstPlayer)
            return DeleteFirstPlayer(menu);
        // The room the game is continued in is new, whatever address it takes.
        if (mLeft)
            mRoom = nullptr;
        GameState::ProfileDB& profile = GameState::ProfileDB::Instance();
        using Menu = GameScreens::MainMenu;
        int button;
        if (mStopping)
            button = Menu::BUTTON_EXIT;
        else if (!mStarted)
            button = mPlan.mContinue ? Menu::BUTTON_CONTINUE : Menu::BUTTON_NEW_GAME;
        else if (!profile.GetBool("User_Game_Completed", false))
            button = Menu::BUTTON_CONTINUE;  // back from a story or movie that unwound to the menu
        else if (!mSawCredits)
            button = Menu::BUTTON_CREDITS;
        else if (!mPlayedBonus)
            button = Menu::BUTTON_BONUS;
        else
            button = Menu::BUTTON_EXIT;
        Lumo::Widget* widget = menu->FindMenuButton(button);
        if (!widget)
            widget = menu->FindButton(button);
        if (!widget)
            return Fault("the main menu has no button " + std::to_string(button));
        mLog.push_back("menu " + std::to_string(button));
        ClickWidget(widget, 80);
    }

    // ----- the profile screen over the menu: change, the first slot, accept, delete, yes
    void DeleteFirstPlayer(GameScreens::MainMenu* menu)
    {
        if (mDeleted)
            return CloseWindow();
        ProfileScreen* screen = menu->GetProfileScreen();
        if (!screen || !screen->mWidgetManager)
        {
            const Lumo::Rect& tab = menu->mProfileArea;
            mLog.push_back("profiles");
            return Click(tab.mX + tab.mWidth / 2, tab.mY + tab.mHeight / 2, 60);
        }
        int button;
        switch (screen->GetMode())
        {
        case ProfileScreen::MODE_MAIN:
            button = mChosen ? ProfileScreen::BUTTON_DELETE : ProfileScreen::BUTTON_CHANGE;
            break;
        case ProfileScreen::MODE_CHANGE:
            button = mChosen ? ProfileScreen::BUTTON_ACCEPT : ProfileScreen::BUTTON_FIRST_SLOT;
            mChosen = true;
            break;
        case ProfileScreen::MODE_PROFILE_DELETE:
            button = ProfileScreen::BUTTON_YES;
            mDeleted = true;
            break;
        default:
            return Fault("the profile screen opened in mode " + std::to_string(screen->GetMode()));
        }
        Lumo::ButtonWidget* widget = screen->FindButton(button);
        if (!widget)
            return Fault("the profile screen has no button " + std::to_string(button));
        mLog.push_back("profile " + std::to_string(button));
        ClickWidget(widget, 60);
    }

    // ----- the game view's room
    GameScreens::GameRoom* CurrentRoom(std::string* name)
    {
        Lumo::GameServices* services = Lumo::GetGameServices();
        GameState::MasterGameState* state = services ? services->GetGameState() : nullptr;
        if (!state || state->GetRoomStack().empty())
            return nullptr;
        *name = state->GetRoomStack().back().mName;
        return state->GetCurrentRoom();
    }

    static std::string Kind(GameScreens::GameRoom* room)
    {
        if (dynamic_cast<GameScreens::NavGameRoom*>(room))
            return "nav";
        if (dynamic_cast<GameScreens::HOGameRoom*>(room))
            return "ho";
        if (dynamic_cast<GameScreens::REPGameRoom*>(room))
            return "rep";
        if (dynamic_cast<GameScreens::MiniGameRoom*>(room))
            return "mini";
        return "other";
    }

    void PlayRoom()
    {
        Lumo::GameServices* services = Lumo::GetGameServices();
        GameScreens::GameView* view = services ? services->GetGameView() : nullptr;
        std::string name;
        GameScreens::GameRoom* room = CurrentRoom(&name);
        if (!view || !room || view->IsFading())
            return;
        // A new room may take the place (and the address) of the one before it: the name tells.
        if (room != mRoom || name != mRoomName)
        {
            mRoom = room;
            mRoomName = name;
            mRoomSince = mTick;
            mLog.push_back("room " + Kind(room) + " " + name);
            mPlayer = nullptr;
            mPlayerTick = 0;
            mSkipTries.clear();
            CountRoomInLevel();
            mBack = mLeft;
        }
        if ((mPlan.mStopInFirstRoom || (mPlan.mStopAtLevel >= 0 && mLevel >= mPlan.mStopAtLevel)) && !mClosed)
            return CloseWindow();
        if (mBack && !mClosed && mTick - mRoomSince > 200)
            return CloseWindow();
        if (mLeft)
            return;
        if (StopHere())
            return;
        if (auto* mini = dynamic_cast<GameScreens::MiniGameRoom*>(room))
            return PlayMiniGame(mini, name);
        if (auto* nav = dynamic_cast<GameScreens::NavGameRoom*>(room))
            return WalkNav(static_cast<GamePlay::NavRoomController*>(nav->GetController()), name);
        GameState::RoomModel* model = room->GetModel();
        if (!model || model->IsLoading() || mTick - mRoomSince < 80)
            return;
        if (auto* ho = dynamic_cast<GameScreens::HOGameRoom*>(room))
            return FindObject(ho, view);
        if (dynamic_cast<GameScreens::REPGameRoom*>(room))
            return WalkRoom(name, "", view);
        Fault("a room of no kind the walker knows: " + name);
    }

    // The level in the middle of which the run stops: once a room of the level was done and
    // another is on top, or at once in a level of one room.
    void CountRoomInLevel()
    {
        const int level = GameState::ProfileDB::Instance().GetInt("User_Current_Level", 0);
        if (level != mLevel)
        {
            mLevel = level;
            mRoomsInLevel = 0;
        }
        ++mRoomsInLevel;
    }
    // Never inside a walk: a new process's player starts each walk from its first click.
    bool StopHere()
    {
        if (mPlan.mStopInLevel < 0 || mLevel != mPlan.mStopInLevel || mClosed || mRoomsInLevel < 2)
            return false;
        for (const auto& [room, step] : mWalkStep)
            if (step > 0 && step < SampleGame::RoomWalks().at(room).size())
                return false;
        CloseWindow();
        return true;
    }
    // A level that begins with a story or a movie stops there.
    bool StopInScreen()
    {
        const int level = GameState::ProfileDB::Instance().GetInt("User_Current_Level", 0);
        if (mPlan.mStopInLevel < 0 || level != mPlan.mStopInLevel || mClosed || Since() < 100 || level == mLevel)
            return false;
        CloseWindow();
        return true;
    }

    void WalkNav(GamePlay::NavRoomController* nav, const std::string& name)
    {
        if (GameState::StoryPagePlayer* story = nav->GetStory())
        {
            // The overlay turns a page at each click.
            if (!story->IsFinished())
                Click(512, 384, 60);
            return;
        }
        GameState::NavRoomModel* scene = nav->GetCurrentModel();
        if (!scene || scene->IsLoading())
            return;
        if (mSceneName != nav->GetCurrentScene())
        {
            mSceneName = nav->GetCurrentScene();
            mSceneSince = mTick;
            mLog.push_back("scene " + mSceneName);
        }
        if (mTick - mSceneSince < 70)
            return;
        WalkRoom(name, nav->GetCurrentScene(), Lumo::GetGameServices()->GetGameView());
    }

    // The next fixed click of the room: the item selected first from the drawer when it asks for one.
    void WalkRoom(const std::string& name, const std::string& scene, GameScreens::GameView* view)
    {
        const auto walks = SampleGame::RoomWalks().find(name);
        if (walks == SampleGame::RoomWalks().end())
            return Fault("no walk for the room " + name);
        size_t& next = mWalkStep[name];
        if (next >= walks->second.size())
            return Fault("the walk of " + name + " ended and the room is still on top");
        if (mPlan.mLeaveBeforeClick > 0 && next + 1 == mPlan.mLeaveBeforeClick)
        {
            mLeft = true;
            mLog.push_back("leave");
            return ClickWidget(view->GetHUD()->GetMenuButton(), 80);
        }
        const SampleGame::WalkClick& click = walks->second[next];
        if (click.scene != scene)
            return Fault("the walk of " + name + " wants the scene " + click.scene + ", the room shows " + scene);
        if (!click.item.empty() && !Lumo::GetGameServices()->GetInventory().IsSelected(click.item))
            return SelectItem(click.item, view);
        ++next;
        mLog.push_back("click " + name + " " + std::to_string(next));
        Click(click.x, click.y, 60);
    }

    // The item's cell in the drawer, the drawer opened by its handle first when the cell is hidden.
    void SelectItem(const std::string& key, GameScreens::GameView* view)
    {
        GameScreens::GameHUD* hud = view->GetHUD();
        GameScreens::DrawerWidget* drawer = hud ? hud->GetDrawer() : nullptr;
        if (!drawer)
            return Fault("no drawer to take " + key + " from");
        const Lumo::Point origin = drawer->GetAbsolutePosition();
        for (const GameScreens::InvItemCell& cell : drawer->GetCells())
        {
            if (!cell.mItem || cell.mItem->GetName() != key || cell.mPosition < 1 || cell.mPosition > 5)
                continue;
            const int x = origin.mX + cell.mRect.mX + cell.mRect.mWidth / 2;
            const int y = origin.mY + cell.mRect.mY + cell.mRect.mHeight / 2;
            if (drawer->IsOpen() && WidgetAt(x, y) == drawer)
                return Click(x, y, 30);
        }
        if (++mSelectTries > 20)
            return Fault("the drawer never showed " + key);
        const Lumo::Rect& handle = drawer->GetHandle();
        Click(origin.mX + handle.mX + handle.mWidth / 2, origin.mY + handle.mY + handle.mHeight / 2, 60);
    }

    // A listed object the drawer shows, clicked where it shows and nothing lies over it.
    void FindObject(GameScreens::HOGameRoom* room, GameScreens::GameView* view)
    {
        auto* finder = static_cast<GamePlay::HORoomController*>(room->GetController());
        if (finder->GetClueDisplay())
            return Click(512, 384, 60);
        GameState::RoomModel* model = room->GetModel();
        GameScreens::DrawerWidget* drawer = view->GetHUD() ? view->GetHUD()->GetDrawer() : nullptr;
        if (!drawer || model->GetItemList().empty() || finder->IsPenaltyActive())
            return;
        Lumo::Widget* roomView = WidgetAt(512, 300);
        for (const GameScreens::HOListItem& entry : drawer->GetEntries())
        {
            if (entry.mFound || entry.mDone || !drawer->HasEntry(entry.mName))
                continue;
            for (const auto& [key, item] : model->GetItemIndex())
            {
                if (Lumo::ToLowerCase(item.mDisplayName) != Lumo::ToLowerCase(entry.mName))
                    continue;
                for (int index : item.mIndices)
                {
                    const LumoAnimation::CAnimationObject& object = model->GetObjects()[static_cast<size_t>(index)];
                    if (!object.isVisible() || mSkipTries[index]++ > 3)
                        continue;
                    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
                    for (const Lumo::FPoint& p : object.GetCornerPolygon())
                    {
                        x0 = std::min(x0, p.mX);
                        y0 = std::min(y0, p.mY);
                        x1 = std::max(x1, p.mX);
                        y1 = std::max(y1, p.mY);
                    }
                    int x = 0;
                    int y = 0;
                    auto hits = [&](int px, int py) { return model->FindItemAt(px, py) == index && WidgetAt(px, py) == roomView; };
                    if (FindPoint(hits, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1) + 1,
                                  static_cast<int>(y1) + 1, &x, &y))
                        return Click(x, y, 25);
                }
            }
        }
        if (mTick - mRoomSince > 6000)
            Fault("no listed object to click in the hidden-object room");
    }

    // ----- mini-games: the scripted player's presses, or the skip button once it comes
    void PlayMiniGame(GameScreens::MiniGameRoom* room, const std::string& name)
    {
        if (!mPlayer && mPlayerTick == 0)
        {
            mPlayer = MiniGameTest::WinningPlayer(room);
            mLog.push_back(std::string(mPlayer ? "play " : "watch ") + name);
        }
        const int tick = mPlayerTick++;
        // A paused room takes its next click to go on.
        if (room->IsPaused() && tick % 50 == 0)
            return Click(512, 384, 10);
        if (Lumo::ButtonWidget* skip = room->GetSkipButton())
        {
            if (!mPlayer && skip->mVisible && tick % 50 == 0)
            {
                mLog.push_back("skip " + name);
                return ClickWidget(skip, 50);
            }
        }
        if (!mPlayer)
        {
            // Without a player the room's intro is clicked away, and its skip meter runs.
            if (room->IsShowingStory() && tick % 100 == 10)
                Click(5, 5, 10);
            return;
        }
        MiniGameTest::Inputs inputs;
        mPlayer(tick, inputs);
        for (const MiniGameTest::RecordedInput& input : inputs)
        {
            if (input.mKind == MiniGameTest::RecordedInput::Down)
                Down(input.mX, input.mY);
            else if (input.mKind == MiniGameTest::RecordedInput::Up)
                Up(input.mX, input.mY);
            else
                Move(input.mX, input.mY);
        }
    }

    // ----- the story dialog: page after page to its end
    void TurnStoryPage(GameScreens::StoryDialog* story)
    {
        if (Since() < 60 || story->IsLeaving() || !story->GetRoot() || !story->GetRoot()->IsStopped())
            return;
        LumoAnimation::CSprite* next = story->GetNextButton();
        if (!next)
            return Fault("the story has no next button");
        const Lumo::FPoint at = next->GetPosition(true);
        int x = 0;
        int y = 0;
        auto hits = [&](int px, int py) { return next->HitTestPixels(px, py); };
        if (!FindPoint(hits, static_cast<int>(at.mX) - 120, static_cast<int>(at.mY) - 120, static_cast<int>(at.mX) + 120,
                       static_cast<int>(at.mY) + 120, &x, &y))
            return Fault("the story's next button shows no pixel");
        mLog.push_back("page " + std::to_string(story->GetPage() + 1));
        Click(x, y, 30);
    }

    // ----- movies end by themselves; the credits run once through, then a click
    void WatchMovie()
    {
        if (Since() > 6000)
            Fault("a movie that never ends");
    }
    void WatchCredits(Credits::CreditScreen* credits)
    {
        if (credits->GetIndex() < static_cast<int>(credits->GetLines().size()) && Since() < 20000)
            return;
        Click(512, 384, 60);
    }

    Lumo::LumoAppBase& mApp;
    Plan mPlan;
    int mTick = 0;
    int mWaitUntil = 0;
    bool mButtonDown = false;
    int mMouseX = 0;
    int mMouseY = 0;
    bool mClosed = false;
    bool mStopping = false;
    bool mTyped = false;
    bool mChosen = false;
    bool mDeleted = false;
    bool mLeft = false;  // for the menu, to continue
    bool mBack = false;  // in the room again
    bool mStarted = false;
    bool mSawCredits = false;
    bool mPlayedBonus = false;
    std::string mLast;
    int mSince = 0;
    GameScreens::GameRoom* mRoom = nullptr;
    std::string mRoomName;
    int mRoomSince = 0;
    int mLevel = -1;
    int mRoomsInLevel = 0;
    std::string mSceneName;
    int mSceneSince = 0;
    int mSelectTries = 0;
    std::map<std::string, size_t> mWalkStep;
    std::map<int, int> mSkipTries;
    MiniGameTest::Player mPlayer;
    int mPlayerTick = 0;
    std::vector<std::string> mLog;
    size_t mLogSize = 0;
    int mLogTick = 0;
    std::vector<std::string> mFaults;
};
} // namespace WalkTest
