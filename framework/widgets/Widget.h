#pragma once

namespace Lumo
{
class Graphics;

// A rectangle of the widget tree that updates itself each tick and draws when dirty. This is
// the part of the toolkit the application shell relies on; the toolkit proper builds on it.
class Widget
{
public:
    Widget() = default;
    virtual ~Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual void Resize(int x, int y, int width, int height);
    virtual void Update() {}
    virtual void UpdateF(float fraction) {}
    virtual void Draw(Graphics* g) {}
    virtual void SystemColorsChanged() {}
    void MarkDirty() { mDirty = true; }

    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mVisible = true;
    bool mDirty = false;
};
} // namespace Lumo
