#pragma once

#include <cstdint>
#include <string>

namespace Lumo
{
class Buffer;
}

namespace GameState
{
// Walks save data only as far as its bytes go: every read says whether the value was there
// whole, so a checker never takes the zeros read past the end for data. Little-endian longs and
// strings of a 16-bit length, as the buffer writes them.
class CheckedSaveReader
{
public:
    explicit CheckedSaveReader(Lumo::Buffer& buffer) : mBuffer(buffer) {}

    int BytesLeft() const;
    bool AtEnd() const { return BytesLeft() == 0; }
    bool Long(int32_t& value);
    bool SkipLong();
    bool SkipByte();
    // A negative length, or one past the end, is damage.
    bool String(std::string* text = nullptr);
    // A string naming a data file: empty, or a path that stays inside the data folder. A save
    // is data, and never names a file anywhere else.
    bool DataPath();
    // A record count that the bytes left can hold, each record at least minBytes long.
    bool Count(int32_t& count, int minBytes);

private:
    Lumo::Buffer& mBuffer;
};
} // namespace GameState
