#pragma once

#include "framework/base/util/Buffer.h"

#include <algorithm>
#include <cstdint>

namespace GameState
{
// The tagged sections of the rooms' save data, read from damaged files without harm: a tag is
// taken only when all four of its bytes are there (so a reader always moves on), and a count
// never promises more entries than bytes are left.
inline int BytesLeft(const Lumo::Buffer& buffer)
{
    return std::max(0, (buffer.mBitCount - buffer.mReadBit) / 8);
}

inline bool ReadSectionTag(Lumo::Buffer& buffer, int32_t& tag)
{
    if (BytesLeft(buffer) < 4)
        return false;
    tag = buffer.ReadLong();
    return true;
}

inline int32_t ReadSectionCount(Lumo::Buffer& buffer)
{
    const int32_t count = buffer.ReadLong();
    return std::clamp<int32_t>(count, 0, BytesLeft(buffer));
}
} // namespace GameState
