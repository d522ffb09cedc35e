#pragma once

#include "framework/base/util/Buffer.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace GameState
{
// The tagged sections of the rooms' save data, read from damaged files without harm: a tag is
// taken only when all four of its bytes are there (so a reader always moves on), a count never
// promises more entries than bytes are left, and a string cut short ends the reading.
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
// A 16-bit length and its bytes; false (the rest consumed) when they are not all there or the
// length is one the writer never writes.
inline bool ReadSectionString(Lumo::Buffer& buffer, std::string& text)
{
    const int length = BytesLeft(buffer) < 2 ? -1 : buffer.ReadShort();
    if (length < 0 || length > BytesLeft(buffer))
    {
        buffer.mReadBit = buffer.mBitCount;
        return false;
    }
    text.assign(static_cast<size_t>(length), '\0');
    buffer.ReadBytes(text.data(), length);
    return true;
}
} // namespace GameState
