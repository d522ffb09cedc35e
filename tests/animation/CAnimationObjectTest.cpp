/*
 * Checks the object's geometry, hit tests, key frame timeline, copying, image resolving and
 * drawing. AnimationObjectFixture builds the base object: the 100 x 50 "images/a" centred on (200,
 * 100), so its bounds start at (150, 75). MatrixRecorder keeps each transform matrix on top of the
 * calls that RecordingImage already records. TableSource supplies images by key to ResolveImages.
 * Drawing goes through Lumo::Graphics either onto the recorder, where source rectangle, colour,
 * mode and position are checked, or onto a pixel canvas whose pixels are compared with the
 * object's own hit tests.
 */
#include "AnimationObjectTestSupport.h"

#include "framework/graphics/Image.h"

#include <cmath>
#include <limits>
#include <map>

namespace
{
using AnimationObjectTest::ObjectFixture;
using LumoAnimation::CAnimationObject;
using LumoAnimation::CAnimationObjectState;

// Keeps the whole matrix of every transformed draw.
class MatrixRecorder : public SpriteTest::RecordingImage
{
public:
    std::vector<Lumo::Matrix3> mMatrices;
    void BltMatrix(Lumo::Image* image, float x, float y, const Lumo::Matrix3& matrix, const Lumo::Rect& clip,
                   const Lumo::Color& color, Lumo::DrawMode mode, const Lumo::Rect& src, bool blend) override
    {
        mMatrices.push_back(matrix);
        // The call is passed on to the base class so that mCalls is filled for the same draw.
        RecordingImage::BltMatrix(image, x, y, matrix, clip, color, mode, src, blend);
    }
};

class AnimationObjectFixture : public ObjectFixture
{
protected:
    // An object showing the 100 x 50 image centred on (200, 100).
    CAnimationObject MakeObject()
    {
        CAnimationObject object;
        object.mPath = "images/a";
        object.SetImage(Image("images/a"));
        object.SetPosition(Lumo::FPoint(200, 100));
        return object;
    }
};

TEST_F(AnimationObjectFixture, SettersMaskAndBoundsFollowThePosition)
{
    CAnimationObject object = MakeObject();
    struct Mask
    {
        int given;
        int kept;
    };
    // The setters keep only the low eight bits: 300 & 255 gives 44, 256 gives 0 and -1 gives 255.
    for (const Mask m : {Mask{300, 44}, Mask{256, 0}, Mask{-1, 255}, Mask{255, 255}})
    {
        object.SetAlpha(m.given);
        object.SetShade(m.given);
        object.SetHighlight(m.given);
        EXPECT_EQ(m.kept, object.GetAlpha()) << m.given;
        EXPECT_EQ(m.kept, object.GetShade()) << m.given;
        EXPECT_EQ(m.kept, object.GetHighlight()) << m.given;
    }
    object.mAlpha = 300; // a file can store more
    // The getter masks again, so a stored 300 still reads as 44.
    EXPECT_EQ(44, object.GetAlpha());

    // The bounds are the centre minus half the size: 200 - 50 = 150 and 100 - 25 = 75.
    EXPECT_EQ(Lumo::Rect(150, 75, 100, 50), object.GetBounds());
    EXPECT_EQ(Lumo::Rect(150, 75, 100, 50), object.mBounds);
    object.SetXScale(2);
    // An x scale of 2 doubles the width to 200, so the left edge moves to 200 - 100 = 100. mBounds
    // is updated at once, not only when GetBounds is called.
    EXPECT_EQ(Lumo::Rect(100, 75, 200, 50), object.GetBounds());
    EXPECT_EQ(Lumo::Rect(100, 75, 200, 50), object.mBounds);
    object.SetYScale(0.5f);
    EXPECT_EQ(Lumo::Rect(100, 87, 200, 25), object.mBounds); // trunc(100 - 12.5)

    // Huge or infinite scales saturate instead of overflowing a conversion.
    object.SetXScale(std::numeric_limits<float>::infinity());
    object.SetYScale(1e30f);
    EXPECT_GT(object.mBounds.mWidth, 0);
    EXPECT_GT(object.GetBounds().mHeight, 0);

    object.SetRotationDegrees(90);
    // Degrees are stored as radians in mRotation.
    EXPECT_NEAR(M_PI / 2, object.mRotation, 1e-6);
    EXPECT_NEAR(90.0f, object.GetRotationDegrees(), 1e-4f);
    object.ToggleAdditive();
    EXPECT_TRUE(object.GetAdditive());
    object.SetDecoration(true);
    EXPECT_FALSE(object.IsNotDecoration());

    // Without an image the stored bounds stand.
    CAnimationObject bare;
    bare.SetBounds(1, 2, 3, 4);
    bare.SetPosition(Lumo::FPoint(500, 500));
    EXPECT_EQ(Lumo::Rect(1, 2, 3, 4), bare.GetBounds());
    // Without a name the object reports "(null)".
    EXPECT_EQ("(null)", bare.GetName());
}

TEST_F(AnimationObjectFixture, CornerPolygonAndClicksTurnWithTheObject)
{
    CAnimationObject object = MakeObject();
    const std::vector<Lumo::FPoint> corners = object.GetCornerPolygon();
    const std::vector<Lumo::FPoint> expected = {{150, 75}, {250, 75}, {250, 125}, {150, 125}, {150, 75}};
    // The polygon is closed: the first corner is repeated at the end, which gives five points.
    EXPECT_EQ(expected, corners);

    struct Click
    {
        int x;
        int y;
        bool flat;
        bool turned;
    };
    // The flat box spans x 150..250 and y 75..125. (240,100) is inside it only before the turn,
    // (200,140) only after, and (149,100) and (200,160) are outside both.
    const Click clicks[] = {
        {200, 100, true, true}, {240, 100, true, false}, {200, 140, false, true},
        {149, 100, false, false}, {200, 160, false, false},
    };
    for (const Click& c : clicks)
        EXPECT_EQ(c.flat, object.ContainsClick(c.x, c.y)) << c.x << "," << c.y;

    object.SetRotationRadians(static_cast<float>(M_PI / 2));
    const std::vector<Lumo::FPoint> turned = object.GetCornerPolygon();
    ASSERT_EQ(5u, turned.size());
    EXPECT_EQ(turned.front(), turned.back());
    for (const Lumo::FPoint& p : turned)
    {
        // Corner coordinates are whole numbers after the turn.
        EXPECT_EQ(p.mX, std::trunc(p.mX));
        // The turned box spans x 175..225 and y 50..150.
        EXPECT_TRUE(std::abs(p.mX - 175) <= 1 || std::abs(p.mX - 225) <= 1) << p.mX;
        EXPECT_TRUE(std::abs(p.mY - 50) <= 1 || std::abs(p.mY - 150) <= 1) << p.mY;
    }
    for (const Click& c : clicks)
        EXPECT_EQ(c.turned, object.ContainsClick(c.x, c.y)) << c.x << "," << c.y;

    // Turning a quarter about the centre (200,100) moves a point 10 above the centre to 10 left of
    // it, and WorldToLocal undoes that mapping.
    EXPECT_EQ(Lumo::Point(190, 100), object.LocalToWorld(Lumo::Point(200, 90)));
    EXPECT_EQ(Lumo::Point(200, 90), object.WorldToLocal(object.LocalToWorld(Lumo::Point(200, 90))));
    object.SetRotationRadians(0);
    EXPECT_EQ(Lumo::Point(7, 9), object.LocalToWorld(Lumo::Point(7, 9)));
}

TEST_F(AnimationObjectFixture, HitTestPixelsFindsTheDrawnPixelUnderEveryMirror)
{
    // A 6 x 4 image with an L of opaque pixels, so every mirror shows differently.
    SpriteTest::FakeImage shape = SpriteTest::Solid(6, 4, 0x00000000);
    // In a row width of 6, indices 0..2 are the top row at x 0..2, and 6 and 12 are x 0 of rows 1
    // and 2. That gives five opaque pixels, and doubling both axes gives 20.
    for (const int i : {0, 1, 2, 6, 12})
        shape.mPixels[static_cast<size_t>(i)] = 0xFFFFFFFF;
    AddImage("images/l", shape);

    for (const bool mirrorX : {false, true})
    {
        for (const bool mirrorY : {false, true})
        {
            CAnimationObject object;
            object.SetImage(Image("images/l"));
            object.SetPosition(Lumo::FPoint(10, 10));
            object.SetMirroredX(mirrorX);
            object.SetMirroredY(mirrorY);
            // Turned a quarter and doubled when both mirrors are on.
            if (mirrorX && mirrorY)
            {
                object.SetRotationDegrees(90);
                object.SetXScale(2);
                object.SetYScale(2);
            }
            auto canvas = SpriteTest::MakeCanvas(20, 20);
            Lumo::Graphics g(canvas.get());
            object.Draw(&g, false);
            int drawn = 0;
            for (int y = 0; y < 20; ++y)
            {
                for (int x = 0; x < 20; ++x)
                {
                    // The canvas starts opaque black, so any other value counts as drawn.
                    const bool lit = SpriteTest::PixelAt(*canvas, x, y) != 0xFF000000u;
                    drawn += lit ? 1 : 0;
                    // HitTestPixels has to agree with Draw on every canvas pixel, so its inverse
                    // mapping through mirrors, rotation and scale matches the one used for
                    // drawing.
                    EXPECT_EQ(lit, object.HitTestPixels(x, y)) << x << "," << y << " mirror " << mirrorX << mirrorY;
                }
            }
            EXPECT_EQ(mirrorX && mirrorY ? 20 : 5, drawn);
        }
    }

    CAnimationObject object;
    object.SetImage(Image("images/l"));
    object.SetPosition(Lumo::FPoint(10, 10));
    object.SetXScale(0);
    EXPECT_FALSE(object.HitTestPixels(10, 10)); // no division by a zero scale
    object.SetXScale(1);
    object.SetPosition(Lumo::FPoint(std::nan(""), 10));
    // A NaN position gives no hit instead of a wrong pixel.
    EXPECT_FALSE(object.HitTestPixels(10, 10));
    EXPECT_FALSE(CAnimationObject().HitTestPixels(0, 0));
}

TEST_F(AnimationObjectFixture, KeyFramesAreSavedInOrderOverwrittenAndDeleted)
{
    CAnimationObject object = MakeObject();
    // Key frames stay sorted by time. Saving again at 1.0 replaces that key, so three saves leave
    // two keys, and mFirstKeyTime follows the earliest, 0.5.
    object.SaveKeyFrame(1.0f);
    object.SetPosition(Lumo::FPoint(0, 0));
    object.SaveKeyFrame(0.5f);
    object.SetPosition(Lumo::FPoint(300, 300));
    object.SaveKeyFrame(1.0f);
    ASSERT_EQ(2u, object.mKeyFrames.size());
    EXPECT_EQ(0.5f, object.mKeyFrames[0].GetSceneTime());
    EXPECT_EQ(Lumo::FPoint(0, 0), object.mKeyFrames[0].mPosition);
    EXPECT_EQ(1.0f, object.mKeyFrames[1].GetSceneTime());
    EXPECT_EQ(Lumo::FPoint(300, 300), object.mKeyFrames[1].mPosition);
    EXPECT_EQ(0.5f, object.mFirstKeyTime);

    object.SaveKeyFrame(2.0f);
    EXPECT_EQ(2.0f, object.mKeyFrames.back().GetSceneTime());
    // Time 0.75 is halfway between (0,0) at 0.5 and (300,300) at 1.0, so the linear tween gives
    // (150,150).
    object.UpdateTween(0.75f);
    EXPECT_EQ(Lumo::FPoint(150, 150), object.mPosition);

    // Next gives the first key after the time, and past the last key it returns the given time.
    // Previous works the same way in the other direction.
    EXPECT_EQ(1.0f, object.GetNextKeyTime(0.5f));
    EXPECT_EQ(5.0f, object.GetNextKeyTime(5.0f));
    EXPECT_EQ(1.0f, object.GetPreviousKeyTime(2.0f));
    EXPECT_EQ(0.25f, object.GetPreviousKeyTime(0.25f));

    // Only a key at exactly that time is deleted, and there is none at 0.75.
    object.DeleteKeyFrame(0.75f);
    EXPECT_EQ(3u, object.mKeyFrames.size());
    object.DeleteKeyFrame(0.5f);
    ASSERT_EQ(2u, object.mKeyFrames.size());
    EXPECT_EQ(1.0f, object.mKeyFrames[0].GetSceneTime());

    object.ClearAllKeyFrames();
    EXPECT_TRUE(object.mKeyFrames.empty());
    // With no keys left, the animation counts as finished.
    EXPECT_TRUE(object.IsAnimationFinished());
}

TEST_F(AnimationObjectFixture, CopiesKeepTheLookAndKeysButStartAfresh)
{
    CAnimationObject object = MakeObject();
    object.SaveKeyFrame(0.5f);
    object.SetPosition(Lumo::FPoint(0, 0));
    object.SaveKeyFrame(1.5f);
    object.SetLoop(true);
    object.mDecoration = true;
    object.mRedShade = 10;
    object.RotateAbout(1.0f, 5, 5);
    object.UpdateTween(1.0f);

    // Both copy construction and assignment keep scene time, keys, loop, decoration, shades,
    // position and the shared image. They reset the rotate-about count and first key time, and
    // they leave the Lua self unbound.
    CAnimationObject copy(object);
    CAnimationObject assigned;
    assigned = object;
    for (CAnimationObject* c : {&copy, &assigned})
    {
        EXPECT_EQ(1.0f, c->GetSceneTime());
        EXPECT_EQ(2u, c->mKeyFrames.size());
        EXPECT_TRUE(c->GetLoop());
        EXPECT_TRUE(c->mDecoration);
        EXPECT_EQ(10, c->mRedShade);
        EXPECT_EQ(0, c->GetRotateAboutCount());
        EXPECT_EQ(0.0f, c->mFirstKeyTime);
        EXPECT_EQ(object.mPosition, c->mPosition);
        EXPECT_EQ(nullptr, c->GetSelf().interpreter());
        EXPECT_EQ(object.GetImage().GetImage(), c->GetImage().GetImage());
        // The copies were made at time 1.0, halfway from (200,100) at 0.5 to (0,0) at 1.5, which
        // is the original's (100,50). Moving only the copies to 1.5 must leave the original there.
        c->UpdateTween(1.5f); // the copy drives itself, not the original
    }
    EXPECT_EQ(Lumo::FPoint(0, 0), copy.mPosition);
    EXPECT_EQ(1.0f, object.GetSceneTime());
    EXPECT_EQ(Lumo::FPoint(100, 50), object.mPosition);
    // Assigning an object to itself must leave its keys in place.
    assigned = assigned;
    EXPECT_EQ(2u, assigned.mKeyFrames.size());
}

// Images by key from a table of the test's own.
class TableSource : public LumoAnimation::CAnimationImageSource
{
public:
    std::map<std::string, Lumo::SharedImageHandle> mImages;
    // map::operator[] adds an empty handle for any key the table lacks.
    Lumo::SharedImageHandle GetSharedImage(const std::string& key) override { return mImages[key]; }
};

TEST_F(AnimationObjectFixture, ResolveImagesTakesEveryImageFromTheSource)
{
    CAnimationObject object;
    object.mPath = "a";
    CAnimationObjectState first;
    first.mSceneTime = 0.25f;
    first.mPath = "b";
    CAnimationObjectState second = first;
    second.mSceneTime = 1.0f;
    second.mPath = "a";
    object.mKeyFrames = {first, second};
    object.UpdateTween(0.5f);
    TableSource source;
    source.mImages["a"] = Image("images/a");
    source.mImages["b"] = Image("images/b");
    // A null source resolves nothing and leaves the object without an image.
    object.ResolveImages(nullptr);
    EXPECT_EQ(nullptr, object.GetMemoryImage());
    object.ResolveImages(&source);
    EXPECT_EQ(40, object.GetMemoryImage()->GetWidth()); // the first key's, played at once
    EXPECT_EQ(40, object.mKeyFrames[0].mImage.GetImage()->GetWidth());
    EXPECT_EQ(100, object.mKeyFrames[1].mImage.GetImage()->GetWidth());
    // Resolving also sets mFirstKeyTime to the earliest key, 0.25, and brings the scene time back
    // to 0.
    EXPECT_EQ(0.25f, object.mFirstKeyTime);
    EXPECT_EQ(0.0f, object.GetSceneTime());
    object.UpdateTween(1.0f); // the image steps with the key at or before
    EXPECT_EQ(100, object.GetMemoryImage()->GetWidth());
}

TEST_F(AnimationObjectFixture, DrawShowsTheCelOfTheSceneTimeWithShadesAndHighlight)
{
    CAnimationObject object;
    object.SetImage(Image("images/strip"));
    LumoAnimation::SetImageCels(object.GetImage().GetImage(), 1, 4, 7);
    object.SetPosition(Lumo::FPoint(20, 30));
    object.mAlpha = 128;
    object.mShade = 200;
    object.mGreenShade = 100;
    object.mHighlight = 60;
    // Cel 1 of the 100-wide cels starts at x 100, which is the source rectangle expected below.
    object.SetSceneTime(1.234f); // animation time 123: cel 17 % 4
    MatrixRecorder recorder;
    Lumo::Graphics g(&recorder);
    // The graphics scale by 2 and then offset by (5, 6), so y becomes 30 * 2 + 6 = 66.
    g.SetScale(2, 2, 5, 6);
    object.Draw(&g, false);
    ASSERT_EQ(2u, recorder.mCalls.size());
    const auto& first = recorder.mCalls[0];
    EXPECT_EQ(Lumo::Rect(100, 0, 100, 100), first.mSrc);
    EXPECT_EQ(Lumo::DrawModeNormal, first.mMode);
    // The object's alpha of 128 becomes the colour's alpha on the main draw.
    EXPECT_EQ(Lumo::Color(200, 45, 200, 128), first.mColor);
    EXPECT_FLOAT_EQ(45.0f, first.mX); // 20 * 2 + 5
    EXPECT_FLOAT_EQ(66.0f, first.mY);
    // The highlight is a second, additive draw of the same cel, with the highlight value as its
    // alpha.
    const auto& highlight = recorder.mCalls[1];
    EXPECT_EQ(Lumo::DrawModeAdditive, highlight.mMode);
    EXPECT_EQ(Lumo::Color(200, 45, 200, 60), highlight.mColor);
    EXPECT_EQ(first.mSrc, highlight.mSrc);
    EXPECT_EQ(Lumo::DrawModeNormal, g.GetDrawMode()); // the state is restored
    EXPECT_FALSE(g.GetColorizeImages());

    // Mirrors negate the scale; the rotate-about transform never enters the drawing.
    recorder.mCalls.clear();
    recorder.mMatrices.clear();
    object.mHighlight = 0;
    object.SetMirroredX(true);
    object.RotateAbout(2.0f, 0, 0);
    object.Draw(&g, false);
    ASSERT_EQ(1u, recorder.mMatrices.size());
    // The mirror shows as a negative x scale in the matrix, while the position stays at 45 despite
    // RotateAbout.
    EXPECT_FLOAT_EQ(-2.0f, recorder.mMatrices[0].m[0][0]);
    EXPECT_FLOAT_EQ(2.0f, recorder.mMatrices[0].m[1][1]);
    EXPECT_FLOAT_EQ(45.0f, recorder.mCalls[0].mX);

    // Not drawn before the first key, nor at alpha 0, nor hidden, whatever the highlight.
    object.mHighlight = 60;
    // A first key later than the scene time keeps the object from being drawn.
    object.mFirstKeyTime = 5.0f;
    recorder.mCalls.clear();
    object.Draw(&g, false);
    EXPECT_TRUE(recorder.mCalls.empty());
    object.mFirstKeyTime = 0.0f;
    for (const int hide : {0, 1})
    {
        CAnimationObject hidden = object;
        // SetAlpha(256) masks to 0, which counts as alpha 0.
        if (hide == 0)
            hidden.SetAlpha(256);
        else
            hidden.SetVisible(false);
        // Passing true, which asks for the path to be drawn, still draws nothing for a hidden
        // object.
        hidden.Draw(&g, true);
        EXPECT_TRUE(recorder.mCalls.empty());
    }
    // An object without an image draws nothing.
    CAnimationObject().Draw(&g, false);
    EXPECT_TRUE(recorder.mCalls.empty());
}

TEST_F(AnimationObjectFixture, DrawAsksForThePathAndOutlinesTheCorners)
{
    CAnimationObject object;
    object.SetImage(Image("images/b"));
    object.SetPosition(Lumo::FPoint(30, 30));
    object.SaveKeyFrame(0.0f);
    object.SetPosition(Lumo::FPoint(70, 30));
    object.SaveKeyFrame(1.0f);
    object.UpdateTween(0.0f);
    auto canvas = SpriteTest::MakeCanvas(100, 100);
    Lumo::Graphics g(canvas.get());
    // Passing true also draws the key frame path. The keys sit at (30,30) and (70,30), and the
    // 40-wide image lies around the first of them.
    object.Draw(&g, true);
    EXPECT_EQ(0xFFAAFFAAu, SpriteTest::PixelAt(*canvas, 69, 29)); // the far key's square, outside the image
    EXPECT_EQ(0xFF00FF00u, SpriteTest::PixelAt(*canvas, 20, 20));
    EXPECT_EQ(0xFFAAFFAAu, SpriteTest::PixelAt(*canvas, 30, 30)); // the path is drawn over the image

    auto outline = SpriteTest::MakeCanvas(100, 100);
    Lumo::Graphics o(outline.get());
    object.DrawOutline(&o, Lumo::Color(255, 0, 0));
    // The outline follows the image's corners, from x 10 to 50 around the centre at 30, and leaves
    // the inside undrawn.
    EXPECT_EQ(0xFFFF0000u, SpriteTest::PixelAt(*outline, 10, 30)); // left edge of 10..50
    EXPECT_EQ(0xFF000000u, SpriteTest::PixelAt(*outline, 30, 30));
}
} // namespace
