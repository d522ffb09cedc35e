/*
 * Stands in for the two run-time-loaded audio libraries. A file name's lowercased base name
 * selects a table of named entry points, either a registered override or the built-in bass or fmod
 * exports, and FindMusicProc searches that table. The file also holds what both libraries share:
 * one mutex and the current output device, plus helpers for volume and pan conversion, pausing
 * voices and reading load data. Override changes, device release and stream filling all take
 * gMusicLock first.
 */
#include "platform/MusicLibrary.h"

#include "platform/Files.h"
#include "platform/MusicParts.h"
#include "platform/MusicVoices.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

namespace Platform
{
// Refers to an export table rather than copying it, so the table must outlive every module made
// from it.
class MusicModule
{
public:
    explicit MusicModule(const std::vector<MusicExport>& exports) : mExports(exports) {}
    const std::vector<MusicExport>& mExports;
};

namespace MusicParts
{
std::mutex gMusicLock;
SoundDevice* gMusicOutput = nullptr;

// Converts a linear gain to hundredths of a decibel, 2000·log10(gain): 0.5 gives -602, and gains
// above 1 count as 1. Zero, negative or NaN gain is silence, and results below kSoundSilence are
// clamped to it.
int GainToCentibels(double gain)
{
    if (!(gain > 0.0))
        return kSoundSilence;
    return std::max(kSoundSilence, static_cast<int>(std::lrint(2000.0 * std::log10(std::min(gain, 1.0)))));
}

// The far side is attenuated by the gain 1 - |pan|/100, so pan 50 gives 602, pan -50 gives -602
// and pan 0 gives 0; the sign tells the side.
int PanToCentibels(int pan)
{
    const int attenuation = -GainToCentibels(1.0 - std::abs(pan) / 100.0);
    return pan < 0 ? -attenuation : attenuation;
}

bool ReadDiskFile(const char* name, std::string& bytes)
{
    return name != nullptr && ReadWholeFile(ResolvePath(name), bytes);
}

// Pausing a voice that isn't playing leaves `paused` unset, so a resume restarts only voices this
// call stopped.
void SetVoicePaused(SoundVoice& voice, bool& paused, bool pause, bool loop)
{
    if (pause && voice.IsPlaying())
    {
        voice.Stop();
        paused = true;
    }
    else if (!pause && paused)
    {
        voice.Play(loop);
        paused = false;
    }
}

int Unsupported()
{
    return 0;
}

// From memory the given length is used as is. From disk, a zero length means the rest of the file
// and a longer one is cut short: a 1000-byte file at offset 200 yields 800 bytes either way. An
// offset at or past the end yields null.
const uint8_t* LoadBytes(bool memory, const void* file, uint32_t offset, uint32_t length, std::string& fileBytes,
                         size_t& size)
{
    if (memory)
    {
        size = length;
        return file == nullptr || length == 0 ? nullptr : static_cast<const uint8_t*>(file) + offset;
    }
    if (!ReadDiskFile(static_cast<const char*>(file), fileBytes) || offset >= fileBytes.size())
        return nullptr;
    size = length == 0 ? fileBytes.size() - offset : std::min<size_t>(length, fileBytes.size() - offset);
    return reinterpret_cast<const uint8_t*>(fileBytes.data()) + offset;
}
} // namespace MusicParts

using namespace MusicParts;

namespace
{
std::map<std::string, const std::vector<MusicExport>*> gOverrides; // under gMusicLock

std::string LowerBaseName(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("\\/");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Modules

MusicModule* LoadMusicModule(const std::string& fileName)
{
    const std::string name = LowerBaseName(fileName);
    const std::vector<MusicExport>* exports = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMusicLock);
        // A found override wins even with a null table, so the name loads as missing instead of
        // falling back to a built-in library.
        auto found = gOverrides.find(name);
        if (found != gOverrides.end())
            exports = found->second;
        else if (name == "bass.dll")
            exports = &BassExports();
        else if (name == "fmod.dll")
            exports = &FmodExports();
    }
    // A failed allocation also reads as a missing library.
    return exports == nullptr ? nullptr : new (std::nothrow) MusicModule(*exports);
}

MusicProc FindMusicProc(MusicModule* module, const char* name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    for (const MusicExport& entry : module->mExports)
    {
        if (std::strcmp(entry.mName, name) == 0)
            return entry.mProc;
    }
    return nullptr;
}

void FreeMusicModule(MusicModule* module)
{
    delete module;
}

void OverrideMusicModule(const std::string& fileName, const std::vector<MusicExport>* exports)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    gOverrides[LowerBaseName(fileName)] = exports;
}

void ClearMusicModuleOverrides()
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    gOverrides.clear();
}

void SetMusicOutput(SoundDevice* device)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    gMusicOutput = device;
}

void ReleaseMusicOutput(SoundDevice* device)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    // Each library drops what it still plays on the device before the device stops being the
    // output, within one hold of the lock.
    ReleaseBassOn(device);
    ReleaseFmodOn(device);
    if (gMusicOutput == device)
        gMusicOutput = nullptr;
}

void FillMusicStreams()
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    FillBassStreams();
    FillFmodStreams();
}
} // namespace Platform
