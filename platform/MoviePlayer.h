#pragma once

#include "platform/MovieFile.h"
#include "platform/PathFill.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Plays a movie read by ReadMovie: the display lists of the main timeline and of every sprite on
// it, moved on a frame at a time, their actions run, and the current frame drawn. Whatever a
// movie asks, the player stays bounded: objects alive, sprites nested, jumps per frame and edges
// drawn per picture all have a ceiling.
namespace Platform
{
// A shape the current frame draws, with its matrix into pixels and its colour transform.
struct MovieDrawItem
{
    const MovieShape* mShape = nullptr;
    MovieMatrix mMatrix;
    MovieColorTransform mColor;
};

class MoviePlayer
{
public:
    explicit MoviePlayer(Movie movie);
    ~MoviePlayer();

    // Every playing timeline moves on one frame; the main one stops past its last frame.
    void Advance();
    // The main timeline plays again, unless it has run past its end.
    void Play();
    // The main timeline was stopped by an action, or ran past its last frame.
    bool Stopped() const;
    int Frame() const;
    // True once after the picture changed.
    bool TakeChanged();
    // Commands the movie sent ("FSCommand:" links), in order, each once.
    std::vector<std::pair<std::string, std::string>> TakeCommands();

    // Draws the current frame, fitted whole and centred, into opaque pixels of the given size.
    void Render(uint32_t* pixels, int width, int height, int pitch, const PixelRect& clip);
    // The shapes Render draws at that size, lowest first.
    std::vector<MovieDrawItem> DrawItems(int width, int height) const;
    // The bitmap defined with the id; null when there is none.
    const FillBitmap* Bitmap(int id) const;

    const Movie& GetMovie() const { return mMovie; }

private:
    struct Timeline;
    struct Placed;

    void Step(Timeline& timeline);
    void GotoFrame(Timeline& timeline, int frame);
    // Whether a jump to the frame fits the commands the current frame may still replay; the
    // jump's share is taken when it does.
    bool Replays(const Timeline& timeline, int frame);
    void ApplyFrame(Timeline& timeline, int frame, bool runActions);
    void Apply(Timeline& timeline, const MovieCommand& command);
    void RunActions(Timeline& timeline, const std::vector<MovieAction>& actions);
    std::unique_ptr<Timeline> MakeSprite(const MovieTimeline* definition, int nesting);
    void CollectItems(const Timeline& timeline, const MovieMatrix& matrix, const MovieColorTransform& color,
                      size_t* edgesLeft, std::vector<MovieDrawItem>* items) const;
    void DrawItems(int width, int height, std::vector<MovieDrawItem>* items) const;
    void DrawShape(const MovieShape& shape, const MovieMatrix& matrix, const MovieColorTransform& color);
    void Paint(PathFill& fill, FillRule rule, const FillPaint& paint);

    Movie mMovie;
    std::unique_ptr<Timeline> mRoot;
    bool mEnded = false;
    bool mChanged = false;
    int mStep = 0;
    int mJumpsLeft = 0;
    size_t mReplayLeft = 0;
    int mLiveObjects = 0;
    std::vector<std::pair<std::string, std::string>> mCommands;

    // Drawing state of one Render call.
    uint32_t* mPixels = nullptr;
    int mPitch = 0;
    PixelRect mClip;
    std::vector<MovieDrawItem> mItems;
    std::vector<PathFill> mFills;
    PathFill mStroke;
    std::vector<double> mPoints;
};
} // namespace Platform
