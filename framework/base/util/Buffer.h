#pragma once

#include <cstdint>
#include <climits>
#include <string>
#include <vector>

namespace Lumo
{
// The serialiser of every binary stream: a growable byte vector with a read and a write cursor,
// both counted in bits. Values go least significant bit first; multi-byte integers are
// little-endian. Saves and demos written with it are read back by later runs, so the layouts
// never change. Reading past the end yields zeros and leaves the read position where it was.
class Buffer
{
public:
    // The longest string the 16-bit count of the string form can carry back.
    static constexpr int kMaxStringLength = 32767;

    std::vector<uint8_t> mBytes;
    int32_t mBitCount = 0;
    int32_t mReadBit = 0;
    int32_t mWriteBit = 0;

    Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
    virtual ~Buffer() = default;

    void Clear();
    void SeekFront() { mReadBit = 0; }
    // The most data a buffer holds: its bit count is a signed 32-bit number.
    static constexpr int kMaxDataBytes = INT32_MAX / 8;

    // Replace the data for reading; neither position moves. Data beyond kMaxDataBytes is
    // refused: false, and the buffer stays as it was.
    bool SetData(const std::vector<uint8_t>& bytes);
    bool SetData(std::vector<uint8_t>&& bytes);  // the bytes are taken over, not copied
    bool SetDataBytes(const void* bytes, int count);
    const uint8_t* GetDataPtr() const { return mBytes.empty() ? nullptr : mBytes.data(); }
    int GetDataLen() const { return (mBitCount + 7) / 8; }
    bool AtEnd() const { return mReadBit >= mBitCount; }

    // Writing appends at the end of the data. A write that would take the data past
    // kMaxDataBytes is refused whole: nothing is written (false from those that answer), and
    // WriteRefused tells it from then on, so a stream written piece by piece knows it lost one.
    bool WriteRefused() const { return mWriteRefused; }
    void WriteByte(uint8_t value);
    void WriteNumBits(int32_t value, int bitCount);
    void WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }
    void WriteShort(int16_t value);
    void WriteLong(int32_t value);
    // A 16-bit count and the bytes. A string longer than kMaxStringLength could not be read
    // back, so it is refused: nothing is written and the result is false.
    bool WriteString(const std::string& text);
    bool WriteByteVector(const std::vector<uint8_t>& bytes);
    bool WriteBytes(const void* bytes, int count);

    uint8_t ReadByte();
    // With isSigned the value is sign-extended from the last bit actually read.
    int32_t ReadNumBits(int bitCount, bool isSigned);
    bool ReadBoolean() { return ReadByte() != 0; }
    int16_t ReadShort();
    int32_t ReadLong();
    std::string ReadString();
    // Up to a line feed (consumed, not kept) or a zero byte; carriage returns are dropped.
    std::string ReadLine();
    void ReadBytes(void* dest, int count);
    // The count comes from the data, so it is capped by the bytes left: a damaged stream gives
    // a short vector instead of a huge allocation. A negative count gives an empty vector.
    void ReadByteVector(std::vector<uint8_t>& bytes);

private:
    bool mWriteRefused = false;  // a write was refused for want of room since the last Clear

    void GrowBitCount() { if (mWriteBit > mBitCount) mBitCount = mWriteBit; }
    // Whether the write fits; one that does not is marked as refused.
    bool HasRoomFor(int64_t bitCount);
    int BytesLeft() const;
    void WriteLittleEndian(uint32_t value, int byteCount);
    uint32_t ReadLittleEndian(int byteCount);
};
} // namespace Lumo
