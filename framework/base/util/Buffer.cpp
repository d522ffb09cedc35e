/*
 * Implements the bit-cursor stream: writes append to mBytes, advance mWriteBit and raise mBitCount
 * through GrowBitCount, while reads advance mReadBit and yield zeros once the bytes run out. Every
 * write first asks HasRoomFor, which records a refusal in mWriteRefused until Clear. Byte-aligned
 * cursors take fast paths (push_back, memcpy, direct little-endian assembly); unaligned ones fall
 * back to WriteByte and ReadByte, which split each byte across two stored bytes. SetData replaces
 * the bytes and bit count but moves neither cursor, so callers reposition with SeekFront or Clear.
 */
#include "framework/base/util/Buffer.h"

#include <cstring>
#include <utility>

namespace Lumo
{
void Buffer::Clear()
{
    mBytes.clear();
    mBitCount = 0;
    mReadBit = 0;
    mWriteBit = 0;
    mWriteRefused = false;
}

bool Buffer::SetData(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() > static_cast<size_t>(kMaxDataBytes))
        return false;
    mBytes = bytes;
    // The bit count always covers whole bytes here, so a partly used last byte from earlier writes
    // is not kept.
    mBitCount = static_cast<int32_t>(mBytes.size() * 8);
    return true;
}

bool Buffer::SetData(std::vector<uint8_t>&& bytes)
{
    if (bytes.size() > static_cast<size_t>(kMaxDataBytes))
        return false;
    mBytes = std::move(bytes);
    mBitCount = static_cast<int32_t>(mBytes.size() * 8);
    return true;
}

bool Buffer::SetDataBytes(const void* bytes, int count)
{
    if (count > kMaxDataBytes)
        return false;
    // A null pointer or a count of zero or less empties the data and still succeeds.
    if (bytes == nullptr || count <= 0)
    {
        mBytes.clear();
    }
    else
    {
        const uint8_t* first = static_cast<const uint8_t*>(bytes);
        mBytes.assign(first, first + count);
    }
    mBitCount = static_cast<int32_t>(mBytes.size() * 8);
    return true;
}

bool Buffer::HasRoomFor(int64_t bitCount)
{
    // Writes append whatever the write position, so both the position and the bytes held must
    // stay within the limit: the bit counts are signed 32-bit numbers. A write from mid-byte
    // first fills the byte already held.
    const int64_t partial = mWriteBit & 7;
    // E.g. the write cursor 3 bits into a byte and an 8-bit write: (3 + 8 + 7) / 8 = 2 bytes
    // touched, minus the 1 already held, so 1 new byte.
    const int64_t newBytes = (partial + bitCount + 7) / 8 - (partial > 0 ? 1 : 0);
    const bool fits = bitCount >= 0 && mWriteBit + bitCount <= int64_t{kMaxDataBytes} * 8 &&
                      static_cast<int64_t>(mBytes.size()) + newBytes <= kMaxDataBytes;
    // The flag only ever rises here; only Clear lowers it again.
    mWriteRefused = mWriteRefused || !fits;
    return fits;
}

void Buffer::WriteByte(uint8_t value)
{
    if (!HasRoomFor(8))
        return;
    // With k bits of the last byte used, the low 8 - k bits of value fill its top, and the
    // remaining k bits start a new byte; e.g. k = 3 and 0xFF: the held byte gains 0xF8 and 0x07 is
    // pushed.
    const int k = mWriteBit & 7;
    if (k == 0)
    {
        mBytes.push_back(value);
    }
    else
    {
        // The byte under a mid-byte write position is the last one, unless the data was
        // replaced under the writer; never index past the end then.
        const size_t index = static_cast<size_t>(mWriteBit / 8);
        if (index >= mBytes.size())
            mBytes.resize(index + 1);
        mBytes[index] |= static_cast<uint8_t>(value << k);
        mBytes.push_back(static_cast<uint8_t>(value >> (8 - k)));
    }
    mWriteBit += 8;
    GrowBitCount();
}

void Buffer::WriteNumBits(int32_t value, int bitCount)
{
    if (!HasRoomFor(bitCount))
        return;
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < bitCount; ++i)
    {
        // A byte is pushed only at a byte boundary, so a partly filled last byte is filled first.
        if ((mWriteBit & 7) == 0)
            mBytes.push_back(0);
        // Bits past the 32 the value holds are written as zeros.
        if (i < 32 && ((bits >> i) & 1u) != 0)
        {
            const size_t index = static_cast<size_t>(mWriteBit / 8);
            if (index >= mBytes.size())
                mBytes.resize(index + 1);
            mBytes[index] |= static_cast<uint8_t>(1u << (mWriteBit & 7));
        }
        ++mWriteBit;
    }
    GrowBitCount();
}

void Buffer::WriteShort(int16_t value)
{
    WriteLittleEndian(static_cast<uint16_t>(value), 2);
}

void Buffer::WriteLong(int32_t value)
{
    WriteLittleEndian(static_cast<uint32_t>(value), 4);
}

void Buffer::WriteLittleEndian(uint32_t value, int byteCount)
{
    if (!HasRoomFor(8 * byteCount))
        return;
    if ((mWriteBit & 7) == 0)
    {
        for (int k = 0; k < byteCount; ++k)
            mBytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
        mWriteBit += 8 * byteCount;
        GrowBitCount();
        return;
    }
    // Unaligned, each byte goes through WriteByte; the whole count passed the check above, so none
    // is refused midway.
    for (int k = 0; k < byteCount; ++k)
        WriteByte(static_cast<uint8_t>(value >> (8 * k)));
}

bool Buffer::WriteString(const std::string& text)
{
    // Room for the 16-bit count and all the bytes is checked before either is written, so a
    // refusal leaves no half-written string.
    if (text.size() > static_cast<size_t>(kMaxStringLength) || !HasRoomFor(16 + 8 * int64_t(text.size())))
        return false;
    WriteShort(static_cast<int16_t>(text.size()));
    WriteBytes(text.data(), static_cast<int>(text.size()));
    return true;
}

bool Buffer::WriteByteVector(const std::vector<uint8_t>& bytes)
{
    // Checked before the size is narrowed to the 32-bit count and int length below; HasRoomFor is
    // not reached, so the refusal is recorded here.
    if (bytes.size() > static_cast<size_t>(kMaxDataBytes))
    {
        mWriteRefused = true;
        return false;
    }
    if (!HasRoomFor(32 + 8 * int64_t(bytes.size())))
        return false;
    WriteLong(static_cast<int32_t>(bytes.size()));
    WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

bool Buffer::WriteBytes(const void* bytes, int count)
{
    // An empty write succeeds even with a null pointer and leaves the refusal flag alone.
    if (count == 0)
        return true;
    if (bytes == nullptr || !HasRoomFor(8 * int64_t{count}))
        return false;
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    if ((mWriteBit & 7) == 0)
    {
        const size_t old = mBytes.size();
        mBytes.resize(old + static_cast<size_t>(count));
        std::memcpy(&mBytes[old], src, static_cast<size_t>(count));
        mWriteBit += count * 8;
        GrowBitCount();
        return true;
    }
    for (int i = 0; i < count; ++i)
        WriteByte(src[i]);
    return true;
}

uint8_t Buffer::ReadByte()
{
    // A mid-byte read needs the following byte too, so the test is on bytes held, not bits.
    if (mReadBit < 0 || static_cast<size_t>((mReadBit + 7) / 8) >= mBytes.size())
        return 0;
    const size_t i = static_cast<size_t>(mReadBit / 8);
    const int k = mReadBit & 7;
    mReadBit += 8;
    if (k == 0)
        return mBytes[i];
    return static_cast<uint8_t>((mBytes[i] >> k) | (mBytes[i + 1] << (8 - k)));
}

int32_t Buffer::ReadNumBits(int bitCount, bool isSigned)
{
    uint32_t result = 0;
    uint32_t lastBit = 0;
    for (int i = 0; i < bitCount; ++i)
    {
        // Reading stops at the end of the data; the cursor moves only for bits actually read.
        if (mReadBit < 0 || static_cast<size_t>(mReadBit / 8) >= mBytes.size())
            break;
        lastBit = (mBytes[static_cast<size_t>(mReadBit / 8)] >> (mReadBit & 7)) & 1u;
        ++mReadBit;
        if (lastBit != 0 && i < 32)
            result |= 1u << i;
    }
    // E.g. 4 bits reading 1010 give 10, and with isSigned the top bit extends to -6.
    if (isSigned && lastBit != 0 && bitCount < 32)
        result |= ~0u << bitCount;
    return static_cast<int32_t>(result);
}

int16_t Buffer::ReadShort()
{
    return static_cast<int16_t>(static_cast<uint16_t>(ReadLittleEndian(2)));
}

int32_t Buffer::ReadLong()
{
    return static_cast<int32_t>(ReadLittleEndian(4));
}

uint32_t Buffer::ReadLittleEndian(int byteCount)
{
    uint32_t value = 0;
    const size_t i = static_cast<size_t>(mReadBit / 8);
    if ((mReadBit & 7) == 0 && mReadBit >= 0 && i + static_cast<size_t>(byteCount) <= mBytes.size())
    {
        // Whole bytes all present: the common case of saves and demo records.
        for (int k = 0; k < byteCount; ++k)
            value |= static_cast<uint32_t>(mBytes[i + static_cast<size_t>(k)]) << (8 * k);
        mReadBit += 8 * byteCount;
        return value;
    }
    // Unaligned or short of bytes: each missing byte reads as 0, so the value keeps only the bytes
    // present in its low end.
    for (int k = 0; k < byteCount; ++k)
        value |= static_cast<uint32_t>(ReadByte()) << (8 * k);
    return value;
}

std::string Buffer::ReadString()
{
    const int count = ReadShort();
    // The count is signed 16-bit, so it tops out at 32767; zero or negative gives an empty string.
    if (count <= 0)
        return std::string();
    std::string text(static_cast<size_t>(count), '\0');
    ReadBytes(&text[0], count);
    return text;
}

std::string Buffer::ReadLine()
{
    std::string line;
    for (;;)
    {
        const uint8_t c = ReadByte();
        // ReadByte yields 0 at the end of the data, so running out also ends the line instead of
        // looping forever.
        if (c == 0 || c == '\n')
            break;
        if (c != '\r')
            line += static_cast<char>(c);
    }
    return line;
}

int Buffer::BytesLeft() const
{
    if (mReadBit < 0)
        return 0;
    // A partly read byte counts as consumed.
    const size_t consumed = static_cast<size_t>((mReadBit + 7) / 8);
    return consumed < mBytes.size() ? static_cast<int>(mBytes.size() - consumed) : 0;
}

void Buffer::ReadBytes(void* dest, int count)
{
    if (dest == nullptr || count <= 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(dest);
    if ((mReadBit & 7) == 0)
    {
        // Aligned: copy what is left, zero the rest of dest, and advance only by the bytes copied.
        const int available = BytesLeft();
        const int n = count < available ? count : available;
        if (n > 0)
            std::memcpy(out, &mBytes[static_cast<size_t>(mReadBit / 8)], static_cast<size_t>(n));
        mReadBit += n * 8;
        if (n < count)
            std::memset(out + n, 0, static_cast<size_t>(count - n));
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = ReadByte();
}

void Buffer::ReadByteVector(std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const int32_t count = ReadLong();
    if (count <= 0)
        return;
    const int available = BytesLeft();
    // Capped by BytesLeft before the allocation, so a damaged count of e.g. 2^30 gives only the
    // bytes present.
    const int n = count < available ? count : available;
    bytes.resize(static_cast<size_t>(n));
    ReadBytes(bytes.data(), n);
}
} // namespace Lumo
