/*
 * Converts between Windows-1252 bytes, Unicode code points and UTF-8. Both directions share one
 * 32-entry table for the bytes 0x80..0x9F. Decoding UTF-8 checks each sequence and skips whatever
 * is malformed or has no byte in the code page.
 */
#include "platform/Windows1252.h"

#include <cstdint>

namespace Platform
{
namespace
{
// Code points of the bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t CodePointOf(unsigned char byte)
{
    // Only 0x80..0x9F index the table (0x80 is entry 0); every other byte is its own code point.
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return byte;
}

// -1 when the code point has no byte.
int ByteOf(uint32_t codePoint)
{
    // Code points 0x80..0x9F fall through to the table search, so an unlisted one gets -1 rather
    // than its own number.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == codePoint)
            return 0x80 + i;
    return -1;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    // Three bytes are enough because every code point reaching here comes from CodePointOf, and
    // all table entries are below 0x10000.
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        // Example: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

uint32_t Windows1252ToCodePoint(unsigned char byte)
{
    return CodePointOf(byte);
}

int CodePointToWindows1252(uint32_t codePoint)
{
    return ByteOf(codePoint);
}

std::string Windows1252ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToWindows1252(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n)
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int length;
        uint32_t cp;
        uint32_t minimum;
        // minimum is the smallest code point this length may encode; anything lower is an overlong
        // form.
        if (lead < 0x80) { length = 1; cp = lead; minimum = 0; }
        else if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; minimum = 0x10000; }
        else { ++i; continue; }  // stray continuation or invalid lead byte

        int taken = 1;
        bool valid = true;
        for (; taken < length; ++taken)
        {
            // On a bad or missing continuation byte, taken stops before it, so the next pass
            // starts at that byte.
            if (i + taken >= n || (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
        }
        i += taken;
        // Example: C0 80 decodes to 0, below minimum 0x80, and is dropped.
        if (!valid || cp < minimum || cp > 0x10FFFF)
            continue;
        const int byte = ByteOf(cp);
        if (byte >= 0)
            out += static_cast<char>(byte);
    }
    return out;
}
} // namespace Platform
