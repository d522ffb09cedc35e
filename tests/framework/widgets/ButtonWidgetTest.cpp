/*
 * Drives the button family through a test widget manager. Mouse events sent to the manager reach a
 * ButtonWidget, Checkbox, HyperlinkWidget or DialogButton, and these report to a RecordingListener
 * that logs each callback as one text line. Drawing tests give the manager or a Graphics either a
 * MemoryImage, whose pixels are read back, or a RecordingImage, whose recorded FillRect and Blt
 * calls are compared. The ButtonTest fixture places button 7 in the manager, so pointer events at
 * (15,25) hit it and events at (300,300) miss it. Each drawing test clears mScreenImage before its
 * local image goes out of scope.
 */
#include "WidgetTestSupport.h"

#include "framework/graphics/GraphicsTestSupport.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/CheckboxListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Lumo;
using WidgetTest::Lines;
using WidgetTest::TestFont;
using WidgetTest::TestManager;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Implements both listener interfaces, so one instance serves buttons and checkboxes alike. Every
// callback appends its name, id and arguments to mLog, giving a single ordered trace that tests
// match with ElementsAre.
class RecordingListener : public ButtonListener, public CheckboxListener
{
public:
    void ButtonPress(int id) override { mLog.push_back("press " + std::to_string(id)); }
    void ButtonClick(int id) override { mLog.push_back("click " + std::to_string(id)); }
    void ButtonDownTick(int id) override { mLog.push_back("tick " + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { mLog.push_back("enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { mLog.push_back("leave " + std::to_string(id)); }
    void ButtonMouseMove(int id, int x, int y) override
    {
        mLog.push_back("move " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void CheckboxChecked(int id, bool checked) override
    {
        mLog.push_back("checked " + std::to_string(id) + (checked ? " on" : " off"));
    }
    // Swapping with a fresh vector returns the trace and leaves mLog empty. Tests use this to drop
    // events caused by setup, as the click table does before each release.
    Lines Take()
    {
        Lines lines;
        lines.swap(mLog);
        return lines;
    }
    Lines mLog;
};

class ButtonTest : public ::testing::Test
{
protected:
    // Resize(10,20,100,30) covers x 10..109 and y 20..49, so (15,25) is inside at local (5,5) and
    // (300,300) is outside.
    ButtonTest()
    {
        mButton.Resize(10, 20, 100, 30);
        mManager.AddWidget(&mButton);
    }
    // The members are destroyed in reverse order, so mButton goes before mManager; removing all
    // widgets here keeps the manager from holding a pointer to a destroyed button.
    ~ButtonTest() override { mManager.RemoveAllWidgets(); }

    // Masking drops the top byte so that only RGB is compared; a fill of 0xFF123456 reads back as
    // 0x123456.
    uint32_t Pixel(MemoryImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x] & 0xFFFFFF; }

    RecordingListener mListener;
    TestManager mManager;
    // Declared after mListener and mManager, so the listener pointer it takes is already
    // constructed.
    ButtonWidget mButton{7, &mListener};
};
} // namespace

TEST_F(ButtonTest, ReportsPressesMovesAndClicks)
{
    // Expected order: the first move inside yields enter and a move in button coordinates, 15-10
    // and 25-20 giving 5,5. The held button produces a tick on UpdateFrame, and releasing over it
    // yields the click.
    mManager.MouseMove(15, 25);
    mManager.MouseDown(15, 25, 2);
    mManager.UpdateFrame();
    mManager.MouseUp(15, 25, 1);
    EXPECT_THAT(mListener.Take(), ElementsAre("enter 7", "move 7 5,5", "press 7", "tick 7", "click 7"));
}

TEST_F(ButtonTest, AClickNeedsTheMouseOverTheButtonAndAnActiveApplication)
{
    // Codes 1, -1 and 3 all click when released over the button. Release at x 300, outside the
    // button, gives no click, and neither does release while the manager reports no application
    // focus.
    const struct
    {
        int mCode;
        int mReleaseX;
        bool mAppActive;
        bool mClicked;
    } cases[] = {
        {1, 15, true, true},    {-1, 15, true, true},   {3, 15, true, true},
        {1, 300, true, false},  {-1, 300, true, false}, {1, 15, false, false},
    };
    for (const auto& c : cases)
    {
        mManager.MouseDown(15, 25, c.mCode);
        mManager.MouseMove(c.mReleaseX, 25);
        if (!c.mAppActive)
            mManager.mAppHasFocus = false;
        // Discards the press, move and leave events of this case, so the count covers only what
        // the release produces.
        mListener.Take();
        mManager.MouseUp(c.mReleaseX, 25, c.mCode);
        const Lines log = mListener.Take();
        EXPECT_EQ(std::count(log.begin(), log.end(), "click 7"), c.mClicked ? 1 : 0) << c.mCode << " " << c.mReleaseX;
        // Restores focus and moves the pointer off the button, so the next case starts from the
        // same state.
        mManager.mAppHasFocus = true;
        mManager.MouseMove(300, 300);
    }
}

TEST_F(ButtonTest, WithoutAListenerReportsNothing)
{
    // With a null listener, enter, press, tick, drag-off, release outside and a full click must
    // all run without output. A fade-in speed is set so UpdateFrame also goes through the fade
    // step. The shared listener must stay empty.
    ButtonWidget lonely(1, nullptr);
    lonely.Resize(200, 200, 20, 20);
    lonely.mFadeInSpeed = 0.5;
    mManager.AddWidget(&lonely);
    mManager.MouseMove(205, 205);
    mManager.MouseDown(205, 205, 1);
    mManager.UpdateFrame();
    mManager.MouseMove(300, 300);
    mManager.MouseUp(300, 300, 1);
    mManager.MouseDown(205, 205, 1);
    mManager.MouseUp(205, 205, 1);
    mManager.RemoveWidget(&lonely);
    EXPECT_THAT(mListener.mLog, IsEmpty());
}

TEST_F(ButtonTest, HoverFadesOverTicks)
{
    // At 0.1 per tick, ten ticks reach 1.0 within rounding, and an eleventh tick holds it at
    // exactly 1.0. At 0.05 per tick the fade-out takes 20 ticks.
    mButton.mFadeInSpeed = 0.1;
    mButton.mFadeOutSpeed = 0.05;
    mManager.MouseMove(15, 25);
    for (int tick = 0; tick < 10; ++tick)
        mManager.UpdateFrame();
    EXPECT_NEAR(mButton.mOverAlpha, 1.0, 1e-9);
    mManager.UpdateFrame();
    EXPECT_EQ(mButton.mOverAlpha, 1.0);

    // Leaving fades out in 20 ticks; the dirty flag shows each step.
    mManager.MouseMove(300, 300);
    for (int tick = 0; tick < 20; ++tick)
    {
        // Clearing mDirty before each tick shows that every fade step marks the button for
        // repaint. Once alpha rests at 0, a further tick leaves it clean.
        mButton.mDirty = false;
        mManager.UpdateFrame();
        EXPECT_TRUE(mButton.mDirty) << tick;
    }
    EXPECT_NEAR(mButton.mOverAlpha, 0.0, 1e-9);
    mManager.UpdateFrame();
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
    mButton.mDirty = false;
    mManager.UpdateFrame();
    EXPECT_FALSE(mButton.mDirty);

    // Held and dragged off, it does not fade.
    mManager.MouseMove(15, 25);
    mManager.UpdateFrame();
    // A held button dragged outside keeps its alpha across ticks instead of fading out.
    const double held = mButton.mOverAlpha;
    mManager.MouseDown(15, 25, 1);
    mManager.MouseMove(300, 300);
    mManager.UpdateFrame();
    mManager.UpdateFrame();
    EXPECT_EQ(mButton.mOverAlpha, held);
    mManager.MouseUp(300, 300, 1);

    // With no fade-in the fade-out starts from full.
    mButton.mFadeInSpeed = 0;
    mButton.mOverAlpha = 0;
    mManager.MouseMove(15, 25);
    mManager.MouseMove(300, 300);
    EXPECT_EQ(mButton.mOverAlpha, 1.0);
    mManager.UpdateFrame();
    EXPECT_NEAR(mButton.mOverAlpha, 0.95, 1e-9);

    // Without any fade the alpha drops at once.
    mButton.mFadeOutSpeed = 0;
    mButton.mOverAlpha = 0.5;
    mManager.MouseMove(15, 25);
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
}

TEST_F(ButtonTest, EnterAndLeaveRepaintOnlyWhenTheLookChanges)
{
    // Enter and leave dirty the button only when hovering changes what is drawn. A hover label
    // colour of (9,9,9) or an over image does this; a hover colour of (0,0,0) in box mode does
    // not.
    const struct
    {
        const char* mName;
        bool mOverImage;
        Color mOverLabel;
        bool mRepaint;
    } cases[] = {
        {"box with the same label colours", false, Color(0, 0, 0), false},
        {"box with a hover label colour", false, Color(9, 9, 9), true},
        {"an over image", true, Color(0, 0, 0), true},
    };
    LumoTest::RecordingImage image(10, 10);
    for (const auto& c : cases)
    {
        mButton.mOverImage = c.mOverImage ? &image : nullptr;
        mButton.SetColor(ButtonWidget::COLOR_LABEL_HILITE, c.mOverLabel);
        // Both flags start clean, so the check sees only what the mouse move sets.
        mManager.mDirty = false;
        mButton.mDirty = false;
        mManager.MouseMove(15, 25);
        EXPECT_EQ(mButton.mDirty, c.mRepaint) << c.mName;
        mButton.mDirty = false;
        mManager.MouseMove(300, 300);
        EXPECT_EQ(mButton.mDirty, c.mRepaint) << c.mName;
    }
}

TEST_F(ButtonTest, LabelPlacementAndColour)
{
    TestFont font;
    mButton.SetFont(&font);
    // The x values follow from the 24-pixel width in a 100-wide button at x 10. Alignment 0
    // centres the label at 10 + 38 = 48, alignment 1 puts it right at 10 + 76 = 86, and alignment
    // 2 puts it left at 10. Pressing shifts the label by one pixel each way and switches to the
    // hilite colour.
    mButton.mLabel = "abcd";  // 24 wide, ascent 12
    mButton.SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(1, 2, 3));
    LumoTest::RecordingImage screen(640, 480);
    mManager.mScreenImage = &screen;
    const struct
    {
        int mAlignment;
        bool mPressed;
        const char* mAt;
        Color mColor;
    } cases[] = {
        // y = (30 + 12 - 12 / 6 - 1) / 2 = 19, below the button's top at 20.
        {0, false, "abcd @48,39", Color(0, 0, 0)},
        {1, false, "abcd @86,39", Color(0, 0, 0)},
        {2, false, "abcd @10,39", Color(0, 0, 0)},
        {0, true, "abcd @49,40", Color(1, 2, 3)},
    };
    for (const auto& c : cases)
    {
        mButton.mLabelAlignment = c.mAlignment;
        mButton.mIsDown = mButton.mIsOver = c.mPressed;
        mButton.MarkDirty();
        mManager.DrawScreen();
        // Calls are read through the button's mFont, not through the local font object.
        auto* drawn = static_cast<TestFont*>(mButton.mFont.get());
        ASSERT_EQ(drawn->mDrawn.size(), 1u);
        EXPECT_EQ(drawn->mDrawn[0], c.mAt) << c.mAlignment;
        EXPECT_EQ(drawn->mColors[0], c.mColor) << c.mAlignment;
        // Cleared so that the size check of the next case counts only that draw.
        drawn->mDrawn.clear();
        drawn->mColors.clear();
    }
    mButton.mIsDown = mButton.mIsOver = false;

    // Without a font the label is left out and the face is still drawn.
    mButton.SetFont(nullptr);
    screen.mCalls.clear();
    mButton.MarkDirty();
    mManager.DrawScreen();
    EXPECT_FALSE(screen.Calls("FillRect").empty());
    mManager.mScreenImage = nullptr;
}

TEST_F(ButtonTest, BoxModePixels)
{
    MemoryImage screen(nullptr);
    screen.Create(20, 10);
    mManager.mScreenImage = &screen;
    // The button exactly covers the 20x10 image, so edge pixels are the image's borders.
    mButton.Resize(0, 0, 20, 10);
    // Idle: light top and left edges stop short of the far corner, with dark right and bottom
    // edges and a shadow line one pixel inside them. Pressed: dark top-left, light bottom-right,
    // and the shadow one pixel inside the top and left. Frameless draws nothing, so every pixel
    // keeps the fill.
    const uint32_t light = 0xFFFFFF, dark = 0x000000, shadow = 0x848484, face = 0xD4D4D4;
    const struct
    {
        bool mPressed;
        bool mFrameless;
        std::vector<std::pair<Point, uint32_t>> mPixels;
    } cases[] = {
        {false, false,
         {{Point(0, 0), light}, {Point(18, 0), light}, {Point(0, 8), light}, {Point(19, 0), dark}, {Point(0, 9), dark},
          {Point(19, 9), dark}, {Point(5, 8), shadow}, {Point(18, 5), shadow}, {Point(1, 1), face}, {Point(5, 5), face}}},
        {true, false,
         {{Point(0, 0), dark}, {Point(18, 0), dark}, {Point(19, 0), light}, {Point(0, 9), light}, {Point(1, 1), shadow},
          {Point(17, 1), shadow}, {Point(1, 7), shadow}, {Point(18, 1), face}, {Point(5, 8), face}, {Point(18, 5), face}}},
        {false, true, {{Point(0, 0), 0x123456}, {Point(5, 5), 0x123456}, {Point(19, 9), 0x123456}}},
    };
    for (const auto& c : cases)
    {
        // 200 is the 20x10 pixel count. The opaque 0x123456 fill makes any pixel the button leaves
        // alone recognisable.
        std::fill(screen.GetBits(), screen.GetBits() + 200, 0xFF123456u);
        screen.BitsChanged();
        mButton.mIsDown = mButton.mIsOver = c.mPressed;
        mButton.mFrameless = c.mFrameless;
        mButton.MarkDirty();
        mManager.DrawScreen();
        for (const auto& [at, colour] : c.mPixels)
            EXPECT_EQ(Pixel(screen, at.mX, at.mY), colour) << c.mPressed << c.mFrameless << " at " << at.mX << "," << at.mY;
    }
    mButton.mIsDown = mButton.mIsOver = false;
    mManager.mScreenImage = nullptr;
}

TEST_F(ButtonTest, ImageModeChoosesTheStateImage)
{
    LumoTest::RecordingImage screen(640, 480);
    // Each state image gets its own object, so the recorded source pointer shows which one was
    // chosen.
    LumoTest::RecordingImage normal(100, 30), over(100, 30), down(100, 30), disabled(100, 30);
    mManager.mScreenImage = &screen;
    mButton.mNormalImage = &normal;
    mButton.mOverImage = &over;
    mButton.mDisabledImage = &disabled;
    const struct
    {
        const char* mName;
        std::function<void(ButtonWidget&)> mSet;
        std::vector<std::pair<Image*, Point>> mBlits;
    } cases[] = {
        {"idle", [](ButtonWidget&) {}, {{&normal, Point(10, 20)}}},
        {"over", [](ButtonWidget& b) { b.mIsOver = true; }, {{&over, Point(10, 20)}}},
        {"pressed without a down image", [](ButtonWidget& b) { b.mIsOver = b.mIsDown = true; },
         {{&over, Point(11, 21)}}},
        {"pressed", [&](ButtonWidget& b) { b.mIsOver = b.mIsDown = true; b.mDownImage = &down; },
         {{&down, Point(10, 20)}}},
        {"inverted", [&](ButtonWidget& b) { b.mInverted = true; b.mDownImage = &down; }, {{&down, Point(10, 20)}}},
        {"disabled", [](ButtonWidget& b) { b.mDisabled = true; b.mIsOver = true; }, {{&disabled, Point(10, 20)}}},
        {"fading", [](ButtonWidget& b) { b.mOverAlpha = 0.5; }, {{&normal, Point(10, 20)}, {&over, Point(10, 20)}}},
        {"cels of the normal image", [](ButtonWidget& b) { b.mOverCel = Rect(0, 10, 20, 10); b.mIsOver = true; },
         {{&normal, Point(10, 20)}}},
        {"hidden", [](ButtonWidget& b) { b.mHidden = true; }, {}},
    };
    for (const auto& c : cases)
    {
        // Resets every state the cases touch, including mDownImage, which two cases set, so one
        // case cannot leak into the next.
        mButton.mIsOver = mButton.mIsDown = mButton.mDisabled = mButton.mInverted = mButton.mHidden = false;
        mButton.mDownImage = nullptr;
        mButton.mOverAlpha = 0;
        mButton.mOverCel = Rect();
        c.mSet(mButton);
        screen.mCalls.clear();
        mButton.MarkDirty();
        mManager.DrawScreen();
        const auto blits = screen.Calls("Blt");
        ASSERT_EQ(blits.size(), c.mBlits.size()) << c.mName;
        for (size_t i = 0; i < blits.size(); ++i)
        {
            EXPECT_EQ(blits[i].mSource, c.mBlits[i].first) << c.mName;
            EXPECT_EQ(blits[i].mRect.mX, c.mBlits[i].second.mX) << c.mName;
            EXPECT_EQ(blits[i].mRect.mY, c.mBlits[i].second.mY) << c.mName;
        }
        if (std::string(c.mName) == "fading")
            EXPECT_EQ(blits[1].mColor, Color(255, 255, 255, 127));
        if (std::string(c.mName) == "cels of the normal image")
            EXPECT_EQ(blits[0].mSrc, Rect(0, 10, 20, 10));
    }
    mManager.mScreenImage = nullptr;
}

TEST_F(ButtonTest, HyperlinkUnderlineRows)
{
    // Drawn straight through a Graphics, with no manager involved. The 12-pixel label is centred
    // in a width of 40 at x (40 - 12) / 2 = 14.
    HyperlinkWidget link(3, &mListener);
    TestFont font;
    link.SetFont(&font);
    link.mLabel = "ab";
    link.mUnderlineSize = 2;
    link.Resize(0, 0, 40, 20);
    LumoTest::RecordingImage screen(100, 100);
    Graphics g(&screen);
    link.Draw(&g);
    // Baseline (12 + 20) / 2 - 1 = 15; the rows start 3 below it.
    EXPECT_EQ(static_cast<TestFont*>(link.mFont.get())->mDrawn, Lines{"ab @14,15"});
    const auto fills = screen.Calls("FillRect");
    // mUnderlineSize 2 gives two one-pixel rows, each as wide as the label.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].mRect, Rect(14, 18, 12, 1));
    EXPECT_EQ(fills[1].mRect, Rect(14, 19, 12, 1));
    EXPECT_TRUE(link.mHandCursor);
}

TEST(Checkbox, TogglesReportsAndDrawsItsCross)
{
    RecordingListener listener;
    TestManager manager;
    Checkbox box(nullptr, nullptr, 4, &listener);
    // The 10x10 box draws a white outer edge around a 0x505050 interior.
    box.Resize(0, 0, 10, 10);
    manager.AddWidget(&box);
    MemoryImage screen(nullptr);
    screen.Create(10, 10);
    manager.mScreenImage = &screen;
    auto pixel = [&](int x, int y) { return screen.GetBits()[y * 10 + x] & 0xFFFFFF; };

    manager.DrawScreen();
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(1, 1), 0x505050u);
    EXPECT_EQ(pixel(5, 5), 0x505050u);

    // The box toggles on MouseDown; the following MouseUp adds nothing to the log.
    manager.MouseDown(5, 5, -1);  // any button
    manager.MouseUp(5, 5, -1);
    EXPECT_TRUE(box.IsChecked());
    manager.DrawScreen();
    // The line blender may round a channel down by one.
    for (Point at : {Point(1, 1), Point(5, 5), Point(8, 8), Point(9, 1), Point(1, 8)})
        EXPECT_EQ(pixel(at.mX, at.mY) & 0xF0F0F0, 0xF0F000u) << at.mX << "," << at.mY;
    EXPECT_EQ(pixel(2, 1), 0x505050u);
    EXPECT_EQ(pixel(0, 5), 0xFFFFFFu);

    box.SetChecked(false, false);
    box.SetChecked(true, true);
    manager.MouseDown(5, 5, 1);
    EXPECT_THAT(listener.Take(), ElementsAre("checked 4 on", "checked 4 on", "checked 4 off"));

    // Without a listener it still toggles.
    box.mListener = nullptr;
    // With the listener cleared, a mouse down still flips the box back to checked.
    manager.MouseDown(5, 5, 1);
    EXPECT_TRUE(box.IsChecked());
    manager.mScreenImage = nullptr;
    // Removed before the box is destroyed, so the manager holds no dangling pointer.
    manager.RemoveWidget(&box);
}

TEST(Checkbox, ImagesOrCelsOfAStrip)
{
    LumoTest::RecordingImage screen(100, 100);
    LumoTest::RecordingImage unchecked(40, 20), checked(20, 20);
    const struct
    {
        const char* mName;
        Image* mUnchecked;
        Image* mChecked;
        Rect mCheckedCel;
        bool mState;
        Image* mSource;
        // With both images, each state blits its own whole image and mUncheckedCel is not applied.
        // Without a checked image, both states take cels of the unchecked strip. Without an
        // unchecked image, nothing is drawn at all, even when checked.
        Rect mSrc;
    } cases[] = {
        {"two images, unchecked", &unchecked, &checked, Rect(), false, &unchecked, Rect(0, 0, 40, 20)},
        {"two images, checked", &unchecked, &checked, Rect(), true, &checked, Rect(0, 0, 20, 20)},
        {"a strip, checked", &unchecked, nullptr, Rect(20, 0, 20, 20), true, &unchecked, Rect(20, 0, 20, 20)},
        {"a strip, unchecked", &unchecked, nullptr, Rect(20, 0, 20, 20), false, &unchecked, Rect(0, 0, 20, 20)},
        {"one image without cels", nullptr, &checked, Rect(), true, nullptr, Rect()},
    };
    for (const auto& c : cases)
    {
        // Built fresh in each case and drawn directly, so no state or manager carries over.
        Checkbox box(c.mUnchecked, c.mChecked, 1, nullptr);
        box.Resize(0, 0, 20, 20);
        box.mCheckedCel = c.mCheckedCel;
        box.mUncheckedCel = Rect(0, 0, 20, 20);
        box.SetChecked(c.mState, false);
        screen.mCalls.clear();
        Graphics g(&screen);
        box.Draw(&g);
        const auto blits = screen.Calls("Blt");
        // A null expected source means no recorded call of any kind.
        if (!c.mSource)
        {
            EXPECT_TRUE(screen.mCalls.empty()) << c.mName;
            continue;
        }
        ASSERT_EQ(blits.size(), 1u) << c.mName;
        EXPECT_EQ(blits[0].mSource, c.mSource) << c.mName;
        EXPECT_EQ(blits[0].mSrc, c.mSrc) << c.mName;
    }
}

TEST_F(ButtonTest, DialogButtonPressedOffset)
{
    LumoTest::RecordingImage screen(200, 100);
    LumoTest::RecordingImage component(30, 60);  // cels: normal on top, down below
    TestFont font;
    const struct
    {
        const char* mName;
        Rect mNormalCel;
        bool mPressed;
        const char* mLabel;
        int mBoxLeft;   // leftmost pixel the box touches
        int mBoxSrcY;   // topmost source row the box reads
    } cases[] = {
        {"whole image", Rect(), false, "ok @24,14", 0, 0},
        {"whole image, pressed: box and label move", Rect(), true, "ok @25,15", 1, 0},
        {"cels, pressed: only the label moves", Rect(0, 0, 30, 30), true, "ok @25,15", 0, 30},
    };
    for (const auto& c : cases)
    {
        DialogButton button(&component, 5, &mListener);
        button.SetFont(&font);
        button.mLabel = "ok";
        button.Resize(0, 0, 60, 20);
        button.mNormalCel = c.mNormalCel;
        button.mDownCel = Rect(0, 30, 30, 30);
        button.mIsDown = button.mIsOver = c.mPressed;
        screen.mCalls.clear();
        Graphics g(&screen);
        button.Draw(&g);
        auto* drawn = static_cast<TestFont*>(button.mFont.get());
        EXPECT_EQ(drawn->mDrawn, Lines{c.mLabel}) << c.mName;
        EXPECT_EQ(drawn->mColors[0], Color(255, 255, 255)) << c.mName;
        // Both start at 1000, above any value here, so the minimum over all recorded calls gives
        // the leftmost destination x and the topmost source row.
        int left = 1000, srcTop = 1000;
        for (const auto& call : screen.mCalls)
        {
            left = std::min(left, call.mRect.mX);
            srcTop = std::min(srcTop, call.mSrc.mY);
        }
        EXPECT_EQ(left, c.mBoxLeft) << c.mName;
        EXPECT_EQ(srcTop, c.mBoxSrcY) << c.mName;
        EXPECT_TRUE(button.mHandCursor);
    }

    // Without a component image it draws as a plain button.
    DialogButton plain(nullptr, 6, &mListener);
    plain.Resize(0, 0, 20, 10);
    screen.mCalls.clear();
    Graphics g(&screen);
    plain.Draw(&g);
    ASSERT_FALSE(screen.Calls("FillRect").empty());
    EXPECT_EQ(screen.Calls("FillRect")[0].mColor, Color(212, 212, 212));
}

TEST_F(ButtonTest, ALabelWithoutAFontDrawsInTheDefaultSystemFont)
{
    MemoryImage screen(nullptr);
    screen.Create(100, 30);
    mManager.mScreenImage = &screen;
    mButton.Resize(0, 0, 100, 30);
    mButton.mLabel = "WWW";
    // The image is filled with the face colour before drawing, and the count is of pure black
    // pixels afterwards.
    std::fill(screen.GetBits(), screen.GetBits() + 100 * 30, 0xFFD4D4D4u);
    screen.BitsChanged();
    mButton.MarkDirty();
    mManager.DrawScreen();
    // Drawing a label with no font set leaves the button holding a font of positive height.
    ASSERT_NE(mButton.mFont, nullptr);
    EXPECT_GT(mButton.mFont->GetHeight(), 0);
    int ink = 0;
    for (int i = 0; i < 100 * 30; ++i)
        ink += (screen.GetBits()[i] & 0xFFFFFF) == 0;
    EXPECT_GT(ink, 20) << "black label pixels";
    mManager.mScreenImage = nullptr;
}
