/*
 * Draws a list's selected row on a picture loaded from a file, or as an outline when that picture
 * could not be loaded.
 */
#include "game/base/dialogs/ListWidgetEx.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "game/base/dialogs/DialogResources.h"

namespace Dialogs
{
ListWidgetEx::ListWidgetEx(int id, Lumo::Font* font, Lumo::ListListener* listener) : ListWidget(id, font, listener)
{
    // Without an application no picture is loaded, and rows fall back to the outline.
    if (Lumo::gLumoApp)
        mSelectedImage.reset(Lumo::gLumoApp->GetImage(kSelectedRowPicture));
}

ListWidgetEx::~ListWidgetEx() = default;

void ListWidgetEx::DrawSelectedRow(Lumo::Graphics* g, const Lumo::Rect& row)
{
    if (mSelectedImage)
    {
        // The whole picture is stretched to fill the row.
        g->DrawImage(mSelectedImage.get(), row,
                     Lumo::Rect(0, 0, mSelectedImage->GetWidth(), mSelectedImage->GetHeight()));
        return;
    }
    g->SetColor(GetColorRef(COLOR_SELECT));
    g->DrawRect(row);
}
} // namespace Dialogs
