#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/SoundDevice.h"

// A busy scene: 32 effects at once, half mono 22050 Hz, half stereo played off their rate, all
// resampled to 44100 Hz stereo with their own volume. One iteration is one second of output (so the
// time per iteration reads as milliseconds per second of audio), mixed
// in the audio callback's 1024-frame pieces. The peer converts each voice with an SDL_AudioStream
// and adds it with SDL_MixAudioFormat (which has volume but no pan).
namespace
{
constexpr int kVoices = 32;
constexpr int kOutputRate = 44100;
constexpr int kChunk = 1024;
constexpr int kStereoRate = 46000; // the stereo voices play pitched up

struct Source
{
    int mChannels;
    int mRate;
    std::vector<int16_t> mSamples; // two seconds, interleaved
};

Source MakeSource(int index)
{
    Source source;
    source.mChannels = index % 2 == 0 ? 1 : 2;
    source.mRate = source.mChannels == 1 ? 22050 : 44100;
    const int frames = 2 * source.mRate;
    const double step = 2.0 * 3.14159265358979 * (220.0 + 30.0 * index) / source.mRate;
    for (int i = 0; i < frames; ++i)
    {
        for (int c = 0; c < source.mChannels; ++c)
            source.mSamples.push_back(static_cast<int16_t>(8000.0 * std::sin(step * i + c)));
    }
    return source;
}

const std::vector<Source>& Sources()
{
    static const std::vector<Source> sources = [] {
        std::vector<Source> made;
        for (int i = 0; i < kVoices; ++i)
            made.push_back(MakeSource(i));
        return made;
    }();
    return sources;
}

void BM_SoftwareMixer(benchmark::State& state)
{
    std::unique_ptr<Platform::SoundDevice> device = Platform::SoundDevice::OpenNull();
    Platform::SoundDevice::SetOutputVolume(1.0);
    std::vector<std::unique_ptr<Platform::BufferVoice>> voices;
    for (int i = 0; i < kVoices; ++i)
    {
        const Source& source = Sources()[static_cast<size_t>(i)];
        auto buffer = Platform::SoundBuffer::Create({source.mChannels, source.mRate, 16},
                                                    static_cast<uint32_t>(source.mSamples.size() * 2));
        std::memcpy(buffer->Lock(), source.mSamples.data(), source.mSamples.size() * 2);
        buffer->Unlock();
        voices.push_back(device->CreateVoice(buffer));
        voices.back()->SetVolume(-600 - 20 * i);
        voices.back()->SetPan(-3000 + 200 * i);
        if (source.mChannels == 2)
            voices.back()->SetFrequency(kStereoRate);
        voices.back()->Play(true);
    }
    std::vector<int16_t> out(kChunk * 2);
    for (auto _ : state)
    {
        for (int done = 0; done < kOutputRate; done += kChunk)
            device->Render(out.data(), std::min(kChunk, kOutputRate - done));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SoftwareMixer)->Unit(benchmark::kMillisecond);

void BM_SdlAudioStreamAndMix(benchmark::State& state)
{
    struct Voice
    {
        SDL_AudioStream* mStream;
        const Source* mSource;
        size_t mFed = 0; // samples put so far, wrapping
        int mVolume;     // SDL_MIX_MAXVOLUME scale
    };
    std::vector<Voice> voices;
    for (int i = 0; i < kVoices; ++i)
    {
        const Source& source = Sources()[static_cast<size_t>(i)];
        const int rate = source.mChannels == 2 ? kStereoRate : source.mRate;
        SDL_AudioStream* stream =
            SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(source.mChannels), rate, AUDIO_S16SYS, 2, kOutputRate);
        const int volume = static_cast<int>(SDL_MIX_MAXVOLUME * std::pow(10.0, (-600 - 20 * i) / 2000.0));
        voices.push_back({stream, &source, 0, volume});
    }
    std::vector<int16_t> out(kChunk * 2);
    std::vector<int16_t> converted(kChunk * 2);
    const int chunkBytes = kChunk * 4;
    for (auto _ : state)
    {
        for (int done = 0; done < kOutputRate; done += kChunk)
        {
            std::memset(out.data(), 0, out.size() * 2);
            for (Voice& voice : voices)
            {
                // Feed each stream what its next piece needs, from the looping source.
                while (SDL_AudioStreamAvailable(voice.mStream) < chunkBytes)
                {
                    const std::vector<int16_t>& samples = voice.mSource->mSamples;
                    const size_t count = std::min<size_t>(1024 * 2, samples.size() - voice.mFed);
                    SDL_AudioStreamPut(voice.mStream, samples.data() + voice.mFed, static_cast<int>(count * 2));
                    voice.mFed = (voice.mFed + count) % samples.size();
                }
                SDL_AudioStreamGet(voice.mStream, converted.data(), chunkBytes);
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(converted.data()),
                                   AUDIO_S16SYS, static_cast<Uint32>(chunkBytes), voice.mVolume);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    for (Voice& voice : voices)
        SDL_FreeAudioStream(voice.mStream);
}
BENCHMARK(BM_SdlAudioStreamAndMix)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
