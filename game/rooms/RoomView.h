#pragma once

#include "framework/widgets/Widget.h"

namespace GamePlay
{
class RoomViewEventListener;
}

namespace GameState
{
class RoomModel;
}

namespace GameScreens
{
// The widget a script-driven room is seen and played through: it covers the window, draws the
// room's model in a fixed order and hands every key and mouse event, and its two drawing passes,
// to one listener, the room's controller.
class RoomView : public Lumo::Widget
{
public:
    explicit RoomView(GameState::RoomModel* model);
    ~RoomView() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    // Background, objects, scene particles, the found items' fly-offs, then the listener's.
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    void KeyDown(int key) override;
    void KeyChar(char ch) override;
    void MouseDownButton(int x, int y, int button, int clicks) override;
    void MouseMove(int x, int y) override;
    // Entering the view is entering its room, which shows the game's pointer.
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseUpButton(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int delta) override;
    void UpdateFraction(float fraction) override;

    virtual void SetModel(GameState::RoomModel* model);
    virtual void SetListener(GamePlay::RoomViewEventListener* listener);
    virtual void ViewCommand();

    GameState::RoomModel* GetModel() const { return mModel; }
    GamePlay::RoomViewEventListener* GetListener() const { return mListener; }

protected:
    GamePlay::RoomViewEventListener* mListener = nullptr;  // not owned
    GameState::RoomModel* mModel;                          // not owned
};
} // namespace GameScreens
