#include "framework/graphics/SharedImage.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageRegistry.h"

namespace Lumo
{
SharedImage::SharedImage() = default;

SharedImage::~SharedImage() = default;

SharedImageHandle::SharedImageHandle(SharedImage* theSharedImage) : mSharedImage(theSharedImage)
{
    if (mSharedImage)
        ++mSharedImage->mRefCount;
}

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage)
{
    if (mSharedImage)
        ++mSharedImage->mRefCount;
}

SharedImageHandle::~SharedImageHandle() { Release(); }

// The new reference is counted before the old one is released, so assigning a handle to itself
// (or to its own entry) never lets the count touch 0 on the way.
SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other)
{
    return operator=(other.mSharedImage);
}

SharedImageHandle& SharedImageHandle::operator=(SharedImage* theSharedImage)
{
    if (theSharedImage)
        ++theSharedImage->mRefCount;
    Release();
    mSharedImage = theSharedImage;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(MemoryImage* theUnsharedImage)
{
    Release();
    mUnsharedImage = theUnsharedImage;
    return *this;
}

void SharedImageHandle::Release()
{
    mUnsharedImage = nullptr;
    if (mSharedImage)
    {
        // Once the count is 0 a freeing pass on the main thread may delete the entry: nothing
        // of it is read after the drop.
        const auto registry = mSharedImage->mRegistry;
        if (--mSharedImage->mRefCount == 0 && registry)
            registry->SetCleanupSharedImages();
        mSharedImage = nullptr;
    }
}

DDImage* SharedImageHandle::GetDDImage() const { return mSharedImage ? mSharedImage->mImage.get() : nullptr; }

MemoryImage* SharedImageHandle::GetMemoryImage() const
{
    return mUnsharedImage ? mUnsharedImage : GetDDImage();
}

Image* SharedImageHandle::GetImage() const { return GetMemoryImage(); }
} // namespace Lumo
