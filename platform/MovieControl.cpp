#include "platform/MovieControl.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <map>

namespace Platform
{
namespace
{
// The frame rectangle (at most 5 + 4 × 31 bits), the frame rate and the frame count.
constexpr size_t kMaxHeaderBody = 17 + 4;

// Reads bit fields most significant bit first, as the movie format packs them.
class BitReader
{
public:
    BitReader(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}

    bool Read(int count, uint32_t* value)
    {
        if (mPosition + static_cast<size_t>(count) > mSize * 8)
            return false;
        uint32_t result = 0;
        for (int i = 0; i < count; ++i, ++mPosition)
            result = (result << 1) | ((mBytes[mPosition / 8] >> (7 - mPosition % 8)) & 1u);
        *value = result;
        return true;
    }
    bool ReadSigned(int count, int32_t* value)
    {
        uint32_t bits = 0;
        if (!Read(count, &bits))
            return false;
        if (count > 0 && count < 32 && (bits & (1u << (count - 1))))
            bits |= ~0u << count;
        *value = static_cast<int32_t>(bits);
        return true;
    }
    size_t BytesUsed() const { return (mPosition + 7) / 8; }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPosition = 0;
};

// Inflates the start of a compressed body: only the header fields are needed.
size_t InflateStart(const uint8_t* bytes, size_t size, uint8_t* out, size_t outSize)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    while (stream.avail_out > 0 && inflate(&stream, Z_SYNC_FLUSH) == Z_OK)
    {
    }
    const size_t produced = outSize - stream.avail_out;
    inflateEnd(&stream);
    return produced;
}

MovieControlScript* gScript = nullptr;

// The control as it stands in for the player: it keeps time and state, and shows nothing.
class SystemMovieControl : public MovieControl
{
public:
    explicit SystemMovieControl(MovieEvents* events) : mEvents(events) {}

    bool LoadMovie(const std::vector<uint8_t>& bytes) override
    {
        mLoaded = ReadMovieHeader(bytes.data(), bytes.size(), &mHeader);
        mPlaying = false;
        mPlayedTicks = 0;
        return mLoaded;
    }
    bool Play() override
    {
        mPlaying = mPlayedTicks < EndTicks();
        return true;
    }
    void StopPlay() override { mPlaying = false; }
    bool IsPlaying() override { return mPlaying; }
    void Tick() override
    {
        if (!mPlaying)
            return;
        ++mPlayedTicks;
        Played(mPlayedTicks);
        if (mPlayedTicks >= EndTicks())
            mPlaying = false;
    }
    void SetVariable(const std::string& name, const std::string& value) override { mVariables[name] = value; }
    std::string GetVariable(const std::string& name) override
    {
        auto it = mVariables.find(name);
        return it == mVariables.end() ? std::string() : it->second;
    }
    void SetObjectRects(const PixelRect& position, const PixelRect& clip) override {}
    void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {}
    SystemCursor GetCursor() override { return SystemCursor::Arrow; }

protected:
    virtual int EndTicks() const { return mLoaded ? mHeader.DurationTicks() : 0; }
    // After each playing tick.
    virtual void Played(int ticks) {}

    MovieEvents* mEvents;
    bool mLoaded = false;
    MovieHeader mHeader;

private:
    bool mPlaying = false;
    int mPlayedTicks = 0;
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
        Log("rects " + std::to_string(position.mLeft) + "," + std::to_string(position.mTop) + "," +
            std::to_string(position.mRight) + "," + std::to_string(position.mBottom));
    }
    void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        const int x = static_cast<int16_t>(lParam & 0xFFFF);
        const int y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
        Log("msg " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(x) + "," +
            std::to_string(y));
    }
    SystemCursor GetCursor() override { return mScript->mCursor; }

protected:
    int EndTicks() const override
    {
        return mScript->mEndTick >= 0 ? mScript->mEndTick : SystemMovieControl::EndTicks();
    }
    void Played(int ticks) override
    {
        for (const MovieControlScript::Command& command : mScript->mCommands)
        {
            if (command.mTick == ticks && mEvents)
                mEvents->MovieCommand(command.mArguments);
        }
        if (ticks - 1 < static_cast<int>(mScript->mInvalidations.size()) && mEvents)
            mEvents->MovieInvalidate(&mScript->mInvalidations[ticks - 1]);
    }

private:
    void Log(const std::string& line) { mScript->mLog.push_back(line); }

    MovieControlScript* mScript;
};
} // namespace

int MovieHeader::DurationTicks() const
{
    if (mFrameRate256 <= 0)
        return 0;
    const int64_t scaled = static_cast<int64_t>(mFrameCount) * 25600;
    return static_cast<int>((scaled + mFrameRate256 - 1) / mFrameRate256);
}

bool ReadMovieHeader(const uint8_t* bytes, size_t size, MovieHeader* header)
{
    if (bytes == nullptr || size < 8 || bytes[1] != 'W' || bytes[2] != 'S' || (bytes[0] != 'F' && bytes[0] != 'C'))
        return false;
    MovieHeader result;
    result.mCompressed = bytes[0] == 'C';
    result.mVersion = bytes[3];
    result.mFileLength = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                         static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;

    uint8_t inflated[kMaxHeaderBody];
    const uint8_t* body = bytes + 8;
    size_t bodySize = size - 8;
    if (result.mCompressed)
    {
        bodySize = InflateStart(body, bodySize, inflated, sizeof inflated);
        body = inflated;
    }

    BitReader reader(body, bodySize);
    uint32_t bits = 0;
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (!reader.Read(5, &bits) || !reader.ReadSigned(static_cast<int>(bits), &xMin) ||
        !reader.ReadSigned(static_cast<int>(bits), &xMax) || !reader.ReadSigned(static_cast<int>(bits), &yMin) ||
        !reader.ReadSigned(static_cast<int>(bits), &yMax))
        return false;
    const size_t at = reader.BytesUsed();
    if (bodySize < at + 4)
        return false;
    result.mWidth = static_cast<int>((static_cast<int64_t>(xMax) - xMin) / 20);
    result.mHeight = static_cast<int>((static_cast<int64_t>(yMax) - yMin) / 20);
    result.mFrameRate256 = body[at] | body[at + 1] << 8;
    result.mFrameCount = body[at + 2] | body[at + 3] << 8;
    if (result.mFrameRate256 == 0 || result.mFrameCount == 0)
        return false;
    *header = result;
    return true;
}

std::unique_ptr<MovieControl> MovieControl::Create(MovieEvents* events)
{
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
