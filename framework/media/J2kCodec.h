#pragma once

namespace Lumo
{
// The JPEG 2000 codec is loaded when the application is constructed and released at the end
// of its Shutdown. Both are safe to call more than once.
bool LoadJ2kCodec();
void FreeJ2kCodec();
bool IsJ2kCodecLoaded();
} // namespace Lumo
