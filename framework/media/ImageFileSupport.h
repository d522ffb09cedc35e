#pragma once

// What the image readers and writers share: an open pack file closed on every path, and the
// rows of an image's pixel words as the codecs take them.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/base/pak/PakFileCalls.h"

namespace Lumo
{
struct PakFileCloser
{
    void operator()(PakFile* file) const { PakFileClose(file); }
};
using PakFilePtr = std::unique_ptr<PakFile, PakFileCloser>;

inline PakFilePtr OpenImageFile(const std::string& fileName) { return PakFilePtr(PakFileOpen(fileName, "rb")); }

// The start of every row: the pixel words are blue, green, red, alpha bytes in memory.
template <typename Byte>
std::vector<Byte*> ImageRows(const uint32_t* bits, size_t width, size_t height)
{
    std::vector<Byte*> rows(height);
    for (size_t y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<Byte*>(const_cast<uint32_t*>(bits + y * width));
    return rows;
}
} // namespace Lumo
