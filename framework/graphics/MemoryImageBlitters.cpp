#include "framework/graphics/MemoryImage.h"

#include "framework/app/Matrix.h"
#include "framework/rasteriser/RasterizeTriangleList.h"

// The software drawing operations on the 32-bit pixels. The matrix and triangle blits go through
// the triangle rasteriser; the others are stand-ins that draw nothing and leave the pixels
// unchanged until the blitters are written.

namespace Lumo
{
void MemoryImage::FillRect(const Rect&, const Color&, DrawMode) {}

void MemoryImage::ClearRect(const Rect&) {}

void MemoryImage::DrawLine(double, double, double, double, const Color&, DrawMode) {}

void MemoryImage::DrawLineAA(double, double, double, double, const Color&, DrawMode) {}

void MemoryImage::FillScanLinesWithCoverage(const ScanLineSpan*, int, const Color&, DrawMode, const uint8_t*,
                                            int, int, int, int)
{
}

void MemoryImage::Blt(Image*, int, int, const Rect&, const Color&, DrawMode) {}

void MemoryImage::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode) {}

void MemoryImage::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode, double,
                             float, float)
{
}

void MemoryImage::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool) {}

TrianglePixelFormat MemoryImage::GetTriangleFormat() const
{
    return (mForcedAlpha && !mHasAlpha && !mHasTrans) ? TrianglePixelFormat::Rgb888 : TrianglePixelFormat::Argb8888;
}

void MemoryImage::BltMatrix(Image* theImage, float x, float y, const Matrix3& theMatrix, const Rect& theClipRect,
                            const Color& theColor, DrawMode theDrawMode, const Rect& theSrcRect, bool blend)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (!source)
        return;
    source->mUsedAsSource = true;
    // The rasteriser writes wherever the clip lets it: never past this image.
    const Rect clip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltMatrixSoftware(source, x, y, theMatrix, clip, theColor, theDrawMode, theSrcRect, GetBits(),
                      static_cast<uint32_t>(mWidth) * 4, GetTriangleFormat(), blend);
    BitsChanged();
}

void MemoryImage::BltTrianglesTex(Image* theTexture, const TriangleVertex (*theVertices)[3], int theNumTriangles,
                                  const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, float tx,
                                  float ty, bool blend)
{
    MemoryImage* texture = dynamic_cast<MemoryImage*>(theTexture);
    if (theTexture && !texture)
        return;
    if (texture)
        texture->mUsedAsSource = true;
    const Rect clip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltTrianglesSoftware(texture, theVertices, theNumTriangles, clip, theColor, theDrawMode, tx, ty, GetBits(),
                         static_cast<uint32_t>(mWidth) * 4, GetTriangleFormat(), blend);
    BitsChanged();
}

// The source rectangle centred on the matrix's origin as a strip of two triangles.
void MemoryImage::BltMatrixSoftware(MemoryImage* theImage, float x, float y, const Matrix3& theMatrix,
                                    const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                                    const Rect& theSrcRect, void* thePixels, uint32_t thePitch,
                                    TrianglePixelFormat theFormat, bool blend)
{
    if (theImage->mWidth <= 0 || theImage->mHeight <= 0)
        return;
    const float w = static_cast<float>(theSrcRect.mWidth);
    const float h = static_cast<float>(theSrcRect.mHeight);
    const float imageW = static_cast<float>(theImage->mWidth);
    const float imageH = static_cast<float>(theImage->mHeight);
    const float left = static_cast<float>(theSrcRect.mX) / imageW;
    const float right = (static_cast<float>(theSrcRect.mX) + w) / imageW;
    const float top = static_cast<float>(theSrcRect.mY) / imageH;
    const float bottom = (static_cast<float>(theSrcRect.mY) + h) / imageH;
    const float corners[4][4] = {
        {-w / 2, -h / 2, left, top},
        {w / 2, -h / 2, right, top},
        {-w / 2, h / 2, left, bottom},
        {w / 2, h / 2, right, bottom},
    };
    TriangleVertex vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector2 p = theMatrix.TransformPoint(corners[i][0], corners[i][1]);
        vertices[i].mX = p.mX + x - 0.5f;
        vertices[i].mY = p.mY + y - 0.5f;
        vertices[i].mU = corners[i][2];
        vertices[i].mV = corners[i][3];
        vertices[i].mColor = 0xFFFFFFFF;
    }
    RasterizeTriangleList(vertices, 4, theImage, theColor, theDrawMode, theClipRect, thePixels, thePitch, theFormat,
                          blend ? 1 : 0, 0);
}

void MemoryImage::BltTrianglesSoftware(MemoryImage* theTexture, const TriangleVertex (*theVertices)[3],
                                       int theNumTriangles, const Rect& theClipRect, const Color& theColor,
                                       DrawMode theDrawMode, float tx, float ty, void* thePixels, uint32_t thePitch,
                                       TrianglePixelFormat theFormat, bool blend)
{
    for (int t = 0; t < theNumTriangles; ++t)
    {
        TriangleVertex vertices[3];
        bool vertexColor = false;
        for (int k = 0; k < 3; ++k)
        {
            vertices[k] = theVertices[t][k];
            vertices[k].mX += tx;
            vertices[k].mY += ty;
            vertexColor = vertexColor || vertices[k].mColor != 0;
        }
        RasterizeTriangleList(vertices, 3, theTexture, theColor, theDrawMode, theClipRect, thePixels, thePitch,
                              theFormat, blend ? 1 : 0, vertexColor ? 1 : 0);
    }
}
} // namespace Lumo
