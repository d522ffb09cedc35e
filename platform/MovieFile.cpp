/*
 * Turns a movie file's bytes into the Movie structure. ReadMovieHeader checks the 8-byte signature
 * and reads the stage size, frame rate and frame count; ReadMovie then inflates a compressed body
 * and hands it to MovieReader, which walks the tags. Reader is a bit cursor whose overruns set a
 * lasting failure and yield zeros, so parsing code can read freely and check Failed() once per
 * record. Shapes, bitmaps and sprites go into the movie's character dictionary, and placements,
 * removals and actions go into the frames of a timeline. Damaged or unknown tags are counted and
 * skipped, while running totals past the kMax bounds refuse the whole movie with a reason.
 */
#include "platform/MovieFile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Platform
{
namespace
{
// The frame rectangle (at most 5 + 4 × 31 bits), the frame rate and the frame count.
constexpr size_t kMaxHeaderBody = 17 + 4;
// Bounds on what a file may make us hold: its inflated body, one bitmap, one shape's edges and
// the coordinates of its points (twips; far beyond any stage).
constexpr size_t kMaxBody = 64u << 20;
// A bitmap over this is dropped as a skipped tag while the rest of the movie still loads; the
// movie-wide bounds below refuse the movie instead.
constexpr size_t kMaxBitmapPixels = 2048 * 2048;
// Checked per shape after each kept edge, so one shape keeps at most this many plus one before it
// is dropped.
constexpr size_t kMaxShapeEdges = 1 << 16;
// 2^26 twips is about 3.36 million pixels, so sums of clamped coordinates and deltas stay far
// inside int32.
constexpr int64_t kMaxCoordinate = 1 << 26;
// Bounds on what the whole movie may make us hold, far beyond any movie the game shows: past one
// the movie is refused. Each kind costs at most some tens of bytes for a byte of the file, so
// together with the inflated body a movie never takes more than a few hundred MB.
constexpr size_t kMaxCommandsPerFrame = 1 << 14;
// Totals over the main timeline and every sprite, unlike the per-frame bound above.
constexpr size_t kMaxCommands = 1 << 19;
constexpr size_t kMaxFrames = 1 << 18;      // of the main timeline and every sprite together
constexpr size_t kMaxCharacters = 1 << 14;  // definitions, a character defined again counting again
constexpr size_t kMaxEdges = 1 << 21;
constexpr size_t kMaxStyles = 1 << 18;
constexpr size_t kMaxPixels = 1 << 24;  // of every bitmap defined
// Sum of the actions kept in every DoAction command.
constexpr size_t kMaxActions = 1 << 18;

// Each value is the tag type held in the top 10 bits of a tag header; any other type goes to
// ReadControlTag's default and is counted as skipped.
enum Tag
{
    TagEnd = 0,
    TagShowFrame = 1,
    TagDefineShape = 2,
    TagPlaceObject = 4,
    TagRemoveObject = 5,
    TagSetBackgroundColor = 9,
    TagDoAction = 12,
    TagDefineBitsLossless = 20,
    TagDefineShape2 = 22,
    TagPlaceObject2 = 26,
    TagRemoveObject2 = 28,
    TagDefineShape3 = 32,
    TagDefineBitsLossless2 = 36,
    TagDefineSprite = 39,
};

// Bit fields most significant bit first and little-endian bytes, as the format packs them. A read
// past the end fails the reader, which from then on reads zeros.
class Reader
{
public:
    // The reader does not own the bytes, which must outlive it and every Part taken from it.
    Reader(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}

    uint32_t Bits(int count)
    {
        // A count of 0 reads nothing and returns 0 without failing, which lets a 5-bit width of 0
        // yield zero fields.
        if (mFailed || count < 0 || count > 32 || mBit + static_cast<size_t>(count) > mSize * 8)
        {
            mFailed = true;
            return 0;
        }
        uint32_t result = 0;
        // mBit counts bits from the start; bit 7 - mBit % 8 takes each byte's most significant bit
        // first.
        for (int i = 0; i < count; ++i, ++mBit)
            result = (result << 1) | ((mBytes[mBit / 8] >> (7 - mBit % 8)) & 1u);
        return result;
    }
    int32_t Signed(int count)
    {
        uint32_t bits = Bits(count);
        // Sign-extends from the top read bit: 4 bits 1110 (14) give 14 | ~0u << 4, which is -2. A
        // count of 32 needs no extension, and 0 stays 0.
        if (count > 0 && count < 32 && (bits & (1u << (count - 1))))
            bits |= ~0u << count;
        return static_cast<int32_t>(bits);
    }
    // Byte fields in the format start on a byte boundary after bit fields, so every byte read
    // aligns first.
    void Align() { mBit = (mBit + 7) / 8 * 8; }
    uint32_t U8()
    {
        Align();
        return Bits(8);
    }
    uint32_t U16()
    {
        // The low byte is read into its own variable so that it is read before the high byte; the
        // value is little-endian.
        const uint32_t low = U8();
        return low | U8() << 8;
    }
    uint32_t U32()
    {
        const uint32_t low = U16();
        return low | U16() << 16;
    }
    // The alpha is forced to 0xFF, so three-byte colours are always opaque.
    uint32_t Rgb() { return 0xFF000000u | U8() << 16 | U8() << 8 | U8(); }
    uint32_t Rgba()
    {
        const uint32_t rgb = U8() << 16 | U8() << 8 | U8();
        // The fourth byte is the alpha and goes to the top byte, above the three colour bytes.
        return U8() << 24 | rgb;
    }
    std::string String()
    {
        Align();
        const size_t at = mBit / 8;
        // memchr scans only up to mSize, so a string without its zero terminator fails the reader
        // instead of reading past the buffer.
        const uint8_t* end = mFailed ? nullptr : static_cast<const uint8_t*>(std::memchr(mBytes + at, 0, mSize - at));
        if (!end)
        {
            mFailed = true;
            return std::string();
        }
        std::string text(reinterpret_cast<const char*>(mBytes + at), reinterpret_cast<const char*>(end));
        // Moves past the terminator as well as the text.
        mBit = (static_cast<size_t>(end - mBytes) + 1) * 8;
        return text;
    }
    // The next `length` bytes as a reader of their own; this one moves past them.
    Reader Part(size_t length)
    {
        Align();
        if (mFailed || length > Remaining())
        {
            mFailed = true;
            // A failed part is an empty reader, so every read from it fails too and its caller's
            // Failed() check catches it.
            return Reader(mBytes, 0);
        }
        Reader part(mBytes + mBit / 8, length);
        mBit += length * 8;
        return part;
    }
    // A partly read byte counts as used, matching where the next aligned read would start.
    size_t Remaining() const { return mSize - (mBit + 7) / 8; }
    const uint8_t* Here() const { return mBytes + (mBit + 7) / 8; }
    bool Failed() const { return mFailed; }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mBit = 0;
    bool mFailed = false;
};

// Inflates up to `limit` bytes; a stream that breaks off keeps what came before.
std::vector<uint8_t> Inflate(const uint8_t* bytes, size_t size, size_t limit)
{
    // An empty result comes back when zlib cannot start, and callers treat it as too little data.
    std::vector<uint8_t> out;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return out;
    stream.next_in = const_cast<Bytef*>(bytes);
    // avail_in is a uInt, so input past UINT_MAX is never offered to zlib.
    stream.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    uint8_t chunk[16384];
    int result = Z_OK;
    // Ends on Z_STREAM_END, on any zlib error (keeping the output so far), or once `limit` bytes
    // are out.
    while (result == Z_OK && out.size() < limit)
    {
        stream.next_out = chunk;
        // Each pass asks for at most one chunk and never more than the bytes still allowed, so the
        // result never passes `limit`.
        stream.avail_out = static_cast<uInt>(std::min(sizeof chunk, limit - out.size()));
        result = inflate(&stream, Z_SYNC_FLUSH);
        const size_t produced = static_cast<size_t>(stream.next_out - chunk);
        out.insert(out.end(), chunk, chunk + produced);
        // Z_OK with no output means the input ran out before the stream ended; without this break
        // the loop would spin.
        if (produced == 0 && result == Z_OK)
            break;
    }
    inflateEnd(&stream);
    return out;
}

int64_t Coordinate(int64_t value)
{
    // Keeps pen positions within ±2^26 twips, however many deltas a shape adds up.
    return std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
}

// Reads a placement matrix: scale terms in 16.16 fixed point (65536 is 1.0) into mA and mD,
// rotate/skew terms into mB and mC, then a translation in twips. An absent scale or rotate keeps
// the matrix's defaults.
MovieMatrix ReadMatrix(Reader& r)
{
    MovieMatrix m;
    r.Align();
    if (r.Bits(1))
    {
        const int bits = static_cast<int>(r.Bits(5));
        m.mA = r.Signed(bits) / 65536.0;
        m.mD = r.Signed(bits) / 65536.0;
    }
    if (r.Bits(1))
    {
        const int bits = static_cast<int>(r.Bits(5));
        m.mB = r.Signed(bits) / 65536.0;
        m.mC = r.Signed(bits) / 65536.0;
    }
    // The translation is always present; a width of 0 reads as (0, 0).
    const int bits = static_cast<int>(r.Bits(5));
    m.mTx = r.Signed(bits);
    m.mTy = r.Signed(bits);
    return m;
}

MovieColorTransform ReadColorTransform(Reader& r, bool withAlpha)
{
    MovieColorTransform t;
    r.Align();
    // The add flag comes before the multiply flag in the file, but the multiply terms are read
    // first, as the loop below orders them.
    const bool add = r.Bits(1) != 0, multiply = r.Bits(1) != 0;
    const int bits = static_cast<int>(r.Bits(4));
    // The file lists red, green, blue (and alpha); we keep alpha first.
    const int order[4] = {1, 2, 3, 0};
    // A null array skips its terms, leaving that half of the transform at its defaults.
    for (int* terms : {multiply ? t.mMul : nullptr, add ? t.mAdd : nullptr})
    {
        for (int i = 0; terms && i < (withAlpha ? 4 : 3); ++i)
            terms[order[i]] = r.Signed(bits);
    }
    return t;
}

// Fills one Movie from its tag stream and keeps the running totals that the kMax bounds check; one
// reader serves the main timeline and, through ReadSprite, every sprite, so those totals cover the
// whole movie.
class MovieReader
{
public:
    explicit MovieReader(Movie& movie) : mMovie(movie) {}

    // Why the movie was refused; empty while it stays within the bounds.
    const std::string& Refusal() const { return mRefusal; }

    // Reads tags until the End tag, the end of the data or a refusal. Each ShowFrame closes the
    // current frame, and commands land in the last frame of `timeline`.
    void ReadTags(Reader& r, MovieTimeline& timeline, bool inSprite)
    {
        // The timeline always starts with one open frame, which is counted against kMaxFrames like
        // those that ShowFrame adds.
        timeline.mFrames.assign(1, {});
        if (!Count(mFrames, 1, kMaxFrames, "frames"))
            return;
        bool framesFull = false;
        while (r.Remaining() >= 2 && mRefusal.empty())
        {
            // The header packs type and length as type << 6 | length: 0x0040 is a ShowFrame (type
            // 1) of length 0, and a length field of 0x3F means a 32-bit length follows.
            const uint32_t codeAndLength = r.U16();
            const int code = static_cast<int>(codeAndLength >> 6);
            size_t length = codeAndLength & 0x3F;
            if (length == 0x3F)
                length = r.U32();
            Reader body = r.Part(length);
            // A tag body that runs past the data ends this timeline, since the next tag's position
            // is unknown.
            if (r.Failed())
            {
                ++mMovie.mSkippedTags;  // a length past the end: nothing after it can be trusted
                return;
            }
            if (code == TagEnd)
                return;
            if (code == TagShowFrame)
            {
                // Once the declared frame count is reached, later frames and their commands are
                // dropped. With mFrameCount 2, the first ShowFrame adds a second frame and the
                // second ShowFrame marks the timeline full.
                framesFull = framesFull || static_cast<int>(timeline.mFrames.size()) >= timeline.mFrameCount;
                if (!framesFull && Count(mFrames, 1, kMaxFrames, "frames"))
                    timeline.mFrames.emplace_back();
                continue;
            }
            MovieCommand command;
            // Sprites read only control tags, so definitions inside a sprite are counted as
            // skipped.
            const bool read = inSprite ? ReadControlTag(code, body, &command) : ReadTag(code, body, &command);
            if (!read || body.Failed())
                ++mMovie.mSkippedTags;
            else if (command.mDepth >= 0 && !framesFull)
            {
                // Only commands with a depth of 0 or more reach a frame; definitions set the depth
                // to -1 and add nothing.
                std::vector<MovieCommand>& frame = timeline.mFrames.back();
                if (frame.size() >= kMaxCommandsPerFrame)
                    Refuse("more than " + std::to_string(kMaxCommandsPerFrame) + " commands in one frame");
                else if (Count(mCommands, 1, kMaxCommands, "commands") &&
                         Count(mActions, command.mActions.size(), kMaxActions, "actions"))
                    frame.push_back(std::move(command));
            }
        }
    }

private:
    // Adds to a running total; false, with the movie refused, past its bound.
    bool Count(size_t& total, size_t more, size_t bound, const char* what)
    {
        // The total stays raised past the bound, so later calls for the same kind fail as well.
        total += more;
        if (total <= bound)
            return true;
        Refuse("more than " + std::to_string(bound) + " " + what);
        return false;
    }
    void Refuse(const std::string& reason)
    {
        // Only the first reason is kept; ReadTags stops at its next loop check once any reason is
        // set.
        if (mRefusal.empty())
            mRefusal = "the movie holds " + reason;
    }

    // Definitions go to the dictionary and leave the command's depth at -1.
    bool ReadTag(int code, Reader& r, MovieCommand* command)
    {
        command->mDepth = -1;
        switch (code)
        {
        case TagSetBackgroundColor:
            mMovie.mBackground = r.Rgb();
            // A background counts only when all three colour bytes were present.
            mMovie.mHasBackground = !r.Failed();
            return true;
        case TagDefineShape: return ReadShape(r, 1);
        case TagDefineShape2: return ReadShape(r, 2);
        case TagDefineShape3: return ReadShape(r, 3);
        case TagDefineBitsLossless: return ReadBitmap(r, false);
        case TagDefineBitsLossless2: return ReadBitmap(r, true);
        case TagDefineSprite: return ReadSprite(r);
        default: return ReadControlTag(code, r, command);
        }
    }

    bool ReadControlTag(int code, Reader& r, MovieCommand* command)
    {
        command->mDepth = -1;
        switch (code)
        {
        case TagPlaceObject:
            command->mCharacter = static_cast<int>(r.U16());
            command->mDepth = static_cast<int>(r.U16());
            command->mHasMatrix = true;
            command->mMatrix = ReadMatrix(r);
            // This older placement has no flags; a colour transform is taken only when bytes
            // remain after the matrix.
            command->mHasColor = r.Remaining() > 0;
            if (command->mHasColor)
                command->mColor = ReadColorTransform(r, false);
            return true;
        case TagPlaceObject2:
        {
            // Flag bits: 0x01 moves the object already at the depth, 0x02 names a character, 0x04
            // a matrix, 0x08 a colour transform with alpha, 0x10 a ratio, 0x20 a name, 0x40 the
            // clip layer.
            const uint32_t flags = r.U8();
            command->mMove = (flags & 0x01) != 0;
            command->mDepth = static_cast<int>(r.U16());
            if (flags & 0x02)
                command->mCharacter = static_cast<int>(r.U16());
            command->mHasMatrix = (flags & 0x04) != 0;
            if (command->mHasMatrix)
                command->mMatrix = ReadMatrix(r);
            command->mHasColor = (flags & 0x08) != 0;
            if (command->mHasColor)
                command->mColor = ReadColorTransform(r, true);
            // The ratio and the name are read only to move past them; their values are not kept.
            if (flags & 0x10)
                r.U16();  // morph ratio
            if (flags & 0x20)
                r.String();  // instance name
            command->mClipLayer = (flags & 0x40) != 0;
            return true;  // clip actions, if any, are not played
        }
        case TagRemoveObject:
            command->mKind = MovieCommand::Remove;
            // The character id is read and dropped; removal goes by depth alone.
            r.U16();
            command->mDepth = static_cast<int>(r.U16());
            return true;
        case TagRemoveObject2:
            command->mKind = MovieCommand::Remove;
            command->mDepth = static_cast<int>(r.U16());
            return true;
        case TagDoAction:
            command->mKind = MovieCommand::Actions;
            // Depth 0 is only there so that ReadTags keeps the actions in the current frame.
            command->mDepth = 0;
            ReadActions(r, &command->mActions);
            return true;
        default: return false;
        }
    }

    void ReadActions(Reader& r, std::vector<MovieAction>* actions)
    {
        // Each action is a code byte; codes of 0x80 and above carry a 16-bit body length, and code
        // 0 ends the list.
        while (r.Remaining() > 0)
        {
            const uint32_t code = r.U8();
            if (code == 0)
                return;
            // The body is split off before the switch, so an unknown code still moves past its
            // data.
            Reader body = r.Part(code >= 0x80 ? r.U16() : 0);
            if (r.Failed())
                return;
            MovieAction action;
            switch (code)
            {
            case 0x07: action.mKind = MovieAction::Stop; break;
            case 0x06: action.mKind = MovieAction::Play; break;
            case 0x81:
                action.mKind = MovieAction::GotoFrame;
                action.mFrame = static_cast<int>(body.U16());
                break;
            case 0x83:
                action.mKind = MovieAction::GetUrl;
                action.mUrl = body.String();
                action.mTarget = body.String();
                break;
            default: ++mMovie.mSkippedActions; continue;
            }
            if (body.Failed())
                ++mMovie.mSkippedActions;
            else
                actions->push_back(std::move(action));
        }
    }

    // A style array's length: one byte, or from the second version on 0xFF and two more.
    static size_t StyleCount(Reader& r, int version)
    {
        const size_t count = r.U8();
        // The 0xFF escape to a 16-bit count applies only from the second shape version on; in the
        // first, 0xFF is a count of 255.
        return count == 0xFF && version >= 2 ? r.U16() : count;
    }

    bool ReadFillStyles(Reader& r, int version, MovieShape& shape)
    {
        const size_t count = StyleCount(r, version);
        for (size_t i = 0; i < count && !r.Failed(); ++i)
        {
            MovieFillStyle style;
            const uint32_t type = r.U8();
            if (type == 0x00)
                style.mColor = version >= 3 ? r.Rgba() : r.Rgb();
            else if (type == 0x10 || type == 0x12 || type == 0x13)
            {
                // Gradients are not played: the fill takes the average of their colours.
                ReadMatrix(r);
                // Only the low 4 bits hold the stop count, so at most 15 stops are read.
                const int stops = static_cast<int>(r.U8() & 15);
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int s = 0; s < stops; ++s)
                {
                    r.U8();
                    const uint32_t color = version >= 3 ? r.Rgba() : r.Rgb();
                    for (int c = 0; c < 4; ++c)
                        sum[c] += color >> (24 - 8 * c) & 0xFF;
                }
                if (type == 0x13)
                    r.U16();
                style.mColor = 0;
                // Each byte of the stop colours is averaged, alpha in the top byte. Stops
                // 0xFF0000FF and 0xFFFF0000 give 0xFF7F007F. No stops leave a colour of 0.
                for (int c = 0; c < 4 && stops > 0; ++c)
                    style.mColor |= (sum[c] / static_cast<uint32_t>(stops)) << (24 - 8 * c);
                ++mMovie.mSkippedActions;
            }
            else if (type >= 0x40 && type <= 0x43)
            {
                style.mBitmap = true;
                style.mBitmapId = static_cast<int>(r.U16());
                style.mMatrix = ReadMatrix(r);
                // Types 0x40 and 0x42 repeat the bitmap; 0x41 and 0x43 do not.
                style.mRepeat = type == 0x40 || type == 0x42;
            }
            else
                return false;  // its length is unknown: the rest of the shape cannot be read
            if (!Count(mStyles, 1, kMaxStyles, "fill and line styles"))
                return false;
            shape.mFills.push_back(style);
        }
        return !r.Failed();
    }

    bool ReadLineStyles(Reader& r, int version, MovieShape& shape)
    {
        const size_t count = StyleCount(r, version);
        for (size_t i = 0; i < count && !r.Failed(); ++i)
        {
            MovieLineStyle style;
            style.mWidth = static_cast<int>(r.U16());
            style.mColor = version >= 3 ? r.Rgba() : r.Rgb();
            if (!Count(mStyles, 1, kMaxStyles, "fill and line styles"))
                return false;
            shape.mLines.push_back(style);
        }
        return !r.Failed();
    }

    bool ReadShape(Reader& r, int version)
    {
        // The shape's own bounds rectangle is read only to move past it; the bounds are worked out
        // again from the edges below.
        const int id = static_cast<int>(r.U16());
        r.Align();
        const int rectBits = static_cast<int>(r.Bits(5));
        for (int i = 0; i < 4; ++i)
            r.Signed(rectBits);
        auto shape = std::make_unique<MovieShape>();
        // Style indices in the file are 1-based within the current style arrays; the bases locate
        // those arrays within the shape's combined mFills and mLines.
        size_t fillBase = 0, lineBase = 0;
        if (!ReadFillStyles(r, version, *shape) || !ReadLineStyles(r, version, *shape))
            return false;
        size_t fillCount = shape->mFills.size(), lineCount = shape->mLines.size();
        // The widths of the fill and line index fields that follow in the style-change records.
        int fillBits = static_cast<int>(r.Bits(4)), lineBits = static_cast<int>(r.Bits(4));
        // A style number past its array draws nothing.
        auto style = [](uint32_t index, size_t base, size_t count) {
            // Turns a file index into a 1-based position in the combined array, 0 meaning none.
            // With fillBase 3 and index 2 the edge takes 5, that is mFills[4]; index 4 of a
            // 3-style array gives 0.
            return index == 0 || index > count ? 0 : static_cast<int>(base + index);
        };
        int64_t x = 0, y = 0;
        int fill0 = 0, fill1 = 0, line = 0;
        while (!r.Failed())
        {
            // A first bit of 0 marks a style-change record; a 1 marks an edge.
            if (r.Bits(1) == 0)
            {
                const uint32_t flags = r.Bits(5);
                // A record with all five flags clear ends the shape.
                if (flags == 0)
                    break;
                // A move sets the pen's absolute position and starts no edge.
                if (flags & 0x01)
                {
                    const int bits = static_cast<int>(r.Bits(5));
                    x = r.Signed(bits);
                    y = r.Signed(bits);
                }
                if (flags & 0x02)
                    fill0 = style(r.Bits(fillBits), fillBase, fillCount);
                if (flags & 0x04)
                    fill1 = style(r.Bits(fillBits), fillBase, fillCount);
                if (flags & 0x08)
                    line = style(r.Bits(lineBits), lineBase, lineCount);
                // New style arrays are appended to the shape, and later indices refer to them
                // through the new bases.
                if (flags & 0x10)
                {
                    fillBase = shape->mFills.size();
                    lineBase = shape->mLines.size();
                    if (!ReadFillStyles(r, version, *shape) || !ReadLineStyles(r, version, *shape))
                        return false;
                    fillCount = shape->mFills.size() - fillBase;
                    lineCount = shape->mLines.size() - lineBase;
                    fillBits = static_cast<int>(r.Bits(4));
                    lineBits = static_cast<int>(r.Bits(4));
                }
                continue;
            }
            MovieEdge edge;
            edge.mX0 = static_cast<int32_t>(x);
            edge.mY0 = static_cast<int32_t>(y);
            const bool straight = r.Bits(1) != 0;
            // Edge deltas are 2 to 17 bits wide.
            const int bits = static_cast<int>(r.Bits(4)) + 2;
            if (straight)
            {
                // A general line moves on both axes; otherwise one more bit picks a vertical (1)
                // or horizontal (0) line.
                if (r.Bits(1))
                {
                    x += r.Signed(bits);
                    y += r.Signed(bits);
                }
                else if (r.Bits(1))
                    y += r.Signed(bits);
                else
                    x += r.Signed(bits);
            }
            else
            {
                // A curve's control point is its start plus the first delta, and its end is the
                // control point plus the second delta.
                edge.mCurve = true;
                x = Coordinate(x + r.Signed(bits));
                y = Coordinate(y + r.Signed(bits));
                edge.mCx = static_cast<int32_t>(x);
                edge.mCy = static_cast<int32_t>(y);
                x += r.Signed(bits);
                y += r.Signed(bits);
            }
            // Straight edges are clamped only after their deltas are added; curves clamp their
            // control point as well.
            x = Coordinate(x);
            y = Coordinate(y);
            edge.mX1 = static_cast<int32_t>(x);
            edge.mY1 = static_cast<int32_t>(y);
            edge.mFill0 = fill0;
            edge.mFill1 = fill1;
            edge.mLine = line;
            // An edge with no fill and no line is not kept, but the pen still ends at its end
            // point.
            if (fill0 || fill1 || line)
            {
                if (!Count(mEdges, 1, kMaxEdges, "shape edges"))
                    return false;
                shape->mEdges.push_back(edge);
            }
            // The shape is dropped as a skipped tag, not refused, when it passes its own edge
            // bound.
            if (shape->mEdges.size() > kMaxShapeEdges)
                return false;
        }
        if (r.Failed())
            return false;
        // The bounds start from the first edge's start point and grow over every end point and
        // control point; a shape with no edges keeps the defaults.
        if (!shape->mEdges.empty())
        {
            shape->mLeft = shape->mRight = shape->mEdges[0].mX0;
            shape->mTop = shape->mBottom = shape->mEdges[0].mY0;
        }
        auto extend = [&shape](int32_t px, int32_t py) {
            shape->mLeft = std::min(shape->mLeft, px), shape->mRight = std::max(shape->mRight, px);
            shape->mTop = std::min(shape->mTop, py), shape->mBottom = std::max(shape->mBottom, py);
        };
        for (const MovieEdge& e : shape->mEdges)
        {
            extend(e.mX1, e.mY1);
            if (e.mCurve)
                extend(e.mCx, e.mCy);
        }
        Define(id).mShape = std::move(shape);
        return true;
    }

    bool ReadBitmap(Reader& r, bool withAlpha)
    {
        const int id = static_cast<int>(r.U16());
        const uint32_t format = r.U8();
        const size_t width = r.U16(), height = r.U16();
        // Colour-mapped bitmaps store their table size less one.
        const size_t colors = format == 3 ? r.U8() + 1 : 0;
        // The per-bitmap bound is checked before the movie-wide pixel total, so an oversized
        // bitmap is only dropped.
        if (r.Failed() || width == 0 || height == 0 || width * height > kMaxBitmapPixels)
            return false;
        if (!Count(mPixels, width * height, kMaxPixels, "bitmap pixels"))
            return false;
        size_t rowBytes = 0, tableBytes = 0;
        if (format == 3)
        {
            // A colour-mapped bitmap is its table (3 or 4 bytes a colour) then one byte a pixel,
            // with each row padded to a multiple of 4: width 5 gives 8-byte rows.
            tableBytes = colors * (withAlpha ? 4 : 3);
            rowBytes = (width + 3) / 4 * 4;
        }
        else if (format == 4 && !withAlpha)
            rowBytes = (width * 2 + 3) / 4 * 4;
        else if (format == 5)
            rowBytes = width * 4;
        else
            return false;
        // The rest of the tag is zlib data that must inflate to exactly the table plus rows. Width
        // 5, height 2, 16 opaque colours: 48 + 8 × 2 = 64 bytes.
        const size_t expected = tableBytes + rowBytes * height;
        const std::vector<uint8_t> data = Inflate(r.Here(), r.Remaining(), expected);
        if (data.size() != expected)
            return false;

        // Kept premultiplied, every colour within its alpha.
        auto premultiplied = [withAlpha](uint32_t a, uint32_t red, uint32_t green, uint32_t blue) {
            if (!withAlpha)
                a = 255;
            // Each colour channel is clamped to the alpha, so even damaged data keeps the
            // premultiplied form; without alpha every pixel is opaque.
            return a << 24 | std::min(red, a) << 16 | std::min(green, a) << 8 | std::min(blue, a);
        };
        auto bitmap = std::make_unique<FillBitmap>();
        bitmap->mWidth = static_cast<int>(width);
        bitmap->mHeight = static_cast<int>(height);
        bitmap->mPixels.resize(width * height);
        std::vector<uint32_t> table(colors);
        for (size_t i = 0; i < colors; ++i)
        {
            const uint8_t* c = &data[i * (withAlpha ? 4 : 3)];
            table[i] = premultiplied(withAlpha ? c[3] : 255, c[0], c[1], c[2]);
        }
        for (size_t y = 0; y < height; ++y)
        {
            const uint8_t* row = &data[tableBytes + y * rowBytes];
            uint32_t* out = &bitmap->mPixels[y * width];
            for (size_t x = 0; x < width; ++x)
            {
                // An index past the colour table gives a fully transparent pixel.
                if (format == 3)
                    out[x] = row[x] < colors ? table[row[x]] : 0;
                else if (format == 4)
                {
                    // A 15-bit pixel is stored high byte first; each 5-bit channel scales by 255 /
                    // 31, so 31 gives 255 and 16 gives 131.
                    const uint32_t p = static_cast<uint32_t>(row[2 * x]) << 8 | row[2 * x + 1];
                    out[x] = premultiplied(255, (p >> 10 & 31) * 255 / 31, (p >> 5 & 31) * 255 / 31, (p & 31) * 255 / 31);
                }
                else
                    out[x] = premultiplied(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
            }
        }
        Define(id).mBitmap = std::move(bitmap);
        return true;
    }

    bool ReadSprite(Reader& r)
    {
        const int id = static_cast<int>(r.U16());
        auto sprite = std::make_unique<MovieTimeline>();
        // A declared frame count of 0 is treated as 1.
        sprite->mFrameCount = std::max(1, static_cast<int>(r.U16()));
        if (r.Failed())
            return false;
        // The sprite's tags are the rest of the sprite's body, read into its own timeline.
        ReadTags(r, *sprite, true);
        Define(id).mSprite = std::move(sprite);
        return true;
    }

    // A character defined again is replaced whole.
    MovieCharacter& Define(int id)
    {
        // The result is not checked here: a refusal is recorded and ReadTags stops on its next
        // loop check.
        Count(mCharacters, 1, kMaxCharacters, "character definitions");
        MovieCharacter& character = mMovie.mCharacters[id];
        // Clears everything the id held before, so the caller's one field is the character's only
        // content.
        character = MovieCharacter();
        return character;
    }

    Movie& mMovie;
    std::string mRefusal;
    size_t mFrames = 0;
    size_t mCommands = 0;
    size_t mActions = 0;
    size_t mCharacters = 0;
    size_t mEdges = 0;
    size_t mStyles = 0;
    size_t mPixels = 0;
};
} // namespace

// Composes this matrix with `o` applied after it. A point maps to (mA x + mC y + mTx, mB x + mD y
// + mTy), so the result maps a point through this matrix and then through `o`.
MovieMatrix MovieMatrix::Then(const MovieMatrix& o) const
{
    MovieMatrix m;
    m.mA = o.mA * mA + o.mC * mB;
    m.mB = o.mB * mA + o.mD * mB;
    m.mC = o.mA * mC + o.mC * mD;
    m.mD = o.mB * mC + o.mD * mD;
    m.mTx = o.mA * mTx + o.mC * mTy + o.mTx;
    m.mTy = o.mB * mTx + o.mD * mTy + o.mTy;
    return m;
}

MovieColorTransform MovieColorTransform::Then(const MovieColorTransform& outer) const
{
    MovieColorTransform t;
    // Multipliers are 8.8 fixed point (256 is 1.0). Inner mul 128 and add 20 followed by outer mul
    // 512 and add 0 give mul 256 and add 40.
    for (int i = 0; i < 4; ++i)
    {
        // Bounded so that chains of transforms never overflow.
        t.mMul[i] = std::clamp(mMul[i] * outer.mMul[i] / 256, -65536, 65536);
        t.mAdd[i] = std::clamp(mAdd[i] * outer.mMul[i] / 256 + outer.mAdd[i], -65536, 65536);
    }
    return t;
}

uint32_t MovieColorTransform::Apply(uint32_t argb) const
{
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int channel = static_cast<int>(argb >> (24 - 8 * i) & 0xFF);
        // Each channel becomes channel × mul / 256 + add, clamped to 0..255: channel 200 with mul
        // 128 and add 10 gives 110.
        result |= static_cast<uint32_t>(std::clamp(channel * mMul[i] / 256 + mAdd[i], 0, 255)) << (24 - 8 * i);
    }
    return result;
}

bool MovieColorTransform::IsIdentity() const
{
    for (int i = 0; i < 4; ++i)
    {
        if (mMul[i] != 256 || mAdd[i] != 0)
            return false;
    }
    return true;
}

int MovieHeader::DurationTicks() const
{
    // Guards the division below; ReadMovieHeader never gives a rate of 0.
    if (mFrameRate256 <= 0)
        return 0;
    // frames × 100 ticks a second × 256 over the 8.8 rate: 30 frames at 12 fps (3072) give 768000
    // / 3072 = 250 ticks, that is 2.5 s.
    const int64_t scaled = static_cast<int64_t>(mFrameCount) * 25600;
    return static_cast<int>((scaled + mFrameRate256 - 1) / mFrameRate256);
}

bool ReadMovieHeader(const uint8_t* bytes, size_t size, MovieHeader* header)
{
    // Only the first three bytes and the length are checked here; the version byte is kept as it
    // is.
    if (bytes == nullptr || size < 8 || bytes[1] != 'W' || bytes[2] != 'S' || (bytes[0] != 'F' && bytes[0] != 'C'))
        return false;
    MovieHeader result;
    result.mCompressed = bytes[0] == 'C';
    result.mVersion = bytes[3];
    result.mFileLength = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                         static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;

    std::vector<uint8_t> inflated;
    const uint8_t* body = bytes + 8;
    size_t bodySize = size - 8;
    if (result.mCompressed)
    {
        // Only the bytes that hold the frame rectangle, rate and count are inflated, however large
        // the file.
        inflated = Inflate(body, bodySize, kMaxHeaderBody);
        body = inflated.data();
        bodySize = inflated.size();
    }

    Reader reader(body, bodySize);
    // Four fields share one 5-bit width; this width reaches 31, so a rectangle ends within 17
    // bytes.
    const int bits = static_cast<int>(reader.Bits(5));
    const int64_t xMin = reader.Signed(bits), xMax = reader.Signed(bits);
    const int64_t yMin = reader.Signed(bits), yMax = reader.Signed(bits);
    // The 8.8 rate is stored little-endian, so bytes 00 0C read as 0x0C00, that is 3072 or 12 fps.
    result.mFrameRate256 = static_cast<int>(reader.U16());
    result.mFrameCount = static_cast<int>(reader.U16());
    if (reader.Failed() || result.mFrameRate256 == 0 || result.mFrameCount == 0)
        return false;
    // The stage size comes from twips at 20 a pixel: 0 to 11000 twips is 550 pixels.
    result.mWidth = static_cast<int>((xMax - xMin) / 20);
    result.mHeight = static_cast<int>((yMax - yMin) / 20);
    *header = result;
    return true;
}

bool ReadMovie(const uint8_t* bytes, size_t size, Movie* movie, std::string* error)
{
    Movie result;
    if (!ReadMovieHeader(bytes, size, &result.mHeader))
        return false;
    std::vector<uint8_t> inflated;
    const uint8_t* body = bytes + 8;
    size_t bodySize = size - 8;
    if (result.mHeader.mCompressed)
    {
        // The body is inflated up to the declared file length less the 8-byte prefix, capped at
        // kMaxBody; a damaged length of 8 or less gives an empty body.
        const size_t declared = result.mHeader.mFileLength > 8 ? result.mHeader.mFileLength - 8 : 0;
        inflated = Inflate(body, bodySize, std::min(declared, kMaxBody));
        body = inflated.data();
        bodySize = inflated.size();
    }
    Reader r(body, bodySize);
    // The frame rectangle is kept in twips for the movie as a whole.
    const int bits = static_cast<int>(r.Bits(5));
    result.mFrameLeft = r.Signed(bits);
    result.mFrameRight = r.Signed(bits);
    result.mFrameTop = r.Signed(bits);
    result.mFrameBottom = r.Signed(bits);
    // Rate and count were already read by ReadMovieHeader, so these reads only move past them.
    r.U16();
    r.U16();
    // The root timeline keeps no more frames than the header declares.
    result.mRoot.mFrameCount = result.mHeader.mFrameCount;
    MovieReader reader(result);
    reader.ReadTags(r, result.mRoot, false);
    // A refused movie leaves *movie untouched. A bad header returns false without setting *error,
    // so an unchanged error string can come with a false result.
    if (!reader.Refusal().empty())
    {
        if (error)
            *error = reader.Refusal();
        return false;
    }
    *movie = std::move(result);
    return true;
}
} // namespace Platform
