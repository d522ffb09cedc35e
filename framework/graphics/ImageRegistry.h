#pragma once

#include "framework/graphics/SharedImage.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Lumo
{
class CriticalSection;
class DDImage;
class MemoryImage;
namespace ImageLib
{
class Image;
}

// The application's two image registries: the set of every live MemoryImage, so that derived
// pixel data of all images can be rebuilt or dropped when the display changes, and the map of
// images loaded once by file name and variant and handed out through counted handles. Both are
// guarded by the display lock the registry is given.
class ImageRegistry
{
public:
    // A new decoded image of the file, or null when no reader could read it; the caller owns it.
    using LoadImageFileFunc = std::function<ImageLib::Image*(const std::string& theFileName, bool lookForAlpha)>;
    // A new, empty image on the application's display.
    using CreateImageFunc = std::function<DDImage*()>;

    // Null: every image file fails to load.
    LoadImageFileFunc mLoadImageFile;
    // Null: a DDImage on the process-wide host.
    CreateImageFunc mCreateImage;

    explicit ImageRegistry(CriticalSection& theDisplayLock);
    ImageRegistry(const ImageRegistry&) = delete;
    ImageRegistry& operator=(const ImageRegistry&) = delete;
    // Deletes the remaining shared images whatever their counts.
    ~ImageRegistry();

    void AddMemoryImage(MemoryImage* theImage);
    void RemoveMemoryImage(MemoryImage* theImage);
    bool HasMemoryImage(MemoryImage* theImage);
    size_t GetMemoryImageCount();
    // The live images in set order, as they are now.
    std::vector<MemoryImage*> GetMemoryImages();
    void ReInitImages();
    void DeleteNativeImageData();
    void DeleteExtraImageBuffers();

    // A new image with the file's pixels, or null when the file cannot be loaded. The caller
    // owns it.
    DDImage* GetImage(const std::string& theFileName, bool commitBits);
    // The shared image of the file and variant (letter case ignored), loaded on first request;
    // *isNew tells whether this request created the entry. A request for an entry another thread
    // is still loading waits for that load. Callers must not hold the display lock.
    SharedImageHandle GetSharedImage(const std::string& theFileName, const std::string& theVariant,
                                     bool* isNew = nullptr);
    // Frees the entries no handle refers to any more; called at the end of every update.
    void FreeUnusedSharedImages();
    // At shutdown: every entry goes, whatever its count. Handles left over must not be used.
    void DeleteAllSharedImages();
    void SetCleanupSharedImages() { mCleanupSharedImages = true; }
    size_t GetSharedImageCount();

private:
    using SharedImageKey = std::pair<std::string, std::string>;

    DDImage* CreateImage();

    CriticalSection& mCritSect;
    std::set<MemoryImage*> mMemoryImageSet;
    std::map<SharedImageKey, SharedImage> mSharedImageMap;
    std::atomic<bool> mCleanupSharedImages{false};
    std::mutex mLoadMutex;
    std::condition_variable mLoadDone;
};
} // namespace Lumo
