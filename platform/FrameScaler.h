#pragma once

#include "platform/PixelRect.h"

#include <cstdint>
#include <vector>

// Putting a frame into a window without a GPU: which parts of a frame differ from the frame shown
// before, and a smooth (bilinear) scaler of 0x00RRGGBB pixels that can redo any part of the
// scaled picture on its own, so that only what changed is scaled and sent to the screen.
namespace Platform
{
class FrameScaler
{
public:
    // The picture is sourceWidth x sourceHeight and is shown destWidth x destHeight.
    void SetGeometry(int sourceWidth, int sourceHeight, int destWidth, int destHeight);
    bool IsIdentity() const { return mSourceWidth == mDestWidth && mSourceHeight == mDestHeight; }
    int DestWidth() const { return mDestWidth; }
    int DestHeight() const { return mDestHeight; }

    // The part of the scaled picture that pixels of the source part reach (clipped to it).
    PixelRect DestOf(const PixelRect& sourcePart) const;
    // Writes the part of the scaled picture (in its own coordinates) at dest, whose pixel (0, 0)
    // is the picture's (0, 0); pitches in pixels.
    void Scale(const uint32_t* source, int sourcePitch, uint32_t* dest, int destPitch, const PixelRect& part) const;

private:
    struct Tap
    {
        int mFirst;   // source index
        int mSecond;  // the next source index (the same at the edge)
        uint32_t mWeight;  // of the second, 0 to 256
    };
    static std::vector<Tap> Taps(int source, int dest);

    int mSourceWidth = 0, mSourceHeight = 0;
    int mDestWidth = 0, mDestHeight = 0;
    std::vector<Tap> mColumns;
    std::vector<Tap> mRows;
};

// The parts of two frames of width x height pixels (bytesPerPixel 2 or 4, rows pitch bytes
// apart) that differ, as a few rectangles covering every changed pixel; empty when the frames
// are the same.
std::vector<PixelRect> ChangedRects(const uint8_t* before, const uint8_t* after, int width, int height, int pitch,
                                    int bytesPerPixel);
} // namespace Platform
