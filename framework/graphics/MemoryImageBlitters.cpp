#include "framework/graphics/MemoryImage.h"

// Stand-ins for the software drawing operations on the 32-bit pixels: until the blitters are
// written they draw nothing and leave the pixels unchanged.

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

void MemoryImage::BltMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, DrawMode,
                            const Rect&, bool)
{
}

void MemoryImage::BltTrianglesTex(Image*, const TriangleVertex (*)[3], int, const Rect&, const Color&,
                                  DrawMode, float, float, bool)
{
}
} // namespace Lumo
