#pragma once

#include "framework/graphics/DecodedImage.h"

#include <cstdint>
#include <string>

namespace Lumo
{
namespace ImageLib
{
// The RGB given to an image found only as an alpha file. Callers set it around one load; it is
// per thread so that loading threads never see each other's colour.
extern thread_local uint32_t AlphaOnlyColor;
} // namespace ImageLib

// Finds the image file by trying ".tga", ".jpg", ".png", ".gif", ".j2k" and ".jp2" in turn (only
// the one matching an extension the name has) in the packs or on disk, and, with lookForAlpha,
// merges the alpha file "_name" or "name_" into it. Null when neither was found; the caller owns
// the image.
ImageLib::Image* LoadImageFile(const std::string& path, bool lookForAlpha);

// The readers: the complete file name in, a new image or null out, never a message.
ImageLib::Image* ReadTgaImage(const std::string& fileName);
ImageLib::Image* ReadJpegImage(const std::string& fileName);
ImageLib::Image* ReadPngImage(const std::string& fileName);
ImageLib::Image* ReadGifImage(const std::string& fileName);
ImageLib::Image* ReadJ2kImage(const std::string& fileName);
} // namespace Lumo
