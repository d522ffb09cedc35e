/*
 * Helpers behind the sprite state's XML form and its alpha merging. Free functions look up element
 * attributes, walk child elements and parse numbers, and CSpriteState turns comma-separated text
 * into rectangles, points and int lists and formats points and rectangles back. The alpha methods
 * load a separate image file and copy its lowest byte into the top byte of every pixel of a loaded
 * image, either across the whole image or repeated into each cel of its grid.
 */
#include "animation/SpriteState.h"

#include "animation/SpriteServices.h"
#include "framework/base/util/NumberText.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"

#include <climits>
#include <cstdlib>

namespace LumoAnimation
{
namespace
{
// The text split at commas into exactly count parts; missing parts are empty and whatever stands
// behind the last wanted comma is dropped.
std::vector<std::string> SplitParts(const std::string& text, size_t count)
{
    // Missing parts stay empty and extra parts are dropped: "1,2" with count 4 gives
    // "1","2","","", and "1,2,3,4,5" gives "1","2","3","4".
    std::vector<std::string> parts(count);
    size_t start = 0;
    for (size_t i = 0; i < count && start <= text.size(); ++i)
    {
        const size_t comma = text.find(',', start);
        parts[i] = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}
} // namespace

int ParseSpriteInt(const std::string& text) { return Lumo::ParseIntSaturated(text); }

// strtod reads the leading number and ignores what follows, giving 0.0 when there is none.
double ParseSpriteDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

bool HasXMLAttribute(const Lumo::XMLItem* element, const std::string& name)
{
    return element != nullptr && element->mAttributes.count(name) != 0;
}

const std::string* FindXMLAttribute(const Lumo::XMLItem* element, const std::string& name)
{
    if (element == nullptr)
        return nullptr;
    const auto found = element->mAttributes.find(name);
    return found == element->mAttributes.end() ? nullptr : &found->second;
}

void ReadChildElements(Lumo::XMLParser* parser, const std::string& elementName,
                       const std::function<void(Lumo::XMLItem& item)>& onStart)
{
    Lumo::XMLItem item;
    while (parser->NextElement(&item))
    {
        // End tags of other names, such as those of nested elements onStart left unread, are
        // passed over without ending the loop.
        if (item.mType == Lumo::XMLItem::Start)
            onStart(item);
        else if (item.mType == Lumo::XMLItem::End && item.mValue == elementName)
            break;
    }
}

void CSpriteState::Assign(const CSpriteState& other)
{
    if (&other != this)
        *this = other;
}

Lumo::Rect CSpriteState::ParseRect(const std::string& text)
{
    // Text of the form "x,y,width,height"; absent parts count as empty, so "3,4" gives
    // Rect(3,4,0,0).
    const std::vector<std::string> parts = SplitParts(text, 4);
    return Lumo::Rect(ParseSpriteInt(parts[0]), ParseSpriteInt(parts[1]), ParseSpriteInt(parts[2]),
                      ParseSpriteInt(parts[3]));
}

Lumo::FPoint CSpriteState::ParsePoint(const std::string& text)
{
    const std::vector<std::string> parts = SplitParts(text, 2);
    return Lumo::FPoint(ParseSpriteDouble(parts[0]), ParseSpriteDouble(parts[1]));
}

// Six decimals each, as printf's %f gives: (1.5, 2) becomes "1.500000,2.000000".
std::string CSpriteState::FormatPoint(double x, double y) { return Lumo::FormatString("%f,%f", x, y); }

std::string CSpriteState::FormatRect(int x, int y, int width, int height)
{
    return Lumo::FormatString("%i,%i,%i,%i", x, y, width, height);
}

void CSpriteState::ApplyAlphaImage(const std::string& fileName, Lumo::MemoryImage* image)
{
    if (image == nullptr)
        return;
    std::unique_ptr<Lumo::ImageLib::Image> alpha = LoadSpriteImageFile(fileName, true);
    // On a size mismatch or a failed load the image is left untouched.
    if (!alpha || alpha->mBits == nullptr || alpha->mWidth != image->mWidth || alpha->mHeight != image->mHeight)
        return;
    uint32_t* bits = image->GetBits();
    if (bits == nullptr)
        return;
    // Counted in size_t so that width times height cannot overflow int.
    const size_t count = static_cast<size_t>(image->mWidth) * static_cast<size_t>(image->mHeight);
    // The colour bytes stay and the alpha file's lowest byte becomes the top byte: 0xFF123456 with
    // 0x00000080 becomes 0x80123456.
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFFu) | ((alpha->mBits[i] & 0xFFu) << 24);
    image->BitsChanged();
}

void CSpriteState::ApplyAlphaGrid(const std::string& fileName, Lumo::MemoryImage* image)
{
    if (image == nullptr || image->mCelRows <= 0 || image->mCelCols <= 0)
        return;
    const int rows = image->mCelRows;
    const int cols = image->mCelCols;
    // Integer division: a 100-pixel-wide image of 3 columns has 33-pixel cels, and its last pixel
    // column is never written.
    const int celWidth = image->mWidth / cols;
    const int celHeight = image->mHeight / rows;
    std::unique_ptr<Lumo::ImageLib::Image> alpha = LoadSpriteImageFile(fileName, true);
    if (!alpha || alpha->mBits == nullptr || alpha->mWidth != celWidth || alpha->mHeight != celHeight)
        return;
    uint32_t* bits = image->GetBits();
    if (bits == nullptr)
        return;
    const size_t width = static_cast<size_t>(image->mWidth);
    for (int row = 0; row < rows; ++row)
    {
        for (int col = 0; col < cols; ++col)
        {
            for (int y = 0; y < celHeight; ++y)
            {
                // The cel's top-left pixel offset plus its row y: row 1, y 2, col 2 with cels
                // 33x10 in a 100-wide image gives (12)*100+66 = 1266.
                uint32_t* dest = bits + (static_cast<size_t>(row) * celHeight + y) * width +
                                 static_cast<size_t>(col) * celWidth;
                const uint32_t* source = alpha->mBits + static_cast<size_t>(y) * celWidth;
                for (int x = 0; x < celWidth; ++x)
                    dest[x] = (dest[x] & 0x00FFFFFFu) | ((source[x] & 0xFFu) << 24);
            }
        }
    }
    image->BitsChanged();
}

bool CSpriteState::HasAttribute(Lumo::XMLItem* element, const std::string& name)
{
    return HasXMLAttribute(element, name);
}

void CSpriteState::ParseIntList(const std::string& text, std::vector<int>& list)
{
    list.clear();
    size_t start = 0;
    for (;;)
    {
        // Each entry is parsed from the text after the previous comma; the push comes before the
        // comma search, so empty text still yields one entry.
        list.push_back(Lumo::ParseIntSaturated(text.c_str() + start));
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}
} // namespace LumoAnimation
