#pragma once

#include "editor/EditorScreen.h"
#include "framework/base/types/Rect.h"
#include "framework/graphics/SharedImage.h"
#include "framework/widgets/Widget.h"

#include <string>
#include <vector>

namespace Lumo
{
class MemoryImage;
}

namespace KorvoEdit
{
// The dock against the screen's right edge. Closed, a strip one line wide shows the close button
// and a vertical tab per pane; a click opens it, sliding left, with the selected pane's widget
// under a title bar. Its chrome is drawn into shared images made at run time.
class ToolDock : public Lumo::Widget
{
public:

    struct Pane
    {
        Lumo::Widget* mWidget = nullptr;  // not owned; may be null
        std::string mName;
        int mTabImage = -1;  // into the tab images; -1 until made
        Lumo::Rect mTab;     // local
    };

    ToolDock();
    ~ToolDock() override;

    virtual void AddPane(const std::string& name, Lumo::Widget* widget);
    virtual void RemoveAllPanes();
    virtual void Relayout();
    // Null makes the dock's own "Arial" 12.
    virtual void SetFont(Lumo::Font* font);
    // The title bar's blue ramp, from y + count up to y + 1; nothing for no lines.
    virtual void DrawGradientBar(Lumo::Graphics* g, int x, int y, int width, int count);
    virtual void DrawGradient(Lumo::Graphics* g, int x, int y, int width, int height, const Lumo::Color& bottom,
                              const Lumo::Color& top);
    // The pane's tab, reading bottom to top; its index in the tab images, -1 without an
    // application to make it in.
    virtual int MakeTabImage(const std::string& name);
    virtual void MakeCloseImage();
    virtual void MakeBarImage();
    // A quarter turn: the source's left-to-right becomes the destination's bottom-to-top. The
    // destination takes the turned size.
    virtual void RotateImage(Lumo::MemoryImage& source, Lumo::MemoryImage& destination);

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

    Lumo::Image* GetCloseImage() const { return mCloseImage.GetImage(); }
    Lumo::Image* GetBarImage() const { return mBarImage.GetImage(); }
    Lumo::Image* GetTabImage(int index) const;

    std::vector<Pane> mPanes;
    int mState = PANEL_CLOSED;  // a PanelState
    int mSelectedPane = 0;
    int mHoveredTab = -1;
    bool mCloseHovered = false;
    int mClosedX = 0;
    int mOpenX = 0;
    std::vector<Lumo::SharedImageHandle> mTabImages;
    Lumo::SharedImageHandle mCloseImage;
    Lumo::SharedImageHandle mBarImage;
    PanelFont mFont;

private:
    int CloseSize() const;
    // Paints the two grey ramps and, when given, the text centred in black, then turns the
    // picture into the target.
    void PaintStrip(Lumo::MemoryImage& target, int width, const std::string& text);
    void DropImages();
};
} // namespace KorvoEdit
