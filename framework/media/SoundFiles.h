#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Platform
{
class SoundBuffer;
struct SoundFormat;
}

// The sound files the effects are loaded from, each read whole into a PCM buffer: RIFF/WAVE (plain,
// or a cache file that names its source), Ogg Vorbis and Sun/NeXT ".au"; and the cache files that
// keep decoded sounds as scrambled PCM under the shared data folder. Files are read through the
// pack layer; cache files are written to the disk. Every reader gives null on a missing, damaged
// or unsupported file, and never allocates more than the file can fill.
namespace Lumo
{
using SoundBufferPtr = std::shared_ptr<Platform::SoundBuffer>;

// A RIFF/WAVE file of PCM; a cache file whose source changed since it was written is stale: null.
SoundBufferPtr ReadWavSound(const std::string& fileName);
SoundBufferPtr DecodeOggSound(const std::string& fileName);
SoundBufferPtr DecodeAuSound(const std::string& fileName);

// Writes the buffer as a cache file recording the source and its time; the file appears whole or
// not at all. False when the name is empty or the write fails.
bool WriteCachedWavFile(const Platform::SoundBuffer& buffer, const std::string& cacheFileName,
                        const std::string& sourceFileName);

// Writes PCM as a plain RIFF/WAVE file, recording no source; the file appears whole or not at all.
bool WritePlainWavFile(const Platform::SoundFormat& format, const uint8_t* data, uint32_t size,
                       const std::string& fileName);

// The cache file of a sound name: "cached\" + name + ".wav" in the shared data folder. Empty for a
// name that is not cached: absolute, too short to be relative, or climbing out with "..".
std::string CachedWavName(const std::string& name);

// The last-write time of a source file as a FILETIME: from the disk, else as the pack records it,
// else 0.
uint64_t SoundSourceTime(const std::string& fileName);

// One 8-bit mu-law sample as 16-bit linear PCM.
int16_t MuLawToLinear(uint8_t value);
} // namespace Lumo
