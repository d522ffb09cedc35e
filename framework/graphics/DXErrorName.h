#pragma once

#include <cstdint>
#include <string>

namespace Lumo
{
// The name of a display, 3D or sound result code ("DDERR_SURFACELOST", "D3DERR_SCENE_IN_SCENE",
// "DSERR_BUFFERLOST", ...), or the code in lower-case hexadecimal when it has no name here.
std::string DXErrorName(int32_t theResult);
} // namespace Lumo
