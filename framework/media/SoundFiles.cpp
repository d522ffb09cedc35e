/*
 * Loads sounds into platform sound buffers and writes WAV files, including a cache of decoded
 * sounds. ReadWavSound reads plain PCM WAVs and the cache's own form, which adds a "dep " chunk
 * (source name and write time, so a changed source makes the cache stale) and an "xor " chunk (the
 * byte the data is scrambled with). DecodeOggSound, through Tremor, and DecodeAuSound decode to
 * PCM. WriteCachedWavFile stores a buffer under the name CachedWavName gives, in the layout
 * ReadWavSound reads back. File reads go through the pack layer via SoundFile, which closes its
 * handle unless Release hands it on.
 */
#include "framework/media/SoundFiles.h"

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "platform/Files.h"
#include "platform/SoundDevice.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Lumo
{
namespace
{
// Cache data is stored XOR-ed with this byte; readers take it from the file.
constexpr uint8_t kCacheScramble = 0xA7;
// The writer truncates the source name to this length, and the reader reads at most this many name
// bytes, so the two agree for any name the writer produced.
constexpr size_t kMaxDepNameLength = 255;

// A sound file opened through the pack layer, closed on every path out.
class SoundFile
{
public:
    // The size is measured once at open by seeking to the end. A negative tell gives 0, and the
    // position is put back at the start for the parsers.
    explicit SoundFile(const std::string& name) : mFile(PakFileOpen(name, "rb"))
    {
        if (mFile == nullptr)
            return;
        PakFileSeek(mFile, 0, SEEK_END);
        const long size = PakFileTell(mFile);
        mSize = size > 0 ? static_cast<uint64_t>(size) : 0;
        PakFileSeek(mFile, 0, SEEK_SET);
    }
    ~SoundFile() { Close(); }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool IsOpen() const { return mFile != nullptr; }
    // After this the caller owns the handle and must close it; Close and the destructor then do
    // nothing.
    PakFile* Release()
    {
        PakFile* file = mFile;
        mFile = nullptr;
        return file;
    }
    void Close()
    {
        if (mFile != nullptr)
            PakFileClose(mFile);
        mFile = nullptr;
    }

    // True only when all count bytes arrived; a zero count succeeds without touching the file.
    bool Read(void* bytes, size_t count) { return count == 0 || PakFileRead(bytes, 1, count, mFile) == count; }
    size_t ReadSome(void* bytes, size_t count) { return PakFileRead(bytes, 1, count, mFile); }
    bool ReadTag(char (&tag)[4]) { return Read(tag, 4); }
    // Assembles 2 or 4 little-endian bytes. For example, bytes 0x10 0x27 with bytes = 2 give
    // 0x2710, which is 10000.
    bool ReadLE(uint32_t& value, int bytes)
    {
        uint8_t b[4] = {};
        if (!Read(b, static_cast<size_t>(bytes)))
            return false;
        value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | b[i];
        return true;
    }
    bool ReadBE32(uint32_t& value)
    {
        uint8_t b[4];
        if (!Read(b, 4))
            return false;
        value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        return true;
    }
    uint64_t Tell() const { return static_cast<uint64_t>(PakFileTell(mFile)); }
    uint64_t Size() const { return mSize; }
    // False beyond the end of the file.
    bool Seek(uint64_t position)
    {
        // Also rejects positions a long cannot express, because the pack seek takes a long offset.
        return position <= mSize && position <= LONG_MAX && PakFileSeek(mFile, static_cast<long>(position), SEEK_SET) == 0;
    }

private:
    PakFile* mFile;
    uint64_t mSize = 0;
};

bool TagIs(const char (&tag)[4], const char* name)
{
    return std::memcmp(tag, name, 4) == 0;
}

// A buffer of the format and size, or null when either is unsupported.
SoundBufferPtr MakeBuffer(int channels, uint32_t samplesPerSec, int bits, uint64_t bytes)
{
    Platform::SoundFormat format;
    format.mChannels = channels;
    format.mSamplesPerSec = samplesPerSec > static_cast<uint32_t>(INT_MAX) ? 0 : static_cast<int>(samplesPerSec);
    format.mBitsPerSample = bits;
    if (bytes > Platform::SoundBuffer::kMaxBytes)
        return nullptr;
    return Platform::SoundBuffer::Create(format, static_cast<uint32_t>(bytes));
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// "RIFF", the size of what follows, "WAVE" and the PCM "fmt " chunk.
void PutWavHeader(std::vector<uint8_t>& out, const Platform::SoundFormat& format, uint32_t riffSize)
{
    PutTag(out, "RIFF");
    PutLE(out, riffSize, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, static_cast<uint32_t>(format.mChannels), 2);
    PutLE(out, static_cast<uint32_t>(format.mSamplesPerSec), 4);
    PutLE(out, static_cast<uint32_t>(format.mSamplesPerSec * format.BlockAlign()), 4);
    PutLE(out, static_cast<uint32_t>(format.BlockAlign()), 2);
    PutLE(out, static_cast<uint32_t>(format.mBitsPerSample), 2);
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Segments are split on either separator, and only a segment that is exactly ".." counts. "a/../b"
// is true; "a..b" and "..x" are false. The loop runs to start == size so that a trailing segment
// is tested too.
bool HasParentSegment(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// Tremor reads through the pack layer.
size_t OggRead(void* bytes, size_t size, size_t count, void* source)
{
    return PakFileRead(bytes, size, count, static_cast<PakFile*>(source));
}

// Offsets outside a signed 32-bit range are refused with -1 rather than cut down to a long.
int OggSeek(void* source, ogg_int64_t offset, int origin)
{
    if (source == nullptr || offset < LONG_MIN || offset > LONG_MAX || offset >= (ogg_int64_t{1} << 31))
        return -1;
    return PakFileSeek(static_cast<PakFile*>(source), static_cast<long>(offset), origin);
}

int OggClose(void* source)
{
    return PakFileClose(static_cast<PakFile*>(source));
}

long OggTell(void* source)
{
    return PakFileTell(static_cast<PakFile*>(source));
}
} // namespace

// Expands one mu-law byte to a 16-bit sample; bit 7 picks the sign. For example, 0xFF gives m = 0
// and a magnitude of 0, so 0. For 0x00: m = 127, exponent 7, mantissa 15, magnitude (31 << 8) - 32
// = 7904, so the result is -31616.
int16_t MuLawToLinear(uint8_t value)
{
    const int c = value | 0x80;
    const int m = 255 - c;
    const int exponent = m >> 4;
    const int mantissa = m & 15;
    const int magnitude = ((mantissa + 16) << (exponent + 1)) - 32;
    return static_cast<int16_t>((value & 0x80) != 0 ? 4 * magnitude : -4 * magnitude);
}

// A loose file on disk wins over the pack. The result is 0 when neither has the name, and for
// wildcard names, which would match other entries.
uint64_t SoundSourceTime(const std::string& fileName)
{
    Platform::FileSearch search;
    Platform::FindEntry entry;
    if (search.First(NativePath(fileName), entry) && !entry.mIsFolder)
        return entry.mWriteTime;
    // Found only in the pack: the time it records, so that a new pack refreshes stale decodes.
    if (fileName.find_first_of("*?") != std::string::npos)
        return 0;
    // Packed names are found by pattern only; the name's own entry sorts first among its matches.
    PakFindData found;
    PakFindHandle handle = PakFindFirstFile(fileName + "*", found);
    if (handle == nullptr)
        return 0;
    PakFindClose(handle);
    const bool same = ToLowerCase(found.mFileName) == ToLowerCase(GetFileName(fileName));
    return same && (found.mFileAttributes & PakFindData::AttributeDirectory) == 0 ? found.mLastWriteTime : 0;
}

// Needs more than two characters, not starting with a separator, and no drive colon. For example,
// "sounds\\boom.ogg" maps to the app data folder plus "cached\\sounds\\boom.ogg.wav". An empty
// result makes WriteCachedWavFile return false.
std::string CachedWavName(const std::string& name)
{
    const bool relative = name.size() > 2 && !IsSeparator(name[0]) && name[1] != ':';
    // A ".." segment would put the cache file outside the cache folder.
    if (!relative || HasParentSegment(name))
        return std::string();
    return GetAppDataFolder() + "cached\\" + name + ".wav";
}

// Chunks are walked in file order, so fmt, dep and xor only count if they come before data.
// Without a fmt chunk, the data is taken as mono, 22050 Hz, 16-bit.
SoundBufferPtr ReadWavSound(const std::string& fileName)
{
    SoundFile file(fileName);
    if (!file.IsOpen())
        return nullptr;
    char tag[4];
    uint32_t riffSize = 0;
    if (!file.ReadTag(tag) || !TagIs(tag, "RIFF") || !file.ReadLE(riffSize, 4) || !file.ReadTag(tag) ||
        !TagIs(tag, "WAVE"))
        return nullptr;

    int channels = 1;
    uint32_t samplesPerSec = 22050;
    int bits = 16;
    uint8_t scramble = 0;
    for (;;)
    {
        uint32_t chunkSize = 0;
        if (!file.ReadTag(tag) || !file.ReadLE(chunkSize, 4))
            return nullptr;
        const uint64_t chunkStart = file.Tell();
        if (TagIs(tag, "fmt "))
        {
            uint32_t formatTag, count, bytesPerSec, blockAlign, bitsPerSample;
            if (!file.ReadLE(formatTag, 2) || formatTag != 1 || !file.ReadLE(count, 2) ||
                !file.ReadLE(samplesPerSec, 4) || !file.ReadLE(bytesPerSec, 4) || !file.ReadLE(blockAlign, 2) ||
                !file.ReadLE(bitsPerSample, 2))
                return nullptr;
            channels = static_cast<int>(count);
            bits = static_cast<int>(bitsPerSample);
        }
        else if (TagIs(tag, "dep "))
        {
            uint32_t length = 0, low = 0, high = 0;
            if (!file.ReadLE(length, 2))
                return nullptr;
            std::string source(std::min<size_t>(length, kMaxDepNameLength), '\0');
            if (!file.Read(&source[0], source.size()) || !file.ReadLE(low, 4) || !file.ReadLE(high, 4))
                return nullptr;
            if (SoundSourceTime(source) != ((uint64_t{high} << 32) | low))
                return nullptr; // stale: the source changed since the cache was written
        }
        else if (TagIs(tag, "xor "))
        {
            if (!file.Read(&scramble, 1))
                return nullptr;
        }
        else if (TagIs(tag, "data"))
        {
            // Data the file does not hold fails before anything is allocated.
            if (chunkSize > file.Size() - std::min(chunkStart, file.Size()))
                return nullptr;
            SoundBufferPtr buffer = MakeBuffer(channels, samplesPerSec, bits, chunkSize);
            if (!buffer)
                return nullptr;
            uint8_t* bytes = buffer->Lock();
            const bool read = file.Read(bytes, chunkSize);
            // No more reads are needed, so the handle is released before the possibly long
            // unscramble loop.
            file.Close();
            if (scramble != 0)
            {
                for (uint32_t i = 0; i < chunkSize; ++i)
                    bytes[i] ^= scramble;
            }
            // Unlock runs even after a short read, because it is evaluated first; the buffer is
            // returned only when both succeed.
            return buffer->Unlock() && read ? buffer : nullptr;
        }
        // RIFF pads a chunk of odd size to an even length; the cache's own chunks follow one
        // another by their size alone.
        const bool padded = (chunkSize & 1) != 0 && !TagIs(tag, "dep ") && !TagIs(tag, "xor ");
        // For example, chunkStart 20 and an odd RIFF chunk of size 17 give next = 38; a 17-byte
        // "dep " chunk gives 37.
        const uint64_t next = chunkStart + chunkSize + (padded ? 1 : 0);
        // Reaching the end of the file before a data chunk fails, so the loop always ends in a
        // return.
        if (!file.Seek(next) || next >= file.Size())
            return nullptr;
    }
}

// Output is always 16-bit, with one or two channels.
SoundBufferPtr DecodeOggSound(const std::string& fileName)
{
    SoundFile file(fileName);
    if (!file.IsOpen())
        return nullptr;
    OggVorbis_File stream;
    const ov_callbacks callbacks = {&OggRead, &OggSeek, &OggClose, &OggTell};
    PakFile* handle = file.Release();
    if (ov_open_callbacks(handle, &stream, nullptr, 0, callbacks) != 0)
    {
        // The stream did not take the file: it is closed here.
        PakFileClose(handle);
        return nullptr;
    }
    const vorbis_info* info = ov_info(&stream, -1);
    const ogg_int64_t frames = ov_pcm_total(&stream, -1);
    // A stream of unknown length, or longer than a buffer holds, is not loaded.
    const bool loads = info != nullptr && frames > 0 && info->channels > 0 && info->channels <= 2 && info->rate > 0 &&
                       static_cast<uint64_t>(frames) * static_cast<uint64_t>(info->channels) * 2 <=
                           Platform::SoundBuffer::kMaxBytes;
    // The length is the stream's own claim: the samples are decoded before a buffer of that
    // size is made, so a claim the file cannot fill costs only what the file holds.
    std::vector<uint8_t> pcm;
    // For example, 44100 frames in stereo need 44100 * 2 * 2 = 176400 bytes. When the stream does
    // not load, size 0 skips the decode loop.
    const size_t size = loads ? static_cast<size_t>(frames) * static_cast<size_t>(info->channels) * 2 : 0;
    int section = 0;
    while (pcm.size() < size)
    {
        char chunk[16 * 1024];
        // Each request is capped at what is still missing, so pcm never grows past size.
        const long got = ov_read(&stream, chunk, static_cast<int>(std::min(size - pcm.size(), sizeof chunk)), &section);
        if (got <= 0)
            break;
        pcm.insert(pcm.end(), chunk, chunk + got);
    }
    SoundBufferPtr buffer;
    // A decode that stops early, on an error or at the real end of the stream, leaves pcm short,
    // and no buffer is made.
    if (loads && pcm.size() == size)
        buffer = MakeBuffer(info->channels, static_cast<uint32_t>(info->rate), 16, size);
    ov_clear(&stream); // closes the file
    if (!buffer)
        return nullptr;
    std::memcpy(buffer->Lock(), pcm.data(), size);
    return buffer->Unlock() ? buffer : nullptr;
}

// The header fields are big-endian. Encoding 1 (mu-law) becomes 16-bit PCM, encoding 2 stays
// 8-bit, and any other encoding fails.
SoundBufferPtr DecodeAuSound(const std::string& fileName)
{
    SoundFile file(fileName);
    if (!file.IsOpen())
        return nullptr;
    char tag[4];
    uint32_t offset, size, encoding, samplesPerSec, channels;
    if (!file.ReadTag(tag) || !TagIs(tag, ".snd") || !file.ReadBE32(offset) || !file.ReadBE32(size) ||
        !file.ReadBE32(encoding) || !file.ReadBE32(samplesPerSec) || !file.ReadBE32(channels))
        return nullptr;
    const bool muLaw = encoding == 1;
    // Seek succeeds only for offset <= Size, so the later subtraction cannot wrap.
    if ((!muLaw && encoding != 2) || !file.Seek(offset) || size > file.Size() - offset || channels > 2)
        return nullptr;
    // Each mu-law byte becomes two bytes, so the buffer is twice the data size.
    SoundBufferPtr buffer =
        MakeBuffer(static_cast<int>(channels), samplesPerSec, muLaw ? 16 : 8, muLaw ? uint64_t{size} * 2 : size);
    if (!buffer)
        return nullptr;
    uint8_t* bytes = buffer->Lock();
    // Mu-law bytes land in the upper half and expand downward into the whole buffer.
    uint8_t* encoded = muLaw ? bytes + size : bytes;
    const bool read = file.Read(encoded, size);
    file.Close();
    if (muLaw)
    {
        // Each encoded byte is read before its two output bytes are written. The write index 2i+1
        // reaches the read index size+i only at the last sample, after that sample has been read.
        for (uint32_t i = 0; i < size; ++i)
        {
            const uint16_t sample = static_cast<uint16_t>(MuLawToLinear(encoded[i]));
            bytes[2 * i] = static_cast<uint8_t>(sample & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
        }
    }
    else
    {
        // ".au" 8-bit linear samples are signed; 8-bit PCM is unsigned.
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] ^= 0x80;
    }
    return buffer->Unlock() && read ? buffer : nullptr;
}

// Needs a non-empty cache name; the buffer's own format goes into the header.
bool WriteCachedWavFile(const Platform::SoundBuffer& buffer, const std::string& cacheFileName,
                        const std::string& sourceFileName)
{
    if (cacheFileName.empty())
        return false;
    const Platform::SoundFormat& format = buffer.Format();
    const std::string source = sourceFileName.substr(0, kMaxDepNameLength);
    const uint64_t time = SoundSourceTime(source);
    const uint32_t n = static_cast<uint32_t>(source.size());
    const uint32_t size = buffer.Size();

    std::vector<uint8_t> out;
    out.reserve(71 + n + size);
    // The total is 36 (RIFF header and fmt chunk) + 18 + n (dep chunk) + 9 (xor chunk) + 8 + size
    // (data chunk) = 71 + n + size. The RIFF size excludes its first 8 bytes, giving 63 + n +
    // size.
    PutWavHeader(out, format, 63 + n + size);
    PutTag(out, "dep ");
    // n + 10 covers the 2-byte length, the name and the two 4-byte time halves. The "xor " chunk's
    // odd size of 1 is left unpadded, matching the reader.
    PutLE(out, n + 10, 4);
    PutLE(out, n, 2);
    out.insert(out.end(), source.begin(), source.end());
    // The low half is written first; ReadWavSound rejoins the halves as (high << 32) | low.
    PutLE(out, static_cast<uint32_t>(time), 4);
    PutLE(out, static_cast<uint32_t>(time >> 32), 4);
    PutTag(out, "xor ");
    PutLE(out, 1, 4);
    out.push_back(kCacheScramble);
    PutTag(out, "data");
    PutLE(out, size, 4);
    // Scrambled into the copy: the buffer itself may be playing.
    const uint8_t* data = buffer.Data();
    for (uint32_t i = 0; i < size; ++i)
        out.push_back(data[i] ^ kCacheScramble);
    // Written beside the target and renamed: a cache file is whole or absent.
    return Platform::WriteFileAtomic(NativePath(cacheFileName), out.data(), out.size());
}

// The layout is 44 header bytes followed by the data, and the RIFF size is size + 36. Sizes that
// would overflow that sum are refused.
bool WritePlainWavFile(const Platform::SoundFormat& format, const uint8_t* data, uint32_t size,
                       const std::string& fileName)
{
    if (fileName.empty() || size > UINT32_MAX - 36)
        return false;
    std::vector<uint8_t> out;
    out.reserve(44 + static_cast<size_t>(size));
    PutWavHeader(out, format, size + 36);
    PutTag(out, "data");
    PutLE(out, size, 4);
    out.insert(out.end(), data, data + size);
    return Platform::WriteFileAtomic(NativePath(fileName), out.data(), out.size());
}
} // namespace Lumo
