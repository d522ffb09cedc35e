#pragma once

#include <atomic>
#include <cstdint>

namespace Lumo
{
class MemoryImage;
class NativeDisplay;

// What every MemoryImage needs of the application that owns it: the registration in its image set
// and the display and renderer services the pixel forms depend on. The application implements it.
class ImageHost
{
public:
    virtual ~ImageHost() = default;

    // Under the display lock; RemoveMemoryImage also drops the image's texture data.
    virtual void AddMemoryImage(MemoryImage* theImage) = 0;
    virtual void RemoveMemoryImage(MemoryImage* theImage) = 0;
    // The renderer drops the texture data it built for the image.
    virtual void RemoveTextureData(MemoryImage* theImage) = 0;
    // The renderer reads its texture of the image back into theBits; false when it cannot (its
    // texture is of another change count, or a lock failed).
    virtual bool RecoverBits(MemoryImage* theImage, uint32_t* theBits) = 0;
    virtual bool Is3DAccelerated() const = 0;
    // The display whose pixel format the native data is built in; null before there is one.
    virtual NativeDisplay* GetNativeDisplay() = 0;
};

// The process-wide host that images made without one use; the application sets it while it lives.
// Null leaves images unregistered (tools and tests without an application).
extern std::atomic<ImageHost*> gImageHost;
} // namespace Lumo
