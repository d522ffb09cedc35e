#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The two run-time-loaded audio libraries the game's music and MPEG sounds were written against,
// as modules whose entry points are found by name: "bass.dll" in its 2.x form and "fmod.dll" in its
// FMOD 3 form. Both play on the sound device the sound manager opened (SetMusicOutput): streams
// (WAVE, Ogg Vorbis, MPEG audio) and tracker modules are decoded from memory ahead of the mixer by a
// feeder thread; samples are decoded whole when they load. Names the program never calls exist and
// fail harmlessly.
//
// Threads: the entry points are called from one thread at a time (the game's main thread, or the
// sound manager's loaders for samples); the library's own lock guards its tables against the feeder.
namespace Platform
{
class SoundDevice;

using MusicProc = void (*)();
struct MusicExport
{
    const char* mName;
    MusicProc mProc;
};

class MusicModule;

// The module of a file name (any folder before the name is ignored, letter case too); null when no
// such library exists.
MusicModule* LoadMusicModule(const std::string& fileName);
// The entry point of that name, or null.
MusicProc FindMusicProc(MusicModule* module, const char* name);
void FreeMusicModule(MusicModule* module);

// Test seam: serve the file name from the given exports (which must outlive their use) instead; a
// null table makes the library missing. ClearMusicModuleOverrides restores the real libraries.
void OverrideMusicModule(const std::string& fileName, const std::vector<MusicExport>* exports);
void ClearMusicModuleOverrides();

// The device the libraries initialise on; without one their init fails and they stay silent.
// Releasing the device first frees everything the libraries still play on it.
void SetMusicOutput(SoundDevice* device);
void ReleaseMusicOutput(SoundDevice* device);

// Decodes every playing stream's buffer full now, on the calling thread (tests on the null device
// mix deterministically this way; the feeder thread does it otherwise).
void FillMusicStreams();

// The 2.x entry points the program calls, with their calling forms.
namespace Bass
{
using BOOL = int;
using DWORD = uint32_t;
using QWORD = uint64_t;

constexpr DWORD kActiveStopped = 0;
constexpr DWORD kActivePlaying = 1;
constexpr DWORD kActivePaused = 3;
constexpr DWORD kSampleLoop = 4;
constexpr DWORD kConfigBuffer = 0;
constexpr DWORD kConfigStreamVolume = 5;
constexpr DWORD kConfigMusicVolume = 6;
constexpr DWORD kMusicAttribAmplify = 0;
constexpr int kAttribUnchanged = -1;     // frequency
constexpr int kAttribPanUnchanged = -101;

using InitProc = BOOL (*)(int device, DWORD freq, DWORD flags, void* window, void* clsid);
using Init1Proc = BOOL (*)(int device, DWORD freq, DWORD flags, void* window);
using VoidProc = BOOL (*)();
using SetGlobalVolumesProc = BOOL (*)(int music, int sample, int stream);
using SetConfigProc = DWORD (*)(DWORD option, DWORD value);
using GetConfigProc = DWORD (*)(DWORD option);
using ChannelProc = BOOL (*)(DWORD handle);
using ChannelPlayProc = BOOL (*)(DWORD handle, BOOL restart);
using ChannelSetAttributesProc = BOOL (*)(DWORD handle, int freq, int volume, int pan);
using ChannelSetPositionProc = BOOL (*)(DWORD handle, QWORD position);
using ChannelGetPositionProc = QWORD (*)(DWORD handle);
using ChannelIsActiveProc = DWORD (*)(DWORD handle);
using ChannelSetFlagsProc = BOOL (*)(DWORD handle, DWORD flags);
using ChannelBytes2SecondsProc = double (*)(DWORD handle, QWORD position);
using ChannelGetLengthProc = QWORD (*)(DWORD handle);
using MusicLoadProc = DWORD (*)(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq);
using MusicLoad1Proc = DWORD (*)(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags);
using MusicSetAttributeProc = BOOL (*)(DWORD handle, DWORD attribute, DWORD value);
using StreamCreateFileProc = DWORD (*)(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags);
} // namespace Bass

// The FMOD 3 entry points the program calls. Samples and songs are opaque handles; channel and song
// volumes run 0..100, a sample's default volume 0..255.
namespace Fmod
{
struct Sample;
struct Song;

constexpr unsigned kLoopOff = 0x01;
constexpr unsigned kLoopNormal = 0x02;
constexpr unsigned k8Bits = 0x08;
constexpr unsigned k16Bits = 0x10;
constexpr unsigned kMono = 0x20;
constexpr unsigned kStereo = 0x40;
constexpr unsigned kLoadMemory = 0x8000; // the name is the data, the length its size
constexpr int kFree = -1;                // any free sample slot or channel

using SetBufferSizeProc = signed char (*)(int ms);
using SetHwndProc = signed char (*)(void* window);
using InitProc = signed char (*)(int mixRate, int maxChannels, unsigned flags);
using CloseProc = void (*)();
using SampleLoadProc = Sample* (*)(int index, const char* nameOrData, unsigned mode, int offset, int length);
using SampleAllocProc = Sample* (*)(int index, int length, unsigned mode, int freq, int volume, int pan, int priority);
using SampleFreeProc = void (*)(Sample* sample);
using SampleLockProc = signed char (*)(Sample* sample, int offset, int length, void** ptr1, void** ptr2,
                                       unsigned* len1, unsigned* len2);
using SampleUnlockProc = signed char (*)(Sample* sample, void* ptr1, void* ptr2, unsigned len1, unsigned len2);
using SampleSetLoopPointsProc = signed char (*)(Sample* sample, int loopStart, int loopEnd);
using SampleGetLengthProc = unsigned (*)(Sample* sample);
using SampleGetDefaultsProc = signed char (*)(Sample* sample, int* freq, int* volume, int* pan, int* priority);
using SampleGetModeProc = unsigned (*)(Sample* sample);
using PlaySoundProc = int (*)(int channel, Sample* sample);
using ChannelProc = signed char (*)(int channel);
using ChannelSetProc = signed char (*)(int channel, int value);
using SetLoopModeProc = signed char (*)(int channel, unsigned mode);
using LoadSongProc = Song* (*)(const char* name);
using SongProc = signed char (*)(Song* song);
using SongSetProc = signed char (*)(Song* song, int value);
} // namespace Fmod
} // namespace Platform
