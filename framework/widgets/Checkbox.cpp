/*
 * Keeps a two-state check value that a mouse press flips and that callers can set. Each change
 * reaches the listener and repaints, except that SetChecked can skip the listener. Draw picks two
 * whole images, two cels of the unchecked image, or a drawn box with a cross.
 */
#include "framework/widgets/Checkbox.h"

#include "framework/graphics/Graphics.h"
#include "framework/widgets/CheckboxListener.h"

namespace Lumo
{
Checkbox::Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxListener* listener)
    : mListener(listener), mId(id), mUncheckedImage(uncheckedImage), mCheckedImage(checkedImage)
{
    mHandCursor = true;
}

void Checkbox::SetChecked(bool checked, bool notify)
{
    // Stores and repaints even when the value is unchanged; notify false sets it without a
    // callback.
    mChecked = checked;
    if (notify && mListener)
        mListener->CheckboxChecked(mId, checked);
    MarkDirty();
}

bool Checkbox::IsChecked()
{
    return mChecked;
}

void Checkbox::MouseDownButton(int x, int y, int button, int clickCount)
{
    // Any mouse button toggles it, and the new state is always reported.
    mChecked = !mChecked;
    if (mListener)
        mListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

void Checkbox::Draw(Graphics* g)
{
    // A set checked cel selects strip mode, which needs only the unchecked image; with one image
    // missing and no cel nothing is drawn.
    if (mCheckedCel.mWidth == 0 && mUncheckedImage && mCheckedImage)
    {
        g->DrawImage(mChecked ? mCheckedImage : mUncheckedImage, 0, 0);
    }
    else if (mCheckedCel.mWidth != 0 && mUncheckedImage)
    {
        // The unchecked image is a strip holding both cels.
        g->DrawImage(mUncheckedImage, 0, 0, mChecked ? mCheckedCel : mUncheckedCel);
    }
    else if (!mUncheckedImage && !mCheckedImage)
    {
        g->SetColor(mOutlineColor);
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(mInnerColor);
        g->FillRect(1, 1, mWidth - 2, mHeight - 2);
        // Checked adds two diagonal lines across the inner area.
        if (mChecked)
        {
            g->SetColor(mCheckColor);
            g->DrawLine(1, 1, mWidth - 2, mHeight - 2);
            g->DrawLine(mWidth - 1, 1, 1, mHeight - 2);
        }
    }
}
} // namespace Lumo
