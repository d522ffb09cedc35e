/*
 * Provides the room kinds registered under the "HORoom", "REPRoom" and "NavLevel" names. The
 * navigation kind is a local room class with no model, view or controller. It paints a flat
 * background with a caption naming its kind, its room name and whether it is paused. It reports
 * itself complete to the game services on the first click after being added to a manager. A click
 * while the game is paused only resumes play.
 */
#include "game/rooms/StandInRooms.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/rooms/GameRoom.h"
#include "game/rooms/GameRoomFactory.h"
#include "game/rooms/ho/HOGameRoom.h"
#include "game/rooms/rep/REPRoom.h"

#include <string>

namespace GameScreens
{
namespace
{
class StandInRoom : public GameRoom
{
public:
    explicit StandInRoom(const char* kind) : mKind(kind) {}

    // A caption only: no model, view or controller, which would draw the empty scene over it.
    void LoadRoom(std::string name) override { mName = std::move(name); }

    void Draw(Lumo::Graphics* g) override
    {
        g->SetColor(Lumo::Color(36, 48, 40, 255));
        g->FillRect(0, 0, mWidth, mHeight);
        // Without the font only the background is painted.
        if (!FONT_ARIAL_24)
            return;
        g->SetFont(FONT_ARIAL_24);
        g->SetColor(Lumo::Color(230, 200, 120, 255));
        const std::string caption = std::string(mKind) + " " + GetName() + (IsPaused() ? " (paused)" : "");
        // Centred horizontally from the measured caption width; the vertical middle of the window
        // is used as the text position.
        g->DrawString(caption, (mWidth - FONT_ARIAL_24->StringWidth(caption)) / 2, mHeight / 2);
    }

    void AddedToManager(Lumo::WidgetManager* manager) override
    {
        GameRoom::AddedToManager(manager);
        // Cleared on every entry into the widget tree, so a room shown again can report completion
        // once more.
        mCompleted = false;
    }

    // The room is done at the first click; it asks once each time it is shown.
    void MouseDown(int x, int y, int code) override
    {
        GameRoom::MouseDown(x, y, code);
        Lumo::GameServices* services = Lumo::GetGameServices();
        // A click while paused only unpauses; it does not complete the room.
        if (IsPaused() && services)
        {
            services->SetGamePaused(false);
            return;
        }
        if (mCompleted || !services)
            return;
        mCompleted = true;
        services->RoomComplete();
    }

private:
    const char* mKind;
    bool mCompleted = false;
};

struct StandInNavLevel : StandInRoom
{
    StandInNavLevel() : StandInRoom("Navigation level") {}
};
} // namespace

// Each creator is a function-local static, so it is constructed only on the first call; later
// calls create nothing new.
void RegisterStandInRooms()
{
    static GameRoomConcreteCreator<HOGameRoom> hiddenObject("HORoom");
    static GameRoomConcreteCreator<REPGameRoom> rep("REPRoom");
    static GameRoomConcreteCreator<StandInNavLevel> navigation("NavLevel");
}
} // namespace GameScreens
