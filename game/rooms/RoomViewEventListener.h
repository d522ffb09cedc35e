#pragma once

namespace Lumo
{
class Graphics;
}

namespace GamePlay
{
// What a room's view hands on: every key and mouse event and its two drawing passes. Coordinates
// are the view's, which covers the window. Every callback does nothing by default.
class RoomViewEventListener
{
public:
    virtual ~RoomViewEventListener() = default;

    virtual void OnKeyDown(int key) {}
    virtual void OnKeyChar(char ch) {}
    // Button 0 left, 1 right, 2 middle.
    virtual void OnMouseDown(int x, int y, int button, int clicks) {}
    virtual void OnMouseDrag(int x, int y) {}
    virtual void OnMouseMove(int x, int y) {}
    // The pointer went off the view: onto a control lying over it, a dialog, or out of the window.
    virtual void OnMouseLeave() {}
    virtual void OnMouseUp(int x, int y, int button, int clicks) {}
    virtual void OnMouseWheel(int delta) {}
    virtual void OnViewAttached() {}
    virtual void OnViewDetached() {}
    virtual void OnViewCommand() {}
    virtual void DrawOverlay(Lumo::Graphics* g) {}
    virtual void Draw(Lumo::Graphics* g) {}
};
} // namespace GamePlay
