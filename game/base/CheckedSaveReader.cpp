/*
 * Checked reads over a save buffer: each read compares the whole bytes left with what its value
 * needs and touches the buffer only when they suffice, so a false answer means short or damaged
 * data.
 */
#include "game/base/CheckedSaveReader.h"

#include "framework/base/util/Buffer.h"
#include "framework/base/util/FileUtils.h"

#include <utility>

namespace GameState
{
int CheckedSaveReader::BytesLeft() const
{
    // A position outside the data leaves nothing; partial bytes drop, so 36 unread bits make 4.
    if (mBuffer.mReadBit < 0 || mBuffer.mReadBit >= mBuffer.mBitCount)
        return 0;
    return (mBuffer.mBitCount - mBuffer.mReadBit) / 8;
}

bool CheckedSaveReader::Long(int32_t& value)
{
    if (BytesLeft() < 4)
        return false;
    value = mBuffer.ReadLong();
    return true;
}

bool CheckedSaveReader::SkipLong()
{
    int32_t value = 0;
    return Long(value);
}

bool CheckedSaveReader::SkipByte()
{
    if (BytesLeft() < 1)
        return false;
    mBuffer.ReadByte();
    return true;
}

bool CheckedSaveReader::String(std::string* text)
{
    if (BytesLeft() < 2)
        return false;
    const int length = mBuffer.ReadShort();
    if (length < 0 || length > BytesLeft())
        return false;
    std::string read(static_cast<size_t>(length), '\0');
    if (length > 0)
        mBuffer.ReadBytes(&read[0], length);
    if (text)
        *text = std::move(read);
    return true;
}

bool CheckedSaveReader::DataPath()
{
    std::string path;
    return String(&path) && (path.empty() || Lumo::IsContainedPath(path));
}

bool CheckedSaveReader::Count(int32_t& count, int minBytes)
{
    // The product is taken in 64 bits, since 100000000 records of 40 bytes would overflow an int.
    return Long(count) && count >= 0 && static_cast<int64_t>(count) * minBytes <= BytesLeft();
}
} // namespace GameState
