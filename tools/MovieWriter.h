/*
 * Builds movie files in memory, bit by bit. Matrix, ColorTransform and Shape each write themselves
 * into a BitWriter, and Timeline wraps each record in a tag header with PutTag, collecting the
 * tags in its own mTags. Movie is a Timeline that also hands out character ids from 1 upward as
 * shapes, bitmaps and sprites are defined, so a character must be defined before a Place call can
 * name its id. Finish comes last: it puts the stage rectangle, rate and frame count before the
 * collected tags, adds the end tag and wraps everything with FileOf.
 */
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Writes movie files in the part of the format our player plays: shapes (solid and bitmap fills,
// line styles, straight and curved edges), lossless bitmaps, sprites, placing, moving, recolouring
// and removing, and the actions Stop, Play, GotoFrame and GetURL. The sample data's movies and the
// tests' movies are made with it. Coordinates are twips (1/20 pixel).
namespace MovieWriter
{
// Bit fields are packed most significant bit first. A new zero byte is opened whenever the bit
// position is 0, so bits that are never set stay 0 and serve as padding.
class BitWriter
{
public:
    // Writes the low count bits of value, high bit first; for example, Put(5, 3) on an empty
    // writer appends 0xA0 and leaves mBit at 3. A negative int cast to uint32_t keeps its
    // two's-complement low bits, which is how every signed field here is written.
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            if (mBit == 0)
                mBytes.push_back(0);
            if ((value >> i) & 1u)
                mBytes.back() |= static_cast<uint8_t>(0x80u >> mBit);
            mBit = (mBit + 1) % 8;
        }
    }
    // Abandons the partly filled byte, so the next Put or Byte starts a fresh one; when mBit is
    // already 0 it changes nothing.
    void Align() { mBit = 0; }
    void Byte(uint32_t value)
    {
        Align();
        mBytes.push_back(static_cast<uint8_t>(value));
    }
    // Little-endian: 0x1234 is written as 0x34, then 0x12.
    void U16(uint32_t value)
    {
        Byte(value & 0xFF);
        Byte(value >> 8 & 0xFF);
    }
    void U32(uint32_t value)
    {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    // Takes 0xAARRGGBB and writes red, green, blue, then alpha.
    void Rgba(uint32_t argb)
    {
        for (int shift : {16, 8, 0, 24})
            Byte(argb >> shift & 0xFF);
    }
    // The bytes of the text followed by a terminating zero byte.
    void Text(const std::string& text)
    {
        for (char c : text)
            Byte(static_cast<uint8_t>(c));
        Byte(0);
    }
    // Raw bytes start on a byte boundary.
    void Append(const std::vector<uint8_t>& bytes)
    {
        Align();
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> mBytes;

private:
    int mBit = 0;
};

// Bits a signed field needs to hold every value.
inline int SignedBits(std::initializer_list<int64_t> values)
{
    int bits = 1;
    for (int64_t v : values)
    {
        while (v < -(int64_t(1) << (bits - 1)) || v >= (int64_t(1) << (bits - 1)))
            ++bits;
    }
    return bits;
}

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Matrix
{
    double mA = 1, mB = 0, mC = 0, mD = 1;
    int mTx = 0, mTy = 0;

    static Matrix At(int x, int y, double scale = 1)
    {
        Matrix m;
        m.mA = m.mD = scale;
        m.mTx = x, m.mTy = y;
        return m;
    }
    // The scale and rotate parts are each written only when they differ from the identity, each
    // with a 5-bit width followed by 16.16 fixed-point values; the translation is always written.
    void Write(BitWriter& w) const
    {
        w.Align();
        // Rounds half away from zero: 1.5 becomes 98304 and -0.25 becomes -16384.
        auto fixed = [](double v) { return static_cast<int64_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
        const bool scaled = mA != 1 || mD != 1, rotated = mB != 0 || mC != 0;
        w.Put(scaled, 1);
        if (scaled)
        {
            const int bits = SignedBits({fixed(mA), fixed(mD)});
            w.Put(static_cast<uint32_t>(bits), 5);
            w.Put(static_cast<uint32_t>(fixed(mA)), bits);
            w.Put(static_cast<uint32_t>(fixed(mD)), bits);
        }
        w.Put(rotated, 1);
        if (rotated)
        {
            const int bits = SignedBits({fixed(mB), fixed(mC)});
            w.Put(static_cast<uint32_t>(bits), 5);
            w.Put(static_cast<uint32_t>(fixed(mB)), bits);
            w.Put(static_cast<uint32_t>(fixed(mC)), bits);
        }
        // For example, At(100, -40) needs 8 bits, because 7 bits only reach 63. It is written as
        // bits 0, 0, then 01000, then 100 and -40 in 8 bits each: 23 bits in 3 bytes.
        const int bits = SignedBits({mTx, mTy});
        w.Put(static_cast<uint32_t>(bits), 5);
        w.Put(static_cast<uint32_t>(mTx), bits);
        w.Put(static_cast<uint32_t>(mTy), bits);
    }
};

// Channel × mul / 256 + add, in R, G, B, A order.
struct ColorTransform
{
    int mMul[4] = {256, 256, 256, 256};
    int mAdd[4] = {0, 0, 0, 0};

    // Zeroing the colour multipliers makes red, green and blue exactly the add terms, while alpha
    // is only scaled; Tint(255, 0, 0) turns every pixel pure red and keeps its alpha.
    static ColorTransform Tint(int r, int g, int b, int alphaMul = 256)
    {
        ColorTransform t;
        t.mMul[0] = t.mMul[1] = t.mMul[2] = 0;
        t.mAdd[0] = r, t.mAdd[1] = g, t.mAdd[2] = b;
        t.mMul[3] = alphaMul;
        return t;
    }
    void Write(BitWriter& w) const
    {
        // Both presence bits are always 1, so all eight terms are written with one shared width,
        // in a 4-bit field. The default multiplier 256 alone needs 10 bits.
        w.Align();
        const int bits = SignedBits({mMul[0], mMul[1], mMul[2], mMul[3], mAdd[0], mAdd[1], mAdd[2], mAdd[3]});
        w.Put(1, 1);
        w.Put(1, 1);
        w.Put(static_cast<uint32_t>(bits), 4);
        for (const int* terms : {mMul, mAdd})
        {
            for (int i = 0; i < 4; ++i)
                w.Put(static_cast<uint32_t>(terms[i]), bits);
        }
    }
};

// A shape drawn with a pen: styles chosen, then moves, lines and curves.
class Shape
{
public:
    // Styles are numbered from 1; 0 is none.
    int Solid(uint32_t argb)
    {
        // Fill and line styles are numbered separately, each from 1.
        mFills.push_back({false, argb, 0, Matrix(), false});
        return static_cast<int>(mFills.size());
    }
    // The bitmap's pixels through the matrix into the shape's twips (20 for one pixel a pixel).
    int BitmapFill(int bitmap, const Matrix& matrix, bool repeat)
    {
        mFills.push_back({true, 0, bitmap, matrix, repeat});
        return static_cast<int>(mFills.size());
    }
    int Line(int width, uint32_t argb)
    {
        mLines.push_back({width, argb});
        return static_cast<int>(mLines.size());
    }
    void Styles(int fill0, int fill1, int line)
    {
        // A record that switches both fills and the line at once; 0 in any slot means none.
        mRecords.push_back({Record::Change, 0, 0, 0, 0, fill0, fill1, line, false});
    }
    void MoveTo(int x, int y)
    {
        // Moves are absolute, while edges store deltas from the pen.
        mRecords.push_back({Record::Move, x, y, 0, 0, 0, 0, 0, false});
        mX = x, mY = y;
        Grow(x, y);
    }
    void LineTo(int x, int y)
    {
        mRecords.push_back({Record::Edge, x - mX, y - mY, 0, 0, 0, 0, 0, false});
        mX = x, mY = y;
        Grow(x, y);
    }
    void CurveTo(int cx, int cy, int x, int y)
    {
        // Both deltas are chained: first pen to control point, then control point to end point.
        mRecords.push_back({Record::Edge, cx - mX, cy - mY, x - cx, y - cy, 0, 0, 0, true});
        mX = x, mY = y;
        // The control point also widens the bounds. The bounds start at 0,0, so they always
        // include the origin.
        Grow(cx, cy);
        Grow(x, y);
    }
    // Closed figures with the fill on their right (clockwise on screen).
    void Rect(int x, int y, int w, int h)
    {
        MoveTo(x, y);
        LineTo(x + w, y);
        LineTo(x + w, y + h);
        LineTo(x, y + h);
        LineTo(x, y);
    }
    // Eight curves, each with its control point where the tangents at its ends meet.
    void Ellipse(int cx, int cy, int rx, int ry)
    {
        // An arc of 45 degrees has its end tangents meet 1/cos(22.5°) ≈ 1.082 radii from the
        // centre. With rx = ry = 1000, each control point sits about 1082 away, and the last end
        // rounds back to (cx + rx, cy), which closes the figure.
        const double pi = 3.14159265358979323846, reach = 1 / std::cos(pi / 8);
        MoveTo(cx + rx, cy);
        for (int i = 0; i < 8; ++i)
        {
            const double middle = (i + 0.5) * pi / 4, end = (i + 1) * pi / 4;
            CurveTo(cx + static_cast<int>(std::lround(rx * reach * std::cos(middle))),
                    cy + static_cast<int>(std::lround(ry * reach * std::sin(middle))),
                    cx + static_cast<int>(std::lround(rx * std::cos(end))),
                    cy + static_cast<int>(std::lround(ry * std::sin(end))));
        }
    }

    // DefineShape3.
    std::vector<uint8_t> Body(int id) const
    {
        BitWriter w;
        w.U16(static_cast<uint32_t>(id));
        // The bounds are padded by 400 twips on each side and written in the order left, right,
        // top, bottom.
        const int pad = 400;
        const int rectBits = SignedBits({mLeft - pad, mRight + pad, mTop - pad, mBottom + pad});
        w.Put(static_cast<uint32_t>(rectBits), 5);
        for (int v : {mLeft - pad, mRight + pad, mTop - pad, mBottom + pad})
            w.Put(static_cast<uint32_t>(v), rectBits);
        WriteCount(w, mFills.size());
        for (const Fill& fill : mFills)
        {
            if (!fill.mBitmap)
            {
                w.Byte(0x00);
                w.Rgba(fill.mColor);
                continue;
            }
            // Only the repeat flag chooses between the two bitmap fill codes; the bitmap id and
            // its matrix follow either one.
            w.Byte(fill.mRepeat ? 0x40 : 0x41);
            w.U16(static_cast<uint32_t>(fill.mBitmapId));
            fill.mMatrix.Write(w);
        }
        WriteCount(w, mLines.size());
        for (const LineStyle& line : mLines)
        {
            w.U16(static_cast<uint32_t>(line.mWidth));
            w.Rgba(line.mColor);
        }
        // The style indices in change records are only as wide as CountBits gives for the style
        // counts, so styles must all be added before Body is called.
        const int fillBits = CountBits(mFills.size()), lineBits = CountBits(mLines.size());
        w.Put(static_cast<uint32_t>(fillBits), 4);
        w.Put(static_cast<uint32_t>(lineBits), 4);
        for (const Record& r : mRecords)
        {
            if (r.mKind == Record::Edge)
            {
                // The width is stored minus 2 in 4 bits, so it is at least 2 and at most 17. A
                // LineTo of (400, 0) needs 10 bits and stores 8.
                const int bits = std::max(2, SignedBits({r.mX, r.mY, r.mX2, r.mY2}));
                w.Put(1, 1);
                w.Put(r.mCurve ? 0 : 1, 1);
                w.Put(static_cast<uint32_t>(bits - 2), 4);
                // Straight edges always take the form that carries both deltas, even when one of
                // them is 0.
                if (!r.mCurve)
                    w.Put(1, 1);  // a general line
                for (int v : r.mCurve ? std::vector<int>{r.mX, r.mY, r.mX2, r.mY2} : std::vector<int>{r.mX, r.mY})
                    w.Put(static_cast<uint32_t>(v), bits);
            }
            else if (r.mKind == Record::Move)
            {
                // A move has its own 5-bit width, so coordinates up to 31 bits fit.
                const int bits = SignedBits({r.mX, r.mY});
                w.Put(0, 1);
                w.Put(0x01, 5);
                w.Put(static_cast<uint32_t>(bits), 5);
                w.Put(static_cast<uint32_t>(r.mX), bits);
                w.Put(static_cast<uint32_t>(r.mY), bits);
            }
            else
            {
                w.Put(0, 1);
                // All three style slots are written each time, so Styles must give the two fills
                // and the line together.
                w.Put(0x02 | 0x04 | 0x08, 5);
                w.Put(static_cast<uint32_t>(r.mFill0), fillBits);
                w.Put(static_cast<uint32_t>(r.mFill1), fillBits);
                w.Put(static_cast<uint32_t>(r.mLine), lineBits);
            }
        }
        // A zero edge flag followed by five zero flag bits.
        w.Put(0, 6);  // the end record
        return w.mBytes;
    }

private:
    struct Fill
    {
        bool mBitmap;
        uint32_t mColor;
        int mBitmapId;
        Matrix mMatrix;
        bool mRepeat;
    };
    struct LineStyle
    {
        int mWidth;
        uint32_t mColor;
    };
    struct Record
    {
        enum Kind
        {
            Change,
            Move,
            Edge,
        };
        Kind mKind;
        int mX, mY, mX2, mY2;
        int mFill0, mFill1, mLine;
        bool mCurve;
    };
    static void WriteCount(BitWriter& w, size_t count)
    {
        // Counts below 255 take one byte; otherwise the byte 0xFF comes first, then a 16-bit
        // count, so 300 is written as FF 2C 01.
        if (count < 0xFF)
            w.Byte(static_cast<uint32_t>(count));
        else
        {
            w.Byte(0xFF);
            w.U16(static_cast<uint32_t>(count));
        }
    }
    static int CountBits(size_t count)
    {
        // The smallest width with 2^bits > count, which is enough for indices 0 to count. Three
        // styles give 2 bits; no styles give 0 bits, and then nothing is written for that slot.
        int bits = 0;
        while ((size_t(1) << bits) <= count)
            ++bits;
        return bits;
    }
    void Grow(int x, int y)
    {
        mLeft = std::min(mLeft, x), mRight = std::max(mRight, x);
        mTop = std::min(mTop, y), mBottom = std::max(mBottom, y);
    }

    std::vector<Fill> mFills;
    std::vector<LineStyle> mLines;
    std::vector<Record> mRecords;
    int mX = 0, mY = 0;
    int mLeft = 0, mRight = 0, mTop = 0, mBottom = 0;
};

inline void PutTag(BitWriter& w, int code, const std::vector<uint8_t>& body)
{
    w.Align();
    // Bodies under 63 bytes fit the length into the low 6 bits; ShowFrame's empty tag 1 becomes 40
    // 00. A body of 63 bytes or more writes 0x3F and a 32-bit length.
    if (body.size() < 0x3F)
        w.U16(static_cast<uint32_t>(code << 6) | static_cast<uint32_t>(body.size()));
    else
    {
        w.U16(static_cast<uint32_t>(code << 6) | 0x3F);
        w.U32(static_cast<uint32_t>(body.size()));
    }
    w.Append(body);
}

inline std::vector<uint8_t> Packed(const std::vector<uint8_t>& bytes)
{
    // compressBound gives a buffer large enough for any input; it is cut to the packed size
    // afterwards.
    uLongf size = compressBound(bytes.size());
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, bytes.data(), bytes.size());
    packed.resize(size);
    return packed;
}

// The file around a body (frame rectangle onwards): signature, version and length, the body
// packed with zlib after the first 8 bytes when compressed.
inline std::vector<uint8_t> FileOf(const std::vector<uint8_t>& body, bool compressed, int version)
{
    // The length counts the 8 header bytes plus the unpacked body, even when the body is packed: a
    // 100-byte body gives 6C 00 00 00.
    const uint32_t length = static_cast<uint32_t>(body.size() + 8);
    std::vector<uint8_t> file = {static_cast<uint8_t>(compressed ? 'C' : 'F'), 'W', 'S', static_cast<uint8_t>(version)};
    for (int shift : {0, 8, 16, 24})
        file.push_back(static_cast<uint8_t>(length >> shift));
    if (compressed)
    {
        const std::vector<uint8_t> packed = Packed(body);
        file.insert(file.end(), packed.begin(), packed.end());
    }
    else
        file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A stream of frames: what the main timeline and every sprite hold.
class Timeline
{
public:
    void Place(int depth, int character, const Matrix& matrix)
    {
        // Flag 0x02 makes PlaceObject write the character; 0x04 goes with the matrix.
        PlaceObject(0x02 | 0x04, depth, character, &matrix, nullptr);
    }
    void Move(int depth, const Matrix& matrix, const ColorTransform* color = nullptr)
    {
        // 0x08 is added only when a colour transform is passed, to match the colour that
        // PlaceObject then writes.
        PlaceObject(0x01 | 0x04 | (color ? 0x08 : 0), depth, 0, &matrix, color);
    }
    void Recolor(int depth, const ColorTransform& color) { PlaceObject(0x01 | 0x08, depth, 0, nullptr, &color); }
    // Writes the new character but no matrix.
    void Replace(int depth, int character) { PlaceObject(0x01 | 0x02, depth, character, nullptr, nullptr); }
    // The first versions of placing and removing.
    void PlaceFirst(int depth, int character, const Matrix& matrix)
    {
        BitWriter w;
        w.U16(static_cast<uint32_t>(character));
        w.U16(static_cast<uint32_t>(depth));
        matrix.Write(w);
        PutTag(mTags, 4, w.mBytes);
    }
    void RemoveFirst(int depth, int character)
    {
        BitWriter w;
        w.U16(static_cast<uint32_t>(character));
        w.U16(static_cast<uint32_t>(depth));
        PutTag(mTags, 5, w.mBytes);
    }
    void Remove(int depth)
    {
        BitWriter w;
        w.U16(static_cast<uint32_t>(depth));
        PutTag(mTags, 28, w.mBytes);
    }
    // Each action goes in its own tag, ended by Action's zero byte.
    void Stop() { Action({0x07}); }
    void Play() { Action({0x06}); }
    // A one-byte code, a 16-bit length of 2, then the frame number little-endian.
    void GotoFrame(int frame) { Action({0x81, 2, 0, static_cast<uint8_t>(frame & 0xFF), static_cast<uint8_t>(frame >> 8)}); }
    void GetUrl(const std::string& url, const std::string& target)
    {
        BitWriter w;
        w.Text(url);
        w.Text(target);
        // The length covers both texts together with their terminating zeros.
        std::vector<uint8_t> action = {0x83, static_cast<uint8_t>(w.mBytes.size() & 0xFF),
                                       static_cast<uint8_t>(w.mBytes.size() >> 8)};
        action.insert(action.end(), w.mBytes.begin(), w.mBytes.end());
        Action(action);
    }
    void FsCommand(const std::string& command, const std::string& arguments)
    {
        GetUrl("FSCommand:" + command, arguments);
    }
    void ShowFrame()
    {
        // Only ShowFrame advances mFrames, which DefineSprite and Finish report as the frame
        // count.
        PutTag(mTags, 1, {});
        ++mFrames;
    }
    void Tag(int code, const std::vector<uint8_t>& body) { PutTag(mTags, code, body); }

    int mFrames = 0;
    BitWriter mTags;

private:
    // The matrix and colour are written whenever their pointers are set, so each caller's flags
    // must say the same: 0x04 with a matrix and 0x08 with a colour.
    void PlaceObject(int flags, int depth, int character, const Matrix* matrix, const ColorTransform* color)
    {
        BitWriter w;
        w.Byte(static_cast<uint32_t>(flags));
        w.U16(static_cast<uint32_t>(depth));
        if (flags & 0x02)
            w.U16(static_cast<uint32_t>(character));
        if (matrix)
            matrix->Write(w);
        if (color)
            color->Write(w);
        PutTag(mTags, 26, w.mBytes);
    }
    void Action(std::vector<uint8_t> record)
    {
        record.push_back(0);
        PutTag(mTags, 12, record);
    }
};

// The whole movie: definitions and the main timeline in one stream.
class Movie : public Timeline
{
public:
    // Widths and heights are in pixels; Finish turns them into twips.
    Movie(int widthPx, int heightPx, int rate256) : mWidth(widthPx), mHeight(heightPx), mRate(rate256) {}

    void Background(uint32_t rgb)
    {
        // Three bytes: red, green, blue.
        Tag(9, {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    }
    int DefineShape(const Shape& shape)
    {
        Tag(32, shape.Body(++mLastId));
        return mLastId;
    }
    // Straight 0xAARRGGBB pixels, stored premultiplied.
    int DefineBitmap(int width, int height, const std::vector<uint32_t>& argb)
    {
        std::vector<uint8_t> pixels;
        for (uint32_t p : argb)
        {
            // Rounded premultiplication, stored as A, R, G, B: a channel of 200 at alpha 128 gives
            // (25600 + 127) / 255 = 100. argb is expected to hold width × height pixels.
            const uint32_t a = p >> 24;
            pixels.push_back(static_cast<uint8_t>(a));
            for (int shift : {16, 8, 0})
                pixels.push_back(static_cast<uint8_t>(((p >> shift & 0xFF) * a + 127) / 255));
        }
        BitWriter w;
        w.U16(static_cast<uint32_t>(++mLastId));
        w.Byte(5);
        w.U16(static_cast<uint32_t>(width));
        w.U16(static_cast<uint32_t>(height));
        w.Append(Packed(pixels));
        Tag(36, w.mBytes);
        return mLastId;
    }
    int DefineSprite(const Timeline& sprite)
    {
        BitWriter w;
        w.U16(static_cast<uint32_t>(++mLastId));
        // A sprite with no frames shown still reports 1. Its tags are copied now, so anything
        // added to the sprite later is not part of it.
        w.U16(static_cast<uint32_t>(std::max(1, sprite.mFrames)));
        w.Append(sprite.mTags.mBytes);
        PutTag(w, 0, {});
        Tag(39, w.mBytes);
        return mLastId;
    }

    // The header counts the frames shown; the tags end with an end tag.
    std::vector<uint8_t> Finish(bool compressed) const
    {
        BitWriter body;
        // In twips from 0,0: 320 × 240 pixels are 6400 × 4800 twips, which need 14 bits.
        const int bits = SignedBits({mWidth * 20, mHeight * 20});
        body.Put(static_cast<uint32_t>(bits), 5);
        for (int v : {0, mWidth * 20, 0, mHeight * 20})
            body.Put(static_cast<uint32_t>(v), bits);
        // U16 aligns first, so the rectangle's last partial byte is padded with zeros.
        body.U16(static_cast<uint32_t>(mRate));
        body.U16(static_cast<uint32_t>(std::max(1, mFrames)));
        body.Append(mTags.mBytes);
        PutTag(body, 0, {});
        return FileOf(body.mBytes, compressed, 8);
    }

private:
    int mWidth, mHeight, mRate;
    int mLastId = 0;
};
} // namespace MovieWriter
