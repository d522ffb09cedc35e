/*
 * Answers what sprite code asks of the application (screen size, shared images, image file
 * loading, 3D acceleration) from the global display settings and media host, and gives fixed
 * fallbacks when either global is null. The alpha-only colour guard writes straight into the image
 * library's global, so it affects every loader in the process while it lives.
 */
#include "animation/SpriteServices.h"

#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/DisplaySettings.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/media/ImageLib.h"
#include "framework/media/MediaHost.h"

namespace LumoAnimation
{
ScreenSize GetScreenSize()
{
    Lumo::DisplaySettings* settings = Lumo::gDisplaySettings;
    if (settings == nullptr)
        return ScreenSize{1024, 768};
    return ScreenSize{settings->GetDrawWidth(), settings->GetDrawHeight()};
}

Lumo::SharedImageHandle GetSpriteSharedImage(const std::string& fileName, const std::string& variant, bool* isNew)
{
    // Cleared first so a caller sees false whenever no host is there to answer; the host may set
    // it again.
    if (isNew)
        *isNew = false;
    Lumo::MediaHost* host = Lumo::gMediaHost;
    if (host == nullptr)
        return Lumo::SharedImageHandle();
    return host->GetSharedImage(fileName, variant, isNew);
}

std::unique_ptr<Lumo::ImageLib::Image> LoadSpriteImageFile(const std::string& fileName, bool lookForAlpha)
{
    Lumo::MediaHost* host = Lumo::gMediaHost;
    if (host == nullptr)
        return nullptr;
    // The registry's loader is a function object that may be empty, in which case nothing loads.
    const Lumo::ImageRegistry::LoadImageFileFunc& load = host->GetImageRegistry().mLoadImageFile;
    if (!load)
        return nullptr;
    // The loader's raw pointer result is wrapped here, so the caller owns the image; a null result
    // stays null.
    return std::unique_ptr<Lumo::ImageLib::Image>(load(fileName, lookForAlpha));
}

std::string FileReadingKey(const std::string& fileName)
{
    // Backslashes become slashes before the full path is taken and lower-cased, so "Data\\Foo.XML"
    // and "data/foo.xml" give the same key.
    std::string key = fileName;
    for (char& c : key)
    {
        if (c == '\\')
            c = '/';
    }
    return Lumo::ToLowerCase(Lumo::GetFullPath(key));
}

bool IsSprite3DAccelerated()
{
    Lumo::MediaHost* host = Lumo::gMediaHost;
    return host != nullptr && host->Is3DAccelerated();
}

// The image library's process-wide alpha-only colour joins here once image files are read by it;
// until then no loader looks at it.
ScopedAlphaOnlyColor::ScopedAlphaOnlyColor(int color)
{
    // Only the low 24 bits are kept: 0x12345678 becomes 0x345678.
    Lumo::ImageLib::AlphaOnlyColor = static_cast<uint32_t>(color) & 0xFFFFFF;
}

ScopedAlphaOnlyColor::~ScopedAlphaOnlyColor()
{
    Lumo::ImageLib::AlphaOnlyColor = 0xFFFFFF;
}
} // namespace LumoAnimation
