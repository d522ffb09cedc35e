/*
 * Test helpers for the widget tests. Probe records every callback as a log line headed by its
 * name, with mouse points in its local coordinates. TestFont has fixed metrics and records each
 * string it draws. TestManager is a manager with no application and a 640 by 480 display. Probe
 * writes into a Lines vector held by reference, so that vector must outlive it.
 */
#pragma once

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Font.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

#include <functional>
#include <string>
#include <vector>

namespace WidgetTest
{
using Lines = std::vector<std::string>;

// A widget that logs every callback it gets, with its local coordinates.
class Probe : public Lumo::Widget
{
public:
    // Copies the rectangle into the Widget position and size fields and sets the z-order directly,
    // before any parent sees the widget.
    Probe(Lines& log, std::string name, const Lumo::Rect& rect = Lumo::Rect(), int zOrder = 0)
        : mLog(log), mName(std::move(name))
    {
        mX = rect.mX;
        mY = rect.mY;
        mWidth = rect.mWidth;
        mHeight = rect.mHeight;
        mZOrder = zOrder;
    }

    // Each line is the name, a space and the event, so tests can tell widgets apart by the first
    // letter.
    void Log(const std::string& what) { mLog.push_back(mName + " " + what); }
    static std::string XY(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    // mOnUpdate runs after the base update and the log line, so a callback can rearrange the tree
    // in the middle of a walk.
    void Update() override
    {
        Widget::Update();
        if (mLogUpdates)
            Log("update");
        if (mOnUpdate)
            mOnUpdate(this);
    }
    void Draw(Lumo::Graphics* g) override
    {
        Log("draw");
        // A negative mOverlayPriority, the default, asks for no overlay.
        if (mOverlayPriority >= 0)
            DeferOverlay(mOverlayPriority);
    }
    void DrawOverlay(Lumo::Graphics* g) override { Log("overlay"); }
    void GotFocus() override
    {
        Widget::GotFocus();
        Log("gotfocus");
    }
    void LostFocus() override
    {
        Widget::LostFocus();
        Log("lostfocus");
    }
    void KeyChar(char ch) override { Log("char " + std::to_string(static_cast<int>(ch))); }
    void KeyDown(int key) override
    {
        Log("keydown " + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Log("keyup " + std::to_string(key)); }
    void MouseEnter() override { Log("enter"); }
    void MouseLeave() override { Log("leave"); }
    void MouseMove(int x, int y) override { Log("move " + XY(x, y)); }
    void MouseDownButton(int x, int y, int button, int count) override
    {
        Log("down " + XY(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseUpButton(int x, int y, int button, int count) override
    {
        Log("up " + XY(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseDrag(int x, int y) override { Log("drag " + XY(x, y)); }
    void MouseWheel(int delta) override { Log("wheel " + std::to_string(delta)); }

    // Held by reference, so the log must outlive the probe.
    Lines& mLog;
    std::string mName;
    bool mLogUpdates = false;
    int mOverlayPriority = -1;
    std::function<void(Probe*)> mOnUpdate;
};

// A font of fixed metrics that records what it is asked to draw.
class TestFont : public Lumo::Font
{
public:
    TestFont()
    {
        mAscent = 12;
        mHeight = 15;
    }
    // Every character is 6 pixels wide, so "abc" measures 18.
    int StringWidth(const std::string& text) override { return 6 * static_cast<int>(text.size()); }
    void DrawString(Lumo::Graphics* g, int x, int y, const std::string& text, const Lumo::Color& color,
                    const Lumo::Rect& clip) override
    {
        // Records the text at its screen position (the graphics translation plus the given point)
        // along with its colour.
        mDrawn.push_back(text + " @" + Probe::XY(static_cast<int>(g->mTransX) + x, static_cast<int>(g->mTransY) + y));
        mColors.push_back(color);
    }
    Lumo::Font* Duplicate() override { return new TestFont(*this); }

    std::vector<std::string> mDrawn;
    std::vector<Lumo::Color> mColors;
};

// A manager with a screen of its own size and no application.
class TestManager : public Lumo::WidgetManager
{
public:
    // Destination and source are both 640 by 480, so window points map to themselves.
    TestManager() : WidgetManager(nullptr) { SetDisplayRects(Lumo::Rect(0, 0, 640, 480), Lumo::Rect(0, 0, 640, 480)); }
};
} // namespace WidgetTest
