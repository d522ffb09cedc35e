/*
 * Turns encoded audio held in caller memory into interleaved 16-bit PCM through one MusicDecoder
 * interface. Four decoders are provided: WAVE parsed here, Ogg Vorbis through Tremor, MPEG audio
 * through libmpg123 and tracker modules through libopenmpt. The stream decoders read the bytes
 * through a shared MemoryCursor that each library's read and seek callbacks drive, so the bytes
 * must outlive the decoder. OpenStreamDecoder tries WAVE, then Ogg, then MPEG audio, keeping a
 * decoder only when its format passes IsPlayableFormat. OpenModuleDecoder loads a module that is
 * always rendered in stereo at the device rate.
 */
#include "platform/MusicDecoder.h"

#include "platform/SoundDevice.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Platform
{
namespace
{
bool IsPlayableFormat(int channels, long rate)
{
    // Both rate bounds are inclusive, so a rate equal to kSoundMinFrequency or kSoundMaxFrequency
    // is accepted.
    return (channels == 1 || channels == 2) && rate >= static_cast<long>(kSoundMinFrequency) &&
           rate <= static_cast<long>(kSoundMaxFrequency);
}

// A read cursor over borrowed bytes, as the decoders' file callbacks see it.
struct MemoryCursor
{
    // Borrowed bytes: the cursor never frees them.
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    // Kept between 0 and mSize by Seek, so mSize - mPosition in Read cannot wrap.
    size_t mPosition = 0;

    size_t Read(void* out, size_t bytes)
    {
        // A read near the end is cut short: with mSize 100 and mPosition 90, asking for 32 bytes
        // copies 10, and at the end it copies 0.
        const size_t count = std::min(bytes, mSize - mPosition);
        std::memcpy(out, mData + mPosition, count);
        mPosition += count;
        return count;
    }
    // -1 for a position outside the data.
    int64_t Seek(int64_t offset, int origin)
    {
        // Any origin other than SEEK_CUR or SEEK_END counts from the start, like SEEK_SET.
        const int64_t base = origin == SEEK_CUR ? static_cast<int64_t>(mPosition)
                             : origin == SEEK_END ? static_cast<int64_t>(mSize)
                                                  : 0;
        // Compared as offset > mSize - base so the sum cannot overflow; a position equal to mSize
        // is allowed. With mSize 100 and position 40, SEEK_CUR by 70 fails because 70 > 60.
        if (offset > static_cast<int64_t>(mSize) - base || base + offset < 0)
            return -1;
        mPosition = static_cast<size_t>(base + offset);
        return static_cast<int64_t>(mPosition);
    }
};

// Reads bytes least significant first, stepping down from the last so each shift makes room for a
// lower byte: the bytes 0x34, 0x12 give 0x1234.
uint32_t LittleEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// ---------------------------------------------------------------------------------------------
// RIFF/WAVE: PCM of 8 or 16 bits, read in place.

class WavDecoder : public MusicDecoder
{
public:
    static std::unique_ptr<MusicDecoder> Open(const uint8_t* data, size_t size)
    {
        // The 12-byte header is "RIFF", a 4-byte size that is not checked, and "WAVE"; chunks
        // follow from offset 12.
        if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
            return nullptr;
        int channels = 0;
        uint32_t rate = 0;
        int bits = 0;
        size_t at = 12;
        // A chunk's pad byte may take the position one past the end.
        while (at <= size && size - at >= 8)
        {
            // Each chunk is a 4-byte id and a 4-byte little-endian body length, followed by the
            // body.
            const uint8_t* chunk = data + at;
            const size_t length = LittleEndian(chunk + 4, 4);
            const size_t body = at + 8;
            const size_t available = size - body;
            if (std::memcmp(chunk, "fmt ", 4) == 0)
            {
                // Format tag 1 is integer PCM; the channels, rate and bits per sample sit at body
                // offsets 2, 4 and 14.
                if (length < 16 || available < 16 || LittleEndian(data + body, 2) != 1)
                    return nullptr;
                channels = static_cast<int>(LittleEndian(data + body + 2, 2));
                rate = LittleEndian(data + body + 4, 4);
                bits = static_cast<int>(LittleEndian(data + body + 14, 2));
            }
            else if (std::memcmp(chunk, "data", 4) == 0)
            {
                // A data chunk met before any fmt chunk leaves channels at 0 and is refused. The
                // rate is clamped to INT_MAX before it becomes a long, so a huge value stays out
                // of range instead of wrapping.
                if (!IsPlayableFormat(channels, static_cast<long>(std::min<uint32_t>(rate, INT_MAX))) ||
                    (bits != 8 && bits != 16))
                    return nullptr;
                // A data chunk cut short plays what is there.
                auto decoder = std::unique_ptr<WavDecoder>(new WavDecoder());
                decoder->mChannels = channels;
                decoder->mRate = static_cast<int>(rate);
                decoder->mBits = bits;
                decoder->mData = data + body;
                // Frame size is channels * bits / 8 bytes; a 1000-byte stereo 16-bit body gives
                // 1000 / 4 = 250 frames, and any trailing partial frame is dropped.
                decoder->mFrames = std::min(length, available) / static_cast<size_t>(channels * bits / 8);
                return decoder;
            }
            // Another chunk must fit whole before the walk skips past it; an unknown chunk that
            // runs past the end refuses the file.
            if (length > available)
                return nullptr;
            // Odd-length bodies are followed by one pad byte, so a 7-byte chunk moves the walk on
            // by 8 bytes past its body.
            at = body + length + (length & 1);
        }
        return nullptr;
    }

    long Read(int16_t* out, long frames) override
    {
        // Clamped to the frames that remain, so at the end Read returns 0 and writes nothing.
        const long count = static_cast<long>(std::min<uint64_t>(static_cast<uint64_t>(frames), mFrames - mFrame));
        const size_t samples = static_cast<size_t>(count) * static_cast<size_t>(mChannels);
        const size_t first = static_cast<size_t>(mFrame) * static_cast<size_t>(mChannels);
        if (mBits == 8)
        {
            for (size_t i = 0; i < samples; ++i)
                out[i] = static_cast<int16_t>((mData[first + i] - 128) * 256);
        }
        else
        {
            for (size_t i = 0; i < samples; ++i)
                out[i] = static_cast<int16_t>(LittleEndian(mData + 2 * (first + i), 2));
        }
        mFrame += static_cast<uint64_t>(count);
        return count;
    }

    bool Seek(uint64_t frame) override
    {
        // A frame past the end lands on the end, so the next Read returns 0.
        mFrame = std::min(frame, mFrames);
        return true;
    }

    uint64_t Length() override { return mFrames; }

private:
    WavDecoder() = default;

    const uint8_t* mData = nullptr;
    int mBits = 16;
    uint64_t mFrames = 0;
    uint64_t mFrame = 0;
};

// ---------------------------------------------------------------------------------------------
// Ogg Vorbis through Tremor.

class OggDecoder : public MusicDecoder
{
public:
    static std::unique_ptr<MusicDecoder> Open(const uint8_t* data, size_t size)
    {
        // Only the "OggS" capture pattern is checked here; Tremor validates the rest.
        if (size < 4 || std::memcmp(data, "OggS", 4) != 0)
            return nullptr;
        // The decoder is built on the heap first because Tremor keeps the address of mCursor for
        // every later read and seek.
        auto decoder = std::unique_ptr<OggDecoder>(new OggDecoder(data, size));
        // No close callback: the bytes are borrowed, so there is nothing to close.
        const ov_callbacks callbacks = {&OggDecoder::ReadBytes, &OggDecoder::SeekBytes, nullptr, &OggDecoder::TellBytes};
        if (ov_open_callbacks(&decoder->mCursor, &decoder->mFile, nullptr, 0, callbacks) != 0)
            return nullptr;
        // Set only after a successful open so the destructor clears only a file Tremor opened; the
        // early returns below still clear it through the destructor.
        decoder->mOpen = true;
        // Link -1 asks for the format of the current logical stream.
        const vorbis_info* info = ov_info(&decoder->mFile, -1);
        if (info == nullptr || !IsPlayableFormat(info->channels, info->rate))
            return nullptr;
        decoder->mChannels = info->channels;
        decoder->mRate = static_cast<int>(info->rate);
        const ogg_int64_t total = ov_pcm_total(&decoder->mFile, -1);
        // A negative total is an error from Tremor, reported as an unknown length of 0.
        decoder->mFrames = total > 0 ? static_cast<uint64_t>(total) : 0;
        return decoder;
    }

    ~OggDecoder() override
    {
        if (mOpen)
            ov_clear(&mFile);
    }

    long Read(int16_t* out, long frames) override
    {
        // Tremor writes native-endian 16-bit samples, so a frame is 2 bytes per channel.
        const long frameBytes = 2L * mChannels;
        long done = 0;
        while (done < frames)
        {
            int section = 0;
            // ov_read takes an int byte count, so a large request is capped at INT_MAX and filled
            // over several calls.
            const long bytes = std::min<long>((frames - done) * frameBytes, INT_MAX);
            // The output pointer advances in samples: done frames times mChannels.
            const long got = ov_read(&mFile, reinterpret_cast<char*>(out + done * mChannels), static_cast<int>(bytes), &section);
            if (got <= 0)
                break; // the end, or damage that ends the song
            // ov_read returns bytes, turned into whole frames here.
            done += got / frameBytes;
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        // Clamped to mFrames, so when the length is unknown (0) every seek goes to the start.
        return ov_pcm_seek(&mFile, static_cast<ogg_int64_t>(std::min(frame, mFrames))) == 0;
    }

    uint64_t Length() override { return mFrames; }

private:
    OggDecoder(const uint8_t* data, size_t size) { mCursor = {data, size, 0}; }

    // fread-style: returns whole items read, so 10 bytes read with size 4 reports 2.
    static size_t ReadBytes(void* out, size_t size, size_t count, void* source)
    {
        if (size == 0)
            return 0;
        return static_cast<MemoryCursor*>(source)->Read(out, size * count) / size;
    }
    static int SeekBytes(void* source, ogg_int64_t offset, int origin)
    {
        // Tremor expects 0 for success and -1 for failure.
        return static_cast<MemoryCursor*>(source)->Seek(offset, origin) < 0 ? -1 : 0;
    }
    static long TellBytes(void* source) { return static_cast<long>(static_cast<MemoryCursor*>(source)->mPosition); }

    MemoryCursor mCursor;
    OggVorbis_File mFile{};
    bool mOpen = false;
    uint64_t mFrames = 0;
};

// ---------------------------------------------------------------------------------------------
// MPEG audio through libmpg123, its reader replaced by the memory cursor.

class Mp3Decoder : public MusicDecoder
{
public:
    static std::unique_ptr<MusicDecoder> Open(const uint8_t* data, size_t size)
    {
        static std::once_flag initOnce;
        // mpg123_init runs once per process, even when decoders are opened from several threads.
        std::call_once(initOnce, [] { mpg123_init(); });
        // No signature check: MPEG audio has no fixed header at offset 0, which is why
        // OpenStreamDecoder tries it last.
        auto decoder = std::unique_ptr<Mp3Decoder>(new Mp3Decoder(data, size));
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        if (handle == nullptr)
            return nullptr;
        // Stored at once so the destructor frees the handle on every failure below.
        decoder->mHandle = handle;
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Output is limited to signed 16-bit at any rate the library offers, in mono or stereo,
        // before the stream is opened.
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(handle, &Mp3Decoder::ReadBytes, &Mp3Decoder::SeekBytes, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle, &decoder->mCursor) != MPG123_OK)
            return nullptr;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // mpg123_getformat reads up to the first frame to learn the stream's rate and channels.
        if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || !IsPlayableFormat(channels, rate))
            return nullptr;
        // The format stays as it began for the whole stream.
        mpg123_format_none(handle);
        mpg123_format(handle, rate, channels, MPG123_ENC_SIGNED_16);
        decoder->mChannels = channels;
        decoder->mRate = static_cast<int>(rate);
        // Scanning the whole stream makes mpg123_length exact instead of an estimate.
        mpg123_scan(handle);
        // mpg123_length counts samples per channel, which are frames; a negative value is an error
        // and becomes 0.
        const off_t length = mpg123_length(handle);
        decoder->mFrames = length > 0 ? static_cast<uint64_t>(length) : 0;
        return decoder;
    }

    ~Mp3Decoder() override
    {
        if (mHandle != nullptr)
        {
            mpg123_close(mHandle);
            mpg123_delete(mHandle);
        }
    }

    long Read(int16_t* out, long frames) override
    {
        // Each frame is 2 bytes per channel of signed 16-bit output.
        const size_t frameBytes = 2u * static_cast<size_t>(mChannels);
        size_t total = 0;
        const size_t wanted = static_cast<size_t>(frames) * frameBytes;
        while (total < wanted)
        {
            size_t done = 0;
            const int result = mpg123_read(mHandle, reinterpret_cast<unsigned char*>(out) + total, wanted - total, &done);
            total += done;
            // MPG123_NEW_FORMAT is answered by reading on; the format was locked at open.
            // MPG123_DONE, an error, or MPG123_OK with no bytes ends the loop.
            if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && done > 0))
                continue;
            break;
        }
        // Whole frames only; a partial frame's bytes are written but not counted.
        return static_cast<long>(total / frameBytes);
    }

    // Offsets are in frames, the library's samples per channel; a negative result means the seek
    // failed.
    bool Seek(uint64_t frame) override { return mpg123_seek(mHandle, static_cast<off_t>(frame), SEEK_SET) >= 0; }

    uint64_t Length() override { return mFrames; }

private:
    Mp3Decoder(const uint8_t* data, size_t size) { mCursor = {data, size, 0}; }

    static ssize_t ReadBytes(void* source, void* out, size_t bytes)
    {
        return static_cast<ssize_t>(static_cast<MemoryCursor*>(source)->Read(out, bytes));
    }
    static off_t SeekBytes(void* source, off_t offset, int origin)
    {
        // Passes on -1 for a position outside the data, which libmpg123 takes as a failed seek.
        return static_cast<off_t>(static_cast<MemoryCursor*>(source)->Seek(offset, origin));
    }

    MemoryCursor mCursor;
    mpg123_handle* mHandle = nullptr;
    uint64_t mFrames = 0;
};

// ---------------------------------------------------------------------------------------------
// Tracker modules through libopenmpt, rendered at the mixer's rate.

class ModuleDecoder : public MusicDecoder
{
public:
    static std::unique_ptr<MusicDecoder> Open(const uint8_t* data, size_t size)
    {
        // Log and error callbacks silence libopenmpt so a bad module only returns null.
        if (data == nullptr || size == 0)
            return nullptr;
        // The song keeps nothing of the caller's bytes: they may go as soon as it is loaded.
        openmpt_module* module = openmpt_module_create_from_memory2(data, size, &openmpt_log_func_silent, nullptr,
                                                                    &openmpt_error_func_ignore, nullptr, nullptr,
                                                                    nullptr, nullptr);
        if (module == nullptr)
            return nullptr;
        auto decoder = std::unique_ptr<ModuleDecoder>(new ModuleDecoder(module));
        // Modules are always rendered as interleaved stereo at the sound device's rate, whatever
        // the file holds.
        decoder->mChannels = 2;
        decoder->mRate = SoundDevice::kRate;
        // Repeat count 0 plays the song once until SetLooping asks for more.
        openmpt_module_set_repeat_count(module, 0);
        return decoder;
    }

    ~ModuleDecoder() override { openmpt_module_destroy(mModule); }

    long Read(int16_t* out, long frames) override
    {
        // Returns the frames rendered, 0 once a song that does not repeat has ended.
        return static_cast<long>(openmpt_module_read_interleaved_stereo(mModule, mRate, static_cast<size_t>(frames), out));
    }

    bool Seek(uint64_t frame) override
    {
        // Frames become seconds at mRate: at a rate of 44100, frame 88200 is 2.0 seconds.
        openmpt_module_set_position_seconds(mModule, static_cast<double>(frame) / mRate);
        return true;
    }

    uint64_t Length() override
    {
        const double seconds = openmpt_module_get_duration_seconds(mModule);
        // A duration of 0 or below, or one that is unknown, gives 0.
        return seconds > 0.0 ? static_cast<uint64_t>(std::llround(seconds * mRate)) : 0;
    }

    // Repeat count -1 repeats forever inside libopenmpt; 0 plays once.
    void SetLooping(bool looping) override { openmpt_module_set_repeat_count(mModule, looping ? -1 : 0); }
    // True because repetition happens inside the module renderer, not by seeking back to frame 0.
    bool LoopsItself() const override { return true; }

    bool SeekOrder(int order, uint64_t& frame) override
    {
        if (order < 0 || order >= openmpt_module_get_num_orders(mModule))
            return false;
        // libopenmpt returns the new position in seconds, turned into frames at the render rate.
        const double seconds = openmpt_module_set_position_order_row(mModule, order, 0);
        frame = seconds > 0.0 ? static_cast<uint64_t>(std::llround(seconds * mRate)) : 0;
        return true;
    }

private:
    explicit ModuleDecoder(openmpt_module* module) : mModule(module) {}

    openmpt_module* mModule;
};
} // namespace

std::unique_ptr<MusicDecoder> OpenStreamDecoder(const uint8_t* data, size_t size)
{
    // Empty input is refused before any decoder sees it.
    if (data == nullptr || size == 0)
        return nullptr;
    if (auto decoder = WavDecoder::Open(data, size))
        return decoder;
    if (auto decoder = OggDecoder::Open(data, size))
        return decoder;
    if (size >= 4 && (std::memcmp(data, "RIFF", 4) == 0 || std::memcmp(data, "OggS", 4) == 0))
        return nullptr; // a damaged file of another kind is not guessed at as MPEG audio
    return Mp3Decoder::Open(data, size);
}

// Module and stream openers are kept apart: module files have no single signature to tell them
// from other formats.
std::unique_ptr<MusicDecoder> OpenModuleDecoder(const uint8_t* data, size_t size)
{
    return ModuleDecoder::Open(data, size);
}
} // namespace Platform
