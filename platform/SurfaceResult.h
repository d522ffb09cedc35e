#pragma once

#include <cstdint>

// Result codes of the surface and display calls in the original system's numbering (negative
// 32-bit values are failures), so callers can keep reporting them by their names.
namespace Platform
{
using Result = int32_t;

constexpr Result MakeDisplayResult(uint32_t code) { return static_cast<Result>(0x88760000u | code); }

constexpr Result DD_OK = 0;
constexpr Result DDERR_GENERIC = static_cast<Result>(0x80004005u);
constexpr Result DDERR_UNSUPPORTED = static_cast<Result>(0x80004001u);
constexpr Result DDERR_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
constexpr Result DDERR_INVALIDPARAMS = static_cast<Result>(0x80070057u);
constexpr Result DDERR_NOTINITIALIZED = static_cast<Result>(0x800401F0u);
constexpr Result DDERR_INVALIDMODE = MakeDisplayResult(120);
constexpr Result DDERR_INVALIDOBJECT = MakeDisplayResult(130);
constexpr Result DDERR_INVALIDPIXELFORMAT = MakeDisplayResult(145);
constexpr Result DDERR_INVALIDRECT = MakeDisplayResult(150);
constexpr Result DDERR_NOCOLORKEY = MakeDisplayResult(215);
constexpr Result DDERR_NOEXCLUSIVEMODE = MakeDisplayResult(225);
constexpr Result DDERR_NOTFOUND = MakeDisplayResult(255);
constexpr Result DDERR_OUTOFVIDEOMEMORY = MakeDisplayResult(380);
constexpr Result DDERR_SURFACEBUSY = MakeDisplayResult(430);
constexpr Result DDERR_SURFACELOST = MakeDisplayResult(450);
constexpr Result DDERR_TOOBIGSIZE = MakeDisplayResult(480);
constexpr Result DDERR_UNSUPPORTEDFORMAT = MakeDisplayResult(510);
constexpr Result DDERR_WASSTILLDRAWING = MakeDisplayResult(540);
constexpr Result DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDisplayResult(564);
constexpr Result DDERR_NOTFLIPPABLE = MakeDisplayResult(582);
constexpr Result DDERR_NOTLOCKED = MakeDisplayResult(584);
constexpr Result DDERR_WRONGMODE = MakeDisplayResult(587);
constexpr Result DDERR_UNSUPPORTEDMODE = MakeDisplayResult(590);

inline bool Failed(Result result) { return result < 0; }

// The name of a DirectDraw result ("DD_OK", "DDERR_SURFACELOST", ...), or null when the code is
// not one of them. The general codes shared with other interfaces get their DirectDraw names
// (0x80004005 "DDERR_GENERIC", 0x8007000E "DDERR_OUTOFMEMORY", ...).
const char* SurfaceResultName(Result result);
} // namespace Platform
