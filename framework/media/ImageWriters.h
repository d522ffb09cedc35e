#pragma once

#include <string>

namespace Lumo
{
namespace ImageLib
{
class Image;
}

// Writes the image as a PNG on disk (never through the pack layer): 8-bit RGBA, not interlaced,
// rows from the top, each 0xAARRGGBB word stored as R, G, B, A. False when the file cannot be
// created or the writer fails; the file is closed in every case.
bool WritePngImage(const std::string& path, const ImageLib::Image& image);
} // namespace Lumo
