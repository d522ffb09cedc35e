// JPEG 2000 files, decoded by the codec library through the entry points it exports.
#include "framework/media/J2kCodec.h"

#include "framework/media/ImageFileSupport.h"
#include "framework/media/ImageLib.h"
#include "platform/J2kCodec.h"

#include <memory>
#include <mutex>

namespace Lumo
{
namespace
{
// The codec's entry points. They are all null until GetJ2kEntries resolves them, and readers call
// through a copy taken under gJ2kLock.
struct J2kEntries
{
    Platform::J2kGetVersionFunc mGetVersion = nullptr;
    Platform::J2kOpenCustomFunc mOpenCustom = nullptr;
    Platform::J2kOpenFileFunc mOpenFile = nullptr;
    Platform::J2kCloseFunc mClose = nullptr;
    Platform::J2kGetInfoFunc mGetInfo = nullptr;
    Platform::J2kGetResolutionDimensionsFunc mGetResolutionDimensions = nullptr;
    Platform::J2kDecodeFunc mDecode = nullptr;
    Platform::J2kGetLastErrorFunc mGetLastError = nullptr;
    Platform::J2kGetErrorStrFunc mGetErrorStr = nullptr;
};

// The codec table. Loading threads may meet at the first JPEG 2000 file: the lock makes the
// entry points resolve once and never be seen half filled.
std::mutex gJ2kLock;
Platform::J2kLibrary* gJ2kLibrary = nullptr;
// Set true by each library load. The first GetJ2kEntries after that clears it, so resolution is
// attempted only once per load.
bool gJ2kFirstUse = true;
J2kEntries gJ2kEntries;

// The caller must hold gJ2kLock. Clearing the table as well leaves no pointer into the released
// library.
void FreeJ2kCodecLocked()
{
    if (!gJ2kLibrary)
        return;
    Platform::FreeJ2kLibrary(gJ2kLibrary);
    gJ2kLibrary = nullptr;
    gJ2kEntries = J2kEntries();
}

template <typename Func>
bool Resolve(Func& entry, const char* name)
{
    // The entry is looked up by its exported name as written; if the name is missing, the entry is
    // left null and false is returned.
    entry = reinterpret_cast<Func>(Platform::FindJ2kEntry(gJ2kLibrary, name));
    return entry != nullptr;
}

// The entry points, resolved on first use; false when the library is absent or unusable.
bool GetJ2kEntries(J2kEntries& entries)
{
    std::lock_guard<std::mutex> lock(gJ2kLock);
    if (!gJ2kLibrary)
        return false;
    if (gJ2kFirstUse)
    {
        gJ2kFirstUse = false;
        J2kEntries& e = gJ2kEntries;
        // The && chain stops at the first name that is not found. Any missing name, or a version
        // value at or below 0x11ffff, releases the library. After that gJ2kLibrary is null, and
        // every later call fails until LoadJ2kCodec runs again.
        const bool resolved = Resolve(e.mGetVersion, "_J2K_getVersion@0") &&
                              Resolve(e.mOpenCustom, "_J2K_OpenCustom@8") &&
                              Resolve(e.mOpenFile, "_J2K_OpenFile@4") && Resolve(e.mClose, "_J2K_Close@4") &&
                              Resolve(e.mGetInfo, "_J2K_GetInfo@16") &&
                              Resolve(e.mGetResolutionDimensions, "_J2K_GetResolutionDimensions@16") &&
                              Resolve(e.mDecode, "_J2K_Decode@20") &&
                              Resolve(e.mGetLastError, "_J2K_getLastError@0") &&
                              Resolve(e.mGetErrorStr, "_J2K_getErrorStr@4");
        if (!resolved || e.mGetVersion() <= 0x11ffff)
        {
            FreeJ2kCodecLocked();
            return false;
        }
    }
    // Returned as a copy so the caller can use the entries after the lock is released.
    entries = gJ2kEntries;
    return true;
}

// Stream callbacks for mOpenCustom, where userData is the PakFile handed to it. Seeks are always
// absolute from the start of the file.
int SeekPak(void* userData, long offset) { return PakFileSeek(static_cast<PakFile*>(userData), offset, SEEK_SET); }

long ReadPak(void* buffer, long size, void* userData)
{
    if (size <= 0)
        return 0;
    // Reading items of size 1 makes the returned count a byte count. Near the end of the file it
    // can be shorter than size.
    return static_cast<long>(PakFileRead(buffer, 1, static_cast<size_t>(size), static_cast<PakFile*>(userData)));
}

void CloseNothing(void*) {} // the reader closes the file itself

struct J2kImageCloser
{
    Platform::J2kCloseFunc mClose;
    void operator()(Platform::J2kImage* image) const { mClose(image); }
};
} // namespace

bool LoadJ2kCodec()
{
    std::lock_guard<std::mutex> lock(gJ2kLock);
    if (!gJ2kLibrary)
    {
        // A load happens only when no library is held, so repeated calls keep the same one.
        // Resetting gJ2kFirstUse makes the entries resolve again against a newly loaded library.
        gJ2kLibrary = Platform::LoadJ2kLibrary("j2k-codec.dll");
        gJ2kFirstUse = true;
    }
    return gJ2kLibrary != nullptr;
}

void FreeJ2kCodec()
{
    std::lock_guard<std::mutex> lock(gJ2kLock);
    FreeJ2kCodecLocked();
}

bool IsJ2kCodecLoaded()
{
    std::lock_guard<std::mutex> lock(gJ2kLock);
    return gJ2kLibrary != nullptr;
}

ImageLib::Image* ReadJ2kImage(const std::string& fileName)
{
    J2kEntries j2k;
    {
        std::lock_guard<std::mutex> lock(gJ2kLock);
        // This early check returns null without opening the file when no library is loaded.
        if (!gJ2kLibrary)
            return nullptr;
    }
    PakFilePtr file = OpenImageFile(fileName);
    if (!file || !GetJ2kEntries(j2k))
        return nullptr;

    static const Platform::J2kStreamCallbacks Callbacks = {SeekPak, ReadPak, CloseNothing};
    // The handle is declared after file, so it is destroyed first: the codec is closed while the
    // PakFile its callbacks read from still exists.
    std::unique_ptr<Platform::J2kImage, J2kImageCloser> handle(j2k.mOpenCustom(&Callbacks, file.get()),
                                                               J2kImageCloser{j2k.mClose});
    if (!handle)
        return nullptr;
    int width = 0;
    int height = 0;
    int components = 0;
    // GetInfo provides the size, then the dimensions of resolution 0 overwrite width and height.
    // FitsImageLimit rejects an oversized image before any pixels are allocated.
    if (j2k.mGetInfo(handle.get(), &width, &height, &components) != 0 ||
        j2k.mGetResolutionDimensions(handle.get(), 0, &width, &height) != 0 ||
        !ImageLib::FitsImageLimit(width, height))
        return nullptr;
    std::unique_ptr<ImageLib::Image> image(ImageLib::CreateImage(width, height));
    if (!image)
        return nullptr;
    // Four bytes per pixel, rows packed without padding. For a width of 100 the pitch is 400 and
    // the buffer is 400*height bytes.
    const long pitch = static_cast<long>(width) * 4;
    if (j2k.mDecode(handle.get(), image->mBits, pitch * height, "bpp=4,rl=0", pitch) != 0)
        return nullptr;
    // JPEG 2000 images are opaque here: transparency comes only from alpha files.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
        image->mBits[i] |= 0xFF000000u;
    return image.release();
}
} // namespace Lumo
