#pragma once

#include <cstdint>

// The JPEG 2000 codec library, loaded at run time by name and used through entry points looked
// up by their exported names, as the game expects of it. OpenJPEG does the decoding.
//
// Exported names and what they take (every result code is 0 on success):
//   "_J2K_getVersion@0"                  J2kGetVersionFunc
//   "_J2K_OpenCustom@8"                  J2kOpenCustomFunc
//   "_J2K_OpenFile@4"                    J2kOpenFileFunc
//   "_J2K_Close@4"                       J2kCloseFunc
//   "_J2K_GetInfo@16"                    J2kGetInfoFunc
//   "_J2K_GetResolutionDimensions@16"    J2kGetResolutionDimensionsFunc
//   "_J2K_Decode@20"                     J2kDecodeFunc
//   "_J2K_getLastError@0"                J2kGetLastErrorFunc
//   "_J2K_getErrorStr@4"                 J2kGetErrorStrFunc
namespace Platform
{
// The source of a custom stream, called with the user data given to the open call. Seek goes to
// an offset from the start (0 on success); read returns the number of bytes it delivered.
struct J2kStreamCallbacks
{
    int (*mSeek)(void* userData, long offset);
    long (*mRead)(void* buffer, long size, void* userData);
    void (*mClose)(void* userData);
};

// An open image: a code stream (FF 4F FF 51) or a JP2 file, told by its signature.
struct J2kImage;

using J2kGetVersionFunc = int (*)();
using J2kOpenCustomFunc = J2kImage* (*)(const J2kStreamCallbacks* callbacks, void* userData);
using J2kOpenFileFunc = J2kImage* (*)(const char* path);
using J2kCloseFunc = void (*)(J2kImage* image);
// Full-size width, height and number of components.
using J2kGetInfoFunc = int (*)(J2kImage* image, int* width, int* height, int* components);
// Size at a resolution level (0 full size, each level halves, rounding up).
using J2kGetResolutionDimensionsFunc = int (*)(J2kImage* image, int level, int* width, int* height);
// Decodes into the buffer; options "bpp=4" (blue, green, red, alpha bytes; the only depth) and
// "rl=N" (resolution level), separated by commas; pitch is the byte distance between rows.
using J2kDecodeFunc = int (*)(J2kImage* image, void* buffer, long size, const char* options, long pitch);
using J2kGetLastErrorFunc = int (*)();
using J2kGetErrorStrFunc = const char* (*)(int code);

// The codec reports this version: above 0x11ffff, as the game requires.
constexpr int J2kCodecVersion = 0x120000;

struct J2kLibrary;

// Loads the library by its file name ("j2k-codec.dll"); null when it is absent.
J2kLibrary* LoadJ2kLibrary(const char* name);
void FreeJ2kLibrary(J2kLibrary* library);
// The entry point of that name, or null.
void* FindJ2kEntry(J2kLibrary* library, const char* name);

// What tests make of the library: absent, reporting another version, or missing one entry.
struct J2kLibraryFake
{
    bool mAbsent = false;
    int mVersion = J2kCodecVersion;
    const char* mMissingEntry = nullptr;
};
void SetJ2kLibraryFake(const J2kLibraryFake& fake);

// Writes 0xAARRGGBB pixels, rows from the top, as a lossless four-component code stream; for the
// tools that make sample data. False when the file cannot be written.
bool WriteJ2kFile(const char* path, const uint32_t* pixels, int width, int height);
} // namespace Platform
