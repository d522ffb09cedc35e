#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/widgets/Widget.h"

namespace Lumo
{
class CheckboxListener;
class Image;

// A two-state box: two images, two cels of a strip image, or, without images, a drawn box with a
// cross. A click toggles it and reports the new state.
class Checkbox : public Widget
{
public:
    Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxListener* listener);

    virtual void SetChecked(bool checked, bool notify = true);
    virtual bool IsChecked();

    void Draw(Graphics* g) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;

    CheckboxListener* mListener;
    int mId;
    bool mChecked = false;
    Image* mUncheckedImage;
    Image* mCheckedImage;
    Rect mCheckedCel;
    Rect mUncheckedCel;
    Color mOutlineColor{255, 255, 255};
    Color mInnerColor{80, 80, 80};
    Color mCheckColor{255, 255, 0};
};
} // namespace Lumo
