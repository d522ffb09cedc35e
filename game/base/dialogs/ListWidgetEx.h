#pragma once

#include "framework/widgets/ListWidget.h"

#include <memory>

namespace Lumo
{
class Image;
}

namespace Dialogs
{
// The list of the "Select Action" chooser: the selected line (and the hilited one when hilites
// show as selections) lies on the selected-row picture, or in an outline of the selection colour
// without it.
class ListWidgetEx : public Lumo::ListWidget
{
public:
    ListWidgetEx(int id, Lumo::Font* font, Lumo::ListListener* listener);
    ~ListWidgetEx() override;

    void DrawSelectedRow(Lumo::Graphics* g, const Lumo::Rect& row) override;

    std::unique_ptr<Lumo::Image> mSelectedImage;  // null when its file is missing
};
} // namespace Dialogs
