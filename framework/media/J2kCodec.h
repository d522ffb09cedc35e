#pragma once

namespace Lumo
{
// The JPEG 2000 codec library is loaded when the application is constructed and released at the
// end of its Shutdown; both are safe to call more than once. Its entry points are looked up on
// the first JPEG 2000 load after a load of the library; a library that turns out unusable then
// is released, and JPEG 2000 files fail to load from then on.
bool LoadJ2kCodec();
void FreeJ2kCodec();
bool IsJ2kCodecLoaded();
} // namespace Lumo
