#pragma once

#include <string>

namespace Lumo
{
namespace ImageLib
{
class Image;
}

// The screenshot and image-dump writers. Both write to disk (never through the pack layer) under
// a temporary name, checking every write, and rename the file into place when it is complete: a
// failure returns false and leaves any earlier file of that name as it was.

// 8-bit RGBA, not interlaced, rows from the top, each 0xAARRGGBB word stored as R, G, B, A.
bool WritePngImage(const std::string& path, const ImageLib::Image& image);
// Baseline RGB at quality 80; the alpha is dropped.
bool WriteJpegImage(const std::string& path, const ImageLib::Image& image);
} // namespace Lumo
