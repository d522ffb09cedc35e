#include <gtest/gtest.h>

#include "SoundTestFiles.h"
#include "framework/base/pak/PakTestHelpers.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/SoundFiles.h"
#include "platform/ClockSource.h"
#include "platform/MusicDecoder.h"
#include "platform/SoundDevice.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

using namespace SoundTest;
using Lumo::DSoundManager;

namespace
{
namespace fs = std::filesystem;

bool Exists(const std::string& path)
{
    return fs::exists(path);
}

// Sets a file's time a whole number of seconds away from now.
void SetTime(const std::string& path, int secondsFromNow)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
}

std::vector<int16_t> Pcm(const Lumo::SoundBufferPtr& buffer)
{
    std::vector<int16_t> samples(buffer->Size() / 2);
    std::memcpy(samples.data(), buffer->Data(), samples.size() * 2);
    return samples;
}

class SoundFilesTest : public ::testing::Test
{
protected:
    SoundFilesTest() : mManager(Platform::SoundDevice::OpenNull(), false, mClock) {}

    DataFolder mFolder;
    Platform::FakeClock mClock;
    DSoundManager mManager;
};
} // namespace

TEST(SoundFiles, MuLawExpandsToTheSixteenBitTable)
{
    const struct
    {
        uint8_t byte;
        int16_t sample;
    } cases[] = {{0xFF, 0}, {0x80, 31616}, {0x00, -31616}, {0x7F, 0}, {0xFE, 8}, {0x7E, -8}, {0xF0, 120},
                 {0x8F, 16256}, {0x0F, -16256}};
    for (const auto& c : cases)
        EXPECT_EQ(c.sample, Lumo::MuLawToLinear(c.byte)) << int(c.byte);
}

TEST(SoundFiles, CacheNamesStayInsideTheCacheFolder)
{
    DataFolder folder;
    const std::string base = Lumo::GetAppDataFolder() + "cached\\";
    const struct
    {
        const char* name;
        std::string cache;
    } cases[] = {
        {"sounds\\click", base + "sounds\\click.wav"},
        {"abc", base + "abc.wav"},
        {"ab", ""},
        {"\\x\\click", ""},
        {"/x/click", ""},
        {"C:\\x\\click", ""},
        {"..\\..\\etc\\click", ""},
        {"sounds/../../click", ""},
        {"sounds\\..", ""},
        {"sounds\\..click", base + "sounds\\..click.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cache, Lumo::CachedWavName(c.name)) << c.name;
}

TEST_F(SoundFilesTest, LoadingTriesTheCacheThenWaveThenOggThenAu)
{
    ASSERT_TRUE(MakeOgg(mFolder / "sounds/both.ogg", 1, 22050, 2000));
    mFolder.Write("sounds\\both.wav", Wav16({7, 8, 9}));
    mFolder.Write("sounds\\au.au", Au(1, 8000, 1, std::string("\x80\xFF\x00", 3)));
    mFolder.Write("sounds\\wav.wav", Wav16({1, 2}));
    mFolder.Write("sounds\\mp3.mp3", "ID3 not decoded without the option");
    mFolder.Write("sounds\\bad.wav", Riff(FmtChunk(1, 22050, 16, 3) + Chunk("data", "xxxx")));
    mFolder.Write("sounds\\bad.au", Au(1, 8000, 1, std::string("\x80\x80", 2)));

    const struct
    {
        const char* name;
        bool loads;
        bool cached;
    } cases[] = {
        {"sounds\\both", true, false}, // the WAVE file wins and is never cached
        {"sounds\\wav", true, false},
        {"sounds\\au", true, true},
        {"sounds\\mp3", false, false},  // only with the MPEG option
        {"sounds\\bad", true, true},    // compressed WAVE fails; the ".au" beside it decodes
        {"sounds\\none", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.loads, mManager.LoadSound(0, c.name)) << c.name;
        EXPECT_EQ(c.cached, Exists(mFolder.CachePath(std::string(c.name).replace(6, 1, "/")))) << c.name;
    }

    // The Ogg file alone decodes and is cached; an absolute name loads but is never cached.
    fs::remove(mFolder / "sounds/both.wav");
    ASSERT_TRUE(mManager.LoadSound(1, "sounds\\both"));
    EXPECT_TRUE(Exists(mFolder.CachePath("sounds/both")));
    ASSERT_TRUE(mManager.LoadSound(2, mFolder / "sounds/au"));
    EXPECT_EQ(2, mManager.GetNumSounds());

    // Three cache files, no temporary file beside them, none for the absolute name.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(mFolder / "appdata"))
        files += entry.is_regular_file();
    EXPECT_EQ(3, files);
}

TEST_F(SoundFilesTest, TheCacheHoldsTheDecodeUntilTheSourceChanges)
{
    const std::string ogg = mFolder / "sounds/click.ogg";
    ASSERT_TRUE(MakeOgg(ogg, 2, 44100, 3000));
    SetTime(ogg, -100);
    const Lumo::SoundBufferPtr decoded = Lumo::DecodeOggSound("sounds\\click.ogg");
    ASSERT_NE(nullptr, decoded);
    EXPECT_EQ(2, decoded->Format().mChannels);
    EXPECT_EQ(44100, decoded->Format().mSamplesPerSec);
    EXPECT_EQ(3000u * 4, decoded->Size());

    ASSERT_TRUE(mManager.LoadSound(0, "sounds\\click"));
    const std::string cache = mFolder.CachePath("sounds/click");
    ASSERT_TRUE(Exists(cache));
    const Lumo::SoundBufferPtr cached = Lumo::ReadWavSound(cache);
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(Pcm(decoded), Pcm(cached));

    // The cache is read in place of the source: a damaged source with the old time still loads.
    const auto oldTime = fs::last_write_time(ogg);
    mFolder.Write("sounds/click.ogg", "damaged");
    fs::last_write_time(ogg, oldTime);
    EXPECT_TRUE(mManager.LoadSound(0, "sounds\\click"));
    // Touched, the source is decoded again; damaged, it fails and the cache is not used.
    SetTime(ogg, -50);
    EXPECT_FALSE(mManager.LoadSound(0, "sounds\\click"));
    ASSERT_TRUE(MakeOgg(ogg, 1, 22050, 500));
    EXPECT_TRUE(mManager.LoadSound(0, "sounds\\click"));
    const Lumo::SoundBufferPtr redone = Lumo::ReadWavSound(cache);
    ASSERT_NE(nullptr, redone);
    EXPECT_EQ(1000u, redone->Size());

    // A cache that cannot be written costs nothing but the cache.
    fs::remove_all(mFolder / "appdata/cached");
    mFolder.Write("appdata/cached", "a file where the folder would go");
    EXPECT_TRUE(mManager.LoadSound(0, "sounds\\click"));
}

TEST_F(SoundFilesTest, PackedSourcesAreCachedWithThePacksTime)
{
    ASSERT_TRUE(MakeOgg(mFolder / "make.ogg", 1, 22050, 800));
    const std::string ogg = TestSupport::TempFolder::ReadFile(mFolder / "make.ogg");
    const std::string au = Au(2, 8000, 1, std::string("\x00\x7F\x80\xFF", 4));
    PakTest::ProcessInterface pak;
    {
        Lumo::PakBuilder builder;
        ASSERT_TRUE(builder.AddFile("sounds\\packed.ogg", ogg, 0x01D0000000000001ull));
        ASSERT_TRUE(builder.AddFile("sounds\\signed.au", au, 0x01D0000000000002ull));
        ASSERT_TRUE(builder.Write(mFolder / "main.pak", PakTest::Phrase));
    }
    ASSERT_TRUE(pak->AddPakFile("main.pak"));
    EXPECT_EQ(0x01D0000000000001ull, Lumo::SoundSourceTime("sounds\\packed.ogg"));

    ASSERT_TRUE(mManager.LoadSound(0, "sounds\\packed"));
    ASSERT_TRUE(Exists(mFolder.CachePath("sounds/packed")));
    ASSERT_NE(nullptr, Lumo::ReadWavSound(mFolder.CachePath("sounds/packed")));

    // ".au" 8-bit linear samples are signed: they load as unsigned PCM.
    const Lumo::SoundBufferPtr signedAu = Lumo::DecodeAuSound("sounds\\signed.au");
    ASSERT_NE(nullptr, signedAu);
    EXPECT_EQ(8, signedAu->Format().mBitsPerSample);
    EXPECT_EQ(0, std::memcmp("\x80\xFF\x00\x7F", signedAu->Data(), 4));

    // A new pack with a newer entry makes the cached decode stale.
    PakTest::ProcessInterface newer;
    {
        Lumo::PakBuilder builder;
        ASSERT_TRUE(builder.AddFile("sounds\\packed.ogg", ogg, 0x01D0000000000009ull));
        ASSERT_TRUE(builder.Write(mFolder / "new.pak", PakTest::Phrase));
    }
    ASSERT_TRUE(newer->AddPakFile("new.pak"));
    EXPECT_EQ(nullptr, Lumo::ReadWavSound(mFolder.CachePath("sounds/packed")));
    ASSERT_TRUE(mManager.LoadSound(0, "sounds\\packed"));
    EXPECT_NE(nullptr, Lumo::ReadWavSound(mFolder.CachePath("sounds/packed")));
}

TEST_F(SoundFilesTest, WaveFilesAreReadByChunkOrFailCleanly)
{
    const std::string data = Samples16({100, -100, 200, -200});
    const std::string fmt = FmtChunk(2, 44100, 16);
    std::string scrambled = data;
    for (char& c : scrambled)
        c = static_cast<char>(c ^ 0x5A);
    std::string beyond = Riff(fmt + "data");
    PutLE(beyond, 1000, 4);
    beyond += data;
    const struct
    {
        const char* what;
        std::string bytes;
        int channels; // 0: the read fails
        int rate;
        int bits;
    } cases[] = {
        {"plain", Riff(fmt + Chunk("data", data)), 2, 44100, 16},
        {"data before fmt", Riff(Chunk("data", data) + fmt), 1, 22050, 16},
        {"unknown chunks skipped", Riff(Chunk("LIST", "abcdef") + fmt + Chunk("data", data)), 2, 44100, 16},
        {"scrambled", Riff(fmt + Chunk("xor ", "\x5A") + Chunk("data", scrambled)), 2, 44100, 16},
        {"8 bit", Riff(FmtChunk(1, 11025, 8) + Chunk("data", data)), 1, 11025, 8},
        {"compressed", Riff(FmtChunk(2, 44100, 16, 2) + Chunk("data", data)), 0, 0, 0},
        {"three channels", Riff(FmtChunk(3, 44100, 16) + Chunk("data", data)), 0, 0, 0},
        {"24 bits", Riff(FmtChunk(1, 44100, 24) + Chunk("data", data)), 0, 0, 0},
        {"rate too low", Riff(FmtChunk(1, 99, 16) + Chunk("data", data)), 0, 0, 0},
        {"rate too high", Riff(FmtChunk(1, 100001, 16) + Chunk("data", data)), 0, 0, 0},
        {"data beyond the end", beyond, 0, 0, 0},
        {"no data", Riff(fmt), 0, 0, 0},
        {"empty data", Riff(fmt + Chunk("data", "")), 0, 0, 0},
        {"not RIFF", "RIFX" + Riff(fmt).substr(4), 0, 0, 0},
        {"not WAVE", Riff(fmt).replace(8, 4, "AVI "), 0, 0, 0},
        {"truncated header", Riff(fmt).substr(0, 10), 0, 0, 0},
        {"chunk past the end", Riff(Chunk("LIST", "abcdef")).substr(0, 20), 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        mFolder.Write("case.wav", c.bytes);
        const Lumo::SoundBufferPtr buffer = Lumo::ReadWavSound("case.wav");
        ASSERT_EQ(c.channels != 0, buffer != nullptr) << c.what;
        if (!buffer)
            continue;
        EXPECT_EQ(c.channels, buffer->Format().mChannels) << c.what;
        EXPECT_EQ(c.rate, buffer->Format().mSamplesPerSec) << c.what;
        EXPECT_EQ(c.bits, buffer->Format().mBitsPerSample) << c.what;
        EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->Size())) << c.what;
    }

    // A cache file names its source: missing or of another time, the cache is stale.
    mFolder.Write("src.ogg", "x");
    SetTime(mFolder / "src.ogg", -10);
    const uint64_t time = Lumo::SoundSourceTime("src.ogg");
    ASSERT_NE(0u, time);
    for (const auto& c : {std::make_pair(std::string("src.ogg"), time), std::make_pair(std::string("src.ogg"), time + 1),
                          std::make_pair(std::string("gone.ogg"), uint64_t{0}), std::make_pair(std::string("gone.ogg"), time)})
    {
        std::string dep;
        PutLE(dep, static_cast<uint32_t>(c.first.size()), 2);
        dep += c.first;
        PutLE(dep, static_cast<uint32_t>(c.second), 4);
        PutLE(dep, static_cast<uint32_t>(c.second >> 32), 4);
        mFolder.Write("dep.wav", Riff(fmt + Chunk("dep ", dep) + Chunk("data", data)));
        const bool fresh = c.second == Lumo::SoundSourceTime(c.first);
        EXPECT_EQ(fresh, Lumo::ReadWavSound("dep.wav") != nullptr) << c.first << " " << c.second;
    }
}

TEST_F(SoundFilesTest, AuFilesDecodeOrFailCleanly)
{
    const std::string bytes("\x00\x7F\x80\xFF", 4);
    const struct
    {
        const char* what;
        std::string file;
        int bits; // 0: the decode fails
        uint32_t size;
    } cases[] = {
        {"mu-law", Au(1, 8000, 1, bytes), 16, 8},
        {"mu-law with a long header", Au(1, 8000, 2, bytes, 40), 16, 8},
        {"linear 8 bits", Au(2, 8000, 1, bytes), 8, 4},
        {"linear 16 bits", Au(3, 8000, 1, bytes), 0, 0},
        {"size beyond the end", Au(1, 8000, 1, bytes, 24, 5), 0, 0},
        {"offset beyond the end", Au(1, 8000, 1, bytes).replace(6, 1, "\x10"), 0, 0},
        {"three channels", Au(1, 8000, 3, bytes), 0, 0},
        {"rate zero", Au(1, 0, 1, bytes), 0, 0},
        {"not .snd", "x" + Au(1, 8000, 1, bytes).substr(1), 0, 0},
        {"truncated header", Au(1, 8000, 1, bytes).substr(0, 12), 0, 0},
    };
    for (const auto& c : cases)
    {
        mFolder.Write("case.au", c.file);
        const Lumo::SoundBufferPtr buffer = Lumo::DecodeAuSound("case.au");
        ASSERT_EQ(c.bits != 0, buffer != nullptr) << c.what;
        if (!buffer)
            continue;
        EXPECT_EQ(c.bits, buffer->Format().mBitsPerSample) << c.what;
        EXPECT_EQ(c.size, buffer->Size()) << c.what;
    }
    mFolder.Write("case.au", Au(1, 8000, 1, bytes));
    EXPECT_EQ((std::vector<int16_t>{-31616, 0, 31616, 0}), Pcm(Lumo::DecodeAuSound("case.au")));

    // Damaged Ogg streams fail without leaking the file.
    mFolder.Write("case.ogg", "OggS but nothing after it");
    EXPECT_EQ(nullptr, Lumo::DecodeOggSound("case.ogg"));
    EXPECT_EQ(nullptr, Lumo::DecodeOggSound("missing.ogg"));
}

// The effects' reader and the music decoder agree on every chunk layout: a chunk of odd size
// is followed by the pad byte RIFF puts there, and a pad that would lie past the end of the file
// ends the reading there (run under the sanitizers: the music decoder reads the bytes in place).
TEST_F(SoundFilesTest, BothWaveReadersStepOverPadBytesAndStopAtTheEnd)
{
    const std::string data = Samples16({100, -100, 200, -200});
    const std::string padded = Riff(Chunk("LIST", "abcde") + '\0' + FmtChunk(2, 44100, 16) + Chunk("data", data));
    const struct
    {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"an odd LIST chunk and its pad", padded, true},
        {"an odd chunk without its pad", Riff(Chunk("LIST", "abcde") + FmtChunk(2, 44100, 16) + Chunk("data", data)),
         false},
        {"a one-byte chunk ending the file", Riff(Chunk("junk", "x")), false},
        {"cut after a five-byte LIST chunk", padded.substr(0, 25), false},
        {"cut after the pad", padded.substr(0, 26), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mFolder.Write("case.wav", c.bytes);
        const Lumo::SoundBufferPtr effect = Lumo::ReadWavSound("case.wav");
        EXPECT_EQ(c.loads, effect != nullptr);
        if (effect)
            EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(effect->Data()), effect->Size()));
        // Exactly the file's bytes, so that a read past them is a sanitizer report.
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        const std::unique_ptr<Platform::MusicDecoder> music = Platform::OpenStreamDecoder(bytes.data(), bytes.size());
        EXPECT_EQ(c.loads, music != nullptr);
        if (music)
            EXPECT_EQ(2u, music->Length());
    }
}

namespace
{
// The peak of the process's resident memory while the call runs, above what it held before.
size_t PeakGrowthKiB(const std::function<void()>& call)
{
    const auto field = [](const char* name) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
        {
            if (line.rfind(name, 0) == 0)
                return static_cast<size_t>(std::stoul(line.substr(std::strlen(name))));
        }
        return size_t{0};
    };
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts over from here
    const size_t before = field("VmRSS:");
    call();
    const size_t peak = field("VmHWM:");
    return peak > before ? peak - before : 0;
}

// The page checksum of an Ogg page whose own checksum field is zero.
uint32_t OggCrc(const std::string& page)
{
    uint32_t crc = 0;
    for (const char c : page)
    {
        crc ^= static_cast<uint32_t>(static_cast<uint8_t>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}
} // namespace

// The length of an Ogg sound is the stream's claim, read from its last page: a small file that
// claims 100,000,000 samples (200 MB of PCM) is refused without ever holding that much.
TEST_F(SoundFilesTest, AnOggSoundClaimingMoreThanItsFileHoldsAllocatesOnlyWhatItHolds)
{
    // Several pages (17 KB): the first page's position sets where the stream starts.
    ASSERT_TRUE(MakeOgg(mFolder / "true.ogg", 1, 22050, 250000));
    const std::string bytes = TestSupport::TempFolder::ReadFile(mFolder / "true.ogg");
    const size_t last = bytes.rfind("OggS");
    ASSERT_NE(std::string::npos, last);
    std::string page = bytes.substr(last);
    std::string granule;
    PutLE(granule, 100000000, 4);
    PutLE(granule, 0, 4);
    page.replace(6, 8, granule);
    page.replace(22, 4, std::string(4, '\0'));
    std::string crc;
    PutLE(crc, OggCrc(page), 4);
    page.replace(22, 4, crc);
    mFolder.Write("claims.ogg", bytes.substr(0, last) + page);

    EXPECT_NE(nullptr, Lumo::DecodeOggSound("true.ogg"));
    Lumo::SoundBufferPtr buffer;
    EXPECT_LT(PeakGrowthKiB([&] { buffer = Lumo::DecodeOggSound("claims.ogg"); }), 20u * 1024);
    EXPECT_EQ(nullptr, buffer);
}

// Damaged copies of good files: every reader must fail or succeed without touching memory it
// does not own (run under the sanitizers).
TEST(SoundFilesFuzz, DamagedFilesNeverCrashTheReaders)
{
    DataFolder folder;
    std::string dep;
    PutLE(dep, 7, 2);
    dep += "src.ogg";
    PutLE(dep, 0, 4);
    PutLE(dep, 0, 4);
    const std::string seeds[] = {
        Wav16({1, 2, 3, 4, 5, 6}, 2, 44100),
        Riff(FmtChunk(1, 22050, 8) + Chunk("dep ", dep) + Chunk("xor ", "\x11") + Chunk("data", "abcdefgh")),
        Au(1, 8000, 1, "abcdefgh"),
        Au(2, 8000, 2, "abcdefgh"),
    };
    std::mt19937 random(17);
    for (int round = 0; round < 4000; ++round)
    {
        std::string bytes = seeds[round % 4];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            const uint32_t kind = random() % 3;
            const size_t at = random() % bytes.size();
            const char value = static_cast<char>(random() & 0xFF);
            if (kind == 0)
                bytes[at] = value;
            else if (kind == 1)
                bytes.resize(at);
            else
                bytes.insert(at, 1, value);
            if (bytes.empty())
                bytes = "R";
        }
        folder.Write("fuzz.wav", bytes);
        Lumo::ReadWavSound("fuzz.wav");
        Lumo::DecodeAuSound("fuzz.wav");
    }
}
