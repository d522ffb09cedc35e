/*
 * Exercises Buffer, a bit-addressed byte stream with separate read and write positions. The tests
 * cover the exact stored layouts and round trips from every starting bit offset. They also check
 * reads past the end, damaged counts in stored data, and the size limits above which writes and
 * SetDataBytes are refused whole. Several tests read the members mBitCount, mReadBit, mWriteBit
 * and mBytes directly, so those tests break if the member names or meanings change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/util/Buffer.h"

using namespace Lumo;

namespace
{
std::vector<uint8_t> Bytes(const Buffer& b)
{
    const uint8_t* p = b.GetDataPtr();
    // An empty Buffer gives a null data pointer, so the pointer is checked before a range is built
    // from it.
    return p ? std::vector<uint8_t>(p, p + b.GetDataLen()) : std::vector<uint8_t>();
}

Buffer FromBytes(const std::vector<uint8_t>& bytes)
{
    Buffer b;
    b.SetData(bytes);
    return b;
}
} // namespace

TEST(Buffer, EmptyBuffer)
{
    Buffer b;
    EXPECT_EQ(nullptr, b.GetDataPtr());
    EXPECT_EQ(0, b.GetDataLen());
    EXPECT_TRUE(b.AtEnd());
}

TEST(Buffer, StoredLayouts)
{
    using V = std::vector<uint8_t>;
    struct Case { const char* name; void (*write)(Buffer&); V expected; };
    // Shorts and longs are stored little-endian. Strings carry a 2-byte count and byte vectors a
    // 4-byte count. Bit fields fill each byte from its low bit. For example, 5 in 3 bits sets bits
    // 0 to 2. The following 0xFF shifts up by 3, so the first byte becomes 0xF8 | 0x05 = 0xFD and
    // the last three bits spill into 0x07. In the same way, 0xAB after four zero bits splits into
    // 0xB0 and 0x0A.
    const Case cases[] = {
        {"short", [](Buffer& b) { b.WriteShort(0x1234); }, V{0x34, 0x12}},
        {"long", [](Buffer& b) { b.WriteLong(258); }, V{0x02, 0x01, 0x00, 0x00}},
        {"long -1", [](Buffer& b) { b.WriteLong(-1); }, V{0xFF, 0xFF, 0xFF, 0xFF}},
        {"booleans", [](Buffer& b) { b.WriteBoolean(true); b.WriteBoolean(false); }, V{1, 0}},
        {"string", [](Buffer& b) { b.WriteString("abc"); }, V{3, 0, 'a', 'b', 'c'}},
        {"empty string", [](Buffer& b) { b.WriteString(""); }, V{0, 0}},
        {"empty vector", [](Buffer& b) { b.WriteByteVector({}); }, V{0, 0, 0, 0}},
        {"vector", [](Buffer& b) { b.WriteByteVector({9, 8}); }, V{2, 0, 0, 0, 9, 8}},
        {"raw", [](Buffer& b) { b.WriteBytes("xy", 2); }, V{'x', 'y'}},
        {"bits then byte", [](Buffer& b) { b.WriteNumBits(5, 3); b.WriteByte(0xFF); }, V{0xFD, 0x07}},
        {"straddling long",
         [](Buffer& b) { b.WriteNumBits(1, 1); b.WriteLong(0x80000001); },
         V{0x03, 0x00, 0x00, 0x00, 0x01}},
        {"straddling raw", [](Buffer& b) { b.WriteNumBits(0, 4); b.WriteBytes("\xAB", 1); }, V{0xB0, 0x0A}},
    };
    for (const Case& c : cases)
    {
        Buffer b;
        c.write(b);
        EXPECT_EQ(c.expected, Bytes(b)) << c.name;
        EXPECT_EQ(static_cast<int>(c.expected.size()), b.GetDataLen()) << c.name;
    }
}

TEST(Buffer, BitFieldsAndBytesMix)
{
    Buffer b;
    b.WriteNumBits(5, 3);
    b.WriteByte(0xFF);
    // 3 bits plus 8 bits is 11 bits, held in 2 bytes. The read side walks the same fields back.
    EXPECT_EQ(11, b.mBitCount);
    EXPECT_EQ(2, b.GetDataLen());
    EXPECT_EQ(5, b.ReadNumBits(3, false));
    EXPECT_EQ(0xFF, b.ReadByte());
    EXPECT_TRUE(b.AtEnd());
}

TEST(Buffer, SignedBitFields)
{
    Buffer b;
    // 0x3E in 6 bits is 111110. Read as signed it is -2, and as unsigned it is 62. A width of 0
    // writes nothing, so the stream ends after the three fields.
    b.WriteNumBits(0x3E, 6);
    b.WriteNumBits(0x3E, 6);
    b.WriteNumBits(-123456, 32);
    b.WriteNumBits(0x7FF, 0);
    EXPECT_EQ(-2, b.ReadNumBits(6, true));
    EXPECT_EQ(62, b.ReadNumBits(6, false));
    EXPECT_EQ(-123456, b.ReadNumBits(32, true));
    EXPECT_TRUE(b.AtEnd());
}

TEST(Buffer, RoundTripsAtEveryBitOffset)
{
    // 40000 entries is more than a 16-bit count can hold, so the vector's count must use its full
    // 32 bits.
    std::vector<uint8_t> blob(40000);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::string text = "line\r\nwith \xE9 bytes";
    for (int offset = 0; offset < 8; ++offset)
    {
        Buffer w;
        // The offset bits push every later field off byte alignment, and offset 0 writes none.
        // Each pass checks the whole sequence from a different starting bit.
        w.WriteNumBits(0x55, offset);
        w.WriteBoolean(true);
        w.WriteShort(-2);
        w.WriteLong(-559038737);
        EXPECT_TRUE(w.WriteString(text));
        w.WriteByteVector(blob);
        w.WriteNumBits(-3, 5);

        Buffer r = w;  // a copy reads on from the same positions
        // Only the low offset bits of 0x55 were stored. For offset 3 that is 0x55 & 7 = 5.
        EXPECT_EQ(0x55 & ((1 << offset) - 1), r.ReadNumBits(offset, false));
        EXPECT_TRUE(r.ReadBoolean());
        EXPECT_EQ(-2, r.ReadShort());
        EXPECT_EQ(-559038737, r.ReadLong());
        EXPECT_EQ(text, r.ReadString());
        std::vector<uint8_t> back;
        r.ReadByteVector(back);
        EXPECT_EQ(blob, back) << "offset " << offset;
        EXPECT_EQ(-3, r.ReadNumBits(5, true));
        EXPECT_TRUE(r.AtEnd()) << "offset " << offset;
    }
}

TEST(Buffer, BlobCountIsStoredInFull)
{
    Buffer b;
    b.WriteByteVector(std::vector<uint8_t>(40000, 1));
    b.SeekFront();
    // The first four bytes read back as 40000, so the count was not cut to 16 bits.
    EXPECT_EQ(40000, b.ReadLong());
}

TEST(Buffer, ExhaustedReadsGiveZeroAndDoNotMove)
{
    Buffer b;
    b.WriteByte(7);
    EXPECT_EQ(7, b.ReadByte());
    // The read position is saved here. Every read below hits the end, must return zero or empty,
    // and must leave the position unchanged.
    const int32_t position = b.mReadBit;
    EXPECT_EQ(0, b.ReadByte());
    EXPECT_EQ(0, b.ReadShort());
    EXPECT_EQ(0, b.ReadLong());
    EXPECT_FALSE(b.ReadBoolean());
    EXPECT_EQ("", b.ReadString());
    EXPECT_EQ("", b.ReadLine());
    EXPECT_EQ(0, b.ReadNumBits(9, true));
    char dest[3] = {1, 1, 1};
    b.ReadBytes(dest, 3);
    EXPECT_EQ(0, std::memcmp(dest, "\0\0\0", 3));
    std::vector<uint8_t> v{1, 2};
    b.ReadByteVector(v);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(position, b.mReadBit);
}

TEST(Buffer, MidByteReadNeedsTheFollowingByte)
{
    Buffer b;
    b.WriteNumBits(1, 1);
    EXPECT_EQ(1, b.GetDataLen());
    // One written bit pads the data to one byte, so a byte-aligned read at bit 0 gets that whole
    // byte.
    EXPECT_EQ(1, b.ReadByte());
    b.SeekFront();
    EXPECT_EQ(1, b.ReadNumBits(1, false));
    // After one bit has been read, a byte needs bits 1 to 8, and bit 8 is in a second byte that is
    // absent. The read gives 0 and leaves mReadBit at 1.
    EXPECT_EQ(0, b.ReadByte());
    EXPECT_EQ(1, b.mReadBit);

    Buffer three;
    three.WriteNumBits(7, 3);
    EXPECT_EQ(7, three.ReadNumBits(3, false));
    EXPECT_TRUE(three.AtEnd());  // against the bit count, not the padded byte
}

TEST(Buffer, TruncatedValuesAreZeroFilled)
{
    Buffer b = FromBytes({0x34, 0x12, 0xAB});
    EXPECT_EQ(0x1234, b.ReadShort());
    // 0x34 0x12 is 0x1234 little-endian. Only 0xAB remains for the long, so its upper three bytes
    // read as zero.
    EXPECT_EQ(0xAB, b.ReadLong());  // only the low byte was present

    // A signed field cut short takes its sign from the last bit actually read.
    Buffer bits = FromBytes({0x80});
    // Skipping seven bits of 0x80 leaves only its set top bit for the next field.
    bits.ReadNumBits(7, false);
    EXPECT_EQ(-15, bits.ReadNumBits(4, true));  // bits 1-3 missing, bit 0 set, sign from bit 0
}

TEST(Buffer, DamagedCountsAreHarmless)
{
    // A string count beyond the data gives the bytes present, padded with zeros.
    Buffer s = FromBytes({5, 0, 'h', 'i'});
    EXPECT_EQ(std::string("hi\0\0\0", 5), s.ReadString());
    // A negative string count reads as empty and consumes only the count.
    Buffer neg = FromBytes({0xFF, 0xFF, 'x'});
    EXPECT_EQ("", neg.ReadString());
    EXPECT_EQ('x', neg.ReadByte());

    struct Case { std::vector<uint8_t> bytes; size_t expected; };
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, 3},  // 2 GiB claimed, 3 bytes held
        {{0x00, 0x00, 0x00, 0x80, 1}, 0},        // negative count
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0},           // -1
        {{0x0A, 0x00, 0x00, 0x00, 1, 2}, 2},
    };
    for (const Case& c : cases)
    {
        Buffer b = FromBytes(c.bytes);
        // The vector is prefilled with 9s, so each case shows that ReadByteVector replaces the
        // contents rather than keeping or appending to them.
        std::vector<uint8_t> v(5, 9);
        b.ReadByteVector(v);
        ASSERT_EQ(c.expected, v.size());
        // The data bytes start after the 4-byte count.
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(c.bytes[4 + i], v[i]);
    }
}

TEST(Buffer, OverlongStringIsRefusedWhole)
{
    Buffer b;
    b.WriteByte(1);
    EXPECT_TRUE(b.WriteString(std::string(Buffer::kMaxStringLength, 'a')));
    // One byte, plus the 2-byte count, plus kMaxStringLength bytes: the longest string is accepted
    // whole.
    EXPECT_EQ(1 + 2 + Buffer::kMaxStringLength, b.GetDataLen());
    EXPECT_FALSE(b.WriteString(std::string(Buffer::kMaxStringLength + 1, 'b')));
    // Both longer strings are refused, and the unchanged length shows that neither wrote its count
    // or any of its bytes.
    EXPECT_FALSE(b.WriteString(std::string(70000, 'c')));
    EXPECT_EQ(1 + 2 + Buffer::kMaxStringLength, b.GetDataLen());
    b.WriteLong(77);

    EXPECT_EQ(1, b.ReadByte());
    EXPECT_EQ(std::string(Buffer::kMaxStringLength, 'a'), b.ReadString());
    // The long written after the refusals reads back right after the accepted string, so the
    // refused writes left no trace.
    EXPECT_EQ(77, b.ReadLong());
}

TEST(Buffer, ReadLine)
{
    Buffer b = FromBytes({'a', 'b', '\r', '\n', 'c', 'd'});
    // The CR LF pair is dropped. The last line needs no terminator.
    EXPECT_EQ("ab", b.ReadLine());
    EXPECT_EQ("cd", b.ReadLine());
    EXPECT_TRUE(b.AtEnd());

    Buffer z = FromBytes({'x', 0, 'y', '\n', '\n'});
    // A zero byte ends a line like a newline does. The final lone newline gives an empty line.
    EXPECT_EQ("x", z.ReadLine());
    EXPECT_EQ("y", z.ReadLine());
    EXPECT_EQ("", z.ReadLine());
}

TEST(Buffer, SetDataKeepsPositionsAndClearResets)
{
    Buffer b = FromBytes({1, 2, 3});
    b.ReadByte();
    // SetData swaps the bytes but keeps the read position at byte 1, so the next read gets 8, not
    // 7.
    b.SetData({7, 8, 9});
    EXPECT_EQ(8, b.ReadByte());
    b.SeekFront();
    EXPECT_EQ(7, b.ReadByte());

    const uint8_t raw[] = {4, 5};
    b.SetDataBytes(raw, 2);
    // The two new bytes set the bit count to 16, while the read position stays at 8 from the
    // earlier read.
    EXPECT_EQ(16, b.mBitCount);
    EXPECT_EQ(8, b.mReadBit);
    b.SetDataBytes(nullptr, 0);
    EXPECT_EQ(nullptr, b.GetDataPtr());

    b.WriteLong(1);
    // Clear empties the data and resets both positions, so writing and reading start again from
    // bit 0.
    b.Clear();
    EXPECT_EQ(0, b.GetDataLen());
    EXPECT_EQ(0, b.mReadBit);
    EXPECT_EQ(0, b.mWriteBit);
    b.WriteByte(6);
    EXPECT_EQ(6, b.ReadByte());
}

TEST(Buffer, DataBeyondWhatTheBitCountHoldsIsRefused)
{
    // 256 MiB would wrap the signed bit count: a negative length, and reads at their end.
    Buffer b = FromBytes({1, 2, 3});
    const uint8_t raw[] = {4, 5};
    // The refused call leaves the old three bytes and the read position as they were, so reading
    // resumes at the first byte.
    EXPECT_FALSE(b.SetDataBytes(raw, Buffer::kMaxDataBytes + 1));
    EXPECT_EQ(3, b.GetDataLen());
    EXPECT_FALSE(b.AtEnd());
    EXPECT_EQ(1, b.ReadByte());
    EXPECT_TRUE(b.SetDataBytes(raw, 2));
    EXPECT_EQ(2, b.GetDataLen());
    // INT32_MAX is 2147483647. Rounded down to whole bytes, that is 2147483640 bits, or 268435455
    // bytes, the value kMaxDataBytes must have.
    EXPECT_EQ(8 * static_cast<int64_t>(Buffer::kMaxDataBytes), int64_t(INT32_MAX) / 8 * 8);
}

TEST(Buffer, WritingAfterReplacedDataStaysInBounds)
{
    // Data replaced under a mid-byte write position: the next write must not index past the end.
    Buffer b;
    // The write position is left at bit 3 before the bytes are emptied. Then a byte and a bit are
    // written, and mBytes must have grown to hold them.
    b.WriteNumBits(1, 3);
    b.SetData({});
    b.WriteByte(0xFF);
    b.WriteNumBits(1, 1);
    EXPECT_GE(b.mBytes.size(), 2u);
}

TEST(Buffer, WritesPastTheLimitAreRefusedWhole)
{
    constexpr int kMiB = 1 << 20;
    constexpr int kMax = Buffer::kMaxDataBytes;
    // Never read by a refused write, so never touched; an accepted one copies it.
    const std::unique_ptr<uint8_t[]> source(new uint8_t[size_t{256} * kMiB]);
    const uint8_t* bytes = source.get();
    struct Step
    {
        const char* what;
        std::function<void(Buffer&)> write;
        int64_t bitsAdded;  // 0: refused
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Two 200 MiB writes would exceed the limit of about 256 MiB, so the second write is refused.
    // Writing kMax - 1 bytes leaves 8 free bits. A short, a long, "a" with its 16-bit count and an
    // empty vector with its 32-bit count all need more than that. Seven bits fit, leaving one, so
    // a byte from mid-byte is refused, the last bit fits, and a further bit does not. A zero-byte
    // write succeeds and adds nothing.
    const Case cases[] = {
        {"two of 200 MiB",
         {{"the first", [&](Buffer& b) { EXPECT_TRUE(b.WriteBytes(bytes, 200 * kMiB)); }, int64_t{200} * kMiB * 8},
          {"the second", [&](Buffer& b) { EXPECT_FALSE(b.WriteBytes(bytes, 200 * kMiB)); }, 0}}},
        {"one of 256 MiB", {{"it", [&](Buffer& b) { EXPECT_FALSE(b.WriteBytes(bytes, 256 * kMiB)); }, 0}}},
        {"up to the last bit",
         {{"all but a byte", [&](Buffer& b) { EXPECT_TRUE(b.WriteBytes(bytes, kMax - 1)); }, int64_t{kMax - 1} * 8},
          {"a short", [](Buffer& b) { b.WriteShort(-1); }, 0},
          {"a long", [](Buffer& b) { b.WriteLong(-1); }, 0},
          {"a string", [](Buffer& b) { EXPECT_FALSE(b.WriteString("a")); }, 0},
          {"an empty vector", [](Buffer& b) { EXPECT_FALSE(b.WriteByteVector({})); }, 0},
          {"seven bits", [](Buffer& b) { b.WriteNumBits(0x7F, 7); }, 7},
          {"a byte from mid-byte", [](Buffer& b) { b.WriteByte(0xFF); }, 0},
          {"the last bit", [](Buffer& b) { b.WriteNumBits(1, 1); }, 1},
          {"a bit more", [](Buffer& b) { b.WriteNumBits(1, 1); }, 0},
          {"nothing at all", [&](Buffer& b) { EXPECT_TRUE(b.WriteBytes(bytes, 0)); }, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer b;
        bool refused = false;
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(step.what);
            const int64_t before = b.mBitCount;
            step.write(b);
            EXPECT_EQ(b.mBitCount - before, step.bitsAdded);
            // Whether a write is refused or accepted, the write position stays at the bit count
            // and mBytes stays at the data length.
            EXPECT_EQ(b.mWriteBit, b.mBitCount);
            EXPECT_EQ(b.mBytes.size(), static_cast<size_t>(b.GetDataLen()));
            // A stream that lost a write knows it from then on, whatever fits after it.
            refused = refused || step.bitsAdded == 0;
            EXPECT_EQ(refused, b.WriteRefused());
        }
        b.Clear();
        // Clear also drops the refused flag, so a buffer reused after Clear reports no earlier
        // loss.
        EXPECT_FALSE(b.WriteRefused());
    }
}
