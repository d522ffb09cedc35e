/*
 * Plays a movie read by ReadMovie. A root Timeline, plus one Timeline for each placed sprite,
 * keeps a display list of Placed objects by depth, which ApplyFrame edits as Advance, Step and
 * GotoFrame move frames on. RunActions obeys Stop, Play, GotoFrame and host commands. Advance
 * resets the per-step budgets for jumps and replayed commands, and every Placed counts itself in
 * mLiveObjects, which keeps the work bounded. Render fills the background, then DrawItems walks
 * the lists lowest depth first into sprites, composing matrices and colour transforms into flat
 * items under an edge budget. DrawShape turns each item into PathFill fills and strokes painted
 * inside the clip.
 */
#include "platform/MoviePlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace Platform
{
namespace
{
// Apply refuses new placements once this many Placed objects exist across all timelines; moving an
// object that already stands still works.
constexpr int kMaxLiveObjects = 10000;
// The root has nesting 0 and each sprite one more than its parent; MakeSprite returns null past
// this, so at most eight levels of sprites exist.
constexpr int kMaxNesting = 8;
// GotoFrame actions honoured per Advance, counted across every timeline together; Advance resets
// it.
constexpr int kJumpsPerFrame = 32;
// Commands that the jumps of one frame may apply again on their way to their targets: a jump
// backwards builds its display list again from the first frame.
constexpr size_t kReplayedPerFrame = 1 << 16;
// Budget of edges for one DrawItems call; each shape item is charged its edge count.
constexpr size_t kEdgesPerPicture = 1 << 16;
constexpr char kCommandPrefix[] = "FSCommand:";

// Turns straight ARGB into premultiplied, rounding each channel to nearest: 0x80FF0000 gives a =
// 128 and red (255 × 128 + 127) / 255 = 128, so 0x80800000.
uint32_t Premultiplied(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | scale(argb >> 16 & 0xFF) << 16 | scale(argb >> 8 & 0xFF) << 8 | scale(argb & 0xFF);
}

// Case-blind prefix test: "fscommand:quit" matches, and any URL shorter than the prefix never
// does.
bool IsCommand(const std::string& url)
{
    // sizeof counts the closing NUL, so the prefix is 10 characters.
    const size_t length = sizeof kCommandPrefix - 1;
    if (url.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(url[i])) != std::tolower(static_cast<unsigned char>(kCommandPrefix[i])))
            return false;
    }
    return true;
}
} // namespace

// One object on a display list. Copying is deleted because the destructor gives back a live slot,
// so a copy would give it back twice; std::map nodes never move, so entries need no copy.
struct MoviePlayer::Placed
{
    Placed() = default;
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;
    ~Placed();

    int mCharacter = -1;
    MovieMatrix mMatrix;
    MovieColorTransform mColor;
    bool mClipLayer = false;
    std::unique_ptr<Timeline> mSprite;
    int* mLive = nullptr;  // the player's count of objects alive
};

// The running state of one timeline definition: its frame, whether it plays, and its display list.
struct MoviePlayer::Timeline
{
    const MovieTimeline* mDefinition = nullptr;
    // Index into the definition's frames, kept within 0 to mFrameCount − 1 by Step and GotoFrame.
    int mFrame = 0;
    bool mPlaying = true;
    int mNesting = 0;
    int mBorn = 0;  // the step it was made in: it first moves on at the next
    std::map<int, Placed> mList;  // by depth, drawn from the lowest
};

// Gives back the live slot. Erasing from a list, clearing it on a backwards jump, or dropping a
// sprite's Timeline therefore frees the count of everything under it too.
MoviePlayer::Placed::~Placed()
{
    if (mLive)
        --*mLive;
}

MoviePlayer::MoviePlayer(Movie movie) : mMovie(std::move(movie))
{
    mRoot = std::make_unique<Timeline>();
    mRoot->mDefinition = &mMovie.mRoot;
    // Frame 0 runs with its actions while mStep is 0, so sprites placed here have mBorn 0 and
    // first move at the first Advance.
    ApplyFrame(*mRoot, 0, true);
    // A movie with nothing to draw leaves the host's picture as it is.
    mChanged = mChanged || mMovie.mHasBackground;
}

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::Advance()
{
    // Sprites made during this step get this number in mBorn and are skipped by Step's loop, so
    // their first frame shows once before they move.
    ++mStep;
    mJumpsLeft = kJumpsPerFrame;
    mReplayLeft = kReplayedPerFrame;
    // Once the root has ended nothing moves any more, and Play cannot undo it because Stopped also
    // reads mEnded.
    if (!mEnded)
        Step(*mRoot);
}

void MoviePlayer::Play()
{
    // Leaves mEnded as it is, so a root that ran past its end stays stopped.
    mRoot->mPlaying = true;
}

bool MoviePlayer::Stopped() const
{
    return mEnded || !mRoot->mPlaying;
}

int MoviePlayer::Frame() const
{
    return mRoot->mFrame;
}

bool MoviePlayer::TakeChanged()
{
    // Read and clear, so each change is reported once.
    const bool changed = mChanged;
    mChanged = false;
    return changed;
}

std::vector<std::pair<std::string, std::string>> MoviePlayer::TakeCommands()
{
    // Hands the queued commands over by move; the caller owns them from here on.
    return std::move(mCommands);
}

// Moves one timeline on, then recurses into the sprites on its list, whether or not this timeline
// itself plays.
void MoviePlayer::Step(Timeline& timeline)
{
    if (timeline.mPlaying)
    {
        // With a frame count of 3 and frame 2: the root ends, and a sprite goes back to 0 through
        // GotoFrame, which clears its list and replays frame 0 with actions.
        if (timeline.mFrame + 1 < timeline.mDefinition->mFrameCount)
        {
            ++timeline.mFrame;
            ApplyFrame(timeline, timeline.mFrame, true);
        }
        else if (&timeline == mRoot.get())
        {
            // The last frame stays on the list, and the return means no sprite moves in this call.
            mEnded = true;
            return;
        }
        else
            GotoFrame(timeline, 0);  // sprites loop
    }
    // Actions only ever touch their own timeline, so the list stays as it is while its sprites move.
    for (auto& entry : timeline.mList)
    {
        // A sprite born this step already applied frame 0 in MakeSprite; stepping it now would
        // skip that frame unseen.
        if (entry.second.mSprite && entry.second.mSprite->mBorn != mStep)
            Step(*entry.second.mSprite);
    }
}

void MoviePlayer::GotoFrame(Timeline& timeline, int frame)
{
    // Out-of-range targets go to the first or last frame; a jump to the current frame does
    // nothing.
    frame = std::clamp(frame, 0, timeline.mDefinition->mFrameCount - 1);
    if (frame == timeline.mFrame)
        return;
    // Forwards from frame 2 to 5: frames 3 and 4 are applied silently, then 5 with its actions.
    int from = timeline.mFrame + 1;
    if (frame < timeline.mFrame)
    {
        // Backwards: the display list is built again from the first frame.
        timeline.mList.clear();
        mChanged = true;
        from = 0;
    }
    // Frames passed on the way run no actions, so only the target frame's actions run.
    for (int f = from; f < frame; ++f)
        ApplyFrame(timeline, f, false);
    timeline.mFrame = frame;
    ApplyFrame(timeline, frame, true);
}

// The definition may hold fewer frames than its count; a frame past them changes nothing.
void MoviePlayer::ApplyFrame(Timeline& timeline, int frame, bool runActions)
{
    const std::vector<std::vector<MovieCommand>>& frames = timeline.mDefinition->mFrames;
    if (frame < 0 || static_cast<size_t>(frame) >= frames.size())
        return;
    const std::vector<MovieCommand>& commands = frames[static_cast<size_t>(frame)];
    for (const MovieCommand& command : commands)
    {
        if (command.mKind != MovieCommand::Actions)
            Apply(timeline, command);
    }
    // A frame's actions run once its display list stands.
    for (const MovieCommand& command : commands)
    {
        if (runActions && command.mKind == MovieCommand::Actions)
            RunActions(timeline, command.mActions);
    }
}

// Carries out one Place or Remove on the list; removing an empty depth changes nothing.
void MoviePlayer::Apply(Timeline& timeline, const MovieCommand& command)
{
    auto at = timeline.mList.find(command.mDepth);
    if (command.mKind == MovieCommand::Remove)
    {
        if (at != timeline.mList.end())
        {
            timeline.mList.erase(at);
            mChanged = true;
        }
        return;
    }
    // Builds a Timeline when the character is a sprite, one level deeper; any other character
    // gives null.
    auto sprite = [this, &timeline](int character) {
        auto found = mMovie.mCharacters.find(character);
        const MovieTimeline* definition = found == mMovie.mCharacters.end() ? nullptr : found->second.mSprite.get();
        return MakeSprite(definition, timeline.mNesting + 1);
    };
    Placed* placed = nullptr;
    // A move keeps the object, with its matrix, colour and sprite state. A new character rebuilds
    // the sprite but keeps the matrix and colour unless the command brings its own.
    if (command.mMove && at != timeline.mList.end())
    {
        placed = &at->second;
        if (command.mCharacter >= 0 && command.mCharacter != placed->mCharacter)
        {
            placed->mCharacter = command.mCharacter;
            placed->mSprite = sprite(command.mCharacter);
        }
    }
    else if (command.mCharacter >= 0)
    {
        if (at != timeline.mList.end())
            timeline.mList.erase(at);
        // At the ceiling the depth stays empty: the old object is already gone.
        if (mLiveObjects >= kMaxLiveObjects)
            return;
        // operator[] default-constructs the entry; mLive is set at once, so only counted objects
        // are given back.
        placed = &timeline.mList[command.mDepth];
        placed->mLive = &mLiveObjects;
        ++mLiveObjects;
        placed->mCharacter = command.mCharacter;
        placed->mClipLayer = command.mClipLayer;
        // MakeSprite applies the sprite's frame 0, which may place further objects and sprites
        // inside it.
        placed->mSprite = sprite(command.mCharacter);
    }
    // A move to an empty depth without a character, or a placement without one, does nothing.
    if (!placed)
        return;
    if (command.mHasMatrix)
        placed->mMatrix = command.mMatrix;
    if (command.mHasColor)
        placed->mColor = command.mColor;
    mChanged = true;
}

// Counts the commands a jump would apply: from frame 0 when going back, else from the frame after
// the current one, through the target. From frame 7 to 2 it counts frames 0 to 2.
bool MoviePlayer::Replays(const Timeline& timeline, int frame)
{
    const std::vector<std::vector<MovieCommand>>& frames = timeline.mDefinition->mFrames;
    frame = std::clamp(frame, 0, timeline.mDefinition->mFrameCount - 1);
    const int from = frame < timeline.mFrame ? 0 : timeline.mFrame + 1;
    size_t commands = 0;
    // Frames past the stored ones hold no commands and add nothing.
    for (int f = from; f <= frame && static_cast<size_t>(f) < frames.size(); ++f)
        commands += frames[static_cast<size_t>(f)].size();
    if (commands > mReplayLeft)
        return false;
    mReplayLeft -= commands;
    return true;
}

std::unique_ptr<MoviePlayer::Timeline> MoviePlayer::MakeSprite(const MovieTimeline* definition, int nesting)
{
    // A sprite that holds itself, however deep, ends at the nesting ceiling.
    if (!definition || nesting > kMaxNesting)
        return nullptr;
    auto timeline = std::make_unique<Timeline>();
    timeline->mDefinition = definition;
    timeline->mNesting = nesting;
    // Keeps Step from moving the new sprite in the step that made it.
    timeline->mBorn = mStep;
    // Frame 0's actions may stop the sprite at once.
    ApplyFrame(*timeline, 0, true);
    return timeline;
}

void MoviePlayer::RunActions(Timeline& timeline, const std::vector<MovieAction>& actions)
{
    for (const MovieAction& action : actions)
    {
        switch (action.mKind)
        {
        // Stop and Play touch only the timeline whose frame holds the action.
        case MovieAction::Stop: timeline.mPlaying = false; break;
        case MovieAction::Play: timeline.mPlaying = true; break;
        case MovieAction::GotoFrame:
            // Frames that jump to each other run out of jumps instead of looping in one frame,
            // and long ways back run out of commands to replay.
            if (mJumpsLeft > 0 && Replays(timeline, action.mFrame))
            {
                // Both budgets must allow the jump; the replay share is already taken by Replays.
                --mJumpsLeft;
                GotoFrame(timeline, action.mFrame);
            }
            break;
        case MovieAction::GetUrl:
            // Only commands to the host leave the movie; links are never opened.
            if (IsCommand(action.mUrl))
                mCommands.emplace_back(action.mUrl.substr(sizeof kCommandPrefix - 1), action.mTarget);
            break;
        }
    }
}

void MoviePlayer::Render(uint32_t* pixels, int width, int height, int pitch, const PixelRect& clip)
{
    mPixels = pixels;
    mPitch = pitch;
    // The clip is cut to the picture's bounds, so every later write lands inside the pixels.
    mClip = {std::max(clip.mLeft, 0), std::max(clip.mTop, 0), std::min(clip.mRight, width),
             std::min(clip.mBottom, height)};
    if (!pixels || mClip.IsEmpty())
        return;
    if (mMovie.mHasBackground)
    {
        for (int y = mClip.mTop; y < mClip.mBottom; ++y)
            PathFill::FillRow(pixels + static_cast<ptrdiff_t>(y) * pitch + mClip.mLeft,
                              static_cast<size_t>(mClip.Width()), 0xFF000000u | mMovie.mBackground);
    }
    // The list is kept from frame to frame: drawing allocates nothing once it has grown.
    mItems.clear();
    DrawItems(width, height, &mItems);
    for (const MovieDrawItem& item : mItems)
        DrawShape(*item.mShape, item.mMatrix, item.mColor);
}

std::vector<MovieDrawItem> MoviePlayer::DrawItems(int width, int height) const
{
    std::vector<MovieDrawItem> items;
    DrawItems(width, height, &items);
    return items;
}

void MoviePlayer::DrawItems(int width, int height, std::vector<MovieDrawItem>* items) const
{
    // Subtracting in double keeps a frame that spans the full int32 range from overflowing.
    const double frameWidth = static_cast<double>(mMovie.mFrameRight) - mMovie.mFrameLeft;
    const double frameHeight = static_cast<double>(mMovie.mFrameBottom) - mMovie.mFrameTop;
    if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0)
        return;
    // The whole frame shows, centred, at the largest scale that fits.
    const double scale = std::min(width / frameWidth, height / frameHeight);
    MovieMatrix view;
    view.mA = view.mD = scale;
    view.mTx = (width - frameWidth * scale) / 2 - mMovie.mFrameLeft * scale;
    view.mTy = (height - frameHeight * scale) / 2 - mMovie.mFrameTop * scale;
    size_t edgesLeft = kEdgesPerPicture;
    CollectItems(*mRoot, view, MovieColorTransform(), &edgesLeft, items);
}

const FillBitmap* MoviePlayer::Bitmap(int id) const
{
    auto found = mMovie.mCharacters.find(id);
    return found == mMovie.mCharacters.end() ? nullptr : found->second.mBitmap.get();
}

// Walks a list from the lowest depth, composing each object's matrix and colour with its parent's
// and descending into sprites.
void MoviePlayer::CollectItems(const Timeline& timeline, const MovieMatrix& matrix, const MovieColorTransform& color,
                               size_t* edgesLeft, std::vector<MovieDrawItem>* items) const
{
    for (const auto& entry : timeline.mList)
    {
        const Placed& placed = entry.second;
        auto found = mMovie.mCharacters.find(placed.mCharacter);
        // Clip layers and characters with no definition give no items.
        if (placed.mClipLayer || found == mMovie.mCharacters.end())
            continue;
        const MovieMatrix m = placed.mMatrix.Then(matrix);
        const MovieColorTransform c = placed.mColor.Then(color);
        if (const MovieShape* shape = found->second.mShape.get())
        {
            // However many times a movie places its shapes, a picture draws a bounded number of edges.
            if (shape->mEdges.size() > *edgesLeft)
                continue;
            *edgesLeft -= shape->mEdges.size();
            items->push_back({shape, m, c});
        }
        else if (placed.mSprite)
            CollectItems(*placed.mSprite, m, c, edgesLeft, items);
    }
}

// Draws one item: fills first, then line styles in order, all into mPixels within mClip.
void MoviePlayer::DrawShape(const MovieShape& shape, const MovieMatrix& m, const MovieColorTransform& color)
{
    auto x = [&m](double px, double py) { return m.mA * px + m.mC * py + m.mTx; };
    auto y = [&m](double px, double py) { return m.mB * px + m.mD * py + m.mTy; };
    // A shape wholly outside the clip, its widest line included, costs nothing.
    double widest = 0;
    for (const MovieLineStyle& style : shape.mLines)
        widest = std::max(widest, static_cast<double>(style.mWidth));
    // Half the widest line, scaled by sqrt|det| and never under one pixel, plus one pixel of
    // margin.
    const double reach = std::max(1.0, widest * std::sqrt(std::fabs(m.mA * m.mD - m.mB * m.mC))) / 2 + 1;
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    // The four corners of the box are transformed and boxed again, since the matrix may rotate or
    // skew.
    for (const double px : {shape.mLeft, shape.mRight})
    {
        for (const double py : {shape.mTop, shape.mBottom})
        {
            left = std::min(left, x(px, py)), right = std::max(right, x(px, py));
            top = std::min(top, y(px, py)), bottom = std::max(bottom, y(px, py));
        }
    }
    // An empty shape's box is inverted, so it is rejected by the edge test before any path is
    // built.
    if (shape.mEdges.empty() || !(right + reach > mClip.mLeft && left - reach < mClip.mRight &&
                                  bottom + reach > mClip.mTop && top - reach < mClip.mBottom))
        return;
    auto add = [&](PathFill& fill, const MovieEdge& e) {
        if (e.mCurve)
            fill.AddQuad(x(e.mX0, e.mY0), y(e.mX0, e.mY0), x(e.mCx, e.mCy), y(e.mCx, e.mCy), x(e.mX1, e.mY1),
                         y(e.mX1, e.mY1));
        else
            fill.AddLine(x(e.mX0, e.mY0), y(e.mX0, e.mY0), x(e.mX1, e.mY1), y(e.mX1, e.mY1));
    };

    // Each fill gathers the edges it lies on either side of; an edge with the same fill on both
    // sides lies inside it.
    if (mFills.size() < shape.mFills.size())
        mFills.resize(shape.mFills.size());
    for (size_t i = 0; i < shape.mFills.size(); ++i)
        mFills[i].Clear();
    for (const MovieEdge& e : shape.mEdges)
    {
        if (e.mFill0 == e.mFill1)
            continue;
        for (int fill : {e.mFill0, e.mFill1})
        {
            // Fill 0 means none; fill n goes to mFills[n − 1].
            if (fill > 0)
                add(mFills[static_cast<size_t>(fill - 1)], e);
        }
    }
    for (size_t i = 0; i < shape.mFills.size(); ++i)
    {
        const MovieFillStyle& style = shape.mFills[i];
        if (mFills[i].EdgeCount() == 0)
            continue;
        FillPaint paint;
        if (!style.mBitmap)
        {
            paint.mColor = Premultiplied(color.Apply(style.mColor));
            // Solid fills take the colour transform here, then are premultiplied for the painter.
            Paint(mFills[i], FillRule::EvenOdd, paint);
            continue;
        }
        const FillBitmap* bitmap = Bitmap(style.mBitmapId);
        if (!bitmap)
            continue;
        // From the picture's pixels back to the bitmap's.
        const MovieMatrix t = style.mMatrix.Then(m);
        const double det = t.mA * t.mD - t.mB * t.mC;
        // A matrix that squashes the bitmap flat cannot be inverted, so that fill draws nothing;
        // the negated test also rejects NaN.
        if (!(std::fabs(det) > 1e-12))
            continue;
        paint.mBitmap = bitmap;
        paint.mRepeat = style.mRepeat;
        // Inverse of the affine t, mapping picture pixels to bitmap pixels: with t a plain scale
        // of 2, mU = {0.5, 0, 0} and mV = {0, 0.5, 0}.
        paint.mU[0] = t.mD / det, paint.mU[1] = -t.mC / det, paint.mU[2] = (t.mC * t.mTy - t.mD * t.mTx) / det;
        paint.mV[0] = -t.mB / det, paint.mV[1] = t.mA / det, paint.mV[2] = (t.mB * t.mTx - t.mA * t.mTy) / det;
        // A transform that is the identity lets the painter skip per-pixel colour work.
        paint.mTransformed = !color.IsIdentity();
        std::copy(color.mMul, color.mMul + 4, paint.mMul);
        std::copy(color.mAdd, color.mAdd + 4, paint.mAdd);
        Paint(mFills[i], FillRule::EvenOdd, paint);
    }

    // Lines: each run of joined edges one stroke, all of one style united.
    const double scale = std::sqrt(std::fabs(m.mA * m.mD - m.mB * m.mC));
    // Line style indices in edges start at 1, matching line here.
    for (size_t line = 1; line <= shape.mLines.size(); ++line)
    {
        const MovieLineStyle& style = shape.mLines[line - 1];
        const double radius = std::max(1.0, style.mWidth * scale) / 2;
        mStroke.Clear();
        mPoints.clear();
        for (const MovieEdge& e : shape.mEdges)
        {
            if (e.mLine != static_cast<int>(line))
                continue;
            const double x0 = x(e.mX0, e.mY0), y0 = y(e.mX0, e.mY0);
            const size_t size = mPoints.size();
            // A new stroke starts whenever an edge does not begin exactly where the last one
            // ended; equal twips go through the same arithmetic, so joined ends compare equal.
            if (size > 0 && (mPoints[size - 2] != x0 || mPoints[size - 1] != y0))
            {
                mStroke.AddStroke(mPoints, radius);
                mPoints.clear();
            }
            if (mPoints.empty())
                mPoints.push_back(x0), mPoints.push_back(y0);
            if (e.mCurve)
                PathFill::FlattenQuad(x0, y0, x(e.mCx, e.mCy), y(e.mCx, e.mCy), x(e.mX1, e.mY1), y(e.mX1, e.mY1), &mPoints);
            else
                mPoints.push_back(x(e.mX1, e.mY1)), mPoints.push_back(y(e.mX1, e.mY1));
        }
        // Ends the last run of this style.
        mStroke.AddStroke(mPoints, radius);
        FillPaint paint;
        paint.mColor = Premultiplied(color.Apply(style.mColor));
        // NonZero keeps overlapping strokes of one style a single united area, without holes where
        // they cross.
        Paint(mStroke, FillRule::NonZero, paint);
    }
}

void MoviePlayer::Paint(PathFill& fill, FillRule rule, const FillPaint& paint)
{
    fill.Fill(mPixels, mPitch, mClip, rule, paint);
}
} // namespace Platform
