#pragma once

#include "framework/graphics/MemoryImage.h"

namespace Lumo
{
// The image that can live in a display surface. Until the display surfaces exist it is a plain
// MemoryImage that is never the 3D screen.
class DDImage : public MemoryImage
{
public:
    DDImage();
    explicit DDImage(ImageHost* theApp);
    DDImage(const DDImage& other) = default;
    ~DDImage() override;

    bool Is3DScreen() const;
    // True when theImage is a DDImage that is the display's 3D screen.
    static bool Is3DScreenImage(const Image* theImage);
};
} // namespace Lumo
