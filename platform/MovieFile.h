#pragma once

#include "platform/MovieControl.h"
#include "platform/PathFill.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A movie file read into its dictionary of characters and its timeline, for the part of the
// format our player plays: shapes with solid and bitmap fills and line styles, lossless bitmaps,
// placing, moving, recolouring and removing objects, sprites with timelines of their own, and
// the actions Stop, Play, GotoFrame and GetURL. Every other tag or action is skipped by its
// length and counted. Lengths, counts and bit fields are checked against the bytes present; a
// damaged tag ends the reading there and what came before it stays.
namespace Platform
{
// x' = a x + c y + tx, y' = b x + d y + ty, in twips.
struct MovieMatrix
{
    double mA = 1, mB = 0, mC = 0, mD = 1, mTx = 0, mTy = 0;

    MovieMatrix Then(const MovieMatrix& outer) const;  // this, then outer
};

// Each channel × mMul / 256 + mAdd, in A, R, G, B order.
struct MovieColorTransform
{
    int mMul[4] = {256, 256, 256, 256};
    int mAdd[4] = {0, 0, 0, 0};

    MovieColorTransform Then(const MovieColorTransform& outer) const;
    uint32_t Apply(uint32_t argb) const;  // straight colour in, straight colour out
    bool IsIdentity() const;
};

struct MovieFillStyle
{
    bool mBitmap = false;
    uint32_t mColor = 0xFF000000;  // straight 0xAARRGGBB
    int mBitmapId = 0;
    MovieMatrix mMatrix;  // bitmap pixels to shape twips
    bool mRepeat = false;
};

struct MovieLineStyle
{
    int mWidth = 0;  // twips; 0 draws a hairline
    uint32_t mColor = 0xFF000000;
};

// An edge in twips, with the fill on its left and on its right and its line style (0: none).
struct MovieEdge
{
    int32_t mX0 = 0, mY0 = 0, mCx = 0, mCy = 0, mX1 = 0, mY1 = 0;
    bool mCurve = false;
    int mFill0 = 0, mFill1 = 0, mLine = 0;
};

struct MovieShape
{
    std::vector<MovieFillStyle> mFills;  // the styles of all style arrays, in order; index + 1 in edges
    std::vector<MovieLineStyle> mLines;
    std::vector<MovieEdge> mEdges;
    // The box around every edge's ends and control point, in twips; empty when there are no edges.
    int32_t mLeft = 0, mTop = 0, mRight = -1, mBottom = -1;
};

struct MovieAction
{
    enum Kind
    {
        Stop,
        Play,
        GotoFrame,
        GetUrl,
    };
    Kind mKind = Stop;
    int mFrame = 0;
    std::string mUrl;
    std::string mTarget;
};

// One change a frame makes to its timeline's display list, or its actions.
struct MovieCommand
{
    enum Kind
    {
        Place,
        Remove,
        Actions,
    };
    Kind mKind = Place;
    int mDepth = 0;
    bool mMove = false;  // modifies what stands at the depth
    int mCharacter = -1;  // -1: keeps the character there
    bool mHasMatrix = false;
    MovieMatrix mMatrix;
    bool mHasColor = false;
    MovieColorTransform mColor;
    bool mClipLayer = false;  // masks the depths above it: not drawn
    std::vector<MovieAction> mActions;
};

struct MovieTimeline
{
    int mFrameCount = 1;
    std::vector<std::vector<MovieCommand>> mFrames;  // may be shorter than the frame count
};

struct MovieCharacter
{
    std::unique_ptr<MovieShape> mShape;
    std::unique_ptr<FillBitmap> mBitmap;
    std::unique_ptr<MovieTimeline> mSprite;
};

struct Movie
{
    MovieHeader mHeader;
    int32_t mFrameLeft = 0, mFrameTop = 0, mFrameRight = 0, mFrameBottom = 0;  // twips
    bool mHasBackground = false;
    uint32_t mBackground = 0xFFFFFFFF;
    std::map<int, MovieCharacter> mCharacters;
    MovieTimeline mRoot;
    int mSkippedTags = 0;     // tags outside the part of the format played, and damaged ones
    int mSkippedActions = 0;  // actions and fill kinds outside it
};

// False when the header cannot be read, or when the movie asks more than the reader's bounds
// allow (commands, frames, characters and their contents: the reason goes to error); otherwise
// the movie holds what could be read.
bool ReadMovie(const uint8_t* bytes, size_t size, Movie* movie, std::string* error = nullptr);
} // namespace Platform
