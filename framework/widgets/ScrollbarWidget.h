#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Widget.h"

#include <memory>

namespace Lumo
{
class ScrollListener;

// An arrow button of a scroll bar, drawn as a bevelled box with a small triangle.
class ScrollbuttonWidget : public ButtonWidget
{
public:
    ScrollbuttonWidget(int id, ButtonListener* listener, int arrowStyle = 0);

    void Draw(Graphics* g) override;

    bool mHorizontal = false;
    int mArrowStyle;
};

// A vertical or horizontal scroll bar: two arrows (ids 0 and 1, children of the bar), a thumb to
// drag and a track that pages while held. Values are in the owner's units: the value is the
// first visible unit, from 0 to maximum - page size. Enabled exactly while maximum > page size.
class ScrollbarWidget : public Widget, public ButtonListener
{
public:
    ScrollbarWidget(int id, ScrollListener* listener);
    ~ScrollbarWidget() override;

    virtual void SetHideWhenUnneeded(bool hide = true);
    virtual void SetMaxValue(double maxValue);
    virtual void SetPageSize(double pageSize);
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool horizontal);
    virtual void ResizeScrollbar(int x, int y, int width, int height);
    virtual bool IsAtBottom();
    virtual void GoToBottom();
    virtual void DrawTrackBox(Graphics* g, int x, int y, int width, int height);
    virtual int GetTrackSize();
    virtual int GetThumbSize();
    virtual int GetThumbPosition();
    virtual void ClampValue();
    virtual void SetThumbPosition(int position);
    // Along the bar: -1 before the thumb, 0 on it, 1 after it.
    virtual int ThumbHitTest(int x, int y);

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    // The arrows report here.
    void ButtonPress(int id) override { ArrowPress(id); }
    void ButtonDownTick(int id) override { ArrowDownTick(id); }
    void ArrowPress(int id);
    void ArrowDownTick(int id);

    std::unique_ptr<ScrollbuttonWidget> mUpButton;
    std::unique_ptr<ScrollbuttonWidget> mDownButton;
    bool mInvisIfNoScroll = false;
    int mId;
    double mValue = 0.0;
    double mMaxValue = 0.0;
    double mPageSize = 0.0;
    bool mHorizontal = false;
    bool mPressedOnThumb = false;
    int mMouseDownThumbPos = 0;
    int mMouseDownX = 0;
    int mMouseDownY = 0;
    int mUpdateMode = 0;  // paging: 0 none, 1 toward the start, 2 toward the end
    int mUpdateAcc = 0;
    int mButtonAcc = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    ScrollListener* mScrollListener;

private:
    void SetArrowsAndBar(bool disabled);
    // Pages in the held direction while the mouse stays on that side of the thumb.
    void UpdatePaging(int side, double step);
};
} // namespace Lumo
