#pragma once

#include <cstdint>
#include <string>

// The system's strings are Windows-1252 bytes; the desktop speaks UTF-8. Text is converted only
// where it leaves or enters through the layer (window title, clipboard, message boxes, text input).
namespace Platform
{
// Every byte has a character: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the control characters of the same number, as the original system maps them.
std::string Windows1252ToUtf8(const std::string& bytes);

// The Unicode code point of one byte, under the same mapping.
uint32_t Windows1252ToCodePoint(unsigned char byte);

// The byte of a code point, under the same mapping; -1 when the code page has none.
int CodePointToWindows1252(uint32_t codePoint);

// Characters without a Windows-1252 byte, and malformed UTF-8, are dropped.
std::string Utf8ToWindows1252(const std::string& utf8);
} // namespace Platform
