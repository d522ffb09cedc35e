/*
 * Benchmarks the music library against each decoder used on its own. The three test songs are
 * built on first use by GetSongs: two come from external encoder programs and one is assembled
 * byte by byte. The library runs reach the library only through entry points looked up by name.
 * Each iteration fills the streams and then pulls the mix from a null sound device. The
 * decoder-only runs read the same bytes straight from memory, through read callbacks or a one-time
 * feed. Every run rewinds at the end of the song, so each iteration decodes fresh audio.
 */
#include <benchmark/benchmark.h>

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MusicLibrary.h"
#include "platform/SoundDevice.h"
#include "support/Programs.h"
#include "support/TempFolder.h"

// One second of music through the music library: a song streamed from memory, decoded ahead into
// its ring and mixed to 44100 Hz stereo in the audio callback's 1024-frame pieces (the time per
// iteration reads as milliseconds per second of music). The peer is the same decoder alone, writing
// into a plain buffer. Both are timed in process CPU time, so the feeder thread's share counts.
// Songs: Ogg Vorbis and MPEG audio tones (44100 Hz stereo, two seconds) and a four-channel module.
namespace
{
using namespace Platform::Bass;

// The mixing rate, in frames per second.
constexpr int kRate = 44100;
// The frames mixed per piece; the out buffers hold 2 * kChunk int16 values, one pair per stereo
// frame.
constexpr int kChunk = 1024;

// Writes the song into a temporary folder with an external program and reads it back. If either
// step fails it prints a message and returns the string as it was left.
std::string MakeEncoded(const char* program, const char* extension)
{
    const TestSupport::TempFolder folder;
    const std::string path = folder / ("song." + std::string(extension));
    std::string bytes;
    if (TestSupport::RunProgram({program, path, "2", "44100", "88200", "440"}).mExitCode != 0 ||
        !Platform::ReadWholeFile(path, bytes))
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
    return bytes;
}

// Writes the high byte first. 0x1234 becomes 0x12 then 0x34.
void PutBE16(std::string& out, int value)
{
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

// Four channels with a note on every row over a looping square wave: 7.68 s at speed 6.
std::string BusyModule()
{
    std::string out(20, '\0');
    for (int sample = 0; sample < 31; ++sample)
    {
        const bool used = sample == 0;
        out += std::string(22, '\0');
        PutBE16(out, used ? 64 : 0);
        out += '\0';
        out += static_cast<char>(used ? 48 : 0);
        PutBE16(out, 0);
        PutBE16(out, used ? 64 : 1);
    }
    // The song is one position long. The 128-byte order table is all zero, so it plays pattern 0
    // only.
    out += static_cast<char>(1);
    out += static_cast<char>(127);
    out += std::string(128, '\0');
    out += "M.K.";
    const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    // One pattern of 64 rows, with 4 channels of 4 bytes each: 1024 bytes in all.
    for (int row = 0; row < 64; ++row)
    {
        for (int channel = 0; channel < 4; ++channel)
        {
            // The offset of 2 per channel gives each channel a different note. Row 0 plays 428,
            // 339, 285 and 226.
            const int period = periods[(row + 2 * channel) % 8];
            out += static_cast<char>(period >> 8);
            out += static_cast<char>(period & 0xFF);
            // In the third byte, the high nibble selects sample 1; the period fits in the lower
            // bytes.
            out += static_cast<char>(0x10);
            out += '\0';
        }
    }
    // Signed 8-bit samples, 16 high then 16 low, giving four square-wave cycles over the 128
    // bytes.
    for (int i = 0; i < 128; ++i)
        out += static_cast<char>(i % 32 < 16 ? 90 : -90);
    return out;
}

// The members are built in order when GetSongs first runs, so each encoder program runs once per
// process.
struct Songs
{
    std::string mOgg = MakeEncoded(LUMO_MAKE_TEST_OGG, "ogg");
    std::string mMp3 = MakeEncoded(LUMO_MAKE_TEST_MP3, "mp3");
    std::string mModule = BusyModule();
};

const Songs& GetSongs()
{
    // The function-local static is built on first use. Each benchmark calls GetSongs before its
    // timed loop, so building the songs is never timed.
    static const Songs songs;
    return songs;
}

// ---------------------------------------------------------------------------------------------
// Through the library

template <typename T>
T Entry(Platform::MusicModule* module, const char* name)
{
    // The caller must choose the T that matches the named procedure, since the cast is not
    // checked.
    return reinterpret_cast<T>(Platform::FindMusicProc(module, name));
}

// Routes the music output to a null device, then loads the library and starts the song looping.
// Each iteration mixes kRate frames in kChunk pieces: 43 pieces of 1024 and a last one of 44100 -
// 44032 = 68.
void Library(benchmark::State& state, const std::string& song, bool module)
{
    std::unique_ptr<Platform::SoundDevice> device = Platform::SoundDevice::OpenNull();
    Platform::SetMusicOutput(device.get());
    Platform::MusicModule* bass = Platform::LoadMusicModule("bass.dll");
    Entry<InitProc>(bass, "BASS_Init")(1, kRate, 0, nullptr, nullptr);
    const DWORD length = static_cast<DWORD>(song.size());
    // Module songs go through MusicLoad and encoded streams through StreamCreateFile, both reading
    // song.data() from memory with its length.
    const DWORD handle = module ? Entry<MusicLoadProc>(bass, "BASS_MusicLoad")(1, song.data(), 0, length, 4, 0)
                                : Entry<StreamCreateFileProc>(bass, "BASS_StreamCreateFile")(1, song.data(), 0, length, 4);
    const auto play = Entry<ChannelPlayProc>(bass, "BASS_ChannelPlay");
    std::vector<int16_t> out(2 * kChunk);
    play(handle, 1); // looping: every iteration plays on
    for (auto _ : state)
    {
        for (int done = 0; done < kRate; done += kChunk)
        {
            // The streams are filled before every Render, so each piece is mixed from freshly
            // decoded data.
            Platform::FillMusicStreams();
            device->Render(out.data(), std::min(kChunk, kRate - done));
        }
        benchmark::DoNotOptimize(out.data());
    }
    // A failed load is reported after the loop, marking the run as failed.
    if (handle == 0)
        state.SkipWithError("the song did not load");
    // The library is freed and unloaded before the output device is released.
    Entry<VoidProc>(bass, "BASS_Free")();
    Platform::FreeMusicModule(bass);
    Platform::ReleaseMusicOutput(device.get());
}

void BM_LibraryOgg(benchmark::State& state) { Library(state, GetSongs().mOgg, false); }
void BM_LibraryMp3(benchmark::State& state) { Library(state, GetSongs().mMp3, false); }
void BM_LibraryModule(benchmark::State& state) { Library(state, GetSongs().mModule, true); }

// ---------------------------------------------------------------------------------------------
// The decoders alone

struct Memory
{
    // A read cursor over a song; mAt is a byte offset into *mBytes.
    const std::string* mBytes;
    size_t mAt = 0;
};

size_t OggRead(void* out, size_t size, size_t count, void* source)
{
    Memory& m = *static_cast<Memory*>(source);
    // Copies no more than what is left. A request for 4096 bytes with 100 remaining copies 100 and
    // returns 100 / size whole items.
    const size_t bytes = std::min(size * count, m.mBytes->size() - m.mAt);
    std::memcpy(out, m.mBytes->data() + m.mAt, bytes);
    m.mAt += bytes;
    return bytes / size;
}

int OggSeek(void* source, ogg_int64_t offset, int origin)
{
    Memory& m = *static_cast<Memory*>(source);
    // SEEK_CUR counts from the cursor, SEEK_END from the song's size, and anything else from 0.
    const ogg_int64_t base = origin == SEEK_CUR ? static_cast<ogg_int64_t>(m.mAt)
                             : origin == SEEK_END ? static_cast<ogg_int64_t>(m.mBytes->size())
                                                  : 0;
    m.mAt = static_cast<size_t>(base + offset);
    return 0;
}

long OggTell(void* source)
{
    return static_cast<long>(static_cast<Memory*>(source)->mAt);
}

void BM_TremorAlone(benchmark::State& state)
{
    Memory memory{&GetSongs().mOgg};
    OggVorbis_File file;
    // The callbacks are read, seek, close and tell. Close is null because the Memory lives on the
    // stack and owns nothing.
    ov_open_callbacks(&memory, &file, nullptr, 0, ov_callbacks{&OggRead, &OggSeek, nullptr, &OggTell});
    std::vector<int16_t> out(2 * kChunk);
    for (auto _ : state)
    {
        // 4 * kRate bytes of 16-bit stereo is one second. Each read asks for at most 4 * kChunk =
        // 4096 bytes, the size of out.
        for (long done = 0; done < 4L * kRate;)
        {
            int section = 0;
            const long got = ov_read(&file, reinterpret_cast<char*>(out.data()),
                                     static_cast<int>(std::min<long>(4L * kChunk, 4L * kRate - done)), &section);
            // A result of zero or below, at the end of the stream or on an error, rewinds to the
            // first sample.
            if (got <= 0)
                ov_pcm_seek(&file, 0); // looping, as the library plays it
            else
                done += got;
        }
        benchmark::DoNotOptimize(out.data());
    }
    ov_clear(&file);
}

void BM_Mpg123Alone(benchmark::State& state)
{
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Feed mode: the whole song is handed over once, and decoding reads from that fed data.
    mpg123_open_feed(handle);
    const std::string& song = GetSongs().mMp3;
    mpg123_feed(handle, reinterpret_cast<const unsigned char*>(song.data()), song.size());
    std::vector<int16_t> out(2 * kChunk);
    for (auto _ : state)
    {
        for (size_t done = 0; done < 4u * kRate;)
        {
            size_t got = 0;
            const int result = mpg123_read(handle, out.data(), std::min<size_t>(4u * kChunk, 4u * kRate - done), &got);
            done += got;
            // Any other result, such as running out of fed data at the end, rewinds. feedseek
            // reports the input offset to feed from, and the song is fed again from there.
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            {
                // Looping, as the library plays it.
                off_t input = 0;
                mpg123_feedseek(handle, 0, SEEK_SET, &input);
                mpg123_feed(handle, reinterpret_cast<const unsigned char*>(song.data()) + input,
                            song.size() - static_cast<size_t>(input));
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    mpg123_delete(handle);
}

void BM_OpenmptAlone(benchmark::State& state)
{
    const std::string& song = GetSongs().mModule;
    // Opened from memory with silent logging.
    openmpt_module* module = openmpt_module_create_from_memory2(song.data(), song.size(), &openmpt_log_func_silent,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A repeat count of -1 makes the module loop without end, so reads never run dry.
    openmpt_module_set_repeat_count(module, -1);
    std::vector<int16_t> out(2 * kChunk);
    for (auto _ : state)
    {
        for (int done = 0; done < kRate; done += kChunk)
            openmpt_module_read_interleaved_stereo(module, kRate, static_cast<size_t>(std::min(kChunk, kRate - done)), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    openmpt_module_destroy(module);
}
} // namespace

// Each library run is followed by its decoder-only peer.
BENCHMARK(BM_LibraryOgg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TremorAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LibraryMp3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Mpg123Alone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LibraryModule)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_OpenmptAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
