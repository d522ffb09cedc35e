#pragma once

#include <cstdint>

namespace Lumo
{
// What the triangle rasteriser needs of a texture image. Images implement it; the names differ
// from the image's own accessors so that an image can implement it directly.
class TriangleTextureView
{
public:
    virtual ~TriangleTextureView() = default;

    virtual int GetTextureWidth() const = 0;
    virtual int GetTextureHeight() const = 0;
    // Brings the two alpha flags up to date; called before they are read.
    virtual void UpdateTextureAlphaFlags() = 0;
    // Some pixel has an alpha strictly between 0 and 255.
    virtual bool TextureHasAlpha() const = 0;
    // Some pixel has alpha 0.
    virtual bool TextureHasTrans() const = 0;
    // width x height 0xAARRGGBB words, row after row without gaps, made on first use. The
    // texture keeps them; fetched only for triangles that survive clipping.
    virtual const uint32_t* GetTextureBits() = 0;
};
} // namespace Lumo
