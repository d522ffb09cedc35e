#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/widgets/WidgetContainer.h"

#include <string>
#include <vector>

namespace Lumo
{
class Image;
class WidgetHost;

// The application's cursor numbers that widgets choose.
enum WidgetCursor
{
    CURSOR_POINTER = 0,
    CURSOR_HAND = 1,
    CURSOR_DRAGGING = 2,
    CURSOR_TEXT = 3,
};

// Layout bits of LayoutRelative; each step sees the results of the earlier ones.
enum LayoutFlags
{
    LAY_SameWidth = 0x1,
    LAY_SameHeight = 0x2,
    LAY_SetLeft = 0x10,
    LAY_SetTop = 0x20,
    LAY_SetWidth = 0x40,
    LAY_SetHeight = 0x80,
    LAY_Above = 0x100,
    LAY_Below = 0x200,
    LAY_Right = 0x400,
    LAY_Left = 0x800,
    LAY_SameLeft = 0x1000,
    LAY_SameRight = 0x2000,
    LAY_SameTop = 0x4000,
    LAY_SameBottom = 0x8000,
    LAY_GrowToRight = 0x10000,
    LAY_GrowToLeft = 0x20000,
    LAY_GrowToTop = 0x40000,
    LAY_GrowToBottom = 0x80000,
    LAY_HCenter = 0x100000,
    LAY_VCenter = 0x200000,
};

struct WidgetInsets
{
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;
};

// A screen element: its own state and the input and text hooks that subclasses override. Game
// widgets override the hooks and call the base versions where these do work (KeyDown, MouseDown,
// MouseUp, GotFocus, LostFocus, Update). Destroying a widget that is still in a tree takes it out
// first.
class Widget : public WidgetContainer
{
public:
    Widget();
    ~Widget() override;

    virtual void OrderChanged() {}
    virtual void SetVisible(bool visible);
    // Entries are (r, g, b, a) quadruples, or (r, g, b) triples for the RGB form.
    virtual void SetColors(const int colors[][4], int count);
    virtual void SetColorsRGB(const int colors[][3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColor(int index, const Color& defaultColor = Color());
    virtual const Color& GetColorRef(int index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool show);
    virtual void ResizeRect(const Rect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y);
    virtual bool WantsFocus();
    virtual void DrawOverlayAt(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g) {}
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char ch) {}
    virtual void KeyDown(int key);
    virtual void KeyUp(int key) {}
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseMove(int x, int y) {}
    // Button 0 left, 1 right, 2 middle.
    virtual void MouseDownButton(int x, int y, int button, int clickCount) {}
    // The manager's signed code: 1 or 2 left clicks, -1 or -2 right clicks, 3 middle.
    virtual void MouseDown(int x, int y, int code);
    virtual void MouseUpButton(int x, int y, int button, int clickCount) {}
    virtual void MouseUp(int x, int y, int code);
    virtual void MouseUpAt(int x, int y) {}
    virtual void MouseDrag(int x, int y) {}
    virtual void MouseWheel(int delta) {}
    // False lets a hit fall through to what lies below (local coordinates).
    virtual bool IsPointVisible(int x, int y) { return true; }
    virtual Rect WriteCenteredLineWithShadow(Graphics* g, int y, const std::string& text, const Color& color,
                                             const Color& shadowColor, const Point& shadowOffset = Point(1, 2));
    virtual Rect WriteCenteredLine(Graphics* g, int y, const std::string& text);
    virtual int WriteString(Graphics* g, const std::string& text, int x, int y, int width = -1,
                            int justification = -1, bool drawString = true, int offset = 0, int length = -1);
    virtual int WriteWordWrapped(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing = -1,
                                 int justification = -1);
    virtual int GetWordWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing = -1);
    virtual int GetNumDigits(int number);
    virtual void WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing);
    // Parent coordinates, half-open.
    virtual bool Contains(int x, int y);
    virtual Rect GetInsetRect();

    void LayoutRelative(int flags, Widget* other, int x, int y, int width, int height);
    // Asks the manager to call DrawOverlay later in the same frame, after the normal pass.
    void DeferOverlay(int priority = 0);

    // The overrides several screens share: take keyboard focus on entering the tree; hand the
    // widget to the application's deferred deletion on leaving it; update only the base counter.
    void AddedToManagerTakingFocus(WidgetManager* manager);
    void RemovedFromManagerDeleting(WidgetManager* manager);
    void SharedWidgetUpdateForward();

    // The application of the tree the widget is in; null outside a tree or without one.
    WidgetHost* GetApp();
    // Sets the application's cursor (a WidgetCursor); nothing without an application.
    void SetAppCursor(int cursor);

    // The toolkit-wide switch the text calls put into the Graphics for their length.
    static bool sWriteColoredString;

    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mHasTransparencies = false;
    std::vector<Color> mColors;
    WidgetInsets mInsets;
    bool mHandCursor = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
};
} // namespace Lumo
