#pragma once

#include "framework/graphics/SharedImage.h"

#include <memory>
#include <string>

namespace Lumo
{
namespace ImageLib
{
class Image;
}
} // namespace Lumo

namespace LumoAnimation
{
// What sprites need of the application: its screen size, its shared images and its image file
// loader. Without an application (tools, benchmarks) the screen is the game's 1024 x 768 and no
// image loads.
struct ScreenSize
{
    int mWidth;
    int mHeight;
};
ScreenSize GetScreenSize();
Lumo::SharedImageHandle GetSpriteSharedImage(const std::string& fileName, const std::string& variant,
                                             bool* isNew);
std::unique_ptr<Lumo::ImageLib::Image> LoadSpriteImageFile(const std::string& fileName, bool lookForAlpha);
bool IsSprite3DAccelerated();
// One spelling per file, so that a file reached again through its own references is known
// whatever case or separators name it.
std::string FileReadingKey(const std::string& fileName);

// Sets the colour an alpha-only image file takes for the life of the object, white again after.
class ScopedAlphaOnlyColor
{
public:
    explicit ScopedAlphaOnlyColor(int color);
    ~ScopedAlphaOnlyColor();
    ScopedAlphaOnlyColor(const ScopedAlphaOnlyColor&) = delete;
    ScopedAlphaOnlyColor& operator=(const ScopedAlphaOnlyColor&) = delete;
};
} // namespace LumoAnimation
