/*
 * Reads and writes the particle file's 128-byte parameter block, little-endian whatever the host,
 * followed by tagged chunks. DecodeParticleParams pulls each field from a fixed offset through
 * LittleEndian32 and FloatAt. ParticleFileWriter appends the same layout one byte at a time, then
 * each chunk in the order its Add call is made. Save hands the finished buffer to the platform's
 * atomic write.
 */
#include "animation/ParticleFile.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstring>

namespace LumoAnimation
{
namespace
{
// Byte 0 is the least significant, so the result does not depend on the host's byte order: bytes
// 01 00 00 00 give 1.
uint32_t LittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Copying the bits with memcpy turns the integer into a float without reading one type through a
// pointer to another.
float FloatAt(const uint8_t* block, size_t offset)
{
    const uint32_t bits = LittleEndian32(block + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

void DecodeParticleParams(const uint8_t* block, ParticleParams& p)
{
    // Offset 0 is the image slot and is skipped. The rate goes through uint32_t, so a set top bit
    // yields a negative rate.
    p.mRate = static_cast<int32_t>(LittleEndian32(block + 4));
    p.mLifetime = FloatAt(block, 8);
    p.mLifeMin = FloatAt(block, 12);
    p.mLifeMax = FloatAt(block, 16);
    p.mDirection = FloatAt(block, 20);
    p.mSpread = FloatAt(block, 24);
    // Only the first byte of the four-byte align word at offset 28 is read. The writer puts its 1
    // or 0 in exactly that byte.
    p.mAlign = block[28] != 0;
    p.mSpeedMin = FloatAt(block, 32);
    p.mSpeedMax = FloatAt(block, 36);
    p.mGravityMin = FloatAt(block, 40);
    p.mGravityMax = FloatAt(block, 44);
    p.mRadialMin = FloatAt(block, 48);
    p.mRadialMax = FloatAt(block, 52);
    p.mTangentialMin = FloatAt(block, 56);
    p.mTangentialMax = FloatAt(block, 60);
    p.mSizeStart = FloatAt(block, 64);
    p.mSizeEnd = FloatAt(block, 68);
    p.mSizeVariation = FloatAt(block, 72);
    p.mSpinStart = FloatAt(block, 76);
    p.mSpinEnd = FloatAt(block, 80);
    p.mSpinVariation = FloatAt(block, 84);
    p.mRedStart = FloatAt(block, 88);
    p.mGreenStart = FloatAt(block, 92);
    p.mBlueStart = FloatAt(block, 96);
    p.mAlphaStart = FloatAt(block, 100);
    p.mRedEnd = FloatAt(block, 104);
    p.mGreenEnd = FloatAt(block, 108);
    p.mBlueEnd = FloatAt(block, 112);
    p.mAlphaEnd = FloatAt(block, 116);
    p.mColorVariation = FloatAt(block, 120);
    p.mAlphaVariation = FloatAt(block, 124);
}

// The fields in file order; the image slot and the align word's padding are written as zeros.
ParticleFileWriter::ParticleFileWriter(const ParticleParams& p)
{
    // The constructor emits 4 + 4 + 5×4 + 4 + 24×4 = 128 bytes, so after the reserve the block
    // needs no reallocation.
    mBytes.reserve(kParticleBlockSize);
    PutInt(0);
    PutInt(p.mRate);
    for (float value : {p.mLifetime, p.mLifeMin, p.mLifeMax, p.mDirection, p.mSpread})
        PutFloat(value);
    // The align word takes offset 28, between the spread at 24 and the minimum speed at 32,
    // matching the decoder's offsets.
    PutInt(p.mAlign ? 1 : 0);
    for (float value : {p.mSpeedMin, p.mSpeedMax, p.mGravityMin, p.mGravityMax, p.mRadialMin, p.mRadialMax,
                        p.mTangentialMin, p.mTangentialMax, p.mSizeStart, p.mSizeEnd, p.mSizeVariation,
                        p.mSpinStart, p.mSpinEnd, p.mSpinVariation, p.mRedStart, p.mGreenStart, p.mBlueStart,
                        p.mAlphaStart, p.mRedEnd, p.mGreenEnd, p.mBlueEnd, p.mAlphaEnd, p.mColorVariation,
                        p.mAlphaVariation})
        PutFloat(value);
}

void ParticleFileWriter::PutInt(int32_t value)
{
    // Going through unsigned makes the shifts well-defined for negative values. The low byte is
    // written first.
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        PutByte(static_cast<uint8_t>(bits >> shift));
}

void ParticleFileWriter::PutFloat(float value)
{
    // The float's bits are written as an int, so FloatAt on the reading side returns the same
    // value bit for bit.
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutInt(bits);
}

void ParticleFileWriter::AddAdditive(bool additive)
{
    PutByte(ParticleChunkAdditive);
    PutByte(additive ? 1 : 0);
}

void ParticleFileWriter::AddPosition(float x, float y)
{
    PutByte(ParticleChunkPosition);
    PutFloat(x);
    PutFloat(y);
}

void ParticleFileWriter::AddImageName(const std::string& name)
{
    PutByte(ParticleChunkImage);
    // The name is written after an int32 length prefix with no terminator, so a reader must rely
    // on the length.
    PutInt(static_cast<int32_t>(name.size()));
    mBytes.insert(mBytes.end(), name.begin(), name.end());
}

// Shared by the clip polygon and path chunks: a count, then each point's x and y as int32 in list
// order.
void ParticleFileWriter::PutPoints(uint8_t tag, const std::vector<Lumo::Point>& points)
{
    PutByte(tag);
    PutInt(static_cast<int32_t>(points.size()));
    for (const Lumo::Point& point : points)
    {
        PutInt(point.mX);
        PutInt(point.mY);
    }
}

void ParticleFileWriter::AddClipPolygon(const std::vector<Lumo::Point>& points)
{
    PutPoints(ParticleChunkClipPolygon, points);
}

void ParticleFileWriter::AddPath(const std::vector<Lumo::Point>& points) { PutPoints(ParticleChunkPath, points); }

void ParticleFileWriter::AddPathTiming(float duration, int32_t mode)
{
    PutByte(ParticleChunkPathTiming);
    PutFloat(duration);
    PutInt(mode);
}

// These bytes are appended as they are, with no tag or length, wherever the buffer currently ends.
void ParticleFileWriter::AddBytes(const std::vector<uint8_t>& bytes)
{
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
}

bool ParticleFileWriter::Save(const std::string& fileName) const
{
    // A failed write keeps the file that was there; a write killed half-way left its temporary,
    // which the next one clears.
    const std::string path = Platform::ResolvePath(fileName);
    Platform::RemoveStaleTemporaries(path);
    return Platform::WriteFileAtomic(path, mBytes.data(), mBytes.size());
}
} // namespace LumoAnimation
