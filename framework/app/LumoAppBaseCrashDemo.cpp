// The demo recording closed from inside a fault: the same file the recorder writes, with the
// crash command appended to its stream, put together without allocating or locking.
#include "framework/app/LumoAppBase.h"
#include "platform/Crash.h"

namespace Lumo
{
namespace
{
constexpr uint32_t kDemoMagic = 0x42BEEF78;
constexpr int32_t kDemoVersion = 2;
constexpr int kDemoCrash = 31;  // the command that ends a demo closed by a crash; also the filler

// Writes little-endian integers and least-significant-first bit fields through the fault file
// writer, keeping the unfinished byte in mPartial and mUsed between calls.
class FaultDemoWriter
{
public:
    explicit FaultDemoWriter(Platform::FaultFileWriter& file) : mFile(file) {}

    void Long(int32_t value)
    {
        // Bytes go out lowest first, so kDemoMagic is written as 78 EF BE 42.
        const uint32_t v = static_cast<uint32_t>(value);
        const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        mFile.Write(bytes, 4);
    }
    void Short(int value)
    {
        // Only the low 16 bits are kept, also lowest byte first.
        const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
        mFile.Write(bytes, 2);
    }
    // Bits least significant first, continuing a stream whose last byte holds used bits.
    void StartBits(unsigned char partial, int used)
    {
        mPartial = partial;
        mUsed = used;
    }
    void Bits(int32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            if (((static_cast<uint32_t>(value) >> i) & 1u) != 0)
                mPartial = static_cast<unsigned char>(mPartial | (1u << mUsed));
            if (++mUsed == 8)
            {
                mFile.Write(&mPartial, 1);
                mPartial = 0;
                mUsed = 0;
            }
        }
    }
    void EndBits()
    {
        // Any pending byte is written with its unused high bits left zero.
        if (mUsed > 0)
            mFile.Write(&mPartial, 1);
    }

private:
    Platform::FaultFileWriter& mFile;
    unsigned char mPartial = 0;
    int mUsed = 0;
};

size_t Capped(size_t size, size_t limit)
{
    return size < limit ? size : limit;
}
} // namespace

void LumoAppBase::ClosedDemoPath(char* path, size_t size) const
{
    const LumoAppBase& app = *this;
    size_t n = 0;
    // At most size - 1 characters are copied, with backslashes turned into slashes, and the result
    // always ends in a terminator, so size must be at least 1.
    for (; n + 1 < size && n < app.mDemoFileName.size(); ++n)
        path[n] = app.mDemoFileName[n] == '\\' ? '/' : app.mDemoFileName[n];
    path[n] = '\0';
}

bool LumoAppBase::WriteClosedDemo() const
{
    const LumoAppBase& app = *this;
    if (!app.mRecordingDemo)
        return false;
    char path[4096];
    ClosedDemoPath(path, sizeof path);
    Platform::FaultFileWriter file;
    if (!file.Open(path))
        return false;
    FaultDemoWriter out(file);
    out.Long(static_cast<int32_t>(kDemoMagic));
    out.Long(kDemoVersion);
    out.Long(static_cast<int32_t>(app.mRandSeed));
    // Capped so the length fits the 16-bit field written by Short.
    const size_t versionLength = Capped(app.mProductVersion.size(), 0xFFFF);
    out.Short(static_cast<int>(versionLength));
    file.Write(app.mProductVersion.data(), versionLength);

    // Counts the 4-byte marker count, then 2 length bytes, the capped name and 4 update bytes per
    // marker; one marker named "go" gives 4 + 2 + 2 + 4 = 12.
    int32_t markerBytes = 4;
    for (const LumoAppBase::DemoMarker& marker : app.mDemoMarkers)
        markerBytes += static_cast<int32_t>(2 + Capped(marker.mName.size(), Buffer::kMaxStringLength) + 4);
    out.Long(markerBytes);
    out.Long(static_cast<int32_t>(app.mDemoMarkers.size()));
    for (const LumoAppBase::DemoMarker& marker : app.mDemoMarkers)
    {
        const size_t length = Capped(marker.mName.size(), Buffer::kMaxStringLength);
        out.Short(static_cast<int>(length));
        file.Write(marker.mName.data(), length);
        out.Long(marker.mUpdate);
    }
    out.Long(app.mUpdateCount);

    const Buffer& stream = app.mDemoBuffer;
    const size_t wholeBytes = static_cast<size_t>(stream.mBitCount / 8);
    const int usedBits = stream.mBitCount % 8;
    // With mBitCount 21 there are 2 whole bytes and 5 used bits, so mBytes needs at least 3 bytes
    // or the write stops here.
    if (wholeBytes > stream.mBytes.size() || (usedBits > 0 && wholeBytes >= stream.mBytes.size()))
        return false;
    file.Write(stream.mBytes.data(), wholeBytes);
    // The last partly filled byte is reloaded so new bits continue right after its used bits.
    out.StartBits(usedBits > 0 ? stream.mBytes[wholeBytes] : 0, usedBits);
    // As the recorder writes a command: fillers over long gaps, the delta, then the crash.
    int last = app.mDemoLastUpdate;
    // The delta field is 4 bits, so each longer gap is covered by filler crash commands of delta
    // 15; update 40 with last 5 writes two fillers, then delta 5.
    while (app.mUpdateCount - last > 15)
    {
        out.Bits(15, 4);
        out.Bits(0, 1);
        out.Bits(kDemoCrash, 5);
        last += 15;
    }
    out.Bits(app.mUpdateCount - last, 4);
    out.Bits(0, 1);
    out.Bits(kDemoCrash, 5);
    out.EndBits();
    // The result of Commit decides whether the closed demo counts as written.
    return file.Commit();
}
} // namespace Lumo
