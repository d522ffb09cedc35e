#pragma once

#include "platform/MusicLibrary.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Layer-internal: what the two libraries of the music module share.
namespace Platform
{
class SoundDevice;
class SoundVoice;

namespace MusicParts
{
extern std::mutex gMusicLock;        // every table of both libraries
extern SoundDevice* gMusicOutput;    // under gMusicLock

int GainToCentibels(double gain);
// A pan of -100 (left) .. 100 (right) as the attenuation of the far side.
int PanToCentibels(int pan);
// Pauses a playing voice, or resumes one this paused; `paused` keeps which.
void SetVoicePaused(SoundVoice& voice, bool& paused, bool pause, bool loop);
// A file of the game's data read whole from the disk; false when there is none.
bool ReadDiskFile(const char* name, std::string& bytes);
// The bytes of a load: from memory (the length must be given) or a file read now into `fileBytes`.
const uint8_t* LoadBytes(bool memory, const void* file, uint32_t offset, uint32_t length, std::string& fileBytes,
                         size_t& size);

int Unsupported();
template <typename F>
MusicProc Proc(F function)
{
    return reinterpret_cast<MusicProc>(function);
}
inline const MusicProc kUnsupported = reinterpret_cast<MusicProc>(&Unsupported);

// Each library's exports, and its share of the module's calls (all under gMusicLock).
const std::vector<MusicExport>& BassExports();
const std::vector<MusicExport>& FmodExports();
void ReleaseBassOn(SoundDevice* device);
void ReleaseFmodOn(SoundDevice* device);
void FillBassStreams();
void FillFmodStreams();
} // namespace MusicParts
} // namespace Platform
