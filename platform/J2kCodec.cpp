#include "platform/J2kCodec.h"

#include <openjpeg.h>

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace Platform
{
struct J2kLibrary
{
};

struct J2kImage
{
    std::vector<uint8_t> mBytes; // the whole stream: the decoder seeks back and forth in it
    size_t mPos = 0;
    opj_stream_t* mStream = nullptr;
    opj_codec_t* mCodec = nullptr;
    opj_image_t* mImage = nullptr; // the header until decoded, then the pixels
    bool mDecoded = false;

    ~J2kImage()
    {
        if (mImage)
            opj_image_destroy(mImage);
        if (mCodec)
            opj_destroy_codec(mCodec);
        if (mStream)
            opj_stream_destroy(mStream);
    }
};

namespace
{
enum J2kError
{
    ErrorNone = 0,
    ErrorArgument,
    ErrorFormat,
    ErrorHeader,
    ErrorDecode,
    ErrorUnsupported,
    ErrorBufferSize,
    ErrorOptions,
    ErrorTooLarge,
    ErrorCount
};

const char* const ErrorTexts[ErrorCount] = {
    "no error",
    "invalid argument",
    "not a JPEG 2000 code stream or JP2 file",
    "damaged header",
    "damaged image data",
    "unsupported component layout",
    "buffer too small",
    "invalid options",
    "image too large to decode",
};

thread_local int tLastError = ErrorNone;

std::mutex gFakeLock;
J2kLibraryFake gFake;

J2kLibraryFake CurrentFake()
{
    std::lock_guard<std::mutex> lock(gFakeLock);
    return gFake;
}

int Fail(int code)
{
    tLastError = code;
    return code;
}

// The stream served to OpenJPEG from the bytes the caller's callbacks delivered.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* userData)
{
    auto* image = static_cast<J2kImage*>(userData);
    const size_t left = image->mBytes.size() - image->mPos;
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t taken = std::min<size_t>(left, count);
    std::memcpy(buffer, image->mBytes.data() + image->mPos, taken);
    image->mPos += taken;
    return taken;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* userData)
{
    auto* image = static_cast<J2kImage*>(userData);
    const OPJ_OFF_T size = static_cast<OPJ_OFF_T>(image->mBytes.size());
    const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(static_cast<OPJ_OFF_T>(image->mPos) + count, 0, size);
    const OPJ_OFF_T moved = target - static_cast<OPJ_OFF_T>(image->mPos);
    image->mPos = static_cast<size_t>(target);
    return moved;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* userData)
{
    auto* image = static_cast<J2kImage*>(userData);
    if (offset < 0 || offset > static_cast<OPJ_OFF_T>(image->mBytes.size()))
        return OPJ_FALSE;
    image->mPos = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

bool HasSignature(const std::vector<uint8_t>& bytes, const uint8_t* signature, size_t length)
{
    return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

// --- What a decode would cost ---
//
// OpenJPEG sizes its tables by what the header declares, before it has seen any image data: a
// hundred-byte file can ask for gigabytes, or for minutes of work. So the header is read here
// first, marker by marker as the decoder walks it, and a file whose decode would take more memory
// or more time than the largest picture the readers accept is refused before OpenJPEG reads any
// of it; so is a file whose headers that walk cannot follow to the image data.
//
// The memory is counted as OpenJPEG spends it (the per-item sizes were measured on it and rounded
// up): every sample of every component as a 32-bit integer, whatever its precision; with several
// tiles, the tile being decoded as well; the code-blocks, precincts and resolutions of that tile,
// which the coding styles multiply (1 x 1 code-blocks cost over 500 bytes a sample); a mark for
// each packet the tile may hold (layers x resolutions x components x the most precincts of a
// resolution); each progression's view of every component and resolution; and per tile its coding
// parameters, for every component. A JP2 palette adds its columns, each a whole component.
//
// The time is counted in samples decoded at full depth, also as measured on OpenJPEG. A sample's
// own work (the transforms, the copy out) is an eighth of that, and each coding pass over it a
// thirty-second: the decoder runs every pass that the packet headers declare for a code-block over
// all of the code-block, whatever data the pass holds, so those headers are read (below) and their
// passes counted over the code-blocks' area. A code-block costs as much as 64 samples besides, a
// packet (one layer of a precinct) 2, and so does each code-block its header may pass over; every
// progression steps through all of its layers, resolutions (up to the last it names, which the
// components need not have) and components, and through the tile position by position when it
// takes positions first, each step a small fraction of a sample.
//
// The coding style of a resolution may come from the main header or a tile part's, for every
// component or for one, and the decoder lets a later one override an earlier; the costliest of all
// of them is counted at each resolution, so whichever the decoder applies costs no more. A reduced
// decode (fewer resolutions) costs less than this full-size one.

// The largest picture the image readers accept takes 256 MB (64 megapixels of 4 bytes), and to
// decode, the time of 64 million samples at full depth (a lossless 8-bit picture takes up to about
// thirty passes a sample); a decode may cost as much.
constexpr double MaxDecodeBytes = double(1 << 28);
constexpr double MaxDecodeWork = double(1 << 26);

constexpr double SampleBytes = 4;
constexpr double CodeBlockBytes = 640;
constexpr double ResolutionBytes = 512;      // per component and resolution of a tile
constexpr double TileComponentBytes = 2048;  // per component of the decoded tile
constexpr double ParameterBytes = 1200;      // coding parameters per tile and component
constexpr double TileBytes = 10240;          // per tile
constexpr double PacketMarkBytes = 2;        // per packet of the tile
constexpr double ProgressionBytes = 64;      // per progression and component...
constexpr double ProgressionLevelBytes = 16; // ...and per resolution of those

constexpr double CodeBlockWork = 64; // in samples decoded
constexpr double PacketWork = 2;
constexpr double StepWork = 1.0 / 32; // a step of a progression past a packet done or absent
constexpr double SampleWork = 1.0 / 8; // a sample's own share
constexpr double PassWork = 1.0 / 32;  // a coding pass over one sample of a code-block

constexpr int MaxLevels = 32;
constexpr int MaxProgressions = 31; // changes in a tile; the decoder refuses more

struct CodeStreamLayout
{
    uint32_t mX0 = 0, mY0 = 0, mX1 = 0, mY1 = 0;
    uint32_t mTileX0 = 0, mTileY0 = 0, mTileWidth = 0, mTileHeight = 0;
    std::vector<std::pair<uint32_t, uint32_t>> mSampling; // per component
    // By depth below full resolution, log2 of width and height: the smallest code-block any coding
    // style gives the lowest resolution's band there, and the three bands of a higher resolution
    // there; the smallest precinct of a resolution there; -1 where no style has such a band.
    struct Size
    {
        int mWidth = -1;
        int mHeight = -1;
    };
    std::array<Size, MaxLevels + 1> mLowest, mHigher, mPrecinct;
    int mLevels = 0;              // the most decomposition levels of any style
    int mLayers = 1;              // the most quality layers of any style
    bool mMainStyle = false;      // the main header has its coding style, as the decoder requires
    int mProgressions = 0;        // progression changes in all headers
    int mLastResolution = 0;      // the highest resolution end a change names
    bool mPositionsFirst = false; // some progression takes positions before layers
    uint32_t mPaletteColumns = 0;

    // What the packet headers are read by, as the decoder applies it to each tile. A coding style
    // proper (COD or COC)...
    struct BlockStyle
    {
        bool mSet = false;
        int mSerial = 0;     // where it stands among the styles read: a later one overrides an earlier
        int mLevels = 0;
        int mBlockWidth = 0; // log2
        int mBlockHeight = 0;
        int mFlags = 0;      // the code-block style: how the passes end their codeword segments
        std::array<uint8_t, MaxLevels + 1> mPrecincts{}; // log2 of width (low nibble) and height, by resolution
    };
    // ...the rest of a COD...
    struct OrderStyle
    {
        bool mSet = false;
        bool mStartMarkers = false; // SOP before a packet, where present
        bool mEndMarkers = false;   // EPH after each packet header
        int mOrder = 0;
        int mLayers = 1;
    };
    // ...and a progression change.
    struct Change
    {
        int mFirstResolution, mFirstComponent, mLayerEnd, mResolutionEnd, mComponentEnd, mOrder;
    };
    struct Styles
    {
        BlockStyle mDefault;
        OrderStyle mOrder;
        std::map<size_t, BlockStyle> mComponents; // from COC segments
        std::vector<Change> mChanges;
        // Packet headers kept apart from their data: PPM in the main header (for every tile part,
        // each part's share after its length), PPT in a tile part's; in their segments' order.
        std::vector<std::pair<int, std::vector<uint8_t>>> mPacked;
    };
    struct Tile
    {
        Styles mStyles;
        std::vector<std::pair<size_t, size_t>> mParts; // where each tile part's packets stand
    };
    Styles mMain;
    std::map<uint32_t, Tile> mTiles;
    std::vector<uint32_t> mPartTiles; // the tile of each tile part, in their order
    int mStylesRead = 0;
    const uint8_t* mStream = nullptr; // the code stream the offsets count from

    double Tiles() const
    {
        return std::ceil((double(mX1) - mTileX0) / mTileWidth) * std::ceil((double(mY1) - mTileY0) / mTileHeight);
    }
};

uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }

void KeepSmallest(CodeStreamLayout::Size& size, int width, int height)
{
    size.mWidth = size.mWidth < 0 ? width : std::min(size.mWidth, width);
    size.mHeight = size.mHeight < 0 ? height : std::min(size.mHeight, height);
}

// A COD or COC segment from its decomposition levels on: levels, code-block width and height,
// style, transform, then the precinct sizes when the style byte says so. False when it is cut
// short or has more levels than the decoder takes.
bool AddCodingStyle(CodeStreamLayout& layout, CodeStreamLayout::BlockStyle& style, const uint8_t* p, size_t size,
                    bool precincts)
{
    if (size < 5 || p[0] > MaxLevels || (precincts && size < 6 + size_t(p[0])))
        return false;
    const int levels = p[0];
    const int blockWidth = p[1] + 2;
    const int blockHeight = p[2] + 2;
    layout.mLevels = std::max(layout.mLevels, levels);
    style.mSet = true;
    style.mSerial = ++layout.mStylesRead;
    style.mLevels = levels;
    style.mBlockWidth = blockWidth;
    style.mBlockHeight = blockHeight;
    style.mFlags = p[3];
    for (int r = 0; r <= levels; ++r)
    {
        const int precinctWidth = precincts ? p[5 + r] & 0x0F : 15;
        const int precinctHeight = precincts ? p[5 + r] >> 4 : 15;
        style.mPrecincts[r] = static_cast<uint8_t>(precinctWidth | precinctHeight << 4);
        KeepSmallest(layout.mPrecinct[levels - r], precinctWidth, precinctHeight);
        // Above the lowest resolution a precinct is split between the bands, each half its size.
        const int band = r > 0 ? 1 : 0;
        KeepSmallest((r > 0 ? layout.mHigher : layout.mLowest)[levels - r],
                     std::max(0, std::min(blockWidth, precinctWidth - band)),
                     std::max(0, std::min(blockHeight, precinctHeight - band)));
    }
    return true;
}

// Where the decoder takes a marker segment: in the main header, in a tile part's header. A marker
// it knows that belongs in neither makes it fail; one it does not know at all is hunted past in
// the main header and fails a tile part's.
constexpr int KnownMarker = 1, InMainHeader = 2, InTilePart = 4;
constexpr uint32_t MarkerSot = 0xFF90, MarkerSod = 0xFF93, MarkerEoc = 0xFFD9, MarkerCod = 0xFF52;

int MarkerPlaces(uint32_t marker)
{
    switch (marker)
    {
    case 0xFF52: case 0xFF53: case 0xFF5C: case 0xFF5D: // COD, COC, QCD, QCC
    case 0xFF5E: case 0xFF5F: case 0xFF64:             // RGN, POC, COM
    case 0xFF74: case 0xFF75: case 0xFF77:             // MCT, MCC, MCO
        return KnownMarker | InMainHeader | InTilePart;
    case 0xFF50: case 0xFF55: case 0xFF57: case 0xFF59: // CAP, TLM, PLM, CPF
    case 0xFF60: case 0xFF63: case 0xFF78: case 0xFF90: // PPM, CRG, CBD, SOT (ends the main header)
        return KnownMarker | InMainHeader;
    case 0xFF58: case 0xFF61: // PLT, PPT
        return KnownMarker | InTilePart;
    case 0xFF51: case 0xFF91: // SIZ, SOP
        return KnownMarker;
    default:
        return 0;
    }
}

// Takes what a marker segment adds to the cost; false where the decoder would fail on it, and for
// the multiple component transforms (MCT, MCC, MCO, CBD), whose cost is not counted here.
bool ReadSegment(CodeStreamLayout& layout, CodeStreamLayout::Styles& styles, uint32_t marker, const uint8_t* p,
                 size_t size)
{
    const size_t componentBytes = layout.mSampling.size() > 256 ? 2 : 1;
    switch (marker)
    {
    case 0xFF52: // COD: style, progression, layers (2), transform, then the style proper
        if (size < 5)
            return false;
        layout.mLayers = std::max<int>(layout.mLayers, Big16(p + 2));
        layout.mPositionsFirst |= p[1] >= 2;
        styles.mOrder.mSet = true;
        styles.mOrder.mStartMarkers = (p[0] & 2) != 0;
        styles.mOrder.mEndMarkers = (p[0] & 4) != 0;
        styles.mOrder.mOrder = p[1];
        styles.mOrder.mLayers = static_cast<int>(Big16(p + 2));
        return AddCodingStyle(layout, styles.mDefault, p + 5, size - 5, (p[0] & 1) != 0);
    case 0xFF53: // COC: component, style, then the style proper
    {
        if (size <= componentBytes)
            return false;
        const size_t component = componentBytes == 2 ? Big16(p) : p[0];
        if (component >= layout.mSampling.size())
            return false;
        return AddCodingStyle(layout, styles.mComponents[component], p + componentBytes + 1,
                              size - componentBytes - 1, (p[componentBytes] & 1) != 0);
    }
    case 0xFF5F: // POC, changes of: first resolution and component, last layer (2), resolution and component, progression
    {
        const size_t change = 5 + 2 * componentBytes;
        if (size == 0 || size % change != 0)
            return false;
        layout.mProgressions = std::min<int>(layout.mProgressions + int(size / change), MaxProgressions);
        for (size_t at = 0; at < size; at += change)
        {
            layout.mLastResolution = std::max<int>(layout.mLastResolution, p[at + 3 + componentBytes]);
            layout.mPositionsFirst |= p[at + change - 1] >= 2;
            const uint8_t* q = p + at;
            const int wide = componentBytes == 2 ? 1 : 0;
            const int componentEnd = wide ? int(Big16(q + 5 + wide)) : q[5];
            styles.mChanges.push_back(CodeStreamLayout::Change{
                q[0], wide ? int(Big16(q + 1)) : q[1], int(Big16(q + 2 + wide)), q[4 + wide],
                componentEnd != 0 ? componentEnd : (wide ? 16384 : 256), q[change - 1]});
        }
        return true;
    }
    case 0xFF60: case 0xFF61: // PPM, PPT: their order, then packet headers
        if (size < 1)
            return false;
        styles.mPacked.emplace_back(p[0], std::vector<uint8_t>(p + 1, p + size));
        return true;
    case 0xFF74: case 0xFF75: case 0xFF77: case 0xFF78:
        return false;
    default:
        return true;
    }
}

// Walks a header's marker segments from an offset on as the decoder does: the main header up to
// the first SOT, hunting two bytes at a time past a marker the decoder does not know (whatever
// length it gives itself), or a tile part's header up to its SOD. Returns the offset of that
// SOT or SOD; 0 where the decoder would fail, or the data ends first.
size_t ReadHeader(CodeStreamLayout& layout, CodeStreamLayout::Styles& styles, const uint8_t* bytes, size_t size,
                  size_t at, bool main)
{
    for (;;)
    {
        if (size - at < 2 || Big16(bytes + at) < 0xFF00)
            return 0;
        uint32_t marker = Big16(bytes + at);
        while (main && (marker < 0xFF00 || MarkerPlaces(marker) == 0))
        {
            at += 2;
            if (size - at < 2)
                return 0;
            marker = Big16(bytes + at);
        }
        if (marker == (main ? MarkerSot : MarkerSod))
            return at;
        if (!(MarkerPlaces(marker) & (main ? InMainHeader : InTilePart)) || size - at < 4)
            return 0;
        const size_t length = Big16(bytes + at + 2);
        if (length < 2 || length > size - at - 2 || !ReadSegment(layout, styles, marker, bytes + at + 4, length - 2))
            return 0;
        layout.mMainStyle |= main && marker == MarkerCod;
        at += 2 + length;
    }
}

// The layout of a code stream: its size marker, the main header, then each tile part's header,
// the next tile part found by the length in its SOT. False when the walk cannot go on as the
// decoder's would, short of the image data of a cut file.
bool ReadCodeStream(CodeStreamLayout& layout, const uint8_t* bytes, size_t size)
{
    if (size < 6 || Big16(bytes) != 0xFF4F || Big16(bytes + 2) != 0xFF51)
        return false;
    const size_t sizLength = Big16(bytes + 4);
    if (sizLength < 38 || 4 + sizLength > size)
        return false;
    const uint8_t* siz = bytes + 6;
    layout.mX1 = Big32(siz + 2);
    layout.mY1 = Big32(siz + 6);
    layout.mX0 = Big32(siz + 10);
    layout.mY0 = Big32(siz + 14);
    layout.mTileWidth = Big32(siz + 18);
    layout.mTileHeight = Big32(siz + 22);
    layout.mTileX0 = Big32(siz + 26);
    layout.mTileY0 = Big32(siz + 30);
    const size_t components = Big16(siz + 34);
    if (components == 0 || sizLength != 38 + 3 * components || layout.mX1 <= layout.mX0 ||
        layout.mY1 <= layout.mY0 || layout.mTileWidth == 0 || layout.mTileHeight == 0 ||
        layout.mX1 <= layout.mTileX0 || layout.mY1 <= layout.mTileY0)
        return false;
    for (size_t c = 0; c < components; ++c)
        layout.mSampling.emplace_back(siz[37 + 3 * c], siz[38 + 3 * c]);

    layout.mStream = bytes;
    size_t at = ReadHeader(layout, layout.mMain, bytes, size, 4 + sizLength, true);
    if (at == 0 || !layout.mMainStyle)
        return false;
    const double tiles = layout.Tiles();
    while (size - at >= 2 && Big16(bytes + at) != MarkerEoc)
    {
        // SOT: its length (10), tile, tile part length (0: up to the end), part, parts.
        if (size - at < 12 || Big16(bytes + at) != MarkerSot || Big16(bytes + at + 2) != 10 ||
            Big16(bytes + at + 4) >= tiles)
            return false;
        const size_t partLength = Big32(bytes + at + 6);
        CodeStreamLayout::Tile& tile = layout.mTiles[Big16(bytes + at + 4)];
        layout.mPartTiles.push_back(Big16(bytes + at + 4));
        const size_t sod = ReadHeader(layout, tile.mStyles, bytes, size, at + 12, false);
        if (sod == 0 || (partLength != 0 && sod + 2 > at + partLength))
            return false;
        if (partLength == 0 || partLength > size - at)
        {
            // The last tile part: the rest is image data, cut short or not, up to the end marker.
            const size_t end = size - sod >= 4 && Big16(bytes + size - 2) == MarkerEoc ? size - 2 : size;
            tile.mParts.emplace_back(sod + 2, end);
            break;
        }
        tile.mParts.emplace_back(sod + 2, at + partLength);
        at += partLength;
    }
    return true;
}

// The boxes of a JP2 file between two offsets: the palette's columns, then the code stream's
// layout, from the first code stream box at the top level, the only place the decoder takes one
// from. False without one, or when a box does not fit in its place.
bool ReadJp2Boxes(CodeStreamLayout& layout, const uint8_t* bytes, size_t at, size_t end, bool top)
{
    while (end - at >= 8)
    {
        uint64_t length = Big32(bytes + at);
        const uint32_t type = Big32(bytes + at + 4);
        size_t header = 8;
        if (length == 1)
        {
            if (end - at < 16)
                return false;
            length = uint64_t(Big32(bytes + at + 8)) << 32 | Big32(bytes + at + 12);
            header = 16;
        }
        else if (length == 0)
            length = end - at; // up to the end
        const size_t contentAt = at + header;
        if (top && type == 0x6A703263) // "jp2c": read to the end, whatever length the box gives (a cut file)
            return ReadCodeStream(layout, bytes + contentAt, end - contentAt);
        if (length < header || length > end - at)
            return false;
        const size_t contentEnd = at + static_cast<size_t>(length);
        if (top && type == 0x6A703268 && !ReadJp2Boxes(layout, bytes, contentAt, contentEnd, false)) // "jp2h"
            return false;
        if (type == 0x70636C72 && contentEnd - contentAt >= 3) // "pclr": entries (2), columns (1)
            layout.mPaletteColumns = std::max<uint32_t>(layout.mPaletteColumns, bytes[contentAt + 2]);
        at = contentEnd;
    }
    return !top && at == end;
}

double CeilDiv(double a, double b) { return std::ceil(a / b); }

// Code-blocks or precincts of a size (log2) that n samples may touch, wherever the grid falls.
double Cells(double n, int log2Size)
{
    const double size = std::ldexp(1.0, log2Size);
    return n <= 0 ? 0 : std::floor((n + size - 2) / size) + 1;
}

struct DecodeCost
{
    double mBytes = 0;
    double mWork = 0; // in samples decoded
};

DecodeCost EstimateDecode(const CodeStreamLayout& layout)
{
    const double width = double(layout.mX1) - layout.mX0;
    const double height = double(layout.mY1) - layout.mY0;
    const double tiles = layout.Tiles();
    const double tileWidth = std::min<double>(layout.mTileWidth, width);
    const double tileHeight = std::min<double>(layout.mTileHeight, height);
    const double components = double(layout.mSampling.size());
    const double resolutions = layout.mLevels + 1;
    const double layers = layout.mLayers;
    const double progressions = std::max(layout.mProgressions, 1);
    const double stepResolutions = std::max<double>(resolutions, layout.mLastResolution);

    double samples = 0;
    double largest = 0;
    double tileSamples = 0;
    double blocks = 0;
    double precincts = 0;
    double mostPrecincts = 0;
    // The finest precinct grid of any component and resolution, on the image's own grid.
    double stepX = HUGE_VAL;
    double stepY = HUGE_VAL;
    for (const auto& sampling : layout.mSampling)
    {
        const double dx = std::max<uint32_t>(sampling.first, 1);
        const double dy = std::max<uint32_t>(sampling.second, 1);
        const double component = (CeilDiv(layout.mX1, dx) - CeilDiv(layout.mX0, dx)) *
                                 (CeilDiv(layout.mY1, dy) - CeilDiv(layout.mY0, dy));
        samples += component;
        largest = std::max(largest, component);
        const double w = CeilDiv(tileWidth, dx);
        const double h = CeilDiv(tileHeight, dy);
        tileSamples += w * h;
        for (int depth = 0; depth <= layout.mLevels; ++depth)
        {
            // The lowest resolution's one band, or three bands of half the resolution's size.
            const double scale = std::ldexp(1.0, depth);
            const CodeStreamLayout::Size& lowest = layout.mLowest[depth];
            const CodeStreamLayout::Size& higher = layout.mHigher[depth];
            const CodeStreamLayout::Size& precinct = layout.mPrecinct[depth];
            if (lowest.mWidth >= 0)
                blocks += Cells(CeilDiv(w, scale), lowest.mWidth) * Cells(CeilDiv(h, scale), lowest.mHeight);
            if (higher.mWidth >= 0)
                blocks += 3 * Cells(CeilDiv(w, 2 * scale), higher.mWidth) *
                          Cells(CeilDiv(h, 2 * scale), higher.mHeight);
            if (precinct.mWidth >= 0)
            {
                const double count = Cells(CeilDiv(w, scale), precinct.mWidth) * Cells(CeilDiv(h, scale), precinct.mHeight);
                precincts += count;
                mostPrecincts = std::max(mostPrecincts, count);
                stepX = std::min(stepX, dx * std::ldexp(scale, precinct.mWidth));
                stepY = std::min(stepY, dy * std::ldexp(scale, precinct.mHeight));
            }
        }
    }
    const double positions = layout.mPositionsFirst ? (tileWidth / stepX + 2) * (tileHeight / stepY + 2) : 0;
    const double steps = progressions * (layers * (stepResolutions * components + precincts) +
                                         positions * stepResolutions * components);
    const double palette = layout.mPaletteColumns * largest;

    DecodeCost cost;
    cost.mBytes = SampleBytes * (samples + palette + (tiles > 1 ? tileSamples : 0)) + CodeBlockBytes * blocks +
                  components * (TileComponentBytes + ResolutionBytes * resolutions) +
                  PacketMarkBytes * (layers + 1) * resolutions * components * mostPrecincts +
                  progressions * components * (ProgressionBytes + ProgressionLevelBytes * resolutions) +
                  tiles * TileBytes + (tiles + 1) * components * ParameterBytes;
    cost.mWork = SampleWork * (samples + palette) +
                 tiles * (CodeBlockWork * blocks + PacketWork * layers * (precincts + blocks) + StepWork * steps);
    return cost;
}

// --- What the packet headers declare ---
//
// The decoder runs every coding pass that a code-block's packet headers declare over all of the
// code-block, however few bytes those passes carry: a file of one byte a code-block can ask for
// far more work than its size says. So the packet headers are read here as the decoder reads
// them, tile by tile in each tile's progression (from the main header's or the tile parts'
// packed headers, where the file keeps them apart from their data), and the passes they declare
// counted over the area of their code-blocks.

// The bits of packet headers: after a byte 0xFF only seven bits follow in the next byte.
class PacketBits
{
public:
    // Headers alone (packed apart from their data) or each followed by its data.
    PacketBits(const uint8_t* data, size_t size, bool headersAlone)
        : mData(data), mSize(size), mHeadersAlone(headersAlone)
    {
    }
    bool HeadersAlone() const { return mHeadersAlone; }

    bool Ended() const { return mEnded; }
    uint32_t Bit()
    {
        if (mLeft == 0)
        {
            if (mAt >= mSize)
            {
                mEnded = true;
                return 0;
            }
            mByte = mData[mAt++];
            mLeft = mAfterFF ? 7 : 8;
            mAfterFF = mByte == 0xFF;
        }
        --mLeft;
        return (mByte >> mLeft) & 1;
    }
    uint32_t Bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | Bit();
        return value;
    }
    // The end of a header: the rest of its byte, and the byte after a last 0xFF.
    void EndHeader()
    {
        mLeft = 0;
        if (mAfterFF)
            Skip(1);
        mAfterFF = false;
    }
    // Steps past a marker segment (SOP) or marker (EPH) when it stands here.
    void SkipMarker(uint32_t marker, size_t length)
    {
        if (mSize - mAt >= length && Big16(mData + mAt) == marker)
            mAt += length;
    }
    void Skip(uint64_t count)
    {
        if (count > mSize - mAt)
        {
            mAt = mSize;
            mEnded = true;
        }
        else
            mAt += static_cast<size_t>(count);
    }

private:
    const uint8_t* mData;
    size_t mSize;
    bool mHeadersAlone;
    size_t mAt = 0;
    uint32_t mByte = 0;
    int mLeft = 0;
    bool mAfterFF = false;
    bool mEnded = false;
};

// A tag tree over a grid of code-blocks: each node the smallest value below it, coded as the
// packets reach it.
class TagTree
{
public:
    TagTree(int width, int height)
    {
        int w = width;
        int h = height;
        size_t first = 0;
        for (;;)
        {
            const size_t count = size_t(w) * h;
            const int upW = (w + 1) / 2;
            const int upH = (h + 1) / 2;
            const size_t next = first + count;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    mParent.push_back(count == 1 ? -1 : int32_t(next + size_t(y / 2) * upW + x / 2));
            if (count <= 1)
                break;
            first = next;
            w = upW;
            h = upH;
        }
        mValue.assign(mParent.size(), INT32_MAX);
        mLow.assign(mParent.size(), 0);
    }
    // Whether the leaf's value is below the threshold, reading what the path to it still needs.
    bool Below(PacketBits& bits, int leaf, int threshold)
    {
        int32_t path[64];
        int depth = 0;
        for (int32_t node = leaf; node >= 0 && depth < 64; node = mParent[node])
            path[depth++] = node;
        int32_t low = 0;
        while (depth > 0)
        {
            const int32_t node = path[--depth];
            if (low > mLow[node])
                mLow[node] = low;
            else
                low = mLow[node];
            while (low < threshold && low < mValue[node] && !bits.Ended())
            {
                if (bits.Bit())
                    mValue[node] = low;
                else
                    ++low;
            }
            mLow[node] = low;
        }
        return mValue[leaf] < threshold;
    }

private:
    std::vector<int32_t> mParent;
    std::vector<int32_t> mValue;
    std::vector<int32_t> mLow;
};

struct CodeBlockState
{
    double mArea = 0;
    uint32_t mPasses = 0;
    int mLengthBits = 3;
    bool mIncluded = false;
};

// One band's code-blocks in a precinct, in the order its packets list them.
struct PrecinctBand
{
    PrecinctBand(int width, int height) : mInclusion(width, height), mZeros(width, height) {}
    TagTree mInclusion;
    TagTree mZeros;
    std::vector<CodeBlockState> mBlocks;
};

struct Precinct
{
    int mNextLayer = 0;
    bool mMade = false;
    std::vector<PrecinctBand> mBands;
};

int64_t CeilShift(int64_t value, int shift) { return (value + (int64_t(1) << shift) - 1) >> shift; }
int64_t CeilDivInt(int64_t a, int64_t b) { return (a + b - 1) / b; }

// A resolution of a component in a tile.
struct TileResolution
{
    int mComponent = 0;
    int mResolution = 0;
    int mLevels = 0;              // of the component's decomposition
    int64_t mX0 = 0, mY0 = 0, mX1 = 0, mY1 = 0; // on the resolution's own grid
    int64_t mCompX0 = 0, mCompY0 = 0, mCompX1 = 0, mCompY1 = 0; // the tile-component
    int mPrecinctWidth = 15, mPrecinctHeight = 15; // log2
    int64_t mAcross = 0, mDown = 0; // precincts
    const CodeStreamLayout::BlockStyle* mStyle = nullptr;
    uint32_t mSamplingX = 1, mSamplingY = 1;
    std::vector<Precinct> mPrecincts;

    // Sets up the code-blocks of a precinct, band by band.
    void Make(Precinct& precinct, int64_t index) const
    {
        precinct.mMade = true;
        const int64_t column = (mX0 >> mPrecinctWidth) + index % mAcross;
        const int64_t row = (mY0 >> mPrecinctHeight) + index / mAcross;
        const int bands = mResolution == 0 ? 1 : 3;
        for (int b = 0; b < bands; ++b)
        {
            // The band's extent, and the precinct's part of it (half its size above the lowest).
            int64_t bx0, by0, bx1, by1;
            int pw = mPrecinctWidth, ph = mPrecinctHeight;
            if (mResolution == 0)
            {
                bx0 = mX0, by0 = mY0, bx1 = mX1, by1 = mY1;
            }
            else
            {
                const int level = mLevels - mResolution + 1;
                const int64_t offsetX = b == 1 ? 0 : int64_t(1) << (level - 1); // HL, LH, HH
                const int64_t offsetY = b == 0 ? 0 : int64_t(1) << (level - 1);
                bx0 = CeilShift(mCompX0 - offsetX, level), bx1 = CeilShift(mCompX1 - offsetX, level);
                by0 = CeilShift(mCompY0 - offsetY, level), by1 = CeilShift(mCompY1 - offsetY, level);
                pw = std::max(pw - 1, 0);
                ph = std::max(ph - 1, 0);
            }
            const int64_t px0 = std::max(bx0, column << pw), px1 = std::min(bx1, (column + 1) << pw);
            const int64_t py0 = std::max(by0, row << ph), py1 = std::min(by1, (row + 1) << ph);
            const int cw = std::min(mStyle->mBlockWidth, pw);
            const int ch = std::min(mStyle->mBlockHeight, ph);
            int64_t across = 0, down = 0;
            if (px1 > px0 && py1 > py0)
            {
                across = CeilShift(px1, cw) - (px0 >> cw);
                down = CeilShift(py1, ch) - (py0 >> ch);
            }
            precinct.mBands.emplace_back(int(std::max<int64_t>(across, 1)), int(std::max<int64_t>(down, 1)));
            PrecinctBand& band = precinct.mBands.back();
            band.mBlocks.resize(size_t(across * down));
            for (int64_t y = 0; y < down; ++y)
            {
                const int64_t cy = (py0 >> ch) + y;
                const int64_t h = std::min(py1, (cy + 1) << ch) - std::max(py0, cy << ch);
                for (int64_t x = 0; x < across; ++x)
                {
                    const int64_t cx = (px0 >> cw) + x;
                    const int64_t w = std::min(px1, (cx + 1) << cw) - std::max(px0, cx << cw);
                    band.mBlocks[size_t(y * across + x)].mArea = double(w) * double(h);
                }
            }
        }
    }
};

// The passes that fit in the codeword segment that pass number 'done' starts or continues: with
// a termination after every pass, one; with the arithmetic coder bypassed past the first ten
// passes, two raw passes then one coded, in turn; else all.
uint32_t SegmentRoom(uint32_t done, int flags)
{
    if (flags & 0x04)
        return 1;
    if (flags & 0x01)
    {
        if (done < 10)
            return 10 - done;
        const uint32_t phase = (done - 10) % 3;
        return phase < 2 ? 2 - phase : 1;
    }
    return UINT32_MAX;
}

uint32_t PassCount(PacketBits& bits)
{
    if (!bits.Bit())
        return 1;
    if (!bits.Bit())
        return 2;
    uint32_t value = bits.Bits(2);
    if (value != 3)
        return 3 + value;
    value = bits.Bits(5);
    if (value != 31)
        return 6 + value;
    return 37 + bits.Bits(7);
}

int FloorLog2(uint32_t value)
{
    int log = 0;
    while (value > 1)
    {
        value >>= 1;
        ++log;
    }
    return log;
}

// Reads one packet's header and steps past its data, adding the passes it declares over their
// code-blocks' area; false for a header the decoder cannot take either.
bool ReadPacket(PacketBits& bits, const CodeStreamLayout::OrderStyle& order, const TileResolution& resolution,
                Precinct& precinct, int layer, double& passArea)
{
    if (order.mStartMarkers && !bits.HeadersAlone())
        bits.SkipMarker(0xFF91, 6);
    if (!precinct.mMade)
        resolution.Make(precinct, &precinct - resolution.mPrecincts.data());
    uint64_t length = 0;
    if (bits.Bit())
    {
        for (PrecinctBand& band : precinct.mBands)
        {
            for (size_t i = 0; i < band.mBlocks.size() && !bits.Ended(); ++i)
            {
                CodeBlockState& block = band.mBlocks[i];
                const bool included =
                    block.mIncluded ? bits.Bit() != 0 : band.mInclusion.Below(bits, int(i), layer + 1);
                if (!included)
                    continue;
                if (!block.mIncluded)
                {
                    int zeros = 0;
                    while (!band.mZeros.Below(bits, int(i), zeros + 1) && !bits.Ended())
                    {
                        if (++zeros > 255)
                            return false;
                    }
                    block.mIncluded = true;
                }
                const uint32_t passes = PassCount(bits);
                while (bits.Bit())
                {
                    if (++block.mLengthBits > 32)
                        return false;
                }
                for (uint32_t left = passes; left > 0;)
                {
                    const uint32_t some = std::min(left, SegmentRoom(block.mPasses, resolution.mStyle->mFlags));
                    const int width = block.mLengthBits + FloorLog2(some);
                    if (width > 32)
                        return false;
                    length += bits.Bits(width);
                    block.mPasses += some;
                    left -= some;
                }
                passArea += double(passes) * block.mArea;
            }
        }
    }
    bits.EndHeader();
    if (order.mEndMarkers)
        bits.SkipMarker(0xFF92, 2);
    if (!bits.HeadersAlone())
        bits.Skip(length);
    ++precinct.mNextLayer;
    return true;
}

// Reads the packets of one tile in its progression, up to the end of its data; false where the
// decoder would fail.
// Packed packet headers, in their segments' order, joined.
std::vector<uint8_t> JoinPacked(std::vector<std::pair<int, std::vector<uint8_t>>> packed)
{
    std::stable_sort(packed.begin(), packed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t> joined;
    for (const auto& segment : packed)
        joined.insert(joined.end(), segment.second.begin(), segment.second.end());
    return joined;
}

bool ReadTilePackets(const CodeStreamLayout& layout, uint32_t index, const CodeStreamLayout::Tile& tile,
                     const std::vector<uint8_t>* packed, double& passArea)
{
    if (tile.mParts.empty())
        return true;
    std::vector<uint8_t> joined;
    const uint8_t* data = layout.mStream + tile.mParts[0].first;
    size_t size = tile.mParts[0].second - tile.mParts[0].first;
    if (packed)
    {
        data = packed->data();
        size = packed->size();
    }
    else if (!tile.mStyles.mPacked.empty())
    {
        joined = JoinPacked(tile.mStyles.mPacked);
        data = joined.data();
        size = joined.size();
    }
    else if (tile.mParts.size() > 1)
    {
        for (const auto& part : tile.mParts)
            joined.insert(joined.end(), layout.mStream + part.first, layout.mStream + part.second);
        data = joined.data();
        size = joined.size();
    }
    PacketBits bits(data, size, packed || !tile.mStyles.mPacked.empty());

    const CodeStreamLayout::Styles& own = tile.mStyles;
    const CodeStreamLayout::Styles& main = layout.mMain;
    const CodeStreamLayout::OrderStyle& order = own.mOrder.mSet ? own.mOrder : main.mOrder;
    const int64_t tilesAcross = CeilDivInt(int64_t(layout.mX1) - layout.mTileX0, layout.mTileWidth);
    const int64_t p = index % tilesAcross;
    const int64_t q = index / tilesAcross;
    const int64_t tx0 = std::max<int64_t>(layout.mTileX0 + p * layout.mTileWidth, layout.mX0);
    const int64_t ty0 = std::max<int64_t>(layout.mTileY0 + q * layout.mTileHeight, layout.mY0);
    const int64_t tx1 = std::min<int64_t>(layout.mTileX0 + (p + 1) * layout.mTileWidth, layout.mX1);
    const int64_t ty1 = std::min<int64_t>(layout.mTileY0 + (q + 1) * layout.mTileHeight, layout.mY1);
    if (tx1 <= tx0 || ty1 <= ty0)
        return true;

    // Every resolution of every component, with its precincts.
    const int components = int(layout.mSampling.size());
    std::vector<std::vector<TileResolution>> grid(static_cast<size_t>(components));
    int mostResolutions = 0;
    for (int c = 0; c < components; ++c)
    {
        // The tile's own style for the component, else the main header's; of a COD and a COC, the
        // later read.
        const auto pick = [c](const CodeStreamLayout::Styles& styles) -> const CodeStreamLayout::BlockStyle* {
            const auto found = styles.mComponents.find(size_t(c));
            const CodeStreamLayout::BlockStyle* single = found == styles.mComponents.end() ? nullptr : &found->second;
            if (!styles.mDefault.mSet)
                return single;
            return single && single->mSerial > styles.mDefault.mSerial ? single : &styles.mDefault;
        };
        const CodeStreamLayout::BlockStyle* style = pick(own);
        if (!style)
            style = pick(main);
        if (!style)
            return false;
        const uint32_t dx = std::max<uint32_t>(layout.mSampling[c].first, 1);
        const uint32_t dy = std::max<uint32_t>(layout.mSampling[c].second, 1);
        const int64_t cx0 = CeilDivInt(tx0, dx), cy0 = CeilDivInt(ty0, dy);
        const int64_t cx1 = CeilDivInt(tx1, dx), cy1 = CeilDivInt(ty1, dy);
        mostResolutions = std::max(mostResolutions, style->mLevels + 1);
        for (int r = 0; r <= style->mLevels; ++r)
        {
            TileResolution level;
            level.mComponent = c;
            level.mResolution = r;
            level.mLevels = style->mLevels;
            level.mStyle = style;
            level.mSamplingX = dx;
            level.mSamplingY = dy;
            level.mCompX0 = cx0, level.mCompY0 = cy0, level.mCompX1 = cx1, level.mCompY1 = cy1;
            const int shift = style->mLevels - r;
            level.mX0 = CeilShift(cx0, shift), level.mY0 = CeilShift(cy0, shift);
            level.mX1 = CeilShift(cx1, shift), level.mY1 = CeilShift(cy1, shift);
            level.mPrecinctWidth = style->mPrecincts[r] & 0x0F;
            level.mPrecinctHeight = style->mPrecincts[r] >> 4;
            if (level.mX1 > level.mX0 && level.mY1 > level.mY0)
            {
                level.mAcross = CeilShift(level.mX1, level.mPrecinctWidth) - (level.mX0 >> level.mPrecinctWidth);
                level.mDown = CeilShift(level.mY1, level.mPrecinctHeight) - (level.mY0 >> level.mPrecinctHeight);
            }
            level.mPrecincts.resize(size_t(level.mAcross * level.mDown));
            grid[size_t(c)].push_back(std::move(level));
        }
    }

    std::vector<CodeStreamLayout::Change> changes = own.mChanges.empty() ? main.mChanges : own.mChanges;
    if (changes.empty())
        changes.push_back({0, 0, order.mLayers, mostResolutions, components, order.mOrder});
    bool failed = false;
    // One packet, unless the precinct has had it or the data has ended.
    const auto packet = [&](TileResolution& level, int64_t precinct, int layer) {
        Precinct& state = level.mPrecincts[size_t(precinct)];
        if (state.mNextLayer != layer || bits.Ended() || failed)
            return;
        failed = !ReadPacket(bits, order, level, state, layer, passArea);
    };
    for (const CodeStreamLayout::Change& change : changes)
    {
        const int layers = std::min(change.mLayerEnd, order.mLayers);
        const int firstC = change.mFirstComponent, endC = std::min(change.mComponentEnd, components);
        const int firstR = change.mFirstResolution, endR = std::min(change.mResolutionEnd, mostResolutions);
        const auto resolutionAt = [&](int c, int r) -> TileResolution* {
            return r < int(grid[size_t(c)].size()) ? &grid[size_t(c)][size_t(r)] : nullptr;
        };
        if (change.mOrder == 0 || change.mOrder == 1) // LRCP, RLCP
        {
            const bool layersFirst = change.mOrder == 0;
            const int outer = layersFirst ? layers : endR;
            const int inner = layersFirst ? endR : layers;
            // Every packet read takes a byte at least: the walk stops where the data does.
            for (int a = layersFirst ? 0 : firstR; a < outer && !bits.Ended() && !failed; ++a)
                for (int b = layersFirst ? firstR : 0; b < inner && !bits.Ended() && !failed; ++b)
                    for (int c = firstC; c < endC; ++c)
                    {
                        TileResolution* at = resolutionAt(c, layersFirst ? b : a);
                        if (!at)
                            continue;
                        for (int64_t k = 0; k < int64_t(at->mPrecincts.size()); ++k)
                            packet(*at, k, layersFirst ? a : b);
                    }
        }
        else if (change.mOrder >= 2 && change.mOrder <= 4) // RPCL, PCRL, CPRL
        {
            // Each precinct is met where the walk over the tile's positions first reaches its corner
            // on the reference grid (the tile's corner for a precinct cut by the tile's edge).
            using Key = std::tuple<int64_t, int64_t, int64_t, int64_t, TileResolution*, int64_t>;
            std::vector<Key> corners;
            for (int c = firstC; c < endC; ++c)
                for (int r = firstR; r < endR; ++r)
                {
                    TileResolution* at = resolutionAt(c, r);
                    if (!at)
                        continue;
                    const int shift = at->mLevels - r;
                    for (int64_t k = 0; k < int64_t(at->mPrecincts.size()); ++k)
                    {
                        const int64_t i = k % at->mAcross, j = k / at->mAcross;
                        const bool cutX = i == 0 && (at->mX0 & ((int64_t(1) << at->mPrecinctWidth) - 1)) != 0;
                        const bool cutY = j == 0 && (at->mY0 & ((int64_t(1) << at->mPrecinctHeight) - 1)) != 0;
                        const int64_t x = cutX ? tx0
                                               : (((at->mX0 >> at->mPrecinctWidth) + i) << (at->mPrecinctWidth + shift)) *
                                                     at->mSamplingX;
                        const int64_t y = cutY ? ty0
                                               : (((at->mY0 >> at->mPrecinctHeight) + j) << (at->mPrecinctHeight + shift)) *
                                                     at->mSamplingY;
                        if (change.mOrder == 2)
                            corners.emplace_back(r, y, x, c, at, k);
                        else if (change.mOrder == 3)
                            corners.emplace_back(y, x, c, r, at, k);
                        else
                            corners.emplace_back(c, y, x, r, at, k);
                    }
                }
            std::sort(corners.begin(), corners.end(), [](const Key& a, const Key& b) {
                return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a)) <
                       std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b), std::get<3>(b));
            });
            for (size_t k = 0; k < corners.size() && !bits.Ended() && !failed; ++k)
            {
                const Key& key = corners[k];
                for (int l = 0; l < layers; ++l)
                    packet(*std::get<4>(key), std::get<5>(key), l);
            }
        }
        else
            return false;
        if (failed)
            return false;
        if (bits.Ended())
            break;
    }
    return !failed;
}

// The passes all packet headers declare, each over its code-block's area; false for packet
// headers the walk cannot read.
bool ReadPackets(const CodeStreamLayout& layout, double& passArea)
{
    passArea = 0;
    // The main header's packed headers: each tile part's share, after its length, goes to its tile.
    std::map<uint32_t, std::vector<uint8_t>> shares;
    if (!layout.mMain.mPacked.empty())
    {
        const std::vector<uint8_t> packed = JoinPacked(layout.mMain.mPacked);
        size_t at = 0;
        for (uint32_t tile : layout.mPartTiles)
        {
            if (packed.size() - at < 4)
                break;
            const size_t length = std::min<size_t>(Big32(packed.data() + at), packed.size() - at - 4);
            std::vector<uint8_t>& share = shares[tile];
            share.insert(share.end(), packed.begin() + long(at + 4), packed.begin() + long(at + 4 + length));
            at += 4 + length;
        }
    }
    for (const auto& tile : layout.mTiles)
    {
        const bool inMain = !layout.mMain.mPacked.empty();
        if (inMain && !tile.second.mStyles.mPacked.empty())
            return false; // both ways at once
        const auto share = shares.find(tile.first);
        static const std::vector<uint8_t> none;
        const std::vector<uint8_t>* packed = inMain ? (share != shares.end() ? &share->second : &none) : nullptr;
        if (!ReadTilePackets(layout, tile.first, tile.second, packed, passArea))
            return false;
    }
    return true;
}

// Reads the header of the bytes held by the image; false with the error set.
bool OpenBytes(J2kImage& image)
{
    static const uint8_t CodeStream[] = {0xFF, 0x4F, 0xFF, 0x51};
    static const uint8_t Jp2[] = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    OPJ_CODEC_FORMAT format;
    if (HasSignature(image.mBytes, CodeStream, sizeof CodeStream))
        format = OPJ_CODEC_J2K;
    else if (HasSignature(image.mBytes, Jp2, sizeof Jp2))
        format = OPJ_CODEC_JP2;
    else
        return Fail(ErrorFormat), false;
    CodeStreamLayout layout;
    const bool read = format == OPJ_CODEC_J2K ? ReadCodeStream(layout, image.mBytes.data(), image.mBytes.size())
                                              : ReadJp2Boxes(layout, image.mBytes.data(), 0, image.mBytes.size(), true);
    if (!read)
        return Fail(ErrorHeader), false;
    const DecodeCost cost = EstimateDecode(layout);
    if (cost.mBytes > MaxDecodeBytes || cost.mWork > MaxDecodeWork)
        return Fail(ErrorTooLarge), false;
    // Only now, with the tables it needs bounded: the passes the packets declare.
    double passArea = 0;
    if (!ReadPackets(layout, passArea))
        return Fail(ErrorHeader), false;
    if (cost.mWork + PassWork * passArea > MaxDecodeWork)
        return Fail(ErrorTooLarge), false;

    image.mStream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    image.mCodec = opj_create_decompress(format);
    if (!image.mStream || !image.mCodec)
        return Fail(ErrorHeader), false;
    opj_stream_set_user_data(image.mStream, &image, nullptr);
    opj_stream_set_user_data_length(image.mStream, image.mBytes.size());
    opj_stream_set_read_function(image.mStream, StreamRead);
    opj_stream_set_skip_function(image.mStream, StreamSkip);
    opj_stream_set_seek_function(image.mStream, StreamSeek);
    opj_set_info_handler(image.mCodec, Quiet, nullptr);
    opj_set_warning_handler(image.mCodec, Quiet, nullptr);
    opj_set_error_handler(image.mCodec, Quiet, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(image.mCodec, &parameters) ||
        !opj_read_header(image.mStream, image.mCodec, &image.mImage) || !image.mImage ||
        image.mImage->numcomps == 0 || image.mImage->x1 <= image.mImage->x0 || image.mImage->y1 <= image.mImage->y0)
        return Fail(ErrorHeader), false;
    return true;
}

// Parses "bpp=4,rl=0"; unknown keys are ignored, a depth other than 4 is refused.
bool ParseOptions(const char* options, int& level)
{
    level = 0;
    if (!options)
        return true;
    const char* p = options;
    while (*p)
    {
        const char* end = std::strchr(p, ',');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        const char* equals = static_cast<const char*>(std::memchr(p, '=', length));
        if (equals)
        {
            const size_t keyLength = static_cast<size_t>(equals - p);
            const long value = std::strtol(equals + 1, nullptr, 10);
            if (keyLength == 3 && strncasecmp(p, "bpp", 3) == 0 && value != 4)
                return false;
            if (keyLength == 2 && strncasecmp(p, "rl", 2) == 0)
            {
                if (value < 0 || value > 32)
                    return false;
                level = static_cast<int>(value);
            }
        }
        p += length;
        if (*p == ',')
            ++p;
    }
    return true;
}

// One component's samples brought to 8 bits: signed samples are offset to unsigned, deeper
// samples keep their top bits, shallower ones are stretched to the full range.
struct ComponentScale
{
    const OPJ_INT32* mData;
    int64_t mOffset;
    int64_t mMax;
    int mShift;

    explicit ComponentScale(const opj_image_comp_t& comp)
        : mData(comp.data), mOffset(comp.sgnd ? int64_t(1) << (comp.prec - 1) : 0),
          mMax((int64_t(1) << comp.prec) - 1), mShift(comp.prec > 8 ? static_cast<int>(comp.prec) - 8 : 0)
    {
    }

    uint8_t operator()(size_t i) const
    {
        const int64_t v = std::clamp<int64_t>(int64_t(mData[i]) + mOffset, 0, mMax);
        if (mShift > 0 || mMax == 255)
            return static_cast<uint8_t>(v >> mShift);
        return static_cast<uint8_t>(v * 255 / mMax);
    }
};

// --- The exported entry points ---

int J2kGetVersion() { return CurrentFake().mVersion; }

J2kImage* J2kOpenBytes(std::vector<uint8_t> bytes)
{
    auto* image = new J2kImage;
    image->mBytes = std::move(bytes);
    if (!OpenBytes(*image))
    {
        delete image;
        return nullptr;
    }
    tLastError = ErrorNone;
    return image;
}

J2kImage* J2kOpenCustom(const J2kStreamCallbacks* callbacks, void* userData)
{
    if (!callbacks || !callbacks->mRead || (callbacks->mSeek && callbacks->mSeek(userData, 0) != 0))
        return Fail(ErrorArgument), nullptr;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;)
    {
        const long got = callbacks->mRead(chunk, static_cast<long>(sizeof chunk), userData);
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + std::min<long>(got, static_cast<long>(sizeof chunk)));
    }
    if (callbacks->mClose)
        callbacks->mClose(userData);
    return J2kOpenBytes(std::move(bytes));
}

J2kImage* J2kOpenFile(const char* path)
{
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return Fail(ErrorArgument), nullptr;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return J2kOpenBytes(std::move(bytes));
}

void J2kClose(J2kImage* image) { delete image; }

int J2kGetInfo(J2kImage* image, int* width, int* height, int* components)
{
    if (!image || !image->mImage)
        return Fail(ErrorArgument);
    if (width)
        *width = static_cast<int>(image->mImage->x1 - image->mImage->x0);
    if (height)
        *height = static_cast<int>(image->mImage->y1 - image->mImage->y0);
    if (components)
        *components = static_cast<int>(image->mImage->numcomps);
    return tLastError = ErrorNone;
}

int J2kGetResolutionDimensions(J2kImage* image, int level, int* width, int* height)
{
    if (!image || !image->mImage || level < 0 || level > 31)
        return Fail(ErrorArgument);
    const int64_t step = int64_t(1) << level;
    auto reduced = [step](OPJ_UINT32 low, OPJ_UINT32 high) {
        return static_cast<int>((int64_t(high) + step - 1) / step - (int64_t(low) + step - 1) / step);
    };
    if (width)
        *width = reduced(image->mImage->x0, image->mImage->x1);
    if (height)
        *height = reduced(image->mImage->y0, image->mImage->y1);
    return tLastError = ErrorNone;
}

int J2kDecode(J2kImage* image, void* buffer, long size, const char* options, long pitch)
{
    int level = 0;
    if (!image || !image->mImage || image->mDecoded || !buffer || size <= 0 || pitch <= 0)
        return Fail(ErrorArgument);
    if (!ParseOptions(options, level))
        return Fail(ErrorOptions);
    image->mDecoded = true;
    if ((level > 0 && !opj_set_decoded_resolution_factor(image->mCodec, static_cast<OPJ_UINT32>(level))) ||
        !opj_decode(image->mCodec, image->mStream, image->mImage) ||
        !opj_end_decompress(image->mCodec, image->mStream))
        return Fail(ErrorDecode);

    const opj_image_t& decoded = *image->mImage;
    const OPJ_COLOR_SPACE space = decoded.color_space;
    if (space == OPJ_CLRSPC_SYCC || space == OPJ_CLRSPC_EYCC || space == OPJ_CLRSPC_CMYK)
        return Fail(ErrorUnsupported);
    // Grey, grey + alpha, RGB or RGBA; every component used must cover every pixel at full size.
    const int used = std::min<int>(static_cast<int>(decoded.numcomps), 4);
    const opj_image_comp_t& first = decoded.comps[0];
    for (int c = 0; c < used; ++c)
    {
        const opj_image_comp_t& comp = decoded.comps[c];
        if (!comp.data || comp.dx != 1 || comp.dy != 1 || comp.w != first.w || comp.h != first.h ||
            comp.prec < 1 || comp.prec > 31)
            return Fail(ErrorUnsupported);
    }
    const int64_t width = first.w;
    const int64_t height = first.h;
    if (width <= 0 || height <= 0 || pitch < width * 4 || (height - 1) * pitch + width * 4 > size)
        return Fail(ErrorBufferSize);

    const ComponentScale grey(decoded.comps[0]);
    const ComponentScale red(decoded.comps[0]);
    const ComponentScale green(decoded.comps[used >= 3 ? 1 : 0]);
    const ComponentScale blue(decoded.comps[used >= 3 ? 2 : 0]);
    const bool hasAlpha = used == 2 || used == 4;
    const ComponentScale alpha(decoded.comps[hasAlpha ? used - 1 : 0]);
    for (int64_t y = 0; y < height; ++y)
    {
        uint8_t* out = static_cast<uint8_t*>(buffer) + y * pitch;
        const size_t row = static_cast<size_t>(y * width);
        for (int64_t x = 0; x < width; ++x, out += 4)
        {
            const size_t i = row + static_cast<size_t>(x);
            if (used >= 3)
            {
                out[0] = blue(i);
                out[1] = green(i);
                out[2] = red(i);
            }
            else
                out[0] = out[1] = out[2] = grey(i);
            out[3] = hasAlpha ? alpha(i) : 0xFF;
        }
    }
    return tLastError = ErrorNone;
}

int J2kGetLastError() { return tLastError; }

const char* J2kGetErrorStr(int code)
{
    return code >= 0 && code < ErrorCount ? ErrorTexts[code] : "unknown error";
}

struct Entry
{
    const char* mName;
    void* mFunction;
};

const Entry Entries[] = {
    {"_J2K_getVersion@0", reinterpret_cast<void*>(&J2kGetVersion)},
    {"_J2K_OpenCustom@8", reinterpret_cast<void*>(&J2kOpenCustom)},
    {"_J2K_OpenFile@4", reinterpret_cast<void*>(&J2kOpenFile)},
    {"_J2K_Close@4", reinterpret_cast<void*>(&J2kClose)},
    {"_J2K_GetInfo@16", reinterpret_cast<void*>(&J2kGetInfo)},
    {"_J2K_GetResolutionDimensions@16", reinterpret_cast<void*>(&J2kGetResolutionDimensions)},
    {"_J2K_Decode@20", reinterpret_cast<void*>(&J2kDecode)},
    {"_J2K_getLastError@0", reinterpret_cast<void*>(&J2kGetLastError)},
    {"_J2K_getErrorStr@4", reinterpret_cast<void*>(&J2kGetErrorStr)},
};
} // namespace

J2kLibrary* LoadJ2kLibrary(const char* name)
{
    if (!name || strcasecmp(name, "j2k-codec.dll") != 0 || CurrentFake().mAbsent)
        return nullptr;
    return new J2kLibrary;
}

void FreeJ2kLibrary(J2kLibrary* library) { delete library; }

void* FindJ2kEntry(J2kLibrary* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    const J2kLibraryFake fake = CurrentFake();
    if (fake.mMissingEntry && std::strcmp(fake.mMissingEntry, name) == 0)
        return nullptr;
    for (const Entry& entry : Entries)
    {
        if (std::strcmp(entry.mName, name) == 0)
            return entry.mFunction;
    }
    return nullptr;
}

void SetJ2kLibraryFake(const J2kLibraryFake& fake)
{
    std::lock_guard<std::mutex> lock(gFakeLock);
    gFake = fake;
}

bool WriteJ2kFile(const char* path, const uint32_t* pixels, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    opj_image_cmptparm_t components[4];
    std::memset(components, 0, sizeof components);
    for (opj_image_cmptparm_t& comp : components)
    {
        comp.dx = comp.dy = 1;
        comp.w = static_cast<OPJ_UINT32>(width);
        comp.h = static_cast<OPJ_UINT32>(height);
        comp.prec = 8;
    }
    opj_image_t* image = opj_image_create(4, components, OPJ_CLRSPC_SRGB);
    if (!image)
        return false;
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            image->comps[c].data[i] = static_cast<OPJ_INT32>((pixels[i] >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF);

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    // Small images take fewer resolution levels: the smallest must keep a pixel.
    parameters.numresolution = 1;
    while (parameters.numresolution < 6 && (std::min(width, height) >> parameters.numresolution) > 0)
        ++parameters.numresolution;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path, OPJ_FALSE);
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
    const bool ok = stream && opj_setup_encoder(codec, &parameters, image) &&
                    opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    if (stream)
        opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}
} // namespace Platform
