/*
 * Provides the exported sample, channel and song calls of the "fmod.dll" form on top of the shared
 * music output device. Samples are decoded whole into SoundBuffers, or allocated empty and filled
 * through Lock and Unlock, then played on numbered channels as BufferVoices. Songs are tracker
 * modules streamed through StreamVoices registered with a StreamFeeder, which FillFmodStreams asks
 * to top up. All state lives in the single gFmod, and every exported call takes gMusicLock.
 * FSOUND_Init must run first: until then, and after FSOUND_Close or ReleaseFmodOn, mDevice is null
 * and loading and playing fail. Handles are raw pointers checked against the owning maps before
 * use.
 */
#include "platform/MusicParts.h"
#include "platform/MusicVoices.h"

#include <algorithm>
#include <cstring>
#include <map>

// The FMOD 3 form of "fmod.dll": samples played on numbered channels, and songs.
namespace Platform
{
// The opaque handles of the FMOD form.
namespace Fmod
{
struct Sample
{
    // Shared with every channel voice playing the sample, so the PCM outlives a freed sample.
    std::shared_ptr<SoundBuffer> mBuffer;
    unsigned mMode = 0;
    // Reported by FSOUND_Sample_GetDefaults.
    int mFrequency = 44100;
    // Volume and pan run 0..255, with pan 128 at the centre.
    int mVolume = 255;
    int mPan = 128;
    int mPriority = 255;
    // Loop points are in frames.
    uint32_t mLoopStart = 0;
    uint32_t mLoopEnd = 0; // inclusive
};

struct Song
{
    // Decodes the module ahead of the mixer; the feeder holds a raw pointer to it while the song
    // exists.
    std::unique_ptr<StreamVoice> mVoice;
    bool mLoop = true;
    // Tracked here because a paused voice must still count as playing in FMUSIC_IsPlaying.
    bool mPaused = false;
};
} // namespace Fmod

namespace
{
using namespace MusicParts;

using Fmod::Sample;
using Fmod::Song;

// Channel numbers run from 0 to 4095.
constexpr int kMaxFmodChannel = 4095;
constexpr uint32_t kSongBufferMs = 1000; // songs decode ahead of the mixer by this much

struct FmodChannel
{
    // Null for a channel whose voice could not be created; FindFmodChannel treats that slot as
    // unused.
    std::unique_ptr<BufferVoice> mVoice;
    bool mPaused = false;
};

struct FmodLibrary
{
    // Also the device the voices were made on; ReleaseFmodOn compares against it.
    SoundDevice* mDevice = nullptr; // null until initialised
    std::unique_ptr<StreamFeeder> mFeeder;
    // Bounds the search for a free channel in FSOUND_PlaySound, clamped to 1..4096 by FSOUND_Init.
    int mMaxChannels = 0;
    int mBufferMs = 200;
    // Keyed by the handle itself so a pointer from the caller can be checked before it is
    // dereferenced.
    std::map<Sample*, std::unique_ptr<Sample>> mSamples;
    std::map<Song*, std::unique_ptr<Song>> mSongs;
    // Sparse: a slot exists only for a channel that has been played on.
    std::map<int, FmodChannel> mChannels;
};
// Never destroyed, for the same reason as the stream library's state.
FmodLibrary& gFmod = *new FmodLibrary;

void FreeFmodSong(Song& song)
{
    // The song leaves the feeder before its voice is destroyed, so the feeder never fills a freed
    // voice.
    if (gFmod.mFeeder)
        gFmod.mFeeder->Remove(song.mVoice.get());
    song.mVoice.reset();
}

void FreeFmod()
{
    // Channel voices go first, then songs, samples and the feeder; with mDevice null afterwards
    // every load and play fails until FSOUND_Init runs again.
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
    // A pointer not in the map, such as an already freed sample, comes back null without being
    // read.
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
    // Any mode without kMono is stereo, and any without k8Bits is 16-bit.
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
    // By default the loop covers the whole buffer, the end frame being inclusive.
    sample->mLoopEnd = sample->mBuffer->Frames() - 1;
    Sample* handle = sample.get();
    gFmod.mSamples.emplace(handle, std::move(sample));
    return handle;
}

signed char FSOUND_SetBufferSize(int ms)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    // Kept within 10..5000 ms.
    gFmod.mBufferMs = std::clamp(ms, 10, 5000);
    return 1;
}

signed char FSOUND_SetHWND(void* window)
{
    // Has nothing to do; it reports success.
    return 1;
}

signed char FSOUND_Init(int mixRate, int maxChannels, unsigned flags)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (gMusicOutput == nullptr)
        return 0;
    // A second FSOUND_Init succeeds only when the music device is still the one in use.
    if (gFmod.mDevice != nullptr)
        return gFmod.mDevice == gMusicOutput;
    gFmod.mDevice = gMusicOutput;
    gFmod.mMaxChannels = std::clamp(maxChannels, 1, kMaxFmodChannel + 1);
    gFmod.mFeeder = std::make_unique<StreamFeeder>();
    return 1;
}

void FSOUND_Close()
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    FreeFmod();
}

// Decodes a whole stream into one buffer: samples are made once and played from memory.
std::shared_ptr<SoundBuffer> DecodeWhole(MusicDecoder& decoder)
{
    SoundFormat format;
    format.mChannels = decoder.Channels();
    format.mSamplesPerSec = decoder.Rate();
    format.mBitsPerSample = 16;
    // All decoders give 16-bit output, so a frame is 2 bytes per channel.
    const size_t frameBytes = static_cast<size_t>(format.BlockAlign());
    std::vector<int16_t> pcm;
    std::vector<int16_t> chunk(4096 * static_cast<size_t>(format.mChannels));
    for (;;)
    {
        const long got = decoder.Read(chunk.data(), 4096);
        if (got <= 0)
            break;
        // Checked before appending so a long stream stops at SoundBuffer::kMaxBytes; a stereo
        // chunk of 4096 frames adds 16384 bytes.
        if ((pcm.size() * 2 + static_cast<size_t>(got) * frameBytes) > SoundBuffer::kMaxBytes)
            return nullptr;
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + got * format.mChannels);
    }
    // pcm.size() * 2 is the byte count of the 16-bit samples.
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
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (gFmod.mDevice == nullptr || nameOrData == nullptr || offset < 0 || length < 0)
        return nullptr;
    std::string fileBytes;
    size_t size = 0;
    // With kLoadMemory the name is the data itself; fileBytes stays in scope past decoding.
    const uint8_t* data = LoadBytes((mode & Fmod::kLoadMemory) != 0, nameOrData, static_cast<uint32_t>(offset),
                                    static_cast<uint32_t>(length), fileBytes, size);
    if (data == nullptr)
        return nullptr;
    std::unique_ptr<MusicDecoder> decoder = OpenStreamDecoder(data, size);
    if (!decoder)
        return nullptr;
    std::shared_ptr<SoundBuffer> buffer = DecodeWhole(*decoder);
    if (!buffer)
        return nullptr;
    // The caller's loop flag is kept, while the shape follows the decoded stream: always 16-bit,
    // mono or stereo as decoded.
    const unsigned loop = (mode & Fmod::kLoopNormal) != 0 ? Fmod::kLoopNormal : Fmod::kLoopOff;
    const unsigned shape = (decoder->Channels() == 1 ? Fmod::kMono : Fmod::kStereo) | Fmod::k16Bits;
    return AddSample(std::move(buffer), shape | loop, decoder->Rate());
}

Sample* FSOUND_Sample_Alloc(int index, int length, unsigned mode, int freq, int volume, int pan, int priority)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (gFmod.mDevice == nullptr || length <= 0)
        return nullptr;
    const SoundFormat format = FormatOfMode(mode, freq);
    // Computed in 64 bits so a large length cannot wrap: 1,000,000 stereo 16-bit frames are
    // 4,000,000 bytes.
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
    std::lock_guard<std::mutex> lock(gMusicLock);
    // Channels playing it keep its PCM to their end.
    gFmod.mSamples.erase(sample);
}

signed char FSOUND_Sample_Lock(Sample* sample, int offset, int length, void** ptr1, void** ptr2, unsigned* len1,
                               unsigned* len2)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    // Offset and length are in bytes and must lie inside the buffer; the end is checked in 64
    // bits.
    if (FindSample(sample) == nullptr || ptr1 == nullptr || offset < 0 || length <= 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > sample->mBuffer->Size())
        return 0;
    uint8_t* bytes = sample->mBuffer->Lock();
    if (bytes == nullptr)
        return 0;
    *ptr1 = bytes + offset;
    if (len1 != nullptr)
        *len1 = static_cast<unsigned>(length);
    // The buffer is one region, so the second pointer and length are always empty.
    if (ptr2 != nullptr)
        *ptr2 = nullptr;
    if (len2 != nullptr)
        *len2 = 0;
    return 1;
}

signed char FSOUND_Sample_Unlock(Sample* sample, void* ptr1, void* ptr2, unsigned len1, unsigned len2)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    // The pointers and lengths passed back are not needed; the buffer's own Unlock gives the
    // result.
    return FindSample(sample) != nullptr && sample->mBuffer->Unlock();
}

signed char FSOUND_Sample_SetLoopPoints(Sample* sample, int loopStart, int loopEnd)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    // Points are frames, and the inclusive end must be a frame that exists.
    if (FindSample(sample) == nullptr || loopStart < 0 || loopEnd < loopStart ||
        static_cast<uint32_t>(loopEnd) >= sample->mBuffer->Frames())
        return 0;
    sample->mLoopStart = static_cast<uint32_t>(loopStart);
    sample->mLoopEnd = static_cast<uint32_t>(loopEnd);
    return 1;
}

unsigned FSOUND_Sample_GetLength(Sample* sample)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    // Length in frames, 0 for an unknown handle.
    return FindSample(sample) == nullptr ? 0 : sample->mBuffer->Frames();
}

signed char FSOUND_Sample_GetDefaults(Sample* sample, int* freq, int* volume, int* pan, int* priority)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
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
    std::lock_guard<std::mutex> lock(gMusicLock);
    return FindSample(sample) == nullptr ? 0 : sample->mMode;
}

// Channel and song volumes are percentages, as the music interfaces scale them.
int PercentToCentibels(int volume)
{
    // 50 percent becomes a gain of 0.5; values outside 0..100 are clamped first.
    return GainToCentibels(std::clamp(volume, 0, 100) / 100.0);
}

int FSOUND_PlaySound(int channel, Sample* sample)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (gFmod.mDevice == nullptr || FindSample(sample) == nullptr || channel < Fmod::kFree || channel > kMaxFmodChannel)
        return -1;
    if (channel == Fmod::kFree)
    {
        // The free channel is the lowest one below mMaxChannels that is unused or has finished; a
        // paused channel is never taken.
        for (channel = 0; channel < gFmod.mMaxChannels; ++channel)
        {
            const FmodChannel* used = FindFmodChannel(channel);
            if (used == nullptr || (!used->mPaused && !used->mVoice->IsPlaying()))
                break;
        }
        if (channel == gFmod.mMaxChannels)
            return -1;
    }
    // An explicit channel may lie beyond mMaxChannels, up to kMaxFmodChannel.
    FmodChannel& slot = gFmod.mChannels[channel];
    slot.mVoice.reset(); // the channel's previous sound ends here
    slot.mVoice = gFmod.mDevice->CreateVoice(sample->mBuffer);
    if (!slot.mVoice)
        return -1;
    slot.mVoice->SetLoopPoints(sample->mLoopStart, sample->mLoopEnd);
    slot.mPaused = false;
    slot.mVoice->SetVolume(GainToCentibels(sample->mVolume / 255.0));
    // Pan 0..255 becomes -100..100 around 128: 0 gives -128 * 100 / 127 = -100, and 255 gives 100.
    slot.mVoice->SetPan(PanToCentibels((sample->mPan - 128) * 100 / 127));
    slot.mVoice->Play((sample->mMode & Fmod::kLoopNormal) != 0);
    return channel;
}

signed char FSOUND_StopSound(int channel)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    FmodChannel* slot = FindFmodChannel(channel);
    if (slot == nullptr)
        return 0;
    slot->mVoice->Stop();
    // Stopping clears the pause so FSOUND_IsPlaying then reports false.
    slot->mPaused = false;
    return 1;
}

signed char FSOUND_SetVolume(int channel, int volume)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    FmodChannel* slot = FindFmodChannel(channel);
    if (slot == nullptr)
        return 0;
    slot->mVoice->SetVolume(PercentToCentibels(volume));
    return 1;
}

signed char FSOUND_SetPaused(int channel, int paused)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    FmodChannel* slot = FindFmodChannel(channel);
    if (slot == nullptr)
        return 0;
    // The voice's own looping flag is handed on so a resumed voice plays as it did before.
    SetVoicePaused(*slot->mVoice, slot->mPaused, paused != 0, slot->mVoice->IsLooping());
    return 1;
}

signed char FSOUND_SetLoopMode(int channel, unsigned mode)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    FmodChannel* slot = FindFmodChannel(channel);
    if (slot == nullptr)
        return 0;
    slot->mVoice->SetLooping((mode & Fmod::kLoopNormal) != 0);
    return 1;
}

// A paused channel still holds its sound: it counts as playing.
signed char FSOUND_IsPlaying(int channel)
{
    // An unknown or empty channel reports not playing.
    std::lock_guard<std::mutex> lock(gMusicLock);
    const FmodChannel* slot = FindFmodChannel(channel);
    return slot != nullptr && (slot->mPaused || slot->mVoice->IsPlaying());
}

Song* FMUSIC_LoadSong(const char* name)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    std::string bytes;
    // Songs load only from disk; the module copies what it needs, so bytes may go when this call
    // ends.
    if (gFmod.mDevice == nullptr || !ReadDiskFile(name, bytes))
        return nullptr;
    std::unique_ptr<MusicDecoder> decoder =
        OpenModuleDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!decoder)
        return nullptr;
    auto song = std::make_unique<Song>();
    // The voice is registered with the feeder and woken so decoding starts ahead of
    // FMUSIC_PlaySong.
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
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (FindSong(song) == nullptr)
        return 0;
    // Playing always starts the song from its beginning.
    song->mVoice->SetPosition(0);
    song->mPaused = false;
    const bool playing = song->mVoice->Play(song->mLoop);
    gFmod.mFeeder->Wake();
    return playing;
}

signed char FMUSIC_StopSong(Song* song)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (FindSong(song) == nullptr)
        return 0;
    song->mVoice->Stop();
    song->mPaused = false;
    return 1;
}

// Loop mode 2 (normal) repeats the song; any other value plays it once.
signed char FMUSIC_SetLooping(Song* song, int mode)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (FindSong(song) == nullptr)
        return 0;
    song->mLoop = mode == static_cast<int>(Fmod::kLoopNormal);
    song->mVoice->SetLoop(song->mLoop);
    gFmod.mFeeder->Wake(); // a sound that had ended may go on
    return 1;
}

signed char FMUSIC_SetOrder(Song* song, int order)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    // SeekOrder fails for an order the module lacks, and then nothing is woken.
    if (FindSong(song) == nullptr || !song->mVoice->SetOrder(order))
        return 0;
    gFmod.mFeeder->Wake();
    return 1;
}

signed char FMUSIC_SetPaused(Song* song, int paused)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (FindSong(song) == nullptr)
        return 0;
    // The song's mLoop is the looping flag passed on.
    SetVoicePaused(*song->mVoice, song->mPaused, paused != 0, song->mLoop);
    return 1;
}

signed char FMUSIC_SetMasterVolume(Song* song, int volume)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (FindSong(song) == nullptr)
        return 0;
    song->mVoice->SetVolume(PercentToCentibels(volume));
    return 1;
}

signed char FMUSIC_IsPlaying(Song* song)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    return FindSong(song) != nullptr && (song->mPaused || song->mVoice->IsPlaying());
}
} // namespace

namespace MusicParts
{
const std::vector<MusicExport>& FmodExports()
{
    // The @ suffix is the byte count of the arguments in the decorated name, 4 per argument:
    // _FSOUND_Init@12 takes three. The stream calls are listed with kUnsupported.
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

void ReleaseFmodOn(SoundDevice* device)
{
    // Only the device FSOUND_Init bound is released; another device's removal leaves this state
    // alone.
    if (gFmod.mDevice == device)
        FreeFmod();
}

void FillFmodStreams()
{
    // Nothing is filled before FSOUND_Init or after FSOUND_Close, when there is no feeder.
    if (gFmod.mFeeder)
        gFmod.mFeeder->FillAll();
}
} // namespace MusicParts
} // namespace Platform
