#pragma once

#include "tools/MovieWriter.h"

#include <cstdint>
#include <vector>

// Movie files written by the tests: the header of a movie with its frame rectangle, rate and
// count, as plain ("FWS") or compressed ("CWS") bytes, followed by a few filler bytes.
namespace MovieTest
{
using MovieWriter::BitWriter;

inline std::vector<uint8_t> MovieFile(bool compressed, int widthPx, int heightPx, int rate256, int frames,
                                      int rectBits = 16)
{
    BitWriter rect;
    rect.Put(static_cast<uint32_t>(rectBits), 5);
    for (int value : {0, widthPx * 20, 0, heightPx * 20})
        rect.Put(static_cast<uint32_t>(value), rectBits);
    std::vector<uint8_t> body = rect.mBytes;
    for (int value : {rate256, frames})
    {
        body.push_back(static_cast<uint8_t>(value & 0xFF));
        body.push_back(static_cast<uint8_t>(value >> 8));
    }
    body.insert(body.end(), {0x40, 0x00, 0x00, 0x00});  // an end tag's worth of filler

    return MovieWriter::FileOf(body, compressed, 6);
}
} // namespace MovieTest
