/*
 * Tests of ScrollbarWidget and Slider share one SliderRecorder that keeps every value either one
 * reports. The scrollbar fixture puts a 16x132 bar, with 16-pixel arrows and a 100-pixel track,
 * into a test widget manager. TicksToChange advances frames until the value moves, which measures
 * auto-repeat timing. The scrollbar tests cover clamping, thumb size and position, held arrows and
 * track, thumb drags and drawing, which is read back as grey levels. The slider fixture builds a
 * 30x10 track image, a 10x10 thumb and a 100x20 slider, then checks values from clicks and drags
 * and sizes that leave no room to move.
 */
#include "WidgetTestSupport.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/SliderListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing::ElementsAre;

struct SliderRecorder : Lumo::ScrollListener, Lumo::SliderListener
{
    // Ids are ignored and both kinds of report go into one list.
    void ScrollPositionChanged(int id, double value) override { mValues.push_back(value); }
    void SliderValueChanged(int id, double value) override { mValues.push_back(value); }
    std::vector<double> mValues;
};

class ScrollbarTest : public testing::Test
{
protected:
    ScrollbarTest() : mBar(5, &mRecorder)
    {
        // 132 = 16 up arrow + 100 track + 16 down arrow.
        mBar.ResizeScrollbar(0, 0, 16, 132);  // arrows 16 square, track 100
        mManager.AddWidget(&mBar);
    }
    // mBar is declared after mManager and destroyed first, so it leaves the manager here.
    ~ScrollbarTest() override { mManager.RemoveWidget(&mBar); }

    // Ticks until the value changes; returns the ticks taken (limit + 1 when it did not).
    int TicksToChange(int limit)
    {
        // Any change of the double counts, however small.
        const double before = mBar.mValue;
        for (int tick = 1; tick <= limit; ++tick)
        {
            mManager.UpdateFrame();
            if (mBar.mValue != before)
                return tick;
        }
        return limit + 1;
    }

    SliderRecorder mRecorder;
    WidgetTest::TestManager mManager;
    Lumo::ScrollbarWidget mBar;
};

TEST_F(ScrollbarTest, ClampingEnablesTheBarAndSizesTheThumb)
{
    // For 100/10 and value 95 the value clamps to 100 − 10 = 90. The thumb is 100 × 10 / 100 = 10
    // pixels, at 16 + 90 = 106. When the maximum is not above the page, the value is 0 and the bar
    // and arrows are disabled. The 1000/1 row shows the thumb held at 8 pixels, not 0.1.
    const struct
    {
        double mMax, mPage, mValue;
        double mClamped;
        bool mDisabled;
        int mThumbSize, mThumbPos;
    } cases[] = {
        {100, 10, 95, 90, false, 10, 106}, {100, 10, -3, 0, false, 10, 16}, {10, 10, 4, 0, true, 100, 16},
        {0, 0, 0, 0, true, 0, 16},         {1000, 1, 0, 0, false, 8, 16},   {5, 10, 0, 0, true, 0, 16},
    };
    for (const auto& c : cases)
    {
        mBar.SetMaxValue(c.mMax);
        mBar.SetPageSize(c.mPage);
        mBar.SetValue(c.mValue);
        EXPECT_EQ(mBar.mValue, c.mClamped) << c.mMax << "/" << c.mPage;
        EXPECT_EQ(mBar.mDisabled, c.mDisabled) << c.mMax << "/" << c.mPage;
        EXPECT_EQ(mBar.mUpButton->mDisabled, c.mDisabled);
        EXPECT_EQ(mBar.mDownButton->mDisabled, c.mDisabled);
        EXPECT_EQ(mBar.GetThumbSize(), c.mThumbSize) << c.mMax << "/" << c.mPage;
        EXPECT_EQ(mBar.GetThumbPosition(), c.mThumbPos) << c.mMax << "/" << c.mPage;
    }

    // The clamp reports the corrected value, and SetValue reports it once more.
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    mRecorder.mValues.clear();
    mBar.SetValue(95);
    // The clamp reports 90 and SetValue reports 90 again.
    EXPECT_THAT(mRecorder.mValues, ElementsAre(90, 90));
    EXPECT_TRUE(mBar.IsAtBottom());

    mBar.SetHideWhenUnneeded(true);
    EXPECT_FALSE(mBar.mVisible);
    mBar.SetMaxValue(100);
    EXPECT_TRUE(mBar.mVisible && mBar.mUpButton->mVisible && mBar.mDownButton->mVisible);
    mBar.SetMaxValue(10);
    // SetMaxValue reapplies hiding: 100 over a page of 10 shows the bar and both arrows, 10 over
    // 10 hides all three.
    EXPECT_FALSE(mBar.mVisible || mBar.mUpButton->mVisible || mBar.mDownButton->mVisible);
}

TEST_F(ScrollbarTest, HeldArrowStepsOnceThenRepeatsEveryTickAfterTwentyFour)
{
    mBar.SetMaxValue(1000);
    mBar.SetPageSize(10);
    // y 124 lies in the down arrow, which spans 116..131.
    mManager.MouseMove(8, 124);
    mManager.MouseDown(8, 124, 1);
    // The press steps once at once.
    EXPECT_EQ(mBar.mValue, 1);
    EXPECT_EQ(TicksToChange(30), 25);
    // After waiting 25 ticks, the next step comes a tick later.
    EXPECT_EQ(TicksToChange(30), 1);
    EXPECT_EQ(mBar.mValue, 3);
    mManager.MouseUp(8, 124, 1);
    // 31 means no step in 30 ticks after release.
    EXPECT_EQ(TicksToChange(30), 31);
    // The up arrow steps back.
    mManager.MouseMove(8, 4);
    mManager.MouseDown(8, 4, 1);
    mManager.MouseUp(8, 4, 1);
    EXPECT_EQ(mBar.mValue, 2);
}

TEST_F(ScrollbarTest, HeldTrackPagesAfterTwentyFiveTicksThenEveryFiveUntilTheThumbArrives)
{
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    // At value 0 the thumb spans 16..25, so y 80 is on the track below it.
    mManager.MouseMove(8, 80);
    mManager.MouseDown(8, 80, 1);
    // The press pages once at once, by the page size 10.
    EXPECT_EQ(mBar.mValue, 10);
    EXPECT_EQ(mBar.mUpdateMode, 2);
    std::vector<int> ticks;
    for (int i = 0; i < 5; ++i)
        ticks.push_back(TicksToChange(40));
    EXPECT_THAT(ticks, ElementsAre(25, 5, 5, 5, 5));
    // At 60 the thumb spans 76..85 and covers y 80, so paging stops and the mode returns to 0.
    EXPECT_EQ(mBar.mValue, 60);  // the thumb now covers the pressed point
    EXPECT_EQ(TicksToChange(40), 41);
    EXPECT_EQ(mBar.mUpdateMode, 0);
}

TEST_F(ScrollbarTest, DraggingTheThumbMapsPixelsToValues)
{
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    mManager.MouseMove(8, 20);
    // y 20 is on the thumb, which spans 16..25.
    mManager.MouseDown(8, 20, 1);
    mManager.MouseMove(8, 65);
    // The thumb travels 90 pixels for a range of 90, one unit a pixel, so 45 pixels down gives 45.
    EXPECT_DOUBLE_EQ(mBar.mValue, 45);
    mManager.MouseMove(8, 500);
    // The value is held at the maximum, 90.
    EXPECT_DOUBLE_EQ(mBar.mValue, 90);
    mManager.MouseUp(8, 500, 1);

    // A track no longer than the thumb keeps the value.
    mBar.ResizeScrollbar(0, 0, 16, 40);
    mBar.SetValue(30);
    mBar.SetThumbPosition(16);
    EXPECT_EQ(mBar.mValue, 30);
    mBar.ResizeScrollbar(0, 0, 16, 20);
    mBar.SetThumbPosition(20);
    EXPECT_EQ(mBar.mValue, 30);
}

TEST_F(ScrollbarTest, DrawsTheTrackPagingShadeThumbAndArrows)
{
    Lumo::MemoryImage screen(nullptr);
    screen.Create(16, 132);
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    // At value 50 the thumb is at 16 + 50 = 66, 10 pixels long.
    mBar.SetValue(50);  // thumb at 66..76
    mBar.mUpdateMode = 2;
    Lumo::Graphics g(&screen);
    mBar.Draw(&g);
    // Reads the low byte of a pixel in the 16-pixel-wide image.
    auto grey = [&](int x, int y) { return static_cast<int>(screen.GetBits()[y * 16 + x] & 0xFF); };
    EXPECT_EQ(grey(8, 40), 232);
    EXPECT_EQ(grey(8, 70), 212);
    // With mUpdateMode 2, y 100 below the thumb reads 48, while the track above reads 232 and the
    // thumb 212.
    EXPECT_EQ(grey(8, 100), 48);

    // The arrow: a 1-pixel tip, then lines 3, 5 and 7 wide; grey while disabled.
    Lumo::Graphics arrow(&screen);
    mBar.mUpButton->Draw(&arrow);
    // The arrow tip is at (7,6) with background beside it. Row 9 is dark from x 4 to 10, the
    // 7-pixel line.
    EXPECT_EQ(grey(7, 6), 0);
    EXPECT_EQ(grey(6, 6), 212);
    EXPECT_EQ(grey(4, 9), 0);
    EXPECT_EQ(grey(10, 9), 0);
    mBar.SetMaxValue(0);
    mBar.mUpButton->Draw(&arrow);
    // A maximum of 0 disables the bar, and the tip is drawn grey 132.
    EXPECT_EQ(grey(7, 6), 132);
}

// ---------------------------------------------------------------------------------------------

class SliderTest : public testing::Test
{
protected:
    // The images are declared before mSlider, so they exist when the slider takes their addresses.
    // Their sizes are set in the body.
    SliderTest() : mTrack(nullptr), mThumb(nullptr), mSlider(&mTrack, &mThumb, 3, &mRecorder)
    {
        mTrack.Create(30, 10);
        mThumb.Create(10, 10);
        mSlider.Resize(0, 0, 100, 20);
    }

    SliderRecorder mRecorder;
    Lumo::MemoryImage mTrack;
    Lumo::MemoryImage mThumb;
    Lumo::Slider mSlider;
};

TEST_F(SliderTest, TrackClicksReportOnReleaseAndDragsStayInRange)
{
    mSlider.MouseDown(75, 10, 1);
    // x 75 of 100 sets 0.75 at once; the report waits for the release.
    EXPECT_DOUBLE_EQ(mSlider.mVal, 0.75);
    EXPECT_TRUE(mRecorder.mValues.empty());
    mSlider.MouseUp(75, 10, 1);
    EXPECT_THAT(mRecorder.mValues, ElementsAre(0.75));

    // Thumb at x 67 (90 × 0.75): a press on it drags.
    mRecorder.mValues.clear();
    // The thumb spans 67..76, so x 70 grabs it three pixels in.
    mSlider.MouseDown(70, 10, 1);
    EXPECT_TRUE(mSlider.mDragging);
    mSlider.MouseDrag(500, 10);
    mSlider.MouseDrag(600, 10);
    mSlider.MouseDrag(-50, 10);
    mSlider.MouseDrag(48, 10);
    mSlider.MouseUp(48, 10, 1);
    // x 500 reports 1.0, x 600 changes nothing and is not reported, and x −50 reports 0.0. Then
    // (48 − 3) / 90 = 0.5, and the release reports 0.5 again.
    EXPECT_THAT(mRecorder.mValues, ElementsAre(1.0, 0.0, 0.5, 0.5));

    mSlider.SetValue(7);
    // Values above 1 clamp to 1.0.
    EXPECT_EQ(mSlider.mVal, 1.0);
}

TEST_F(SliderTest, OddSizesNeitherDivideByZeroNorMoveTheValue)
{
    mSlider.SetValue(0.5);
    // A thumb as wide as the slider cannot be dragged.
    mThumb.Create(100, 10);
    mSlider.MouseDown(50, 10, 1);
    mSlider.MouseDrag(80, 10);
    EXPECT_EQ(mSlider.mVal, 0.5);
    mSlider.MouseUp(80, 10, 1);

    // No width: a click changes nothing.
    mSlider.Resize(0, 0, 0, 20);
    mThumb.Create(10, 10);
    mSlider.MouseDown(5, 10, 1);
    EXPECT_EQ(mSlider.mVal, 0.5);

    // Tracks under three pixels, and sliders narrower than a cell, draw without a fault.
    Lumo::MemoryImage screen(nullptr);
    screen.Create(120, 30);
    // Track widths 0 to 2 and slider widths 0 and 5 are drawn both horizontally and vertically.
    for (int trackWidth : {0, 1, 2, 3, 30})
    {
        for (int width : {0, 5, 100})
        {
            mTrack.Create(trackWidth, 10);
            mSlider.Resize(0, 0, width, 20);
            for (bool horizontal : {true, false})
            {
                mSlider.mHorizontal = horizontal;
                Lumo::Graphics g(&screen);
                mSlider.Draw(&g);
            }
        }
    }
}
} // namespace
