// The first image of a GIF87a or GIF89a file, decoded by our own LZW decoder.
#include "framework/media/ImageFileSupport.h"
#include "framework/media/ImageLib.h"

#include <cstring>
#include <memory>

namespace Lumo
{
namespace
{
constexpr int MaxCodes = 4096;
constexpr int StackSize = MaxCodes + 1;
// Larger minimum code sizes would put the first codes past the end of the tables.
constexpr int MaxMinimumCodeSize = 11;

class GifDecoder
{
public:
    explicit GifDecoder(PakFile* file) : mFile(file) {}

    ImageLib::Image* Read();

private:
    int ReadByte()
    {
        uint8_t byte;
        return PakFileRead(&byte, 1, 1, mFile) == 1 ? byte : -1;
    }
    int ReadWord()
    {
        const int low = ReadByte();
        const int high = ReadByte();
        return low < 0 || high < 0 ? -1 : low | high << 8;
    }
    // One data sub-block into mBlock; its length, 0 at a terminator or the end of the file.
    int ReadSubBlock()
    {
        const int count = ReadByte();
        if (count <= 0)
            return 0;
        return static_cast<int>(PakFileRead(mBlock, 1, static_cast<size_t>(count), mFile));
    }
    void SkipSubBlocks()
    {
        while (ReadSubBlock() > 0)
        {
        }
    }
    // Reads a colour table of 2^(bits + 1) entries into mColors.
    void ReadColorTable(int bits);
    bool ReadExtensions();
    void ResetCodes();
    // Decodes codes until the stack holds bytes; false when decoding has ended.
    bool Refill();
    bool Push(uint8_t byte)
    {
        if (mStackTop == StackSize)
            return false;
        mStack[mStackTop++] = byte;
        return true;
    }

    PakFile* mFile;
    uint32_t mColors[256] = {};
    int mColorCount = 0;
    int mTransparent = -1;

    uint16_t mPrefix[MaxCodes] = {};
    uint8_t mSuffix[MaxCodes] = {};
    uint8_t mStack[StackSize] = {};
    int mStackTop = 0;
    uint8_t mBlock[256] = {};
    int mBlockSize = 0;
    int mBlockPos = 0;
    uint32_t mBits = 0;
    int mBitCount = 0;
    int mMinimumCodeSize = 0;
    int mCodeSize = 0;
    int mMask = 0;
    int mClear = 0;
    int mEnd = 0;
    int mNextFree = 0;
    int mPrevious = -1;
    uint8_t mFirstByte = 0;
};

void GifDecoder::ReadColorTable(int bits)
{
    const int count = 1 << (bits + 1);
    uint8_t rgb[256 * 3] = {};
    PakFileRead(rgb, 3, static_cast<size_t>(count), mFile);
    for (int i = 0; i < count; ++i)
        mColors[i] = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    mColorCount = count;
}

// Runs through the blocks before the first image descriptor; false when there is none.
bool GifDecoder::ReadExtensions()
{
    for (;;)
    {
        const int byte = ReadByte();
        if (byte < 0 || byte == ';')
            return false;
        if (byte == ',')
            return true;
        if (byte != '!')
            continue;
        const int label = ReadByte();
        if (label == 0xF9)
        {
            // Graphic control: flags, delay (2 bytes), transparent index.
            const int size = ReadSubBlock();
            if (size >= 4 && (mBlock[0] & 1))
                mTransparent = mBlock[3];
            if (size > 0)
                SkipSubBlocks();
        }
        else
            SkipSubBlocks(); // comments, application blocks (looping has no meaning here) and others
    }
}

void GifDecoder::ResetCodes()
{
    mCodeSize = mMinimumCodeSize + 1;
    mMask = (1 << mCodeSize) - 1;
    mNextFree = mClear + 2;
    mPrevious = -1;
}

bool GifDecoder::Refill()
{
    while (mStackTop == 0)
    {
        while (mBitCount < mCodeSize)
        {
            if (mBlockPos == mBlockSize)
            {
                mBlockSize = ReadSubBlock();
                mBlockPos = 0;
                if (mBlockSize == 0)
                    return false;
            }
            mBits |= uint32_t(mBlock[mBlockPos++]) << mBitCount;
            mBitCount += 8;
        }
        int code = static_cast<int>(mBits & static_cast<uint32_t>(mMask));
        mBits >>= mCodeSize;
        mBitCount -= mCodeSize;

        if (code > mNextFree || code == mEnd)
            return false;
        if (code == mClear)
        {
            ResetCodes();
            continue;
        }
        if (mPrevious == -1)
        {
            Push(mSuffix[code]);
            mPrevious = code;
            mFirstByte = mSuffix[code];
            continue;
        }
        const int incoming = code;
        if (code == mNextFree)
        {
            Push(mFirstByte);
            code = mPrevious;
        }
        while (code >= mClear)
        {
            if (!Push(mSuffix[code]))
                return false;
            code = mPrefix[code];
        }
        mFirstByte = mSuffix[code];
        // A full table ends the image: encoders that keep sending codes without a clear
        // (a deferred clear) are not followed.
        if (mNextFree >= MaxCodes || !Push(mFirstByte))
            return false;
        mPrefix[mNextFree] = static_cast<uint16_t>(mPrevious);
        mSuffix[mNextFree] = mFirstByte;
        ++mNextFree;
        if ((mNextFree & mMask) == 0 && mNextFree < MaxCodes)
        {
            ++mCodeSize;
            mMask = (1 << mCodeSize) - 1;
        }
        mPrevious = incoming;
    }
    return true;
}

ImageLib::Image* GifDecoder::Read()
{
    char signature[6];
    if (PakFileRead(signature, 1, 6, mFile) != 6 ||
        (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0))
        return nullptr;
    ReadWord(); // logical screen width and height: not used
    ReadWord();
    const int screenFlags = ReadByte();
    ReadByte(); // background colour, aspect ratio
    ReadByte();
    if (screenFlags > 0 && (screenFlags & 0x80))
        ReadColorTable(screenFlags & 7);

    if (!ReadExtensions())
        return nullptr;
    ReadWord(); // left and top: not used
    ReadWord();
    const int width = ReadWord();
    const int height = ReadWord();
    const int flags = ReadByte();
    if (width <= 0 || height <= 0 || flags < 0)
        return nullptr;
    const bool interlaced = (flags & 0x40) != 0;
    if (flags & 0x80)
        ReadColorTable(flags & 7);

    // Indices past the table in use, or any index without a table, are transparent like the
    // transparent index itself.
    uint32_t palette[256] = {};
    for (int i = 0; i < mColorCount; ++i)
        palette[i] = i == mTransparent ? 0 : mColors[i];

    std::unique_ptr<ImageLib::Image> image(ImageLib::CreateImage(width, height));
    if (!image)
        return nullptr;
    mMinimumCodeSize = ReadByte();
    bool decoding = mMinimumCodeSize >= 0 && mMinimumCodeSize <= MaxMinimumCodeSize;
    if (decoding)
    {
        mClear = 1 << mMinimumCodeSize;
        mEnd = mClear + 1;
        ResetCodes();
        for (int code = 0; code < mClear; ++code)
        {
            mPrefix[code] = 0;
            mSuffix[code] = static_cast<uint8_t>(code);
        }
    }

    // The four passes of an interlaced image: first row and step.
    static const int PassStart[4] = {0, 4, 2, 1};
    static const int PassStep[4] = {8, 8, 4, 2};
    const int passes = interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
    {
        const int start = interlaced ? PassStart[pass] : 0;
        const int step = interlaced ? PassStep[pass] : 1;
        for (int y = start; y < height; y += step)
        {
            uint32_t* row = image->mBits + static_cast<size_t>(y) * width;
            int x = 0;
            while (decoding && x < width)
            {
                if (mStackTop == 0 && !Refill())
                {
                    decoding = false;
                    break;
                }
                row[x++] = palette[mStack[--mStackTop]];
            }
            // Pixels the data never reached stay transparent black.
            std::memset(row + x, 0, static_cast<size_t>(width - x) * 4);
        }
    }
    return image.release();
}
} // namespace

ImageLib::Image* ReadGifImage(const std::string& fileName)
{
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    auto decoder = std::make_unique<GifDecoder>(file.get());
    return decoder->Read();
}
} // namespace Lumo
