#pragma once

// What the PNG and JPEG readers and writers share of libpng and libjpeg. Both libraries report
// errors by a long jump back to the step that called them. These handlers jump without a word; a
// step that installs them holds nothing with a destructor, so a jump skips no clean-up.

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>

namespace Lumo
{
inline void PngJumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void PngIgnoreWarning(png_structp, png_const_charp) {}

// libpng's structures for one read or one write, destroyed with the object.
template <bool Writing>
struct PngStructs
{
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;

    bool Create()
    {
        mPng = Writing ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngJumpOnError, PngIgnoreWarning)
                       : png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngJumpOnError, PngIgnoreWarning);
        mInfo = mPng ? png_create_info_struct(mPng) : nullptr;
        return mInfo != nullptr;
    }
    ~PngStructs()
    {
        if (Writing)
            png_destroy_write_struct(&mPng, &mInfo);
        else
            png_destroy_read_struct(&mPng, &mInfo, nullptr);
    }
};

struct JpegJumpingErrors
{
    jpeg_error_mgr mPub;
    jmp_buf mJump;

    static void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegJumpingErrors*>(cinfo->err)->mJump, 1); }
    static void OutputMessage(j_common_ptr) {}

    // The library's standard error manager, quiet, with an error exit that jumps to mJump.
    jpeg_error_mgr* Install()
    {
        jpeg_std_error(&mPub);
        mPub.error_exit = ErrorExit;
        mPub.output_message = OutputMessage;
        return &mPub;
    }
};
} // namespace Lumo
