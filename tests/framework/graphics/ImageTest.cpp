/*
 * Checks how an Image divides its size into a grid of cels and finds a cel by index or through a
 * FrameAnimation. It checks how FrameAnimation::Compute fills in the frame map, the per-frame
 * delays and the total time that GetCel then uses to turn a time into a cel. It also checks how
 * copying an image treats its animation record, and what the base Image drawing methods produce
 * when a subclass overrides only FillRect. MakeImage and MakeAnim build bare records; each test
 * calls Compute itself before asking for cels.
 */
#include "GraphicsTestSupport.h"

#include "framework/graphics/FrameAnimation.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Lumo;
using LumoTest::RecordingImage;

namespace
{
// Sets only the grid fields and no pixels; mCelCount is the plain product, so a grid of {-1, -4}
// gives a count of 4 and {0, 3} gives 0.
Image MakeImage(int w, int h, int rows, int cols)
{
    Image image;
    image.mWidth = w;
    image.mHeight = h;
    image.mCelRows = rows;
    image.mCelCols = cols;
    image.mCelCount = rows * cols;
    return image;
}

// The record comes back with only its inputs set; GetCel gives the timings the tests expect only
// after Compute has derived the map, delays and total.
std::unique_ptr<FrameAnimation> MakeAnim(int type, int delay, std::vector<int> perFrame = {},
                                         std::vector<int> map = {})
{
    auto anim = std::make_unique<FrameAnimation>();
    anim->mType = type;
    anim->mFrameDelay = delay;
    anim->mPerFrameDelays = std::move(perFrame);
    anim->mFrameMap = std::move(map);
    return anim;
}
} // namespace

TEST(ImageCels, RectanglesOfTheGrid)
{
    Image image = MakeImage(100, 60, 2, 5);
    // Cels are 100 / 5 = 20 wide and 60 / 2 = 30 high; cel 7 is in row 7 / 5 = 1 and column 7 % 5
    // = 2, so it starts at (40, 30).
    EXPECT_EQ(image.GetCelRect(7), Rect(40, 30, 20, 30));
    EXPECT_EQ(image.GetCelRect(0), Rect(0, 0, 20, 30));

    // Truncated: the last pixel column belongs to no cel.
    Image odd = MakeImage(101, 10, 1, 2);
    // 101 / 2 = 50 by integer division; cel 1 covers columns 50 to 99.
    EXPECT_EQ(odd.GetCelWidth(), 50);
    EXPECT_EQ(odd.GetCelRect(1), Rect(50, 0, 50, 10));
}

TEST(ImageCels, GridWithoutRowsOrColumnsCountsAsOneCel)
{
    // Each pair is rows, columns; a count of zero or less on either axis makes the cel span that
    // whole axis.
    for (auto grid : {std::pair<int, int>{0, 0}, {0, 3}, {2, 0}, {-1, -4}})
    {
        Image image = MakeImage(40, 30, grid.first, grid.second);
        const int expectedW = grid.second > 0 ? 40 / grid.second : 40;
        const int expectedH = grid.first > 0 ? 30 / grid.first : 30;
        EXPECT_EQ(image.GetCelWidth(), expectedW);
        EXPECT_EQ(image.GetCelHeight(), expectedH);
        EXPECT_EQ(image.GetCelRect(0), Rect(0, 0, expectedW, expectedH));
    }
}

TEST(FrameAnimationTest, CelsOverTime)
{
    struct Case
    {
        const char* mName;
        int mType;
        int mDelay;
        int mCels;
        std::vector<int> mPerFrame;
        std::vector<std::pair<int, int>> mTimeToCel;
    };
    // Each pair maps a time to a cel. Ping-pong over 4 cels plays 0,1,2,3,2,1 for 30 units, so
    // time 20 is frame 4, cel 2. With per-frame delays, {5,0,20} becomes {5,3,20}: frames start at
    // 0, 5 and 8, and time 28 wraps to 0.
    const Case cases[] = {
        {"loop", FrameAnimLoop, 10, 4, {}, {{0, 0}, {9, 0}, {10, 1}, {35, 3}, {40, 0}, {85, 0}}},
        {"once rests on the last frame", FrameAnimOnce, 10, 4, {}, {{0, 0}, {39, 3}, {40, 3}, {1000, 3}}},
        {"none repeats", FrameAnimNone, 10, 2, {}, {{5, 0}, {15, 1}, {25, 0}}},
        {"ping-pong", FrameAnimPingPong, 5, 4, {}, {{0, 0}, {15, 3}, {20, 2}, {25, 1}, {30, 0}}},
        {"per-frame delays", FrameAnimLoop, 3, 3, {5, 0, 20}, {{0, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}, {27, 2}, {28, 0}}},
    };
    for (const Case& c : cases)
    {
        auto anim = MakeAnim(c.mType, c.mDelay, c.mPerFrame);
        // The second and third arguments replace the first and last frame's delay, as the begin
        // and end cases below show; zero leaves both at the regular delay.
        anim->Compute(c.mCels, 0, 0);
        for (auto [time, cel] : c.mTimeToCel)
            EXPECT_EQ(anim->GetCel(time), cel) << c.mName << " at " << time;
    }
}

TEST(FrameAnimationTest, ComputeFinishesTheRecord)
{
    auto pingPong = MakeAnim(FrameAnimPingPong, 5, {}, {7, 7});
    pingPong->Compute(4, 0, 0);
    EXPECT_EQ(pingPong->mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1})); // a given map is overwritten
    EXPECT_EQ(pingPong->mTotalTime, 30);

    // Two cels leave no middle frames to play back, so the map stays 0,1.
    auto twoCels = MakeAnim(FrameAnimPingPong, 1);
    twoCels->Compute(2, 0, 0);
    EXPECT_EQ(twoCels->mFrameMap, (std::vector<int>{0, 1}));

    auto perFrame = MakeAnim(FrameAnimLoop, 3, {5, 0, 20});
    perFrame->Compute(3, 0, 0);
    // The zero entry takes mFrameDelay, 3; 5 + 3 + 20 = 28.
    EXPECT_EQ(perFrame->mPerFrameDelays, (std::vector<int>{5, 3, 20}));
    EXPECT_EQ(perFrame->mTotalTime, 28);

    auto begin = MakeAnim(FrameAnimLoop, 10);
    // The begin delay replaces only the first frame: 50 + 10 + 10 = 70.
    begin->Compute(3, 50, 0);
    EXPECT_EQ(begin->mPerFrameDelays, (std::vector<int>{50, 10, 10}));
    EXPECT_EQ(begin->mTotalTime, 70);

    // A frame delay of 0 is raised to 1, and the end delay of 7 replaces the last frame's.
    auto end = MakeAnim(FrameAnimLoop, 0);
    end->Compute(3, 0, 7);
    EXPECT_EQ(end->mFrameDelay, 1);
    EXPECT_EQ(end->mPerFrameDelays, (std::vector<int>{1, 1, 7}));

    // The two-entry map gives two frames although there are 8 cels; {4} is padded with the delay
    // 2, so time 5 falls in frame 1 (which starts at 4) and maps to cel 1.
    auto mapped = MakeAnim(FrameAnimLoop, 2, {4}, {3, 1});
    mapped->Compute(8, 0, 0);
    EXPECT_EQ(mapped->mFrameCount, 2); // the map decides the frame count
    EXPECT_EQ(mapped->mPerFrameDelays, (std::vector<int>{4, 2}));
    EXPECT_EQ(mapped->GetCel(5), 1);

    // A cel count of zero or less still yields one frame at the regular delay, so any time gives
    // cel 0.
    for (int cels : {0, -3})
    {
        auto none = MakeAnim(FrameAnimLoop, 10);
        none->Compute(cels, 0, 0);
        EXPECT_EQ(none->mFrameCount, 1);
        EXPECT_EQ(none->mTotalTime, 10);
        EXPECT_EQ(none->GetCel(55), 0);
    }
}

TEST(FrameAnimationTest, RecordsNotFinishedNeverDivideByZero)
{
    // GetCel must return cel 0 both with no total time and with a total time but a zero frame
    // delay.
    FrameAnimation anim; // Compute never ran: no length yet
    anim.mType = FrameAnimLoop;
    EXPECT_EQ(anim.GetCel(12), 0);
    anim.mFrameDelay = 0;
    anim.mTotalTime = 5;
    EXPECT_EQ(anim.GetCel(3), 0);
}

TEST(ImageCels, AnimationPicksTheCel)
{
    Image image = MakeImage(80, 20, 1, 4);
    // With no animation, cel 0 of an 80-wide grid of 4 columns is 20 by 20 at the origin.
    EXPECT_EQ(image.GetAnimCelRect(1234), Rect(0, 0, 20, 20)); // no animation: cel 0
    image.mFrameAnim = MakeAnim(FrameAnimLoop, 10);
    image.mFrameAnim->Compute(4, 0, 0);
    // At a delay of 10, time 25 is in frame 2; time 35 is in frame 3, whose rect starts at 3 * 20
    // = 60.
    EXPECT_EQ(image.GetAnimCel(25), 2);
    EXPECT_EQ(image.GetAnimCelRect(35), Rect(60, 0, 20, 20));
}

TEST(ImageCopy, DeepCopiesTheAnimationButNotThePath)
{
    Image image = MakeImage(80, 20, 1, 4);
    image.mPath = "images/walk";
    image.mUsedAsSource = true;
    image.mFrameAnim = MakeAnim(FrameAnimLoop, 10);
    image.mFrameAnim->Compute(4, 0, 0);

    // The copy keeps the size and grid and gets its own animation record with the same total, but
    // its path is empty and its mUsedAsSource is false.
    Image copy(image);
    EXPECT_EQ(copy.mWidth, 80);
    EXPECT_EQ(copy.mCelCols, 4);
    EXPECT_TRUE(copy.mPath.empty());
    EXPECT_FALSE(copy.mUsedAsSource);
    ASSERT_NE(copy.mFrameAnim, nullptr);
    EXPECT_NE(copy.mFrameAnim.get(), image.mFrameAnim.get());
    EXPECT_EQ(copy.mFrameAnim->mTotalTime, 40);

    Image other = MakeImage(5, 5, 1, 1);
    // CopyAttributes takes the grid and animation but not the size: other stays 5 wide and gets 4
    // cels.
    other.CopyAttributes(&image);
    EXPECT_EQ(other.mWidth, 5);
    EXPECT_EQ(other.mCelCount, 4);
    ASSERT_NE(other.mFrameAnim, nullptr);
    EXPECT_NE(other.mFrameAnim.get(), image.mFrameAnim.get());

    Image plain;
    // A source with no animation clears the target's animation and brings the cel count back to 1.
    other.CopyAttributes(&plain);
    EXPECT_EQ(other.mFrameAnim, nullptr);
    EXPECT_EQ(other.mCelCount, 1);
}

TEST(ImageDrawing, DefaultsBuiltOnFillRect)
{
    // A class that records only FillRect, so DrawRect and FillScanLines run the base bodies.
    struct FillOnly : Image
    {
        std::vector<Rect> mFills;
        void FillRect(const Rect& r, const Color&, DrawMode) override { mFills.push_back(r); }
    } image;

    // A zero-size rect still gives four fills. For the 4 x 5 rect at (2, 3), the top and bottom
    // edges are w + 1 = 5 wide at y 3 and 3 + 5 = 8, and the sides are h - 1 = 4 high at x 2 and
    // 6; at size 0 that height becomes -1.
    image.DrawRect(Rect(10, 10, 0, 0), Color::White, 0);
    EXPECT_EQ(image.mFills, (std::vector<Rect>{Rect(10, 10, 1, 1), Rect(10, 10, 1, 1), Rect(10, 11, 1, -1),
                                                Rect(10, 11, 1, -1)}));

    image.mFills.clear();
    image.DrawRect(Rect(2, 3, 4, 5), Color::White, 0);
    EXPECT_EQ(image.mFills,
              (std::vector<Rect>{Rect(2, 3, 5, 1), Rect(2, 8, 5, 1), Rect(2, 4, 1, 4), Rect(6, 4, 1, 4)}));

    image.mFills.clear();
    // Each span is row, start x, width, which becomes Rect(x, row, width, 1); a zero-width span is
    // still passed on.
    const ScanLineSpan spans[] = {{4, 1, 3}, {5, 2, 0}};
    image.FillScanLines(spans, 2, Color::White, 0);
    EXPECT_EQ(image.mFills, (std::vector<Rect>{Rect(1, 4, 3, 1), Rect(2, 5, 0, 1)}));
}

TEST(ImageDrawing, BareImageDrawsNothing)
{
    Image image;
    const Point points[] = {{0, 0}, {4, 0}, {0, 4}};
    // The base Image draws nothing: FillPolygon3D reports false, and blitting an image onto itself
    // leaves mUsedAsSource unset.
    EXPECT_FALSE(image.FillPolygon3D(points, 3, Rect(0, 0, 10, 10), Color::White, 0, 0, 0));
    image.FillRect(Rect(0, 0, 5, 5), Color::White, 0);
    image.Blt(&image, 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_FALSE(image.mUsedAsSource);
}
