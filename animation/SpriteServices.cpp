#include "animation/SpriteServices.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/media/ImageLib.h"

namespace LumoAnimation
{
ScreenSize GetScreenSize()
{
    if (Lumo::gLumoApp == nullptr)
        return ScreenSize{1024, 768};
    return ScreenSize{Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight};
}

Lumo::SharedImageHandle GetSpriteSharedImage(const std::string& fileName, const std::string& variant, bool* isNew)
{
    if (isNew)
        *isNew = false;
    if (Lumo::gLumoApp == nullptr)
        return Lumo::SharedImageHandle();
    return Lumo::gLumoApp->GetSharedImage(fileName, variant, isNew);
}

std::unique_ptr<Lumo::ImageLib::Image> LoadSpriteImageFile(const std::string& fileName, bool lookForAlpha)
{
    if (Lumo::gLumoApp == nullptr)
        return nullptr;
    const Lumo::ImageRegistry::LoadImageFileFunc& load = Lumo::gLumoApp->GetImageRegistry().mLoadImageFile;
    if (!load)
        return nullptr;
    return std::unique_ptr<Lumo::ImageLib::Image>(load(fileName, lookForAlpha));
}

std::string FileReadingKey(const std::string& fileName)
{
    std::string key = fileName;
    for (char& c : key)
    {
        if (c == '\\')
            c = '/';
    }
    return Lumo::ToLowerCase(Lumo::GetFullPath(key));
}

bool IsSprite3DAccelerated() { return Lumo::gLumoApp != nullptr && Lumo::gLumoApp->Is3DAccelerated(); }

// The image library's process-wide alpha-only colour joins here once image files are read by it;
// until then no loader looks at it.
ScopedAlphaOnlyColor::ScopedAlphaOnlyColor(int color)
{
    Lumo::ImageLib::AlphaOnlyColor = static_cast<uint32_t>(color) & 0xFFFFFF;
}

ScopedAlphaOnlyColor::~ScopedAlphaOnlyColor()
{
    Lumo::ImageLib::AlphaOnlyColor = 0xFFFFFF;
}
} // namespace LumoAnimation
