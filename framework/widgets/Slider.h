#pragma once

#include "framework/widgets/Widget.h"

namespace Lumo
{
class Image;
class SliderListener;

// An image slider with a value from 0 to 1: the track image cut into three cells (ends once,
// middle tiled) and a thumb to drag. A click on the track moves the thumb at once and is
// reported at release.
class Slider : public Widget
{
public:
    Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener);

    virtual void SetValue(double value);

    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int code) override;
    void MouseUpAt(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseLeave() override;

    SliderListener* mListener;
    double mVal = 0.0;
    int mId;
    Image* mTrackImage;
    Image* mThumbImage;
    bool mDragging = false;
    int mRelX = 0;
    int mRelY = 0;
    bool mHorizontal = true;

private:
    Rect ThumbRect();
};
} // namespace Lumo
