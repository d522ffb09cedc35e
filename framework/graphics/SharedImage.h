#pragma once

#include <atomic>
#include <memory>

namespace Lumo
{
class DDImage;
class Image;
class ImageRegistry;
class MemoryImage;

// One entry of the shared-image map: an image loaded once and counted by the handles that refer
// to it. The registry frees it at the first update after the count dropped to 0.
class SharedImage
{
public:
    std::unique_ptr<DDImage> mImage; // null when loading failed
    // Changed by handles on the loading thread and the main thread without a lock.
    std::atomic<int> mRefCount{0};
    // The registry told when the count drops to 0.
    ImageRegistry* mRegistry = nullptr;
    // Set while the thread that inserted the entry loads the image; guarded by the registry's
    // load mutex.
    bool mLoading = false;

    SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
    ~SharedImage();
};

// A counted reference to a shared entry, or an uncounted one to an image given directly (fonts
// hold the images they build this way). A value type; the image itself is never deleted here.
class SharedImageHandle
{
public:
    SharedImage* mSharedImage = nullptr;
    MemoryImage* mUnsharedImage = nullptr;

    SharedImageHandle() = default;
    // Null leaves the handle empty.
    explicit SharedImageHandle(SharedImage* theSharedImage);
    SharedImageHandle(const SharedImageHandle& other);
    ~SharedImageHandle();

    // Takes the other's entry only: an unshared image is not carried over.
    SharedImageHandle& operator=(const SharedImageHandle& other);
    SharedImageHandle& operator=(SharedImage* theSharedImage);
    SharedImageHandle& operator=(MemoryImage* theUnsharedImage);

    void Release();

    DDImage* GetDDImage() const;
    MemoryImage* GetMemoryImage() const;
    Image* GetImage() const;
};
} // namespace Lumo
