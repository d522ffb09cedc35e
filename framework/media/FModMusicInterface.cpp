/*
 * Loads the FMOD 3 module once per process and binds its exported functions by name, under a
 * reference count and a lock, then plays music on top of that binding. Each song is an
 * FModMusicTrack in mMusicMap keyed by id, holding either an FMOD module (mModule) or a PCM sample
 * (mSample) that plays on the channel numbered by the id. Sample songs come from Ogg files read
 * through ReadMusicFile and are written back as WAVE caches, which later loads read first. Fades
 * only set a per-track step; Update must be called repeatedly to move volumes and stop faded
 * tracks. The load methods add no track while mFmod is null, so the play and fade methods reach
 * mFmod only through tracks found by Find.
 */
#include "framework/media/FModMusicInterface.h"

#include "framework/base/util/FileUtils.h"
#include "framework/media/SoundFiles.h"
#include "platform/SoundDevice.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace Lumo
{
using namespace Platform::Fmod;

namespace
{
// Guards both gFmodReferences and gFmodInstance, so concurrent Get and Release calls see a
// consistent count and pointer.
std::mutex gFmodLock; // the process's binding and its references
int gFmodReferences = 0;
FMOD_INSTANCE* gFmodInstance = nullptr;

template <typename T>
bool Take(Platform::MusicModule* module, T& entry, const char* name)
{
    // A missing export returns false and leaves the entry pointer as it was.
    const Platform::MusicProc proc = Platform::FindMusicProc(module, name);
    if (proc == nullptr)
    {
        std::fprintf(stderr, "\"%s\" function not found in fmod.dll\n", name);
        return false;
    }
    // The untyped procedure is cast to the member's own pointer type, so the call signature comes
    // from T.
    entry = reinterpret_cast<T>(proc);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FMOD_INSTANCE

FMOD_INSTANCE::FMOD_INSTANCE(const std::string& moduleName)
{
    mModule = Platform::LoadMusicModule(moduleName);
    if (mModule == nullptr)
    {
        // The module is left null, so IsLoaded reports false and no entry point is looked up.
        std::fprintf(stderr, "Can't find fmod.dll.\n");
        return;
    }
    if (!Bind())
    {
        // Any single missing entry point unloads the module, so a loaded binding always has every
        // lookup in Bind filled.
        Platform::FreeMusicModule(mModule);
        mModule = nullptr;
    }
}

FMOD_INSTANCE::~FMOD_INSTANCE()
{
    // Runs for unloaded bindings as well, so FreeMusicModule is given a null module in that case.
    Platform::FreeMusicModule(mModule);
}

bool FMOD_INSTANCE::Bind()
{
    Platform::MusicModule* m = mModule;
    // The && chain stops at the first missing export; every later entry point stays null and the
    // constructor then frees the module.
    return Take(m, FSOUND_SetBufferSize, "_FSOUND_SetBufferSize@4") && Take(m, FSOUND_SetHWND, "_FSOUND_SetHWND@4") &&
           Take(m, FSOUND_Init, "_FSOUND_Init@12") && Take(m, FSOUND_Close, "_FSOUND_Close@0") &&
           Take(m, FSOUND_Sample_Load, "_FSOUND_Sample_Load@16") &&
           Take(m, FSOUND_Sample_Alloc, "_FSOUND_Sample_Alloc@28") &&
           Take(m, FSOUND_Sample_Free, "_FSOUND_Sample_Free@4") &&
           Take(m, FSOUND_Sample_Lock, "_FSOUND_Sample_Lock@28") &&
           Take(m, FSOUND_Sample_Unlock, "_FSOUND_Sample_Unlock@20") &&
           Take(m, FSOUND_Sample_SetLoopPoints, "_FSOUND_Sample_SetLoopPoints@12") &&
           Take(m, FSOUND_Sample_GetLength, "_FSOUND_Sample_GetLength@4") &&
           Take(m, FSOUND_Sample_GetDefaults, "_FSOUND_Sample_GetDefaults@20") &&
           Take(m, FSOUND_Sample_GetMode, "_FSOUND_Sample_GetMode@4") &&
           Take(m, FSOUND_PlaySound, "_FSOUND_PlaySound@8") && Take(m, FSOUND_StopSound, "_FSOUND_StopSound@4") &&
           Take(m, FSOUND_SetVolume, "_FSOUND_SetVolume@8") && Take(m, FSOUND_SetPaused, "_FSOUND_SetPaused@8") &&
           Take(m, FSOUND_SetLoopMode, "_FSOUND_SetLoopMode@8") && Take(m, FSOUND_IsPlaying, "_FSOUND_IsPlaying@4") &&
           Take(m, FSOUND_Stream_OpenFile, "_FSOUND_Stream_OpenFile@12") &&
           Take(m, FSOUND_Stream_Close, "_FSOUND_Stream_Close@4") &&
           Take(m, FSOUND_Stream_Play, "_FSOUND_Stream_Play@8") && Take(m, FMUSIC_LoadSong, "_FMUSIC_LoadSong@4") &&
           Take(m, FMUSIC_PlaySong, "_FMUSIC_PlaySong@4") && Take(m, FMUSIC_StopSong, "_FMUSIC_StopSong@4") &&
           Take(m, FMUSIC_SetLooping, "_FMUSIC_SetLooping@8") && Take(m, FMUSIC_SetOrder, "_FMUSIC_SetOrder@8") &&
           Take(m, FMUSIC_SetPaused, "_FMUSIC_SetPaused@8") &&
           Take(m, FMUSIC_SetMasterVolume, "_FMUSIC_SetMasterVolume@8") &&
           Take(m, FMUSIC_IsPlaying, "_FMUSIC_IsPlaying@4");
}

uint64_t FMOD_INSTANCE::GetSampleFormat(Sample* sample, Platform::SoundFormat& format)
{
    // One mode word decides the frame layout: mono or stereo and 8 or 16 bits; the sample rate
    // comes from the sample's defaults.
    const unsigned mode = FSOUND_Sample_GetMode(sample);
    format.mChannels = (mode & kMono) != 0 ? 1 : 2;
    format.mBitsPerSample = (mode & k8Bits) != 0 ? 8 : 16;
    FSOUND_Sample_GetDefaults(sample, &format.mSamplesPerSec, nullptr, nullptr, nullptr);
    // The length is in frames, so bytes are frames times BlockAlign; for example 1000 frames at a
    // BlockAlign of 4 give 4000 bytes.
    return uint64_t{FSOUND_Sample_GetLength(sample)} * static_cast<uint64_t>(format.BlockAlign());
}

std::unique_ptr<FMOD_INSTANCE> LoadFmodLibrary(const std::string& moduleName)
{
    return std::make_unique<FMOD_INSTANCE>(moduleName);
}

FMOD_INSTANCE* GetFmodInstance()
{
    std::lock_guard<std::mutex> lock(gFmodLock);
    // Only the caller that moves the count from 0 loads the module; the count still rises when
    // loading fails, so every caller must Release.
    if (gFmodReferences++ == 0)
        gFmodInstance = LoadFmodLibrary("fmod.dll").release();
    return gFmodInstance;
}

void ReleaseFmodInstance()
{
    std::lock_guard<std::mutex> lock(gFmodLock);
    // The count check keeps an unmatched Release from going below zero; the last Release deletes
    // the binding and clears the pointer.
    if (gFmodReferences > 0 && --gFmodReferences == 0)
    {
        delete gFmodInstance;
        gFmodInstance = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// FModMusicInterface

FModMusicInterface::FModMusicInterface(Platform::Window* window)
{
    // FMOD itself is started by the sound manager under the same option.
    FMOD_INSTANCE* fmod = GetFmodInstance();
    // When the library did not load, the reference is given back at once and mFmod stays null, so
    // the interface stays silent.
    if (!fmod->IsLoaded())
    {
        ReleaseFmodInstance();
        return;
    }
    mFmod = fmod;
}

FModMusicInterface::~FModMusicInterface()
{
    mMusicMap.clear(); // closing FMOD frees the samples and songs
    // A non-null mFmod means the constructor kept its reference, which is released here after the
    // tracks are gone.
    if (mFmod != nullptr)
        ReleaseFmodInstance();
}

FModMusicTrack* FModMusicInterface::Find(int id)
{
    auto found = mMusicMap.find(id);
    return found == mMusicMap.end() ? nullptr : &found->second;
}

bool FModMusicInterface::AddTrack(int id, const FModMusicTrack& track)
{
    // Whether or not the id was free, the result is true.
    mMusicMap.emplace(id, track); // an id in use keeps its song
    return true;
}

void FModMusicInterface::SetTrackVolume(int id, const FModMusicTrack& track)
{
    // Modules and samples use separate scales; for example a track at 0.5 with master 1.0 and
    // scale 100 is sent 50, and the product is truncated by the int cast.
    if (track.mModule != nullptr)
        mFmod->FMUSIC_SetMasterVolume(track.mModule, static_cast<int>(track.mVolume * mMasterVolume * mModuleVolumeScale));
    else
        mFmod->FSOUND_SetVolume(id, static_cast<int>(mMasterVolume * track.mVolume * mSampleVolumeScale));
}

void FModMusicInterface::StopTrack(int id, const FModMusicTrack& track)
{
    if (track.mModule != nullptr)
        mFmod->FMUSIC_StopSong(track.mModule);
    else
        mFmod->FSOUND_StopSound(id);
}

bool FModMusicInterface::LoadMusic(int id, const std::string& fileName)
{
    if (mFmod == nullptr)
        return false;
    // The path goes to the library itself, not through ReadMusicFile as the sample loads do.
    Song* song = mFmod->FMUSIC_LoadSong(fileName.c_str());
    if (song == nullptr)
        return false;
    FModMusicTrack track;
    track.mModule = song;
    return AddTrack(id, track);
}

Sample* FModMusicInterface::LoadSampleFile(const std::string& fileName)
{
    // Read through the pack layer, so that songs load from the pack as from the disk.
    std::vector<uint8_t> bytes;
    // The library takes the length as an int, so larger files and empty files are refused rather
    // than passed on.
    if (!ReadMusicFile(fileName, bytes) || bytes.empty() || bytes.size() > INT_MAX)
        return nullptr;
    // kLoadMemory makes the char pointer carry the file's bytes, with their count as the last
    // argument.
    return mFmod->FSOUND_Sample_Load(kFree, reinterpret_cast<const char*>(bytes.data()), kLoadMemory, 0,
                                     static_cast<int>(bytes.size()));
}

void FModMusicInterface::WriteSampleCache(Sample* sample, const std::string& cacheName)
{
    Platform::SoundFormat format;
    const uint64_t size = mFmod->GetSampleFormat(sample, format);
    // The lock below takes an int length, so a sample of zero bytes or more than INT_MAX bytes
    // gets no cache.
    if (size == 0 || size > INT_MAX)
        return;
    void* data = nullptr;
    void* data2 = nullptr;
    unsigned length = 0;
    unsigned length2 = 0;
    // A failed lock writes no cache file; after a successful one, the unlock is given back the
    // same pointers and lengths.
    if (!mFmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(size), &data, &data2, &length, &length2))
        return;
    WritePlainWavFile(format, static_cast<const uint8_t*>(data), static_cast<uint32_t>(size), cacheName);
    mFmod->FSOUND_Sample_Unlock(sample, data, data2, length, length2);
}

Sample* FModMusicInterface::LoadSampleCached(const std::string& name)
{
    if (mFmod == nullptr)
        return nullptr;
    // Keyed by the whole relative name, so that alike-named songs in different folders never share
    // a file; a name that would leave the cache folder gets no cache.
    const std::string cacheName = CachedWavName(name);
    if (!cacheName.empty())
    {
        // The folder is made before the cache is read, so that a cache miss can be written there
        // after decoding.
        MakeDirs(GetFileDir(cacheName));
        if (Sample* cached = LoadSampleFile(cacheName))
            return cached;
    }
    // On a cache miss the Ogg file is decoded; for example "music/title" loads "music/title.ogg".
    Sample* sample = LoadSampleFile(name + ".ogg");
    if (sample != nullptr && !cacheName.empty())
        WriteSampleCache(sample, cacheName);
    return sample;
}

bool FModMusicInterface::LoadMusicSample(int id, const std::string& name, bool loop)
{
    Sample* sample = LoadSampleCached(name);
    if (sample == nullptr)
        return false;
    FModMusicTrack track;
    track.mSample = sample;
    track.mLoopSample = loop;
    return AddTrack(id, track);
}

bool FModMusicInterface::LoadMusicSampleWithIntro(int id, const std::string& introName, const std::string& loopName,
                                                  bool loop)
{
    Sample* intro = LoadSampleCached(introName);
    // The loop part is loaded only when the intro loaded, and every size and mode below is read
    // only when both parts exist.
    Sample* body = intro != nullptr ? LoadSampleCached(loopName) : nullptr;
    Sample* joined = nullptr;
    Platform::SoundFormat introFormat;
    Platform::SoundFormat bodyFormat;
    const uint64_t introBytes = body != nullptr ? mFmod->GetSampleFormat(intro, introFormat) : 0;
    const uint64_t bodyBytes = body != nullptr ? mFmod->GetSampleFormat(body, bodyFormat) : 0;
    const unsigned mode = body != nullptr ? mFmod->FSOUND_Sample_GetMode(intro) : 0;
    const uint64_t frameBytes = static_cast<uint64_t>(introFormat.BlockAlign());
    // Frame counts use the intro's frame size for both parts; the join only goes ahead when both
    // modes match, so the sizes agree.
    const uint64_t introLength = introBytes / frameBytes;
    // Sizes in 64 bits: a join too long for the library fails instead of wrapping.
    const uint64_t length = introLength + bodyBytes / frameBytes;
    const uint64_t bytes = introBytes + bodyBytes;
    // Equal sample rates and equal modes let the bytes be joined directly; for example a
    // 40000-byte intro and an 80000-byte body at 4 bytes a frame give 30000 frames and 120000
    // bytes.
    if (body != nullptr && introFormat.mSamplesPerSec == bodyFormat.mSamplesPerSec &&
        mode == mFmod->FSOUND_Sample_GetMode(body) && bodyBytes > 0 && bytes <= INT_MAX)
    {
        // The joined sample gets the intro's mode with normal looping added and the intro's sample
        // rate.
        joined = mFmod->FSOUND_Sample_Alloc(kFree, static_cast<int>(length), mode | kLoopNormal,
                                            introFormat.mSamplesPerSec, 255, 128, 0);
    }
    if (joined != nullptr)
    {
        void* data = nullptr;
        void* data2 = nullptr;
        unsigned size = 0;
        unsigned size2 = 0;
        if (mFmod->FSOUND_Sample_Lock(joined, 0, static_cast<int>(bytes), &data, &data2, &size, &size2))
        {
            uint8_t* target = static_cast<uint8_t*>(data);
            // The intro is copied first, then the body right after it.
            for (Sample* part : {intro, body})
            {
                const uint64_t partBytes = part == intro ? introBytes : bodyBytes;
                void* source = nullptr;
                void* source2 = nullptr;
                unsigned sourceSize = 0;
                unsigned sourceSize2 = 0;
                if (partBytes > 0 && mFmod->FSOUND_Sample_Lock(part, 0, static_cast<int>(partBytes), &source,
                                                               &source2, &sourceSize, &sourceSize2))
                {
                    std::memcpy(target, source, partBytes);
                    mFmod->FSOUND_Sample_Unlock(part, source, source2, sourceSize, sourceSize2);
                }
                // The target advances even when a part fails to lock, so the body always starts at
                // the intro's byte length.
                target += partBytes;
            }
            mFmod->FSOUND_Sample_Unlock(joined, data, data2, size, size2);
        }
        // The loop runs from the intro's end to the sample's last frame.
        mFmod->FSOUND_Sample_SetLoopPoints(joined, static_cast<int>(introLength), static_cast<int>(length - 1));
    }
    // Both parts are freed on every path, since their bytes now live in the joined sample or are
    // no longer needed.
    if (intro != nullptr)
        mFmod->FSOUND_Sample_Free(intro);
    if (body != nullptr)
        mFmod->FSOUND_Sample_Free(body);
    if (joined == nullptr)
        return false;
    FModMusicTrack track;
    track.mSample = joined;
    track.mLoopSample = loop;
    return AddTrack(id, track);
}

void FModMusicInterface::PlayMusic(int id, int offset, bool noLoop)
{
    FModMusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // Playing resets the volume to the cap at once and ends any fade in progress.
    track->mVolume = track->mVolumeCap;
    track->mVolumeAdd = 0.0;
    if (track->mModule != nullptr)
    {
        SetTrackVolume(id, *track);
        mFmod->FMUSIC_SetLooping(track->mModule, noLoop ? kLoopOff : kLoopNormal);
        mFmod->FMUSIC_PlaySong(track->mModule);
        // For a module, the order offset is set after the song has started.
        mFmod->FMUSIC_SetOrder(track->mModule, offset);
    }
    else
    {
        // For a sample, offset and noLoop are not used: the sample plays on channel id, and its
        // loop mode comes from mLoopSample.
        mFmod->FSOUND_PlaySound(id, track->mSample);
        mFmod->FSOUND_SetLoopMode(id, track->mLoopSample ? kLoopNormal : kLoopOff);
        SetTrackVolume(id, *track);
    }
}

void FModMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    FModMusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // The volume is not reset here, so the fade rises from the current level, which is 0 after
    // StopMusic.
    track->mVolumeAdd = speed;
    if (track->mModule != nullptr)
    {
        SetTrackVolume(id, *track);
        mFmod->FMUSIC_SetLooping(track->mModule, noLoop ? kLoopOff : kLoopNormal);
        // A track that is already playing is not restarted; only its fade step changes.
        if (!mFmod->FMUSIC_IsPlaying(track->mModule))
            mFmod->FMUSIC_PlaySong(track->mModule);
        // The default offset of -1 leaves the module's current order as it is.
        if (offset != -1)
            mFmod->FMUSIC_SetOrder(track->mModule, offset);
    }
    else
    {
        if (!mFmod->FSOUND_IsPlaying(id))
        {
            mFmod->FSOUND_PlaySound(id, track->mSample);
            mFmod->FSOUND_SetLoopMode(id, track->mLoopSample ? kLoopNormal : kLoopOff);
        }
        SetTrackVolume(id, *track);
    }
}

void FModMusicInterface::FadeOut(int id, bool stopWhenFaded, double speed)
{
    FModMusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    track->mStopOnFade = stopWhenFaded;
    // Only the step is set here; Update moves the volume and does the stopping.
    track->mVolumeAdd = -speed;
}

void FModMusicInterface::FadeOutAll(bool stopWhenFaded, double speed)
{
    for (auto& entry : mMusicMap)
    {
        entry.second.mStopOnFade = stopWhenFaded;
        entry.second.mVolumeAdd = -speed;
    }
}

void FModMusicInterface::Update()
{
    for (auto& entry : mMusicMap)
    {
        FModMusicTrack& track = entry.second;
        // A track with a zero step keeps its volume and is not sent to the library again.
        if (track.mVolumeAdd == 0.0)
            continue;
        // When StepFade returns true for a track set to stop on fade, it is stopped and its volume
        // is still sent afterwards.
        if (StepFade(track.mVolume, track.mVolumeAdd, track.mVolumeCap) && track.mStopOnFade)
            StopTrack(entry.first, track);
        SetTrackVolume(entry.first, track);
    }
}

void FModMusicInterface::StopMusic(int id)
{
    FModMusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // Zeroing the volume makes a later FadeIn start from silence.
    track->mVolume = 0.0;
    StopTrack(id, *track);
}

void FModMusicInterface::StopAllMusic()
{
    for (auto& entry : mMusicMap)
    {
        entry.second.mVolume = 0.0;
        StopTrack(entry.first, entry.second);
    }
}

void FModMusicInterface::SetPaused(int id, bool paused)
{
    FModMusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    if (track->mModule != nullptr)
        mFmod->FMUSIC_SetPaused(track->mModule, paused ? 1 : 0);
    else
        mFmod->FSOUND_SetPaused(id, paused ? 1 : 0);
}

void FModMusicInterface::PauseMusic(int id)
{
    SetPaused(id, true);
}

void FModMusicInterface::ResumeMusic(int id)
{
    SetPaused(id, false);
}

void FModMusicInterface::SetSongVolume(int id, double volume)
{
    FModMusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // Any running fade keeps its step and continues from this volume on the next Update.
    track->mVolume = volume;
    SetTrackVolume(id, *track);
}

bool FModMusicInterface::IsPlaying(int id)
{
    FModMusicTrack* track = Find(id);
    if (track == nullptr)
        return false;
    // A sample song is asked on its own channel.
    if (track->mModule != nullptr)
        return mFmod->FMUSIC_IsPlaying(track->mModule) != 0;
    return mFmod->FSOUND_IsPlaying(id) != 0;
}

void FModMusicInterface::SetVolume(double volume)
{
    // The new master volume is pushed to every track at once, including tracks that are stopped.
    mMasterVolume = volume;
    for (auto& entry : mMusicMap)
        SetTrackVolume(entry.first, entry.second);
}
} // namespace Lumo
