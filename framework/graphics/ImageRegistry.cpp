/*
 * Keeps the set of live memory images and the map of shared images, both under the display lock it
 * is given. GetSharedImage creates the map entry under that lock and then loads the image outside
 * it. Other requests for the same key wait on mLoadMutex and mLoadDone until the entry's mLoading
 * clears. FreeUnusedSharedImages erases unreferenced entries only after SetCleanupSharedImages has
 * asked for a pass. The callbacks mLoadImageFile and mCreateImage decide how files are decoded and
 * images are made.
 */
#include "framework/graphics/ImageRegistry.h"

#include "framework/base/util/CriticalSection.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DecodedImage.h"

#include <memory>

namespace Lumo
{
namespace
{
// Only ASCII a to z change, so keys match whatever the letter case; other bytes stay as they are.
std::string UpperCase(const std::string& theString)
{
    std::string result = theString;
    for (char& c : result)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}
} // namespace

// The lock is held by reference and must outlive the registry.
ImageRegistry::ImageRegistry(CriticalSection& theDisplayLock) : mCritSect(theDisplayLock) {}

ImageRegistry::~ImageRegistry() { DeleteAllSharedImages(); }

void ImageRegistry::AddMemoryImage(MemoryImage* theImage)
{
    CriticalSectionLock lock(mCritSect);
    mMemoryImageSet.insert(theImage);
}

void ImageRegistry::RemoveMemoryImage(MemoryImage* theImage)
{
    CriticalSectionLock lock(mCritSect);
    mMemoryImageSet.erase(theImage);
}

bool ImageRegistry::HasMemoryImage(MemoryImage* theImage)
{
    CriticalSectionLock lock(mCritSect);
    return mMemoryImageSet.count(theImage) != 0;
}

size_t ImageRegistry::GetMemoryImageCount()
{
    CriticalSectionLock lock(mCritSect);
    return mMemoryImageSet.size();
}

std::vector<MemoryImage*> ImageRegistry::GetMemoryImages()
{
    CriticalSectionLock lock(mCritSect);
    // A copy, so the caller can walk it without holding the lock.
    return std::vector<MemoryImage*>(mMemoryImageSet.begin(), mMemoryImageSet.end());
}

// The loading thread may add images at any time, so the walks hold the lock as well.
void ImageRegistry::ReInitImages()
{
    CriticalSectionLock lock(mCritSect);
    for (MemoryImage* image : mMemoryImageSet)
        image->ReInit();
}

void ImageRegistry::DeleteNativeImageData()
{
    CriticalSectionLock lock(mCritSect);
    for (MemoryImage* image : mMemoryImageSet)
        image->DeleteNativeData();
}

void ImageRegistry::DeleteExtraImageBuffers()
{
    CriticalSectionLock lock(mCritSect);
    for (MemoryImage* image : mMemoryImageSet)
        image->DeleteExtraBuffers();
}

// Falls back to a plain DDImage when no factory is set.
DDImage* ImageRegistry::CreateImage() { return mCreateImage ? mCreateImage() : new DDImage(); }

DDImage* ImageRegistry::GetImage(const std::string& theFileName, bool commitBits)
{
    if (!mLoadImageFile)
        return nullptr;
    // The decoded image is freed when this returns; true asks the reader to look for alpha.
    std::unique_ptr<ImageLib::Image> decoded(mLoadImageFile(theFileName, true));
    if (!decoded)
        return nullptr;
    DDImage* image = CreateImage();
    image->mPath = theFileName;
    // With commitBits false the alpha flags are left stale, to be worked out when first needed.
    image->SetBits(decoded->mBits, decoded->mWidth, decoded->mHeight, commitBits);
    return image;
}

SharedImageHandle ImageRegistry::GetSharedImage(const std::string& theFileName, const std::string& theVariant,
                                                bool* isNew)
{
    SharedImageKey key(UpperCase(theFileName), UpperCase(theVariant));
    SharedImageHandle handle;
    SharedImage* entry = nullptr;
    bool inserted = false;
    {
        CriticalSectionLock lock(mCritSect);
        // try_emplace builds a default entry only when the key is missing. Map nodes do not move,
        // so entry stays valid until that key is erased.
        auto found = mSharedImageMap.try_emplace(key);
        entry = &found.first->second;
        inserted = found.second;
        if (inserted)
        {
            // mLoading is set under mLoadMutex, the mutex the waiters' predicate reads it under.
            std::lock_guard<std::mutex> loadLock(mLoadMutex);
            entry->mRegistry = this;
            entry->mLoading = true;
        }
        handle = entry;
    }
    if (isNew)
        *isNew = inserted;

    if (!inserted)
    {
        // Waits without the display lock: creating an image may register it with the host, which
        // takes that lock.
        std::unique_lock<std::mutex> loadLock(mLoadMutex);
        mLoadDone.wait(loadLock, [entry] { return !entry->mLoading; });
        return handle;
    }

    // Loaded outside the display lock; whatever happens, the entry is published and the waiters
    // are woken, with a null image when the load failed.
    std::unique_ptr<DDImage> image;
    // Its destructor runs on every way out of this function, exceptions included, so waiters are
    // always released.
    struct Publish
    {
        ImageRegistry* mRegistry;
        SharedImage* mEntry;
        std::unique_ptr<DDImage>& mImage;
        ~Publish()
        {
            {
                std::lock_guard<std::mutex> loadLock(mRegistry->mLoadMutex);
                mEntry->mImage = std::move(mImage);
                mEntry->mLoading = false;
            }
            // Waiters are woken after mLoadMutex is released.
            mRegistry->mLoadDone.notify_all();
        }
    } publish{this, entry, image};

    // A name starting with '!' gets an empty image instead of a file read.
    if (!theFileName.empty() && theFileName[0] == '!')
        image.reset(CreateImage()); // supplied by the program: empty until it draws into it
    else
        image.reset(GetImage(theFileName, false));
    return handle;
}

void ImageRegistry::FreeUnusedSharedImages()
{
    CriticalSectionLock lock(mCritSect);
    // Cleared before the pass, so a count that drops to 0 meanwhile asks for the next pass.
    if (!mCleanupSharedImages.exchange(false))
        return;
    for (auto it = mSharedImageMap.begin(); it != mSharedImageMap.end();)
    {
        // erase returns the next iterator, so the walk goes on past the removed entry.
        if (it->second.mRefCount == 0)
            it = mSharedImageMap.erase(it);
        else
            ++it;
    }
}

void ImageRegistry::DeleteAllSharedImages()
{
    CriticalSectionLock lock(mCritSect);
    mSharedImageMap.clear();
    // With the map empty, a pending cleanup request has nothing left to do.
    mCleanupSharedImages = false;
}

size_t ImageRegistry::GetSharedImageCount()
{
    CriticalSectionLock lock(mCritSect);
    return mSharedImageMap.size();
}
} // namespace Lumo
