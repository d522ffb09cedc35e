#pragma once

#include "framework/graphics/MemoryImage.h"

#include <cstddef>
#include <cstdint>
#include <typeinfo>

// How the blitters read a source image: its 32-bit pixels, or its palette form entry by entry
// without building the 32-bit pixels. Both index pixels as row * width + column.
namespace Lumo
{
struct DirectPixels
{
    const uint32_t* mBits;
    uint32_t operator[](size_t i) const { return mBits[i]; }
};

struct PalettePixels
{
    const uint8_t* mIndices;
    const uint32_t* mTable;
    uint32_t operator[](size_t i) const { return mTable[mIndices[i]]; }
};

// theImage as a memory image, or null: the answer of dynamic_cast, without its search of the
// class tree for the plain memory images most blits draw, which costs a small blit a tenth.
inline MemoryImage* AsMemoryImage(Image* theImage)
{
    if (theImage && typeid(*theImage) == typeid(MemoryImage))
        return static_cast<MemoryImage*>(theImage);
    return dynamic_cast<MemoryImage*>(theImage);
}

// Calls theDraw with the view that reads theImage in the form it holds now.
template <typename Draw>
void WithSourcePixels(MemoryImage* theImage, Draw&& theDraw)
{
    if (theImage->mPalette && theImage->mPaletteIndices)
        theDraw(PalettePixels{theImage->mPaletteIndices.get(), theImage->mPalette.get()});
    else
        theDraw(DirectPixels{theImage->GetBits()});
}
} // namespace Lumo
