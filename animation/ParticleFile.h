#pragma once

#include "framework/base/types/Rect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo
{
class Image;
}

namespace LumoAnimation
{
// The parameter block of a particle file: 128 little-endian bytes, read field by field. The
// file's first four bytes are a slot the emitter keeps its image in.
struct ParticleParams
{
    Lumo::Image* mImage = nullptr; // not owned
    int32_t mRate = 0;             // particles per second
    float mLifetime = 0.0f;        // seconds of emission; -1 endless
    float mLifeMin = 0.0f;
    float mLifeMax = 0.0f;
    float mDirection = 0.0f; // radians, 0 up the screen, clockwise
    float mSpread = 0.0f;    // full width of the cone
    bool mAlign = false;     // direction relative to the emitter's motion
    float mSpeedMin = 0.0f;  // pixels per step
    float mSpeedMax = 0.0f;
    float mGravityMin = 0.0f;
    float mGravityMax = 0.0f;
    float mRadialMin = 0.0f;
    float mRadialMax = 0.0f;
    float mTangentialMin = 0.0f;
    float mTangentialMax = 0.0f;
    float mSizeStart = 0.0f;
    float mSizeEnd = 0.0f;
    float mSizeVariation = 0.0f;
    float mSpinStart = 0.0f;
    float mSpinEnd = 0.0f;
    float mSpinVariation = 0.0f;
    float mRedStart = 0.0f;
    float mGreenStart = 0.0f;
    float mBlueStart = 0.0f;
    float mAlphaStart = 0.0f;
    float mRedEnd = 0.0f;
    float mGreenEnd = 0.0f;
    float mBlueEnd = 0.0f;
    float mAlphaEnd = 0.0f;
    float mColorVariation = 0.0f;
    float mAlphaVariation = 0.0f;
};

constexpr size_t kParticleBlockSize = 128;

// The tags of the chunks that may follow the block.
enum ParticleChunkTag : uint8_t
{
    ParticleChunkAdditive = 0,    // 1 byte
    ParticleChunkPosition = 1,    // float x, float y
    ParticleChunkImage = 2,       // int32 n, n bytes of name
    ParticleChunkClipPolygon = 3, // int32 n, n x (int32 x, int32 y)
    ParticleChunkPath = 4,        // int32 n, n x (int32 x, int32 y)
    ParticleChunkPathTiming = 5,  // float duration, int32 mode
};

// Fills every field but the image from the block's bytes.
void DecodeParticleParams(const uint8_t* block, ParticleParams& params);

// Builds a particle file: the block, then chunks in the order they are added.
class ParticleFileWriter
{
public:
    explicit ParticleFileWriter(const ParticleParams& params);

    void AddAdditive(bool additive);
    void AddPosition(float x, float y);
    void AddImageName(const std::string& name);
    void AddClipPolygon(const std::vector<Lumo::Point>& points);
    void AddPath(const std::vector<Lumo::Point>& points);
    void AddPathTiming(float duration, int32_t mode);
    // Raw bytes, for files that are meant to be damaged.
    void AddBytes(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& GetBytes() const { return mBytes; }
    // Written whole or not at all: a failed write keeps the file that was there.
    bool Save(const std::string& fileName) const;

private:
    void PutByte(uint8_t value) { mBytes.push_back(value); }
    void PutInt(int32_t value);
    void PutFloat(float value);
    void PutPoints(uint8_t tag, const std::vector<Lumo::Point>& points);

    std::vector<uint8_t> mBytes;
};
} // namespace LumoAnimation
