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
