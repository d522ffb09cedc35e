#include "game/base/dialogs/ListWidgetEx.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/media/Font.h"
#include "game/base/dialogs/DialogResources.h"

#include <algorithm>

namespace Dialogs
{
ListWidgetEx::ListWidgetEx(int id, Lumo::Font* font, Lumo::ListListener* listener) : ListWidget(id, font, listener)
{
    if (Lumo::gLumoApp)
        mSelectedImage.reset(Lumo::gLumoApp->GetImage(kSelectedRowPicture));
}

ListWidgetEx::~ListWidgetEx() = default;

void ListWidgetEx::Draw(Lumo::Graphics* g)
{
    g->SetColor(GetColorRef(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    if (mFont && !mLines.empty())
    {
        Lumo::Graphics rows(*g);
        rows.ClipRect(0, 4, mWidth, mHeight - 8);
        Lumo::Graphics text(*g);
        text.ClipRect(4, 4, mWidth - 8, mHeight - 8);
        text.SetFont(mFont);

        const int lineHeight = mItemHeight != -1 ? mItemHeight : mFont->GetHeight();
        const int textOffset = (lineHeight - mFont->GetHeight()) / 2;
        const int first = std::max(static_cast<int>(mPosition), 0);
        const int last = std::min(first + static_cast<int>(mPageSize) + 1, GetLineCount() - 1);
        for (int i = first; i <= last; ++i)
        {
            const int y = static_cast<int>((i - mPosition) * lineHeight) + 4;
            if (i == mSelectIdx || (i == mHiliteIdx && mDrawSelectWhenHilited))
            {
                const Lumo::Rect row(0, y, mWidth, lineHeight);
                if (mSelectedImage)
                {
                    rows.DrawImage(mSelectedImage.get(), row,
                                   Lumo::Rect(0, 0, mSelectedImage->GetWidth(), mSelectedImage->GetHeight()));
                }
                else
                {
                    rows.SetColor(GetColorRef(COLOR_SELECT));
                    rows.DrawRect(row);
                }
            }
            if (i == mHiliteIdx)
                text.SetColor(GetColorRef(COLOR_HILITE));
            else if (i == mSelectIdx)
                text.SetColor(GetColorRef(COLOR_SELECT_TEXT));
            else
                text.SetColor(i < static_cast<int>(mLineColors.size()) ? mLineColors[i] : GetColorRef(COLOR_TEXT));
            const int width = mFont->StringWidth(mLines[i]);
            const int x = mJustify == JUSTIFY_LEFT ? 4 : mJustify == JUSTIFY_CENTER ? (mWidth - width) / 2
                                                                                   : mWidth - width - 4;
            text.DrawString(mLines[i], x, y + mFont->GetAscent() + textOffset);
        }
    }

    if (mDrawOutline)
    {
        g->SetColor(GetColorRef(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}
} // namespace Dialogs
