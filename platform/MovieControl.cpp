/*
 * Makes the movie control the host drives: normally one playing a decoded movie through
 * MoviePlayer, or, while a test script is set, a subclass that logs each call and sends the
 * script's commands and invalidations. The host calls LoadMovie, then Play, then Tick once per 10
 * ms tick and Draw to paint. Each tick advances the player by the frames the header's rate allows
 * and reports changed pictures and commands through the MovieEvents given at creation; play ends
 * at EndTicks or when the movie stops itself, both virtual so a script can set its own end.
 */
#include "platform/MovieControl.h"

#include "platform/MovieFile.h"
#include "platform/MoviePlayer.h"

#include <map>

namespace Platform
{
namespace
{
// One frame's worth of the frame rate (frames a second × 256) in 10 ms ticks.
constexpr int kFramePhase = 25600;

// Set by SetMovieControlScript and read only by Create; a scripted control keeps the pointer, so
// the script must outlive it.
MovieControlScript* gScript = nullptr;

// The control with our own player: it moves the movie on in the host's ticks, draws its frames
// and passes on its commands.
class SystemMovieControl : public MovieControl
{
public:
    explicit SystemMovieControl(MovieEvents* events) : mEvents(events) {}

    bool LoadMovie(const std::vector<uint8_t>& bytes) override
    {
        Movie movie;
        mLoadError.clear();
        // The header is kept even when reading fails; EndTicks then gives 0, so Play leaves the
        // control stopped.
        mLoaded = ReadMovie(bytes.data(), bytes.size(), &movie, &mLoadError);
        mHeader = movie.mHeader;
        mPlayer = mLoaded ? std::make_unique<MoviePlayer>(std::move(movie)) : nullptr;
        mPlaying = false;
        mPlayedTicks = 0;
        mPhase = 0;
        // Reports at once, so changes and commands the player holds after loading reach the host.
        Report();
        return mLoaded;
    }
    bool Play() override
    {
        if (mPlayer)
            mPlayer->Play();
        // Always reports success; play resumes from mPlayedTicks, which only LoadMovie resets, so
        // a finished movie stays stopped.
        mPlaying = mPlayedTicks < EndTicks() && !StoppedItself();
        return true;
    }
    std::string LoadError() const override { return mLoadError; }
    void StopPlay() override { mPlaying = false; }
    bool IsPlaying() override { return mPlaying; }
    void Tick() override
    {
        if (!mPlaying)
            return;
        ++mPlayedTicks;
        // Frames fall on the same ticks in every run, so a replayed demo sees the same pictures.
        for (mPhase += mHeader.mFrameRate256; mPhase >= kFramePhase && mPlayer; mPhase -= kFramePhase)
            mPlayer->Advance();
        Report();
        // The hook runs after the player's report and before the end check, so scripted events on
        // the final tick still go out.
        Played(mPlayedTicks);
        if (mPlayedTicks >= EndTicks() || StoppedItself())
            mPlaying = false;
    }
    void Draw(uint32_t* pixels, int width, int height, int pitch, const PixelRect& clip) override
    {
        if (mPlayer)
            mPlayer->Render(pixels, width, height, pitch, clip);
    }
    void SetVariable(const std::string& name, const std::string& value) override { mVariables[name] = value; }
    std::string GetVariable(const std::string& name) override
    {
        auto it = mVariables.find(name);
        return it == mVariables.end() ? std::string() : it->second;
    }
    // The plain control ignores rectangles and window messages, and its cursor is always the
    // arrow.
    void SetObjectRects(const PixelRect& position, const PixelRect& clip) override {}
    void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {}
    SystemCursor GetCursor() override { return SystemCursor::Arrow; }

protected:
    virtual int EndTicks() const { return mLoaded ? mHeader.DurationTicks() : 0; }
    // The movie stopped its main timeline, or ran past its last frame.
    virtual bool StoppedItself() const { return mPlayer && mPlayer->Stopped(); }
    // After each playing tick.
    virtual void Played(int ticks) {}

    MovieEvents* mEvents;
    std::string mLoadError;
    bool mLoaded = false;
    MovieHeader mHeader;

private:
    // Tells the host of a changed picture and of the movie's commands.
    void Report()
    {
        if (!mPlayer || !mEvents)
            return;
        if (mPlayer->TakeChanged())
            mEvents->MovieInvalidate(nullptr);
        // Each command's two strings are passed as {true, text} arguments.
        for (const auto& command : mPlayer->TakeCommands())
            mEvents->MovieCommand({{true, command.first}, {true, command.second}});
    }

    std::unique_ptr<MoviePlayer> mPlayer;
    bool mPlaying = false;
    int mPlayedTicks = 0;
    int mPhase = 0;
    std::map<std::string, std::string> mVariables;
};

// The control a test scripts: refusals, commands and invalidations at set ticks, its own end.
class ScriptedMovieControl : public SystemMovieControl
{
public:
    ScriptedMovieControl(MovieEvents* events, MovieControlScript* script)
        : SystemMovieControl(events), mScript(script)
    {
    }

    bool LoadMovie(const std::vector<uint8_t>& bytes) override
    {
        const bool loaded = SystemMovieControl::LoadMovie(bytes);
        Log(loaded ? "load ok" : "load failed");
        return loaded;
    }
    bool Play() override
    {
        if (mScript->mFailPlay)
        {
            Log("play failed");
            return false;
        }
        Log("play");
        return SystemMovieControl::Play();
    }
    void StopPlay() override
    {
        Log("stop");
        SystemMovieControl::StopPlay();
    }
    void SetVariable(const std::string& name, const std::string& value) override
    {
        Log("var " + name + "=" + value);
        SystemMovieControl::SetVariable(name, value);
    }
    void SetObjectRects(const PixelRect& position, const PixelRect& clip) override
    {
        // Logs only the position; the clip is ignored.
        Log("rects " + std::to_string(position.mLeft) + "," + std::to_string(position.mTop) + "," +
            std::to_string(position.mRight) + "," + std::to_string(position.mBottom));
    }
    void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        // Logs signed coordinates from lParam's low and high words, e.g. 0xFFFF0005 gives 5,-1.
        const int x = static_cast<int16_t>(lParam & 0xFFFF);
        const int y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
        Log("msg " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(x) + "," +
            std::to_string(y));
    }
    SystemCursor GetCursor() override { return mScript->mCursor; }

protected:
    // A scripted end tick of 0 or more replaces the movie's length, and StoppedItself then returns
    // false, so only that tick ends play.
    int EndTicks() const override
    {
        return mScript->mEndTick >= 0 ? mScript->mEndTick : SystemMovieControl::EndTicks();
    }
    bool StoppedItself() const override { return mScript->mEndTick < 0 && SystemMovieControl::StoppedItself(); }
    void Played(int ticks) override
    {
        for (const MovieControlScript::Command& command : mScript->mCommands)
        {
            if (command.mTick == ticks && mEvents)
                mEvents->MovieCommand(command.mArguments);
        }
        // ticks starts at 1, so invalidation i goes out on tick i+1, while each command goes out
        // on the tick equal to its mTick.
        if (ticks - 1 < static_cast<int>(mScript->mInvalidations.size()) && mEvents)
            mEvents->MovieInvalidate(&mScript->mInvalidations[ticks - 1]);
    }

private:
    void Log(const std::string& line) { mScript->mLog.push_back(line); }

    MovieControlScript* mScript;
};
} // namespace

std::unique_ptr<MovieControl> MovieControl::Create(MovieEvents* events)
{
    // Without a script the plain control; a script with mFailCreate gives null.
    if (gScript == nullptr)
        return std::make_unique<SystemMovieControl>(events);
    if (gScript->mFailCreate)
        return nullptr;
    return std::make_unique<ScriptedMovieControl>(events, gScript);
}

void SetMovieControlScript(MovieControlScript* script)
{
    gScript = script;
}
} // namespace Platform
