/*
 * Builds and runs the layer pane: a list with a scrollbar under a row of four z-order buttons,
 * drawn over a grey gradient. Button clicks and line clicks go to the listener, with the list's
 * selection or the clicked line. The images are loaded before the children are built because each
 * button takes its picture from mImages, and PlaceList keeps the list's size tied to the font's
 * height.
 */
#include "editor/LayerPane.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/types/Color.h"
#include "framework/graphics/DDImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"

namespace KorvoEdit
{
namespace
{
// The buttons in the order they are placed: id, picture, and x (negative: from the right edge).
struct ButtonPlace
{
    int mId;
    const char* mImage;
    int mX;
};
// With kWidth 175 the right-hand buttons sit at x 111 and 143, the left-hand ones at 0 and 32.
const ButtonPlace kButtons[] = {
    {LayerPane::BUTTON_SEND_BACK, "images/sendback", 0},
    {LayerPane::BUTTON_MOVE_BACKWARD, "images/sendbackward", LayerPane::kButtonSize},
    {LayerPane::BUTTON_BRING_FRONT, "images/bringfront", -2 * LayerPane::kButtonSize},
    {LayerPane::BUTTON_MOVE_FORWARD, "images/movefront", -LayerPane::kButtonSize},
};

const int kListColors[6][3] = {{255, 255, 255}, {255, 0, 0}, {0, 0, 0}, {0, 0, 255}, {128, 128, 128}, {0, 255, 0}};
} // namespace

LayerPane::LayerPane(LayerPaneListener* listener) : mListener(listener)
{
    Resize(0, 0, kWidth, ScreenHeight());
    if (Lumo::LumoAppBase* app = EditorApp())
    {
        for (const ButtonPlace& place : kButtons)
            mImages[place.mId].reset(app->GetImage(place.mImage));
    }
    CreateChildren();
}

LayerPane::~LayerPane()
{
    RemoveAllWidgets(false);
}

void LayerPane::SetFont(Lumo::Font* font)
{
    mFont.Set(font);
    if (!mList)
        return;
    // The list's line height follows the new font, then the list is resized to the new bottom
    // margin.
    mList->mFont = mFont.Get();
    mList->mItemHeight = mFont.Height();
    PlaceList();
}

Lumo::Font* LayerPane::GetFont()
{
    return mFont.Get();
}

void LayerPane::PlaceList()
{
    // The list starts under the 32-pixel button row and stops one font line short of the bottom;
    // its scrollbar sits right after it at x 160, 15 wide, ending at kWidth 175.
    mList->Resize(0, kButtonSize, kListWidth, mHeight - mFont.Height() - kButtonSize);
    mScrollbar->ResizeScrollbar(mList->mX + mList->mWidth, mList->mY, 15, mList->mHeight);
}

void LayerPane::CreateChildren()
{
    // Detaching first keeps the tree from holding the old list, scrollbar and buttons, which the
    // assignments below destroy.
    RemoveAllWidgets(false);
    mList = std::make_unique<Lumo::ListWidget>(1, mFont.Get(), this);
    mList->SetColorsRGB(kListColors, 6);
    mList->mDrawOutline = false;
    mList->mItemHeight = mFont.Height();
    mScrollbar = std::make_unique<Lumo::ScrollbarWidget>(1, mList.get());
    mScrollbar->SetHideWhenUnneeded(true);
    mList->mScrollbar = mScrollbar.get();
    PlaceList();
    AddWidget(mList.get());
    AddWidget(mScrollbar.get());
    for (const ButtonPlace& place : kButtons)
    {
        auto button = std::make_unique<Lumo::ButtonWidget>(place.mId, this);
        button->mNormalImage = mImages[place.mId].get();
        button->Resize(place.mX < 0 ? mWidth + place.mX : place.mX, 0, kButtonSize, kButtonSize);
        AddWidget(button.get());
        mButtons[place.mId] = std::move(button);
    }
}

void LayerPane::DrawGradient(Lumo::Graphics* g)
{
    KorvoEdit::DrawGradient(g, 0, 0, mWidth, mHeight, Lumo::Color(182, 182, 182), Lumo::Color(204, 204, 204));
}

void LayerPane::Draw(Lumo::Graphics* g)
{
    DrawGradient(g);
}

void LayerPane::ButtonClick(int id)
{
    if (!mListener)
        return;
    // -1 when nothing is selected; the listener receives it as it is.
    const int line = mList->mSelectIdx;
    switch (id)
    {
    case BUTTON_SEND_BACK: mListener->SendLayerToBack(line); break;
    case BUTTON_MOVE_FORWARD: mListener->MoveLayerForward(line); break;
    case BUTTON_BRING_FRONT: mListener->BringLayerToFront(line); break;
    case BUTTON_MOVE_BACKWARD: mListener->MoveLayerBackward(line); break;
    default: break;
    }
}

void LayerPane::ListClicked(int id, int lineIndex, int clickCount)
{
    // With a listener, the selection is left for the listener to set.
    if (mListener)
        mListener->LayerSelected(lineIndex);
    else
        mList->SetSelect(lineIndex);
}
} // namespace KorvoEdit
