#include "platform/MusicLibrary.h"

#include "platform/Files.h"
#include "platform/MusicVoices.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace Platform
{
// The opaque handles of the FMOD form.
namespace Fmod
{
struct Sample
{
    std::shared_ptr<SoundBuffer> mBuffer;
    unsigned mMode = 0;
    int mFrequency = 44100;
    int mVolume = 255;
    int mPan = 128;
    int mPriority = 255;
    uint32_t mLoopStart = 0;
    uint32_t mLoopEnd = 0; // inclusive
};

struct Song
{
    std::unique_ptr<StreamVoice> mVoice;
    bool mLoop = true;
    bool mPaused = false;
};
} // namespace Fmod

class MusicModule
{
public:
    explicit MusicModule(const std::vector<MusicExport>& exports) : mExports(exports) {}
    const std::vector<MusicExport>& mExports;
};

namespace
{
std::mutex gLock; // everything below
SoundDevice* gOutput = nullptr;
std::map<std::string, const std::vector<MusicExport>*> gOverrides;

// ---------------------------------------------------------------------------------------------
// Shared helpers

int GainToCentibels(double gain)
{
    if (!(gain > 0.0))
        return kSoundSilence;
    return std::max(kSoundSilence, static_cast<int>(std::lrint(2000.0 * std::log10(std::min(gain, 1.0)))));
}

// A pan of -100 (left) .. 100 (right) as the attenuation of the far side.
int PanToCentibels(int pan)
{
    const int attenuation = -GainToCentibels(1.0 - std::abs(pan) / 100.0);
    return pan < 0 ? -attenuation : attenuation;
}

bool ReadDiskFile(const char* name, std::string& bytes)
{
    return name != nullptr && ReadWholeFile(ResolvePath(name), bytes);
}

std::string LowerBaseName(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("\\/");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Pauses a playing voice, or resumes one this paused; `paused` keeps which.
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

template <typename F>
MusicProc Proc(F function)
{
    return reinterpret_cast<MusicProc>(function);
}

const MusicProc kUnsupported = reinterpret_cast<MusicProc>(&Unsupported);

// ---------------------------------------------------------------------------------------------
// The 2.x library: channels are streams and modules by handle.

using namespace Bass;

struct BassChannel
{
    std::unique_ptr<StreamVoice> mVoice;
    std::string mFileBytes; // a stream opened from a file keeps its bytes here
    bool mModule = false;
    bool mLoop = false;
    bool mPaused = false;
    bool mResumeOnStart = false;
    int mVolume = 100;
    int mAmplify = 50;
};

struct BassLibrary
{
    SoundDevice* mDevice = nullptr; // null until initialised
    std::unique_ptr<StreamFeeder> mFeeder;
    std::map<DWORD, BassChannel> mChannels;
    DWORD mNextHandle = 1;
    DWORD mBufferMs = 500;
    int mStreamVolume = 100;
    int mMusicVolume = 100;
};
BassLibrary gBass;

void FreeBassChannel(BassChannel& channel)
{
    if (gBass.mFeeder)
        gBass.mFeeder->Remove(channel.mVoice.get());
    channel.mVoice.reset();
}

void FreeBass()
{
    for (auto& entry : gBass.mChannels)
        FreeBassChannel(entry.second);
    gBass.mChannels.clear();
    gBass.mFeeder.reset();
    gBass.mDevice = nullptr;
}

BassChannel* FindBass(DWORD handle)
{
    auto found = gBass.mChannels.find(handle);
    return found == gBass.mChannels.end() ? nullptr : &found->second;
}

void ApplyBassVolume(BassChannel& channel)
{
    const double global = (channel.mModule ? gBass.mMusicVolume : gBass.mStreamVolume) / 100.0;
    const double amplify = channel.mModule ? channel.mAmplify / 50.0 : 1.0;
    channel.mVoice->SetVolume(GainToCentibels(channel.mVolume / 100.0 * global * amplify));
}

DWORD AddBassChannel(std::unique_ptr<MusicDecoder> decoder, bool module, DWORD flags, std::string fileBytes)
{
    if (!decoder)
        return 0;
    BassChannel channel;
    channel.mVoice = std::make_unique<StreamVoice>(*gBass.mDevice, std::move(decoder), gBass.mBufferMs);
    channel.mFileBytes = std::move(fileBytes);
    channel.mModule = module;
    channel.mLoop = (flags & kSampleLoop) != 0;
    channel.mVoice->SetLoop(channel.mLoop);
    ApplyBassVolume(channel);
    const DWORD handle = gBass.mNextHandle++;
    StreamVoice* voice = channel.mVoice.get();
    gBass.mChannels.emplace(handle, std::move(channel));
    gBass.mFeeder->Add(voice);
    gBass.mFeeder->Wake();
    return handle;
}

uint64_t BassFrameBytes(const BassChannel& channel)
{
    return 2u * static_cast<uint64_t>(channel.mVoice->Channels());
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* window, void* clsid)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gOutput == nullptr)
        return 0;
    if (gBass.mDevice != nullptr)
        return gBass.mDevice == gOutput;
    gBass.mDevice = gOutput;
    gBass.mFeeder = std::make_unique<StreamFeeder>();
    return 1;
}

BOOL BASS_Free()
{
    std::lock_guard<std::mutex> lock(gLock);
    FreeBass();
    return 1;
}

BOOL BASS_Stop()
{
    std::lock_guard<std::mutex> lock(gLock);
    for (auto& entry : gBass.mChannels)
    {
        BassChannel& channel = entry.second;
        channel.mResumeOnStart = channel.mVoice->IsPlaying();
        channel.mVoice->Stop();
    }
    return gBass.mDevice != nullptr;
}

BOOL BASS_Start()
{
    std::lock_guard<std::mutex> lock(gLock);
    for (auto& entry : gBass.mChannels)
    {
        BassChannel& channel = entry.second;
        if (channel.mResumeOnStart)
            channel.mVoice->Play(channel.mLoop);
        channel.mResumeOnStart = false;
    }
    return gBass.mDevice != nullptr;
}

void SetBassGlobalVolumes(int music, int stream)
{
    gBass.mMusicVolume = std::clamp(music, 0, 100);
    gBass.mStreamVolume = std::clamp(stream, 0, 100);
    for (auto& entry : gBass.mChannels)
        ApplyBassVolume(entry.second);
}

BOOL BASS_SetGlobalVolumes(int music, int sample, int stream)
{
    std::lock_guard<std::mutex> lock(gLock);
    SetBassGlobalVolumes(music, stream);
    return 1;
}

DWORD BASS_SetConfig(DWORD option, DWORD value)
{
    std::lock_guard<std::mutex> lock(gLock);
    switch (option)
    {
    case kConfigBuffer:
        gBass.mBufferMs = std::clamp<DWORD>(value, 10, 5000);
        return gBass.mBufferMs;
    case kConfigStreamVolume:
        SetBassGlobalVolumes(gBass.mMusicVolume, static_cast<int>(std::min<DWORD>(value, 100)));
        return static_cast<DWORD>(gBass.mStreamVolume);
    case kConfigMusicVolume:
        SetBassGlobalVolumes(static_cast<int>(std::min<DWORD>(value, 100)), gBass.mStreamVolume);
        return static_cast<DWORD>(gBass.mMusicVolume);
    default:
        return static_cast<DWORD>(-1);
    }
}

DWORD BASS_GetConfig(DWORD option)
{
    std::lock_guard<std::mutex> lock(gLock);
    switch (option)
    {
    case kConfigBuffer:
        return gBass.mBufferMs;
    case kConfigStreamVolume:
        return static_cast<DWORD>(gBass.mStreamVolume);
    case kConfigMusicVolume:
        return static_cast<DWORD>(gBass.mMusicVolume);
    default:
        return static_cast<DWORD>(-1);
    }
}

DWORD BASS_GetVersion()
{
    return 0x02000000;
}

BOOL BASS_ChannelStop(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    channel->mVoice->Stop();
    channel->mPaused = false;
    return 1;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    std::lock_guard<std::mutex> lock(gLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    // A channel that played to its end starts again from the beginning.
    if (restart || (!channel->mPaused && channel->mVoice->HasEnded()))
        channel->mVoice->SetPosition(0);
    channel->mPaused = false;
    const bool playing = channel->mVoice->Play(channel->mLoop);
    gBass.mFeeder->Wake();
    return playing;
}

BOOL BASS_ChannelPause(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr || !channel->mVoice->IsPlaying())
        return 0;
    channel->mVoice->Stop();
    channel->mPaused = true;
    return 1;
}

BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan)
{
    std::lock_guard<std::mutex> lock(gLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    if (freq == 0)
        channel->mVoice->SetFrequency(static_cast<uint32_t>(channel->mVoice->Rate()));
    else if (freq > 0)
        channel->mVoice->SetFrequency(static_cast<uint32_t>(freq));
    if (volume >= 0)
    {
        channel->mVolume = std::min(volume, 100);
        ApplyBassVolume(*channel);
    }
    if (pan != kAttribPanUnchanged)
        channel->mVoice->SetPan(PanToCentibels(std::clamp(pan, -100, 100)));
    return 1;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position)
{
    std::lock_guard<std::mutex> lock(gLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    bool moved;
    // A module's order position (row 0) has bit 31 of its low half set; the high half is ignored.
    if (channel->mModule && (position & 0x80000000u) != 0)
        moved = channel->mVoice->SetOrder(static_cast<int>(position & 0xFFFF));
    else
        moved = channel->mVoice->SetPosition(position / BassFrameBytes(*channel));
    gBass.mFeeder->Wake();
    return moved;
}

QWORD BASS_ChannelGetPosition(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gLock);
    const BassChannel* channel = FindBass(handle);
    return channel == nullptr ? static_cast<QWORD>(-1) : channel->mVoice->GetPosition() * BassFrameBytes(*channel);
}

QWORD BASS_ChannelGetLength(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gLock);
    const BassChannel* channel = FindBass(handle);
    return channel == nullptr ? static_cast<QWORD>(-1) : channel->mVoice->GetLength() * BassFrameBytes(*channel);
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD position)
{
    std::lock_guard<std::mutex> lock(gLock);
    const BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return -1.0;
    return static_cast<double>(position) / static_cast<double>(BassFrameBytes(*channel) * channel->mVoice->Rate());
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gLock);
    const BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return kActiveStopped;
    if (channel->mVoice->IsPlaying())
        return kActivePlaying;
    return channel->mPaused ? kActivePaused : kActiveStopped;
}

BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags)
{
    std::lock_guard<std::mutex> lock(gLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    channel->mLoop = (flags & kSampleLoop) != 0;
    channel->mVoice->SetLoop(channel->mLoop);
    return 1;
}

// The bytes of a load: from memory (the length must be given) or a file read now.
const uint8_t* LoadBytes(BOOL memory, const void* file, DWORD offset, DWORD length, std::string& fileBytes,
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

DWORD BASS_MusicLoad(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gBass.mDevice == nullptr)
        return 0;
    std::string fileBytes;
    size_t size = 0;
    const uint8_t* data = LoadBytes(memory, file, offset, length, fileBytes, size);
    if (data == nullptr)
        return 0;
    return AddBassChannel(OpenModuleDecoder(data, size), true, flags, std::string());
}

BOOL FreeBassHandle(DWORD handle, bool module)
{
    std::lock_guard<std::mutex> lock(gLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr || channel->mModule != module)
        return 0;
    FreeBassChannel(*channel);
    gBass.mChannels.erase(handle);
    return 1;
}

BOOL BASS_MusicFree(DWORD handle)
{
    return FreeBassHandle(handle, true);
}

BOOL BASS_MusicSetAttribute(DWORD handle, DWORD attribute, DWORD value)
{
    std::lock_guard<std::mutex> lock(gLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr || !channel->mModule || attribute != kMusicAttribAmplify)
        return 0;
    channel->mAmplify = static_cast<int>(std::min<DWORD>(value, 100));
    ApplyBassVolume(*channel);
    return 1;
}

DWORD BASS_StreamCreateFile(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gBass.mDevice == nullptr)
        return 0;
    std::string fileBytes;
    size_t size = 0;
    const uint8_t* data = LoadBytes(memory, file, offset, length, fileBytes, size);
    if (data == nullptr)
        return 0;
    // The decoder reads the bytes in place: the caller's memory, or the file's kept with the channel.
    return AddBassChannel(OpenStreamDecoder(data, size), false, flags, std::move(fileBytes));
}

BOOL BASS_StreamFree(DWORD handle)
{
    return FreeBassHandle(handle, false);
}

const std::vector<MusicExport>& BassExports()
{
    static const std::vector<MusicExport> exports = {
        {"BASS_Init", Proc(&BASS_Init)},
        {"BASS_Free", Proc(&BASS_Free)},
        {"BASS_Stop", Proc(&BASS_Stop)},
        {"BASS_Start", Proc(&BASS_Start)},
        {"BASS_SetGlobalVolumes", Proc(&BASS_SetGlobalVolumes)},
        {"BASS_SetVolume", kUnsupported},
        {"BASS_SetConfig", Proc(&BASS_SetConfig)},
        {"BASS_GetConfig", Proc(&BASS_GetConfig)},
        {"BASS_GetVolume", kUnsupported},
        {"BASS_GetInfo", kUnsupported},
        {"BASS_GetVersion", Proc(&BASS_GetVersion)},
        {"BASS_ChannelStop", Proc(&BASS_ChannelStop)},
        {"BASS_ChannelPlay", Proc(&BASS_ChannelPlay)},
        {"BASS_ChannelPause", Proc(&BASS_ChannelPause)},
        {"BASS_ChannelSetAttributes", Proc(&BASS_ChannelSetAttributes)},
        {"BASS_ChannelGetAttributes", kUnsupported},
        {"BASS_ChannelSetPosition", Proc(&BASS_ChannelSetPosition)},
        {"BASS_ChannelGetPosition", Proc(&BASS_ChannelGetPosition)},
        {"BASS_ChannelIsActive", Proc(&BASS_ChannelIsActive)},
        {"BASS_ChannelSetFlags", Proc(&BASS_ChannelSetFlags)},
        {"BASS_ChannelSlideAttributes", kUnsupported},
        {"BASS_ChannelIsSliding", kUnsupported},
        {"BASS_ChannelGetLevel", kUnsupported},
        {"BASS_ChannelSetSync", kUnsupported},
        {"BASS_ChannelRemoveSync", kUnsupported},
        {"BASS_ChannelGetData", kUnsupported},
        {"BASS_ChannelBytes2Seconds", Proc(&BASS_ChannelBytes2Seconds)},
        {"BASS_FXSetParameters", kUnsupported},
        {"BASS_FXGetParameters", kUnsupported},
        {"BASS_ChannelSetFX", kUnsupported},
        {"BASS_ChannelRemoveFX", kUnsupported},
        {"BASS_MusicLoad", Proc(&BASS_MusicLoad)},
        {"BASS_MusicFree", Proc(&BASS_MusicFree)},
        {"BASS_MusicGetAttribute", kUnsupported},
        {"BASS_MusicSetAttribute", Proc(&BASS_MusicSetAttribute)},
        {"BASS_StreamCreateFile", Proc(&BASS_StreamCreateFile)},
        {"BASS_StreamCreate", kUnsupported},
        {"BASS_StreamFree", Proc(&BASS_StreamFree)},
        {"BASS_MusicGetOrders", kUnsupported},
        {"BASS_MusicGetOrderPosition", kUnsupported},
        {"BASS_SampleLoad", kUnsupported},
        {"BASS_SampleFree", kUnsupported},
        {"BASS_SampleSetInfo", kUnsupported},
        {"BASS_SampleGetInfo", kUnsupported},
        {"BASS_SampleGetChannel", kUnsupported},
        {"BASS_SampleStop", kUnsupported},
        {"BASS_ErrorGetCode", kUnsupported},
        {"BASS_PluginLoad", kUnsupported},
        {"BASS_ChannelGetLength", Proc(&BASS_ChannelGetLength)},
        {"BASS_ChannelPreBuf", kUnsupported},
    };
    return exports;
}

// ---------------------------------------------------------------------------------------------
// The FMOD 3 library: samples on numbered channels, and songs.

using Fmod::Sample;
using Fmod::Song;

constexpr int kMaxFmodChannel = 4095;
constexpr uint32_t kSongBufferMs = 1000; // songs decode ahead of the mixer by this much

struct FmodChannel
{
    std::unique_ptr<BufferVoice> mVoice;
    bool mPaused = false;
};

struct FmodLibrary
{
    SoundDevice* mDevice = nullptr; // null until initialised
    std::unique_ptr<StreamFeeder> mFeeder;
    int mMaxChannels = 0;
    int mBufferMs = 200;
    std::map<Sample*, std::unique_ptr<Sample>> mSamples;
    std::map<Song*, std::unique_ptr<Song>> mSongs;
    std::map<int, FmodChannel> mChannels;
};
FmodLibrary gFmod;

void FreeFmodSong(Song& song)
{
    if (gFmod.mFeeder)
        gFmod.mFeeder->Remove(song.mVoice.get());
    song.mVoice.reset();
}

void FreeFmod()
{
    gFmod.mChannels.clear();
    for (auto& entry : gFmod.mSongs)
        FreeFmodSong(*entry.second);
    gFmod.mSongs.clear();
    gFmod.mSamples.clear();
    gFmod.mFeeder.reset();
    gFmod.mDevice = nullptr;
}

Sample* FindSample(Sample* sample)
{
    return sample != nullptr && gFmod.mSamples.count(sample) != 0 ? sample : nullptr;
}

Song* FindSong(Song* song)
{
    return song != nullptr && gFmod.mSongs.count(song) != 0 ? song : nullptr;
}

FmodChannel* FindFmodChannel(int channel)
{
    auto found = gFmod.mChannels.find(channel);
    return found == gFmod.mChannels.end() || !found->second.mVoice ? nullptr : &found->second;
}

SoundFormat FormatOfMode(unsigned mode, int frequency)
{
    SoundFormat format;
    format.mChannels = (mode & Fmod::kMono) != 0 ? 1 : 2;
    format.mBitsPerSample = (mode & Fmod::k8Bits) != 0 ? 8 : 16;
    format.mSamplesPerSec = frequency;
    return format;
}

Sample* AddSample(std::shared_ptr<SoundBuffer> buffer, unsigned mode, int frequency)
{
    auto sample = std::make_unique<Sample>();
    sample->mBuffer = std::move(buffer);
    sample->mMode = mode;
    sample->mFrequency = frequency;
    sample->mLoopEnd = sample->mBuffer->Frames() - 1;
    Sample* handle = sample.get();
    gFmod.mSamples.emplace(handle, std::move(sample));
    return handle;
}

signed char FSOUND_SetBufferSize(int ms)
{
    std::lock_guard<std::mutex> lock(gLock);
    gFmod.mBufferMs = std::clamp(ms, 10, 5000);
    return 1;
}

signed char FSOUND_SetHWND(void* window)
{
    return 1;
}

signed char FSOUND_Init(int mixRate, int maxChannels, unsigned flags)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gOutput == nullptr)
        return 0;
    if (gFmod.mDevice != nullptr)
        return gFmod.mDevice == gOutput;
    gFmod.mDevice = gOutput;
    gFmod.mMaxChannels = std::clamp(maxChannels, 1, kMaxFmodChannel + 1);
    gFmod.mFeeder = std::make_unique<StreamFeeder>();
    return 1;
}

void FSOUND_Close()
{
    std::lock_guard<std::mutex> lock(gLock);
    FreeFmod();
}

// Decodes a whole stream into one buffer: samples are made once and played from memory.
std::shared_ptr<SoundBuffer> DecodeWhole(MusicDecoder& decoder)
{
    SoundFormat format;
    format.mChannels = decoder.Channels();
    format.mSamplesPerSec = decoder.Rate();
    format.mBitsPerSample = 16;
    const size_t frameBytes = static_cast<size_t>(format.BlockAlign());
    std::vector<int16_t> pcm;
    std::vector<int16_t> chunk(4096 * static_cast<size_t>(format.mChannels));
    for (;;)
    {
        const long got = decoder.Read(chunk.data(), 4096);
        if (got <= 0)
            break;
        if ((pcm.size() * 2 + static_cast<size_t>(got) * frameBytes) > SoundBuffer::kMaxBytes)
            return nullptr;
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + got * format.mChannels);
    }
    auto buffer = SoundBuffer::Create(format, static_cast<uint32_t>(pcm.size() * 2));
    if (!buffer)
        return nullptr;
    uint8_t* bytes = buffer->Lock();
    std::memcpy(bytes, pcm.data(), pcm.size() * 2);
    buffer->Unlock();
    return buffer;
}

Sample* FSOUND_Sample_Load(int index, const char* nameOrData, unsigned mode, int offset, int length)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gFmod.mDevice == nullptr || nameOrData == nullptr || offset < 0 || length < 0)
        return nullptr;
    std::string fileBytes;
    size_t size = 0;
    const uint8_t* data = LoadBytes((mode & Fmod::kLoadMemory) != 0, nameOrData, static_cast<DWORD>(offset),
                                    static_cast<DWORD>(length), fileBytes, size);
    if (data == nullptr)
        return nullptr;
    std::unique_ptr<MusicDecoder> decoder = OpenStreamDecoder(data, size);
    if (!decoder)
        return nullptr;
    std::shared_ptr<SoundBuffer> buffer = DecodeWhole(*decoder);
    if (!buffer)
        return nullptr;
    const unsigned loop = (mode & Fmod::kLoopNormal) != 0 ? Fmod::kLoopNormal : Fmod::kLoopOff;
    const unsigned shape = (decoder->Channels() == 1 ? Fmod::kMono : Fmod::kStereo) | Fmod::k16Bits;
    return AddSample(std::move(buffer), shape | loop, decoder->Rate());
}

Sample* FSOUND_Sample_Alloc(int index, int length, unsigned mode, int freq, int volume, int pan, int priority)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gFmod.mDevice == nullptr || length <= 0)
        return nullptr;
    const SoundFormat format = FormatOfMode(mode, freq);
    const uint64_t bytes = static_cast<uint64_t>(length) * static_cast<uint64_t>(format.BlockAlign());
    if (bytes > SoundBuffer::kMaxBytes)
        return nullptr;
    auto buffer = SoundBuffer::Create(format, static_cast<uint32_t>(bytes));
    if (!buffer)
        return nullptr;
    Sample* sample = AddSample(std::move(buffer), mode, freq);
    sample->mVolume = std::clamp(volume, 0, 255);
    sample->mPan = std::clamp(pan, 0, 255);
    sample->mPriority = priority;
    return sample;
}

void FSOUND_Sample_Free(Sample* sample)
{
    std::lock_guard<std::mutex> lock(gLock);
    // Channels playing it keep its PCM to their end.
    gFmod.mSamples.erase(sample);
}

signed char FSOUND_Sample_Lock(Sample* sample, int offset, int length, void** ptr1, void** ptr2, unsigned* len1,
                               unsigned* len2)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSample(sample) == nullptr || ptr1 == nullptr || offset < 0 || length <= 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > sample->mBuffer->Size())
        return 0;
    uint8_t* bytes = sample->mBuffer->Lock();
    if (bytes == nullptr)
        return 0;
    *ptr1 = bytes + offset;
    if (len1 != nullptr)
        *len1 = static_cast<unsigned>(length);
    if (ptr2 != nullptr)
        *ptr2 = nullptr;
    if (len2 != nullptr)
        *len2 = 0;
    return 1;
}

signed char FSOUND_Sample_Unlock(Sample* sample, void* ptr1, void* ptr2, unsigned len1, unsigned len2)
{
    std::lock_guard<std::mutex> lock(gLock);
    return FindSample(sample) != nullptr && sample->mBuffer->Unlock();
}

signed char FSOUND_Sample_SetLoopPoints(Sample* sample, int loopStart, int loopEnd)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSample(sample) == nullptr || loopStart < 0 || loopEnd < loopStart ||
        static_cast<uint32_t>(loopEnd) >= sample->mBuffer->Frames())
        return 0;
    sample->mLoopStart = static_cast<uint32_t>(loopStart);
    sample->mLoopEnd = static_cast<uint32_t>(loopEnd);
    return 1;
}

unsigned FSOUND_Sample_GetLength(Sample* sample)
{
    std::lock_guard<std::mutex> lock(gLock);
    return FindSample(sample) == nullptr ? 0 : sample->mBuffer->Frames();
}

signed char FSOUND_Sample_GetDefaults(Sample* sample, int* freq, int* volume, int* pan, int* priority)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSample(sample) == nullptr)
        return 0;
    if (freq != nullptr)
        *freq = sample->mFrequency;
    if (volume != nullptr)
        *volume = sample->mVolume;
    if (pan != nullptr)
        *pan = sample->mPan;
    if (priority != nullptr)
        *priority = sample->mPriority;
    return 1;
}

unsigned FSOUND_Sample_GetMode(Sample* sample)
{
    std::lock_guard<std::mutex> lock(gLock);
    return FindSample(sample) == nullptr ? 0 : sample->mMode;
}

// Channel and song volumes are percentages, as the music interfaces scale them.
int PercentToCentibels(int volume)
{
    return GainToCentibels(std::clamp(volume, 0, 100) / 100.0);
}

int FSOUND_PlaySound(int channel, Sample* sample)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gFmod.mDevice == nullptr || FindSample(sample) == nullptr || channel < Fmod::kFree || channel > kMaxFmodChannel)
        return -1;
    if (channel == Fmod::kFree)
    {
        for (channel = 0; channel < gFmod.mMaxChannels; ++channel)
        {
            const FmodChannel* used = FindFmodChannel(channel);
            if (used == nullptr || (!used->mPaused && !used->mVoice->IsPlaying()))
                break;
        }
        if (channel == gFmod.mMaxChannels)
            return -1;
    }
    FmodChannel& slot = gFmod.mChannels[channel];
    slot.mVoice.reset(); // the channel's previous sound ends here
    slot.mVoice = gFmod.mDevice->CreateVoice(sample->mBuffer);
    if (!slot.mVoice)
        return -1;
    slot.mVoice->SetLoopPoints(sample->mLoopStart, sample->mLoopEnd);
    slot.mPaused = false;
    slot.mVoice->SetVolume(GainToCentibels(sample->mVolume / 255.0));
    slot.mVoice->SetPan(PanToCentibels((sample->mPan - 128) * 100 / 127));
    slot.mVoice->Play((sample->mMode & Fmod::kLoopNormal) != 0);
    return channel;
}

signed char FSOUND_StopSound(int channel)
{
    std::lock_guard<std::mutex> lock(gLock);
    FmodChannel* slot = FindFmodChannel(channel);
    if (slot == nullptr)
        return 0;
    slot->mVoice->Stop();
    slot->mPaused = false;
    return 1;
}

signed char FSOUND_SetVolume(int channel, int volume)
{
    std::lock_guard<std::mutex> lock(gLock);
    FmodChannel* slot = FindFmodChannel(channel);
    if (slot == nullptr)
        return 0;
    slot->mVoice->SetVolume(PercentToCentibels(volume));
    return 1;
}

signed char FSOUND_SetPaused(int channel, int paused)
{
    std::lock_guard<std::mutex> lock(gLock);
    FmodChannel* slot = FindFmodChannel(channel);
    if (slot == nullptr)
        return 0;
    SetVoicePaused(*slot->mVoice, slot->mPaused, paused != 0, slot->mVoice->IsLooping());
    return 1;
}

signed char FSOUND_SetLoopMode(int channel, unsigned mode)
{
    std::lock_guard<std::mutex> lock(gLock);
    FmodChannel* slot = FindFmodChannel(channel);
    if (slot == nullptr)
        return 0;
    slot->mVoice->SetLooping((mode & Fmod::kLoopNormal) != 0);
    return 1;
}

// A paused channel still holds its sound: it counts as playing.
signed char FSOUND_IsPlaying(int channel)
{
    std::lock_guard<std::mutex> lock(gLock);
    const FmodChannel* slot = FindFmodChannel(channel);
    return slot != nullptr && (slot->mPaused || slot->mVoice->IsPlaying());
}

Song* FMUSIC_LoadSong(const char* name)
{
    std::lock_guard<std::mutex> lock(gLock);
    std::string bytes;
    if (gFmod.mDevice == nullptr || !ReadDiskFile(name, bytes))
        return nullptr;
    std::unique_ptr<MusicDecoder> decoder =
        OpenModuleDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!decoder)
        return nullptr;
    auto song = std::make_unique<Song>();
    song->mVoice = std::make_unique<StreamVoice>(*gFmod.mDevice, std::move(decoder), kSongBufferMs);
    song->mVoice->SetLoop(song->mLoop);
    Song* handle = song.get();
    gFmod.mSongs.emplace(handle, std::move(song));
    gFmod.mFeeder->Add(handle->mVoice.get());
    gFmod.mFeeder->Wake();
    return handle;
}

signed char FMUSIC_PlaySong(Song* song)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSong(song) == nullptr)
        return 0;
    song->mVoice->SetPosition(0);
    song->mPaused = false;
    const bool playing = song->mVoice->Play(song->mLoop);
    gFmod.mFeeder->Wake();
    return playing;
}

signed char FMUSIC_StopSong(Song* song)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSong(song) == nullptr)
        return 0;
    song->mVoice->Stop();
    song->mPaused = false;
    return 1;
}

// Loop mode 2 (normal) repeats the song; any other value plays it once.
signed char FMUSIC_SetLooping(Song* song, int mode)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSong(song) == nullptr)
        return 0;
    song->mLoop = mode == static_cast<int>(Fmod::kLoopNormal);
    song->mVoice->SetLoop(song->mLoop);
    return 1;
}

signed char FMUSIC_SetOrder(Song* song, int order)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSong(song) == nullptr || !song->mVoice->SetOrder(order))
        return 0;
    gFmod.mFeeder->Wake();
    return 1;
}

signed char FMUSIC_SetPaused(Song* song, int paused)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSong(song) == nullptr)
        return 0;
    SetVoicePaused(*song->mVoice, song->mPaused, paused != 0, song->mLoop);
    return 1;
}

signed char FMUSIC_SetMasterVolume(Song* song, int volume)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (FindSong(song) == nullptr)
        return 0;
    song->mVoice->SetVolume(PercentToCentibels(volume));
    return 1;
}

signed char FMUSIC_IsPlaying(Song* song)
{
    std::lock_guard<std::mutex> lock(gLock);
    return FindSong(song) != nullptr && (song->mPaused || song->mVoice->IsPlaying());
}

const std::vector<MusicExport>& FmodExports()
{
    static const std::vector<MusicExport> exports = {
        {"_FSOUND_SetBufferSize@4", Proc(&FSOUND_SetBufferSize)},
        {"_FSOUND_SetHWND@4", Proc(&FSOUND_SetHWND)},
        {"_FSOUND_Init@12", Proc(&FSOUND_Init)},
        {"_FSOUND_Close@0", Proc(&FSOUND_Close)},
        {"_FSOUND_Sample_Load@16", Proc(&FSOUND_Sample_Load)},
        {"_FSOUND_Sample_Alloc@28", Proc(&FSOUND_Sample_Alloc)},
        {"_FSOUND_Sample_Free@4", Proc(&FSOUND_Sample_Free)},
        {"_FSOUND_Sample_Lock@28", Proc(&FSOUND_Sample_Lock)},
        {"_FSOUND_Sample_Unlock@20", Proc(&FSOUND_Sample_Unlock)},
        {"_FSOUND_Sample_SetLoopPoints@12", Proc(&FSOUND_Sample_SetLoopPoints)},
        {"_FSOUND_Sample_GetLength@4", Proc(&FSOUND_Sample_GetLength)},
        {"_FSOUND_Sample_GetDefaults@20", Proc(&FSOUND_Sample_GetDefaults)},
        {"_FSOUND_Sample_GetMode@4", Proc(&FSOUND_Sample_GetMode)},
        {"_FSOUND_PlaySound@8", Proc(&FSOUND_PlaySound)},
        {"_FSOUND_StopSound@4", Proc(&FSOUND_StopSound)},
        {"_FSOUND_SetVolume@8", Proc(&FSOUND_SetVolume)},
        {"_FSOUND_SetPaused@8", Proc(&FSOUND_SetPaused)},
        {"_FSOUND_SetLoopMode@8", Proc(&FSOUND_SetLoopMode)},
        {"_FSOUND_IsPlaying@4", Proc(&FSOUND_IsPlaying)},
        {"_FSOUND_Stream_OpenFile@12", kUnsupported},
        {"_FSOUND_Stream_Close@4", kUnsupported},
        {"_FSOUND_Stream_Play@8", kUnsupported},
        {"_FMUSIC_LoadSong@4", Proc(&FMUSIC_LoadSong)},
        {"_FMUSIC_PlaySong@4", Proc(&FMUSIC_PlaySong)},
        {"_FMUSIC_StopSong@4", Proc(&FMUSIC_StopSong)},
        {"_FMUSIC_SetLooping@8", Proc(&FMUSIC_SetLooping)},
        {"_FMUSIC_SetOrder@8", Proc(&FMUSIC_SetOrder)},
        {"_FMUSIC_SetPaused@8", Proc(&FMUSIC_SetPaused)},
        {"_FMUSIC_SetMasterVolume@8", Proc(&FMUSIC_SetMasterVolume)},
        {"_FMUSIC_IsPlaying@4", Proc(&FMUSIC_IsPlaying)},
    };
    return exports;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Modules

MusicModule* LoadMusicModule(const std::string& fileName)
{
    const std::string name = LowerBaseName(fileName);
    const std::vector<MusicExport>* exports = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        auto found = gOverrides.find(name);
        if (found != gOverrides.end())
            exports = found->second;
        else if (name == "bass.dll")
            exports = &BassExports();
        else if (name == "fmod.dll")
            exports = &FmodExports();
    }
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
    std::lock_guard<std::mutex> lock(gLock);
    gOverrides[LowerBaseName(fileName)] = exports;
}

void ClearMusicModuleOverrides()
{
    std::lock_guard<std::mutex> lock(gLock);
    gOverrides.clear();
}

void SetMusicOutput(SoundDevice* device)
{
    std::lock_guard<std::mutex> lock(gLock);
    gOutput = device;
}

void ReleaseMusicOutput(SoundDevice* device)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gBass.mDevice == device)
        FreeBass();
    if (gFmod.mDevice == device)
        FreeFmod();
    if (gOutput == device)
        gOutput = nullptr;
}

void FillMusicStreams()
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gBass.mFeeder)
        gBass.mFeeder->FillAll();
    if (gFmod.mFeeder)
        gFmod.mFeeder->FillAll();
}
} // namespace Platform
