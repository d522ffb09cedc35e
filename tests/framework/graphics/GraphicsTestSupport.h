/*
 * Test doubles for the graphics tests. RecordingImage plays the destination: Graphics calls its
 * drawing overrides, each of which appends a DrawCall holding the arguments that override keeps,
 * and tests then read mCalls or filter them by name with Calls. FixedFont and BoxFont give fixed
 * metrics and log each non-empty string drawn; BoxFont also fills boxes through the Graphics it is
 * given, so text shows as pixels. TestImageHost is an ImageHost with its own registry and lock,
 * and MakeDisplay builds a display format from colour masks.
 */
#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/util/CriticalSection.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/ImageHost.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

#include <string>
#include <vector>

namespace LumoTest
{
// An application stand-in: a registry under its own display lock, a display format that tests
// may set, and a count of texture-data removals.
class TestImageHost : public Lumo::ImageHost
{
public:
    // mLock is declared before mRegistry, which is built with it, so it is constructed first.
    Lumo::CriticalSection mLock;
    Lumo::ImageRegistry mRegistry{mLock};
    Lumo::NativeDisplay* mDisplay = nullptr;
    bool m3D = false;
    int mTextureRemovals = 0;

    TestImageHost()
    {
        // The registry creates shared images as DDImage objects bound to this host.
        mRegistry.mCreateImage = [this] { return new Lumo::DDImage(this); };
    }
    // Shared images are deleted while the registry and lock still exist.
    ~TestImageHost() override { mRegistry.DeleteAllSharedImages(); }

    void AddMemoryImage(Lumo::MemoryImage* theImage) override { mRegistry.AddMemoryImage(theImage); }
    // Registry removal and the texture count happen under the host's lock; each removal adds one
    // to mTextureRemovals.
    void RemoveMemoryImage(Lumo::MemoryImage* theImage) override
    {
        Lumo::CriticalSectionLock lock(mLock);
        mRegistry.RemoveMemoryImage(theImage);
        RemoveTextureData(theImage);
    }
    void RemoveTextureData(Lumo::MemoryImage*) override { ++mTextureRemovals; }
    // Never recovers bits; returns false and leaves the buffer untouched.
    bool RecoverBits(Lumo::MemoryImage*, uint32_t*) override { return false; }
    bool Is3DAccelerated() const override { return m3D; }
    Lumo::NativeDisplay* GetNativeDisplay() override { return mDisplay; }
};

// A display format from its masks.
inline Lumo::NativeDisplay MakeDisplay(int theBits, int theRedMask, int theGreenMask, int theBlueMask)
{
    // Shift becomes the index of the mask's lowest set bit, and count the length of the run of set
    // bits from there: 0xF800 gives shift 11 and count 5, and 0x07E0 gives shift 5 and count 6. A
    // zero mask gives shift 32 and count 0; set bits above the first run are not counted.
    auto fill = [](int theMask, int& theCount, int& theShift) {
        theShift = 0;
        while (theShift < 32 && !((theMask >> theShift) & 1))
            ++theShift;
        theCount = 0;
        while (theShift + theCount < 32 && ((theMask >> (theShift + theCount)) & 1))
            ++theCount;
    };
    Lumo::NativeDisplay d;
    d.mRGBBits = theBits;
    d.mRedMask = theRedMask;
    d.mGreenMask = theGreenMask;
    d.mBlueMask = theBlueMask;
    fill(theRedMask, d.mRedBits, d.mRedShift);
    fill(theGreenMask, d.mGreenBits, d.mGreenShift);
    fill(theBlueMask, d.mBlueBits, d.mBlueShift);
    return d;
}

// One drawing call as the image received it.
struct DrawCall
{
    // The name of the override called; tests compare it with strings such as "Blt".
    std::string mOp;
    Lumo::Rect mRect; // destination rectangle, or x, y in mX, mY
    Lumo::Rect mSrc;
    Lumo::Rect mClip;
    Lumo::Color mColor;
    // The draw mode, kept as an int.
    int mMode = 0;
    double mX1 = 0, mY1 = 0, mX2 = 0, mY2 = 0; // lines, float positions, offsets
    // The fast flag of a stretch, or the blend flag of a matrix or triangle draw.
    bool mFlag = false;
    // The image drawn from; null for fills and lines.
    Lumo::Image* mSource = nullptr;
};

// An image of a given size that draws nothing and records every call Graphics makes on it.
class RecordingImage : public Lumo::Image
{
public:
    std::vector<DrawCall> mCalls;

    // Only the size is set; there are no pixels.
    RecordingImage(int theWidth, int theHeight)
    {
        mWidth = theWidth;
        mHeight = theHeight;
    }

    // Copies of the calls with that name, in the order they were made.
    std::vector<DrawCall> Calls(const std::string& theOp) const
    {
        std::vector<DrawCall> found;
        for (const DrawCall& call : mCalls)
        {
            if (call.mOp == theOp)
                found.push_back(call);
        }
        return found;
    }

    void FillRect(const Lumo::Rect& r, const Lumo::Color& c, Lumo::DrawMode m) override
    {
        mCalls.push_back(Call("FillRect", r, c, m));
    }
    void DrawRect(const Lumo::Rect& r, const Lumo::Color& c, Lumo::DrawMode m) override
    {
        mCalls.push_back(Call("DrawRect", r, c, m));
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Lumo::Color& c, Lumo::DrawMode m) override
    {
        DrawCall call = Call("DrawLine", Lumo::Rect(), c, m);
        call.mX1 = x1;
        call.mY1 = y1;
        call.mX2 = x2;
        call.mY2 = y2;
        mCalls.push_back(call);
    }
    void Blt(Lumo::Image* i, int x, int y, const Lumo::Rect& s, const Lumo::Color& c, Lumo::DrawMode m) override
    {
        // The destination rectangle is x, y with the source's size.
        DrawCall call = Call("Blt", Lumo::Rect(x, y, s.mWidth, s.mHeight), c, m);
        call.mSrc = s;
        call.mSource = i;
        mCalls.push_back(call);
    }
    void BltMirror(Lumo::Image* i, int x, int y, const Lumo::Rect& s, const Lumo::Color& c,
                   Lumo::DrawMode m) override
    {
        DrawCall call = Call("BltMirror", Lumo::Rect(x, y, s.mWidth, s.mHeight), c, m);
        call.mSrc = s;
        call.mSource = i;
        mCalls.push_back(call);
    }
    void BltF(Lumo::Image* i, float x, float y, const Lumo::Rect& s, const Lumo::Rect& clip, const Lumo::Color& c,
              Lumo::DrawMode m) override
    {
        DrawCall call = Call("BltF", Lumo::Rect(), c, m);
        call.mX1 = x;
        call.mY1 = y;
        call.mSrc = s;
        call.mClip = clip;
        call.mSource = i;
        mCalls.push_back(call);
    }
    void BltRotated(Lumo::Image* i, float x, float y, const Lumo::Rect& s, const Lumo::Rect& clip,
                    const Lumo::Color& c, Lumo::DrawMode m, double rot, float cx, float cy) override
    {
        // The rotation angle is not kept; the centre goes to mX2, mY2.
        DrawCall call = Call("BltRotated", Lumo::Rect(), c, m);
        call.mX1 = x;
        call.mY1 = y;
        call.mX2 = cx;
        call.mY2 = cy;
        call.mSrc = s;
        call.mClip = clip;
        call.mSource = i;
        mCalls.push_back(call);
    }
    void StretchBlt(Lumo::Image* i, const Lumo::Rect& d, const Lumo::Rect& s, const Lumo::Rect& clip,
                    const Lumo::Color& c, Lumo::DrawMode m, bool fast) override
    {
        mCalls.push_back(Stretch("StretchBlt", i, d, s, clip, c, m, fast));
    }
    void StretchBltMirror(Lumo::Image* i, const Lumo::Rect& d, const Lumo::Rect& s, const Lumo::Rect& clip,
                          const Lumo::Color& c, Lumo::DrawMode m, bool fast) override
    {
        mCalls.push_back(Stretch("StretchBltMirror", i, d, s, clip, c, m, fast));
    }
    void BltMatrix(Lumo::Image* i, float x, float y, const Lumo::Matrix3&, const Lumo::Rect& clip,
                   const Lumo::Color& c, Lumo::DrawMode m, const Lumo::Rect& s, bool blend) override
    {
        // The matrix itself is not kept.
        DrawCall call = Call("BltMatrix", Lumo::Rect(), c, m);
        call.mX1 = x;
        call.mY1 = y;
        call.mSrc = s;
        call.mClip = clip;
        call.mFlag = blend;
        call.mSource = i;
        mCalls.push_back(call);
    }
    void BltTrianglesTex(Lumo::Image* i, const Lumo::TriangleVertex (*)[3], int count, const Lumo::Rect& clip,
                         const Lumo::Color& c, Lumo::DrawMode m, float tx, float ty, bool blend) override
    {
        // The triangle count goes in mRect.mWidth and the offset in mX1, mY1; the vertices are not
        // kept.
        DrawCall call = Call("BltTrianglesTex", Lumo::Rect(0, 0, count, 0), c, m);
        call.mX1 = tx;
        call.mY1 = ty;
        call.mClip = clip;
        call.mFlag = blend;
        call.mSource = i;
        mCalls.push_back(call);
    }

private:
    // Fills the fields every call shares; the others stay at their defaults.
    static DrawCall Call(const char* theOp, const Lumo::Rect& r, const Lumo::Color& c, Lumo::DrawMode m)
    {
        DrawCall call;
        call.mOp = theOp;
        call.mRect = r;
        call.mColor = c;
        call.mMode = m;
        return call;
    }
    // Shared by both stretches, which differ only in their name.
    static DrawCall Stretch(const char* theOp, Lumo::Image* i, const Lumo::Rect& d, const Lumo::Rect& s,
                            const Lumo::Rect& clip, const Lumo::Color& c, Lumo::DrawMode m, bool fast)
    {
        DrawCall call = Call(theOp, d, c, m);
        call.mSrc = s;
        call.mClip = clip;
        call.mFlag = fast;
        call.mSource = i;
        return call;
    }
};

// Every character is mCharWidth pixels wide; draws are recorded with their colour.
class FixedFont : public Lumo::Font
{
public:
    struct Draw
    {
        int mX;
        int mY;
        std::string mText;
        Lumo::Color mColor;
    };

    int mCharWidth;
    std::vector<Draw> mDraws;

    explicit FixedFont(int theCharWidth = 10) : mCharWidth(theCharWidth)
    {
        // Metrics are fixed: ascent 10, ascent padding 2, height 14.
        mAscent = 10;
        mAscentPadding = 2;
        mHeight = 14;
        mLineSpacingOffset = 2; // line spacing 16
    }

    // Width is the character count times mCharWidth, so "abc" at 10 is 30.
    int StringWidth(const std::string& s) override { return static_cast<int>(s.size()) * mCharWidth; }
    void DrawString(Lumo::Graphics*, int x, int y, const std::string& s, const Lumo::Color& c,
                    const Lumo::Rect&) override
    {
        // Empty strings leave no record.
        if (!s.empty())
            mDraws.push_back(Draw{x, y, s, c});
    }
    // The copy carries the draws recorded so far.
    Lumo::Font* Duplicate() override { return new FixedFont(*this); }

    // Only the strings, in drawing order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Draw& d : mDraws)
            texts.push_back(d.mText);
        return texts;
    }
};

// Every character is 8 pixels wide; draws are recorded with their colour, and each character
// also fills an 8 x 10 box above the baseline with the colour, so that draws show as pixels.
class BoxFont : public FixedFont
{
public:
    BoxFont() : FixedFont(8) {}
    void DrawString(Lumo::Graphics* g, int x, int y, const std::string& text, const Lumo::Color& color,
                    const Lumo::Rect& clip) override
    {
        FixedFont::DrawString(g, x, y, text, color, clip);
        // The colour is set inside a pushed state so the caller's colour survives. Each character
        // becomes an 8-wide box over rows y − 10 to y − 1, just above the baseline.
        g->PushState();
        g->SetColor(color);
        g->FillRect(x, y - 10, static_cast<int>(text.size()) * 8, 10);
        g->PopState();
    }
    Lumo::Font* Duplicate() override { return new BoxFont(*this); }
};
} // namespace LumoTest
