#pragma once

// May include: framework/base and platform/ (the ground).

#include <cstdarg>
#include <string>

// Text helpers shared by the whole program. Strings are 8-bit bytes in the "C" locale; the
// 16-bit twin holds one character per code unit. Every function returns a new string and never
// throws.
namespace Lumo
{
using WString = std::u16string;

#if defined(__GNUC__)
#define LUMO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define LUMO_PRINTF_FORMAT(fmt, args)
#endif

// printf-style formatting into a new string; a format the C library rejects gives "".
std::string FormatString(const char* format, ...) LUMO_PRINTF_FORMAT(1, 2);
std::string FormatStringV(const char* format, va_list args) LUMO_PRINTF_FORMAT(1, 0);

// ASCII letters only; every other byte is kept.
std::string ToLowerCase(const std::string& text);
std::string ToUpperCase(const std::string& text);
std::string ToLowerCaseCopy(const std::string& text);
std::string ToUpperCaseCopy(const std::string& text);

// a < b ignoring ASCII case, bytes compared as unsigned after folding to lower case.
bool StringLessNoCase(const std::string& a, const std::string& b);

// Comparator for maps keyed by names that ignore case.
struct StringLessNoCaseCompare
{
    bool operator()(const std::string& a, const std::string& b) const { return StringLessNoCase(a, b); }
};

// Index of the first case-insensitive occurrence of pattern in text, or -1. An empty pattern is
// found at 0 unless the text is empty too.
int FindNoCase(const std::string& text, const std::string& pattern);

// Each byte becomes the character of the same value.
WString StringToWide(const std::string& text);
// Each character below 256 becomes its byte; any character of 256 or above gives "".
std::string WideToString(const WString& text);

// Without leading and trailing " \t\n\v\f\r".
std::string Trim(const std::string& text);

// 1234567 -> "1,234,567"; a negative number gives "".
std::string CommaSeparate(int value);

// Strict parsers: the whole text must be valid. out is 0 on failure (HexStringToInt keeps what
// it had accumulated).
// Optional '-', then decimal digits or "0x"/"0X" and hexadecimal digits; no '+', no overflow check.
bool StringToInt(const std::string& text, int& out);
// Optional '-', digits, optionally one '.' and digits; no '+' and no exponent.
bool StringToDouble(const std::string& text, double& out);
// Hexadecimal digits only, no prefix; the empty text gives 0 and succeeds.
bool HexStringToInt(const std::string& text, int& out);
} // namespace Lumo
