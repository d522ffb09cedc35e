/*
 * Loads sounds into numbered ids and hands out instances on a fixed set of channels, all on one
 * software-mixer device. A load reserves an id under mLock, decodes outside it and installs the
 * PCM buffer under it again; GetSoundInstance finds a channel, sweeping released instances, and
 * gives the new instance the id's base pan and volume. Some methods take mLock while the same
 * thread already holds it (SetMasterVolume through RehupVolume, ReleaseAllSounds through
 * ReleaseSound), so the lock must let one thread take it twice. Without a device a load of a valid
 * id succeeds with nothing loaded, and instances are silent.
 */
#include "framework/media/DSoundManager.h"

#include "framework/base/util/FileUtils.h"
#include "framework/media/DSoundInstance.h"
#include "framework/media/FModMusicInterface.h"
#include "framework/media/SoundFiles.h"
#include "platform/ClockSource.h"
#include "platform/MusicLibrary.h"
#include "platform/SoundDevice.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <cmath>

namespace Lumo
{
// NaN counts as silence too, since the comparison fails for it. Full volume gives 0; 0.5 gives
// (log10(5.5) - 1) * 2333, about -605; below roughly 0.043 the result passes -2000 and becomes
// silence.
int VolumeToAttenuation(double volume)
{
    if (!(volume > 0.0))
        return Platform::kSoundSilence;
    const int attenuation = static_cast<int>((std::log10(9.0 * volume + 1.0) - 1.0) * 2333.0);
    return attenuation < -2000 ? Platform::kSoundSilence : attenuation;
}

// No window means sound is off: no device opens and the manager is silent.
DSoundManager::DSoundManager(Platform::Window* window, bool useFMod)
    : DSoundManager(window != nullptr ? Platform::SoundDevice::OpenSystem() : nullptr, useFMod,
                    Platform::SystemClock(), window)
{
}

DSoundManager::DSoundManager(std::unique_ptr<Platform::SoundDevice> device, bool useFMod,
                             Platform::ClockSource& clock, Platform::Window* window)
    : mDevice(std::move(device)), mUseFMod(useFMod), mClock(clock)
{
    mBaseVolumes.fill(1.0);
    if (!mDevice)
        return;
    // Music plays on the same device as the effects.
    Platform::SetMusicOutput(mDevice.get());
    if (mUseFMod)
    {
        mFmod = GetFmodInstance();
        // FMOD starts only when its library bound; otherwise DecodeMp3 refuses every MP3 later.
        if (mFmod->IsLoaded())
        {
            mFmod->FSOUND_SetHWND(window);
            mFmod->FSOUND_SetBufferSize(200);
            mFmod->FSOUND_Init(44100, 64, 2);
        }
    }
}

DSoundManager::~DSoundManager()
{
    // Voices go before the device they play on.
    ReleaseAllChannels();
    ReleaseAllSounds();
    if (mFmod != nullptr)
    {
        if (mFmod->IsLoaded())
            mFmod->FSOUND_Close();
        // The reference from GetFmodInstance is released whether or not the library loaded.
        ReleaseFmodInstance();
    }
    if (mDevice)
        Platform::ReleaseMusicOutput(mDevice.get());
    mDevice.reset();
}

bool DSoundManager::IsInitialized()
{
    return mDevice != nullptr;
}

int DSoundManager::LoadSoundByName(const std::string& name)
{
    int id = -1;
    {
        Platform::MutexLock lock(mLock);
        // A name already recorded, including one still decoding, returns its id without loading
        // again.
        for (int i = 0; i < kMaxSounds; ++i)
        {
            if (mFileNames[i] == name)
                return i;
        }
        // Free ids are searched from the top down, the opposite end from GetFreeSoundId.
        for (int i = kMaxSounds - 1; i >= 0 && id < 0; --i)
        {
            if (IsFreeId(i))
                id = i;
        }
        if (id < 0)
            return -1;
        mLoading[id] = true; // no other thread takes it meanwhile
    }
    // LoadSound runs after the lock is released because it decodes outside it; the mLoading flag
    // keeps the id reserved in between.
    return LoadSound(id, name) ? id : -1;
}

bool DSoundManager::LoadSound(int id, const std::string& name)
{
    if (!IsValidId(id))
        return false;
    {
        Platform::MutexLock lock(mLock);
        // A reload first drops whatever the id held.
        ReleaseSound(id);
        if (!mDevice)
        {
            mLoading[id] = false;
            return true; // silent: nothing is loaded
        }
        mFileNames[id] = name;
        mLoading[id] = true;
    }
    // Decoding runs outside the lock; the buffer is installed under it.
    const bool loaded = LoadSoundFiles(id, name);
    Platform::MutexLock lock(mLock);
    mLoading[id] = false;
    // A failed load leaves no name behind, so the name is not found later as if loaded.
    if (!loaded)
        mFileNames[id].clear();
    return loaded;
}

bool DSoundManager::LoadSoundFiles(int id, const std::string& name)
{
    // Attempts in order: a cached WAVE written by an earlier decode, the plain .wav, then .mp3
    // (only with the FMOD option), .ogg and .au. An empty cache name means no cache is read or
    // written.
    const std::string cacheName = CachedWavName(name);
    if (!cacheName.empty())
    {
        if (ReadWavFile(id, cacheName))
            return true;
        // The cache's directory is made now so the write after decoding can succeed.
        MakeDirs(GetFileDir(cacheName));
    }
    if (ReadWavFile(id, name + ".wav"))
        return true; // plain WAVE files are read as they are

    std::string source;
    if (mUseFMod && DecodeMp3(id, name + ".mp3"))
        source = name + ".mp3";
    else if (DecodeOgg(id, name + ".ogg"))
        source = name + ".ogg";
    else if (DecodeAu(id, name + ".au"))
        source = name + ".au";
    else
        return false;
    // A cache that cannot be written costs only the next start's decode.
    WriteCachedWav(id, cacheName, source);
    return true;
}

bool DSoundManager::Install(int id, BufferPtr buffer)
{
    if (!buffer)
        return false;
    Platform::MutexLock lock(mLock);
    mBufferSizes[id] = static_cast<int>(buffer->Size());
    mSourceBuffers[id] = std::move(buffer);
    return true;
}

bool DSoundManager::ReadWavFile(int id, const std::string& fileName)
{
    return IsValidId(id) && Install(id, ReadWavSound(fileName));
}

bool DSoundManager::DecodeMp3(int id, const std::string& fileName)
{
    if (!IsValidId(id) || mFmod == nullptr || !mFmod->IsLoaded())
        return false;
    // Read through the pack layer and handed over as memory, so that packed sounds decode too.
    std::vector<uint8_t> bytes;
    // The length is passed to FMOD as an int, hence the INT_MAX bound.
    if (!ReadMusicFile(fileName, bytes) || bytes.empty() || bytes.size() > INT_MAX)
        return false;
    Platform::Fmod::Sample* sample = mFmod->FSOUND_Sample_Load(
        Platform::Fmod::kFree, reinterpret_cast<const char*>(bytes.data()), Platform::Fmod::kLoadMemory, 0,
        static_cast<int>(bytes.size()));
    if (sample == nullptr)
        return false;
    Platform::SoundFormat format;
    const uint64_t size = mFmod->GetSampleFormat(sample, format);
    // A sample too large for a SoundBuffer yields no buffer and so no copy, and the sample is
    // still freed below.
    BufferPtr buffer = size <= Platform::SoundBuffer::kMaxBytes
                           ? Platform::SoundBuffer::Create(format, static_cast<uint32_t>(size))
                           : nullptr;
    void* data = nullptr;
    void* data2 = nullptr;
    unsigned length = 0;
    unsigned length2 = 0;
    bool copied = false;
    if (buffer && mFmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(size), &data, &data2, &length, &length2))
    {
        uint8_t* target = buffer->Lock();
        // Only the first locked region is copied, cut to the buffer's size.
        std::memcpy(target, data, std::min<size_t>(length, buffer->Size()));
        buffer->Unlock();
        mFmod->FSOUND_Sample_Unlock(sample, data, data2, length, length2);
        copied = true;
    }
    mFmod->FSOUND_Sample_Free(sample);
    return copied && Install(id, std::move(buffer));
}

bool DSoundManager::DecodeOgg(int id, const std::string& fileName)
{
    return IsValidId(id) && Install(id, DecodeOggSound(fileName));
}

bool DSoundManager::DecodeAu(int id, const std::string& fileName)
{
    return IsValidId(id) && Install(id, DecodeAuSound(fileName));
}

bool DSoundManager::WriteCachedWav(int id, const std::string& cacheFileName, const std::string& sourceFileName)
{
    if (cacheFileName.empty() || !IsValidId(id))
        return false;
    BufferPtr buffer;
    {
        Platform::MutexLock lock(mLock);
        buffer = mSourceBuffers[id];
    }
    // A reference to the buffer is taken under the lock and the file is written without it.
    return buffer && WriteCachedWavFile(*buffer, cacheFileName, sourceFileName);
}

void DSoundManager::ReleaseSound(int id)
{
    if (!IsValidId(id))
        return;
    Platform::MutexLock lock(mLock);
    // An id with no buffer keeps its name; base volume and pan survive a release either way.
    if (!mSourceBuffers[id])
        return;
    // Instances made from the id keep the PCM through their own voices.
    mSourceBuffers[id].reset();
    mBufferSizes[id] = 0;
    mFileNames[id].clear();
}

void DSoundManager::SetMasterVolume(double volume)
{
    Platform::MutexLock lock(mLock);
    mMasterVolume = volume;
    // Existing instances take the new master volume at once; each RehupVolume reads it back
    // through GetMasterVolume.
    for (auto& instance : mChannels)
    {
        if (instance)
            instance->RehupVolume();
    }
}

double DSoundManager::GetMasterVolume()
{
    Platform::MutexLock lock(mLock);
    return mMasterVolume;
}

bool DSoundManager::SetBaseVolume(int id, double volume)
{
    if (!IsValidId(id))
        return false;
    Platform::MutexLock lock(mLock);
    // Applies only to instances made later; GetSoundInstance copies it into each.
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan)
{
    if (!IsValidId(id))
        return false;
    Platform::MutexLock lock(mLock);
    mBasePans[id] = pan;
    return true;
}

int DSoundManager::FindFreeChannel()
{
    const uint32_t now = mClock.TickCount();
    // Unsigned subtraction keeps this right across a tick counter wrap; the full sweep runs at
    // most once per 1000 ticks.
    if (now - mLastReleaseTick > 1000)
    {
        for (auto& instance : mChannels)
        {
            if (instance && instance->IsReleased())
                instance.reset();
        }
        mLastReleaseTick = now;
    }
    // Otherwise the lowest empty or released channel is taken; -1 when all 32 hold live instances.
    for (int channel = 0; channel < kMaxChannels; ++channel)
    {
        std::unique_ptr<DSoundInstance>& instance = mChannels[channel];
        if (!instance)
            return channel;
        if (instance->IsReleased())
        {
            instance.reset();
            return channel;
        }
    }
    return -1;
}

DSoundInstance* DSoundManager::GetSoundInstance(int id)
{
    if (!IsValidId(id))
        return nullptr;
    Platform::MutexLock lock(mLock);
    const int channel = FindFreeChannel();
    if (channel < 0)
        return nullptr;
    // With a device an id without PCM gives no instance, though a released channel found above has
    // already been freed.
    if (mDevice && !mSourceBuffers[id])
        return nullptr;
    // Without a device the instance is silent.
    auto instance = std::make_unique<DSoundInstance>(this, mSourceBuffers[id]);
    // Pan first, then volume; each setter re-applies to the new voice at once.
    instance->SetBasePan(mBasePans[id]);
    instance->SetBaseVolume(mBaseVolumes[id]);
    mChannels[channel] = std::move(instance);
    return mChannels[channel].get();
}

void DSoundManager::ReleaseAllSounds()
{
    Platform::MutexLock lock(mLock);
    for (int id = 0; id < kMaxSounds; ++id)
        ReleaseSound(id);
}

void DSoundManager::ReleaseAllChannels()
{
    Platform::MutexLock lock(mLock);
    for (auto& instance : mChannels)
        instance.reset();
}

double DSoundManager::GetMasterMixerVolume()
{
    return Platform::SoundDevice::GetOutputVolume();
}

void DSoundManager::SetMasterMixerVolume(double volume)
{
    Platform::SoundDevice::SetOutputVolume(volume);
}

void DSoundManager::EmptyHook() {}

void DSoundManager::SetCooperativeWindow(Platform::Window* window, bool windowed)
{
    // The mixer plays whichever window has the focus: there is no level to set.
}

void DSoundManager::StopAllSounds()
{
    Platform::MutexLock lock(mLock);
    for (auto& instance : mChannels)
    {
        if (instance)
            instance->StopBuffer();
    }
}

int DSoundManager::GetFreeSoundId()
{
    Platform::MutexLock lock(mLock);
    for (int id = 0; id < kMaxSounds; ++id)
    {
        // The lowest id with no buffer and no load in progress.
        if (IsFreeId(id))
            return id;
    }
    return -1;
}

int DSoundManager::GetNumSounds()
{
    Platform::MutexLock lock(mLock);
    int count = 0;
    // Counts ids holding PCM; ids still loading are not counted.
    for (const BufferPtr& buffer : mSourceBuffers)
        count += buffer ? 1 : 0;
    return count;
}

std::string DSoundManager::GetFileName(int id)
{
    if (!IsValidId(id))
        return std::string();
    Platform::MutexLock lock(mLock);
    return mFileNames[id];
}
} // namespace Lumo
