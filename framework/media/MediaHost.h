#pragma once

#include "framework/graphics/ImageHost.h"
#include "framework/graphics/SharedImage.h"

#include <atomic>
#include <string>

namespace Lumo
{
class Buffer;
class DDImage;
class ImageRegistry;
class SoundManager;

// What fonts, resources and scripts need of the application beyond the image host: whole files
// read through the demo stream (scripts beside it), its shared and display images, its sound
// manager and its error popups. The application implements it.
class MediaHost : public ImageHost
{
public:
    // Reads the whole file through the pack layer and, unless noDemo, the demo stream.
    virtual bool ReadBufferFromFile(const std::string& fileName, Buffer* buffer, bool noDemo = false) = 0;
    // Reads a script through the pack layer: its text never comes from a demo.
    virtual bool ReadScriptFile(const std::string& fileName, Buffer* buffer) = 0;
    // The registry of the shared images and the image file loader.
    virtual ImageRegistry& GetImageRegistry() = 0;
    virtual SharedImageHandle GetSharedImage(const std::string& theFileName, const std::string& theVariant = "",
                                             bool* isNew = nullptr) = 0;
    // A new display image with the file's pixels, or null; the caller owns it.
    virtual DDImage* GetImage(const std::string& theFileName, bool commitBits = true) = 0;
    virtual SoundManager* GetSoundManager() = 0;
    virtual void Popup(const std::string& text) = 0;
};

// The host of the process's application while it lives; null in tools and tests without one.
extern std::atomic<MediaHost*> gMediaHost;
} // namespace Lumo
