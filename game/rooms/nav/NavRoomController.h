#pragma once

#include "game/rooms/RoomController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameState
{
class HotSpotEditor;
class NavRoomModel;
class Session;
class StoryPagePlayer;
} // namespace GameState

namespace GameScreens
{
class NavRoomView;
}

namespace GamePlay
{
// The rules of a navigation room: the scenes the script names (each a layout with hot spots,
// loaded in the background on its first visit and kept until the room closes), the actions its
// hot spots run, hover texts and cursors, story overlays, the location caption, the room's
// statistics record and its save state. The current scene's model is the base's model.
class NavRoomController : public RoomController
{
public:
    // Location caption states.
    enum { kCaptionArmed, kCaptionFadingIn, kCaptionFadingOut, kCaptionHolding, kCaptionIdle };

    NavRoomController(GameScreens::NavRoomView* view);
    ~NavRoomController() override;

    void OnMouseMove(int x, int y) override;
    // Off the scene no hot spot is under the pointer.
    void OnMouseLeave() override;
    // While a story is open a click only turns its page.
    void OnMouseUp(int x, int y, int button, int clicks) override;
    void OnViewAttached() override;
    void OnViewDetached() override;
    // The view's fade is at its darkest: it takes the current scene.
    void OnViewCommand() override;
    void DrawOverlay(Lumo::Graphics* g) override;
    void Draw(Lumo::Graphics* g) override;
    void LoadRoom(std::string name) override;
    void Update() override;
    void UpdateFraction(float delta) override;
    void SaveState(Lumo::Buffer* buffer) override;
    // The base reader, then "OnNavSceneLoaded".
    void LoadState(Lumo::Buffer* buffer) override;
    // Calls the script's global named by the finished room's message.
    void OnRoomActivated(std::string message) override;
    void RegisterLuaApi() override;
    // Scenes load through SetScene only.
    void SetLayout(const luabind::object& path) override {}
    // 2: the current scene's name; 3: a scene's state block.
    void LoadStateSection(int tag, Lumo::Buffer* buffer) override;

    // A loaded scene shows at once; a new one loads behind the view's fade; an unknown name
    // changes only the current scene's name.
    virtual void SetScene(const std::string& name);
    // A scene's background load ended (main thread).
    virtual void LoadScene(const std::string& name);
    // Adds the string entries of the table; names already known keep their paths.
    virtual void ParseSceneTable(const luabind::object& table);
    // Anything but nil or false empties the action table; a table's functions then fill it.
    virtual void ParseActionTable(const luabind::object& table);
    // The scene's layout path, the name itself when unknown, "" for a value that is no string.
    virtual std::string GetScenePath(const luabind::object& name);
    // Sets the action and the field of the global table "Actions" (an error when that is no table).
    virtual void SetAction(const luabind::object& name, const luabind::object& function);
    // On the current scene only.
    virtual void SetHOParticles(const luabind::object& name, const luabind::object& flag);
    virtual void ActivateHotSpot(const luabind::object& name, const luabind::object& flag);
    // A second story replaces the first without its "OnNavStoryFinished".
    virtual void OpenNavStory(const std::string& file);
    // The caption starts with the next completed scene load.
    virtual void SetLocationBug(const std::string& textId);
    // The editor offers the action names, in name order.
    virtual void SetEditorActions(GameState::HotSpotEditor* editor);

    const std::string& GetCurrentScene() const { return mCurrentScene; }
    GameState::NavRoomModel* GetSceneModel(const std::string& name) const;
    GameState::NavRoomModel* GetCurrentModel() const;
    GameState::StoryPagePlayer* GetStory() const { return mStory.get(); }
    const std::map<std::string, int>& GetSceneTimes() const { return mSceneTimes; }
    const std::map<std::string, int>& GetSceneClicks() const { return mSceneClicks; }
    const std::map<std::string, std::vector<uint8_t>>& GetPendingStates() const { return mPendingStates; }
    const std::map<std::string, std::string>& GetSceneTable() const { return mSceneTable; }
    std::vector<std::string> GetActionNames() const;
    int GetHoverIndex() const { return mHoverIndex; }
    int GetLocationState() const { return mLocationState; }
    float GetLocationValue() const { return mLocationValue; }

private:
    GameScreens::NavRoomView* NavView() const;
    // The scene's hover text for the hot spot's cursor code and mouse-over text.
    std::string HoverMessage(int cursor, const std::string& text) const;
    // The hover step at the pointer: the hot spot under it gives the pointer and the text, and
    // entering or leaving one calls its script functions.
    void UpdateHover(int x, int y);
    // The hover step where the mouse rests on the view, after a story closed under it.
    void LookUnderStillMouse();
    // The highest screen row the open drawer covers; far below the screen without one.
    int DrawerTop() const;
    // The same for a hot-spot index, -1 for none.
    void Hover(GameState::NavRoomModel& model, int index);
    void SetCursorImage(GameState::NavRoomModel* model, int cursor);
    void CallTableFunction(const std::map<std::string, luabind::object>& table, const std::string& action);
    // Writes the scene times and clicks into the record and commits it.
    void CloseSession();

    std::unique_ptr<GameState::StoryPagePlayer> mStory;
    std::string mLocationTextId;
    int mLocationState = kCaptionIdle;
    float mLocationValue = 0.0f;
    std::unique_ptr<GameState::Session> mSession;
    std::string mCurrentScene;
    std::map<std::string, int> mSceneTimes;
    std::map<std::string, int> mSceneClicks;
    std::map<std::string, std::unique_ptr<GameState::NavRoomModel>> mSceneModels;
    std::map<std::string, std::vector<uint8_t>> mPendingStates;
    std::map<std::string, std::string> mSceneTable;
    std::map<std::string, luabind::object> mActionTable;
    // The hot spot under the mouse in the current scene; a scene switch forgets it.
    int mHoverIndex = -1;
};
} // namespace GamePlay
