/*
 * A dock widget on the right edge of the screen that slides between a closed strip one line wide
 * and an open panel, with one vertical tab per pane and the selected pane's widget as its only
 * child. Relayout works out the width, the open and closed x positions and the tab rectangles.
 * Update moves the dock kSlideStep pixels per tick as mState passes through closed, hovered,
 * opening, open and closing, and the mouse handlers change that state and the selection. The tab,
 * close and bar pictures are shared images from the application, painted only when first made and
 * released when the dock leaves its manager.
 */
#include "editor/ToolDock.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"

#include <algorithm>
#include <cstdint>

namespace KorvoEdit
{
namespace
{
// Narrowest dock, also the width used when the selected pane has no widget.
constexpr int kMinWidth = 150;
// Pixels moved per Update while opening or closing.
constexpr int kSlideStep = 5;
// On a widened display the open position lies this far further right, so that strip of the open
// dock sits past the screen's right edge.
constexpr int kWideBand = 80;

// Every tab image ever made has a variant of its own.
int sTabImageCounter = 0;

// A picture of the size whose upper half ramps from one colour toward a second and whose lower
// half from a third toward a fourth.
void PaintTwoRamps(Lumo::MemoryImage& image, int width, int height, const Lumo::Color (&ramps)[4])
{
    image.Create(width, height);
    Lumo::Graphics g(&image);
    // An odd height gives the lower half the extra row: 15 splits into 7 and 8.
    const int half = height / 2;
    // DrawGradient takes the bottom colour first, so ramps[0] is the top of the upper half and
    // ramps[2] the top of the lower half.
    DrawGradient(&g, 0, 0, width, half, ramps[1], ramps[0]);
    DrawGradient(&g, 0, half, width, height - half, ramps[3], ramps[2]);
}

void DrawImageTinted(Lumo::Graphics* g, Lumo::Image* image, int x, int y, const Lumo::Color& tint,
                     Lumo::DrawMode mode = Lumo::DrawModeNormal)
{
    // A picture not made yet draws nothing.
    if (!image)
        return;
    // The colourise, colour and mode changes are made inside the scope so that they stay with this
    // one draw.
    Lumo::GraphicsStateScope scope(g);
    g->SetColorizeImages(true);
    g->SetColor(tint);
    g->SetDrawMode(mode);
    g->DrawImage(image, x, y);
}
} // namespace

ToolDock::ToolDock()
{
    // The height is set by Relayout, which sizes a closed dock to the full screen height.
    Resize(0, 0, kMinWidth, 0);
}

ToolDock::~ToolDock()
{
    RemoveAllWidgets(false, false);
}

int ToolDock::CloseSize() const
{
    // Zero until MakeCloseImage has made the picture; the close picture's height is the close
    // button's side, the title bar's height and the top of the first tab.
    Lumo::Image* close = GetCloseImage();
    return close ? close->mHeight : 0;
}

Lumo::Image* ToolDock::GetTabImage(int index) const
{
    // Out-of-range indices, including the -1 of a tab not made yet, give null.
    return index >= 0 && index < static_cast<int>(mTabImages.size()) ? mTabImages[index].GetImage() : nullptr;
}

void ToolDock::AddPane(const std::string& name, Lumo::Widget* widget)
{
    // The tab index -1 makes Relayout paint this pane's tab; the rectangle stays empty until then.
    mPanes.push_back(Pane{widget, name, -1, Lumo::Rect()});
    Relayout();
}

void ToolDock::RemoveAllPanes()
{
    // mSelectedPane is kept; Relayout and Draw check it against the pane count before using it.
    mPanes.clear();
    // The tabs go with their panes.
    mTabImages.clear();
    Relayout();
}

void ToolDock::SetFont(Lumo::Font* font)
{
    mFont.Set(font);
}

void ToolDock::Relayout()
{
    const int lineHeight = mFont.Height();
    // The selected pane's width comes first, so that the open position follows it.
    if (mSelectedPane >= 0 && mSelectedPane < static_cast<int>(mPanes.size()))
    {
        const Lumo::Widget* widget = mPanes[mSelectedPane].mWidget;
        const int width = widget ? std::max(kMinWidth, lineHeight + widget->mWidth) : kMinWidth;
        Resize(mX, mY, width, mHeight);
        // An open dock must slide to the new mOpenX, so it goes back to opening and Update moves
        // it there.
        if (mState == PANEL_OPEN)
            mState = PANEL_OPENING;
    }
    // Closed, only one line height of the dock stays on screen.
    mClosedX = ScreenWidth() - lineHeight;
    mOpenX = ScreenWidth() - mWidth;
    if (IsWidenedDisplay())
        mOpenX += kWideBand;
    // Only a closed dock is placed here; in the other states Update moves it.
    if (mState == PANEL_CLOSED)
        Resize(mClosedX, 0, mWidth, ScreenHeight());
    if (!GetCloseImage())
        MakeCloseImage();

    // Tabs stack downwards from just below the close button, each as tall as its turned picture.
    int y = CloseSize();
    for (Pane& pane : mPanes)
    {
        // A pane keeps its tab while it stands.
        if (pane.mTabImage < 0)
            pane.mTabImage = MakeTabImage(pane.mName);
        Lumo::Image* tab = GetTabImage(pane.mTabImage);
        const int width = tab ? tab->mWidth : 0;
        const int height = tab ? tab->mHeight : 0;
        pane.mTab = Lumo::Rect(0, y, width, height);
        y += height;
    }
    MarkDirty();
}

void ToolDock::RotateImage(Lumo::MemoryImage& source, Lumo::MemoryImage& destination)
{
    const int width = source.mWidth;
    const int height = source.mHeight;
    // The destination is only recreated when its size does not already match the turned size.
    if (destination.mWidth != height || destination.mHeight != width)
        destination.Create(height, width);
    // An empty source leaves the destination at its turned size with nothing copied.
    if (width <= 0 || height <= 0)
        return;
    const uint32_t* from = source.GetBits();
    uint32_t* to = destination.GetBits();
    for (int j = 0; j < height; ++j)
    {
        for (int i = 0; i < width; ++i)
            to[static_cast<size_t>(width - 1 - i) * height + j] = from[static_cast<size_t>(j) * width + i];
    }
    // The bits were written directly, so the image is told they changed.
    destination.BitsChanged();
}

void ToolDock::PaintStrip(Lumo::MemoryImage& target, int width, const std::string& text)
{
    // The strip is one line tall before turning, so after RotateImage it is one line wide and
    // width pixels tall.
    const int height = mFont.Height();
    Lumo::MemoryImage flat(nullptr);
    PaintTwoRamps(flat, width, height,
                  {Lumo::Color(236, 236, 236), Lumo::Color(204, 204, 204), Lumo::Color(204, 204, 204),
                   Lumo::Color(182, 182, 182)});
    // Without text or a font the strip keeps only its two ramps.
    if (!text.empty() && mFont.Get())
    {
        Lumo::Graphics g(&flat);
        g.SetFont(mFont.Get());
        g.SetColor(Lumo::Color(0, 0, 0));
        // With width equal to the text's width, as MakeTabImage passes it, the text starts at x 0
        // and its baseline sits at the font's ascent.
        g.DrawString(text, (width - mFont.Width(text)) / 2, mFont.Get()->GetAscent());
    }
    RotateImage(flat, target);
}

int ToolDock::MakeTabImage(const std::string& name)
{
    Lumo::LumoAppBase* app = EditorApp();
    if (!app)
        return -1;
    // The counter rises for every attempt, so two panes with the same name still get separate
    // shared images.
    const std::string variant = name + "_" + std::to_string(sTabImageCounter++);
    Lumo::SharedImageHandle handle = app->GetSharedImage("!DockButton", variant);
    Lumo::MemoryImage* image = handle.GetMemoryImage();
    // On -1, the pane's tab index stays unmade and Relayout retries.
    if (!image)
        return -1;
    // The two spaces on each side pad the tab's length beyond the name.
    const std::string text = "  " + name + "  ";
    PaintStrip(*image, mFont.Width(text), text);
    mTabImages.push_back(handle);
    // The returned index is the handle's position in mTabImages, so clearing that vector
    // invalidates every pane's mTabImage.
    return static_cast<int>(mTabImages.size()) - 1;
}

void ToolDock::MakeCloseImage()
{
    Lumo::LumoAppBase* app = EditorApp();
    if (!app)
        return;
    bool isNew = false;
    mCloseImage = app->GetSharedImage("!DockCloseButton", "", &isNew);
    Lumo::MemoryImage* image = mCloseImage.GetMemoryImage();
    // A close picture that already existed is reused as it stands; only its first maker paints it.
    if (!isNew || !image)
        return;
    const int size = mFont.Height();
    Lumo::MemoryImage square(nullptr);
    PaintTwoRamps(square, size, size,
                  {Lumo::Color(210, 161, 154), Lumo::Color(187, 111, 101), Lumo::Color(163, 60, 45),
                   Lumo::Color(198, 117, 94)});
    if (Lumo::Font* font = mFont.Get())
    {
        Lumo::Graphics g(&square);
        g.SetFont(font);
        const int x = (size - font->StringWidth("X")) / 2;
        const int y = (size - font->GetHeight()) / 2 + font->GetAscent();
        g.SetColor(Lumo::Color(0, 0, 0));
        // Black copies at the four diagonal offsets, overdrawn by the white X, give the letter a
        // dark outline.
        for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
            g.DrawString("X", x + dx, y + dy);
        g.SetColor(Lumo::Color(255, 255, 255));
        g.DrawString("X", x, y);
    }
    // A zero font height leaves the shared image unpainted.
    if (size > 0)
        image->SetBits(square.GetBits(), size, size);
}

void ToolDock::MakeBarImage()
{
    Lumo::LumoAppBase* app = EditorApp();
    if (!app)
        return;
    bool isNew = false;
    mBarImage = app->GetSharedImage("!DockBarImage", "", &isNew);
    // The bar is a strip as long as the screen is high, turned to one line wide; like the close
    // picture it is painted only when new.
    if (Lumo::MemoryImage* image = mBarImage.GetMemoryImage(); isNew && image)
        PaintStrip(*image, ScreenHeight(), std::string());
}

void ToolDock::DrawGradientBar(Lumo::Graphics* g, int x, int y, int width, int count)
{
    if (count <= 0)
        return;
    Lumo::Color color(64, 64, 255);
    // Example: 16 lines give a step of 3, so the bottom line y+16 is (64, 64, 255) and the top
    // line y+1 reaches 109 in red and green; more than 56 lines give step 0 and a flat blue.
    const int step = 56 / count;
    for (int line = y + count; line > y; --line)
    {
        g->SetColor(color);
        g->DrawLine(x, line, x + width, line);
        color.mRed += step;
        color.mGreen += step;
    }
}

void ToolDock::DrawGradient(Lumo::Graphics* g, int x, int y, int width, int height, const Lumo::Color& bottom,
                            const Lumo::Color& top)
{
    // Qualified so that the call reaches the namespace function and not this member again.
    KorvoEdit::DrawGradient(g, x, y, width, height, bottom, top);
}

void ToolDock::DropImages()
{
    mTabImages.clear();
    mCloseImage.Release();
    mBarImage.Release();
}

void ToolDock::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // The images need the application, so they are made once the dock is in a manager; Relayout
    // then makes the close picture and the tabs.
    MakeBarImage();
    Relayout();
}

void ToolDock::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    // After this the panes are gone, so a dock added again needs its panes added again.
    DropImages();
    mPanes.clear();
    RemoveAllWidgets(false, false);
}

void ToolDock::Update()
{
    Widget::Update();
    switch (mState)
    {
    case PANEL_OPENING:
    {
        int x = mX - kSlideStep;
        // Example: from x 1264 towards 1130 the dock moves 5 pixels a tick and the last step is
        // clamped to 1130.
        if (x < mOpenX)
        {
            x = mOpenX;
            mState = PANEL_OPEN;
        }
        Move(x, mY);
        break;
    }
    case PANEL_CLOSING:
    {
        int x = mX + kSlideStep;
        if (x > mClosedX)
        {
            x = mClosedX;
            mState = PANEL_CLOSED;
            // Cleared so that the closed case below does not turn the dock hovered again at once.
            mIsOver = false;
        }
        Move(x, mY);
        MarkDirty();
        break;
    }
    case PANEL_CLOSED:
        // A closed dock becomes hovered when the mouse rests on its strip.
        if (mIsOver && MouseOnScreen(mWidgetManager))
        {
            mState = PANEL_HOVERED;
            MarkDirty();
        }
        break;
    default:
        break;
    }
}

void ToolDock::MouseEnter()
{
    if (mState == PANEL_CLOSED && MouseOnScreen(mWidgetManager))
        mState = PANEL_HOVERED;
    MarkDirty();
}

void ToolDock::MouseLeave()
{
    mHoveredTab = -1;
    // Opening and open docks are left as they are; only a hover ends.
    if (mState == PANEL_HOVERED)
        mState = PANEL_CLOSED;
    mCloseHovered = false;
    MarkDirty();
}

void ToolDock::MouseMove(int x, int y)
{
    // The close button is the CloseSize square at the dock's top-left corner.
    mCloseHovered = Lumo::Rect(0, 0, CloseSize(), CloseSize()).Contains(x, y);
    mHoveredTab = -1;
    // Tabs do not overlap, so the first one holding the point is the one hovered.
    for (size_t i = 0; i < mPanes.size(); ++i)
    {
        if (mPanes[i].mTab.Contains(x, y))
        {
            mHoveredTab = static_cast<int>(i);
            break;
        }
    }
    MarkDirty();
}

void ToolDock::MouseUpButton(int x, int y, int button, int clickCount)
{
    Lumo::Image* close = GetCloseImage();
    // The close button only acts on a fully open dock.
    if (close && mState == PANEL_OPEN && Lumo::Rect(0, 0, close->mWidth, close->mHeight).Contains(x, y))
    {
        mState = PANEL_CLOSING;
        MarkDirty();
        return;
    }
    // Any release on a hovered dock starts it opening, tab or not.
    if (mState == PANEL_HOVERED)
        mState = PANEL_OPENING;
    for (size_t i = 0; i < mPanes.size(); ++i)
    {
        if (!mPanes[i].mTab.Contains(x, y))
            continue;
        mSelectedPane = static_cast<int>(i);
        const int lineHeight = mFont.Height();
        int width = kMinWidth;
        if (Lumo::Widget* widget = mPanes[i].mWidget)
        {
            width = lineHeight + widget->mWidth;
            // The chosen pane's widget becomes the dock's only child, placed right of the tab
            // strip and below the title bar.
            RemoveAllWidgets(false, false);
            AddWidget(widget);
            widget->Resize(lineHeight, lineHeight, widget->mWidth, ScreenHeight() - lineHeight);
        }
        Resize(mX, mY, width, mHeight);
        mState = PANEL_OPENING;
        // Relayout applies the kMinWidth floor to the width set just above; mState is already
        // opening, so Relayout leaves it so.
        Relayout();
        break;
    }
    MarkDirty();
}

void ToolDock::Draw(Lumo::Graphics* g)
{
    Lumo::Image* bar = GetBarImage();
    Lumo::Image* close = GetCloseImage();
    // Closed, the bar, close button and tabs are drawn at alpha 100, the selected tab tinted blue
    // and the hovered one green.
    if (mState == PANEL_CLOSED)
    {
        const Lumo::Color faint(255, 255, 255, 100);
        DrawImageTinted(g, bar, 0, 0, faint);
        DrawImageTinted(g, close, 0, 0, faint);
        for (size_t i = 0; i < mPanes.size(); ++i)
        {
            const int index = static_cast<int>(i);
            const Lumo::Color tint = index == mSelectedPane ? Lumo::Color(224, 224, 255, 100)
                                     : index == mHoveredTab ? Lumo::Color(224, 255, 224, 100)
                                                            : faint;
            DrawImageTinted(g, GetTabImage(mPanes[i].mTabImage), mPanes[i].mTab.mX, mPanes[i].mTab.mY, tint);
        }
        return;
    }

    g->SetColor(Lumo::Color(128, 128, 128));
    g->FillRect(0, 0, mWidth, mHeight);
    if (bar)
        g->DrawImage(bar, 0, 0);
    const int closeSize = CloseSize();
    // The title bar's blue ramp covers the close button's height across the whole width.
    DrawGradientBar(g, 0, 0, mWidth, closeSize);
    if (close)
    {
        g->DrawImage(close, 0, 0);
        if (mCloseHovered)
            DrawImageTinted(g, close, 0, 0, Lumo::Color(255, 255, 255), Lumo::DrawModeAdditive);
    }
    for (const Pane& pane : mPanes)
    {
        if (Lumo::Image* tab = GetTabImage(pane.mTabImage))
            g->DrawImage(tab, pane.mTab.mX, pane.mTab.mY);
    }
    if (mSelectedPane >= 0 && mSelectedPane < static_cast<int>(mPanes.size()))
    {
        const Pane& pane = mPanes[mSelectedPane];
        DrawImageTinted(g, GetTabImage(pane.mTabImage), pane.mTab.mX, pane.mTab.mY, Lumo::Color(224, 224, 255));
        if (Lumo::Font* font = mFont.Get())
        {
            // A copy of the graphics, so the clip stays off g.
            Lumo::Graphics title(*g);
            // The title is clipped to the title bar right of the close button and centred in its
            // height.
            title.ClipRect(closeSize, 0, mWidth - closeSize, closeSize);
            title.SetFont(font);
            title.SetColor(Lumo::Color(255, 255, 255));
            title.DrawString(" " + pane.mName, closeSize, (closeSize - font->GetHeight()) / 2 + font->GetAscent());
        }
    }
    if (mHoveredTab >= 0 && mHoveredTab < static_cast<int>(mPanes.size()))
    {
        const Pane& pane = mPanes[mHoveredTab];
        DrawImageTinted(g, GetTabImage(pane.mTabImage), pane.mTab.mX, pane.mTab.mY, Lumo::Color(224, 255, 224),
                        Lumo::DrawModeAdditive);
    }
}
} // namespace KorvoEdit
