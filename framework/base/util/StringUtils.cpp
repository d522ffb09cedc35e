/*
 * Byte-string helpers: printf-style formatting, ASCII case folding, case-insensitive ordering and
 * search, widening and narrowing between 8-bit and 16-bit strings, trimming, digit grouping and
 * strict number parsers. The private helpers test ASCII ranges directly, so no result depends on
 * the locale. Bytes above 127 fall outside every range they test and are kept as they are.
 */
#include "framework/base/util/StringUtils.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace Lumo
{
namespace
{
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Value of a hexadecimal digit, or -1.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::string FormatStringV(const char* format, va_list args)
{
    // Most texts fit the first buffer; longer ones are formatted again at their exact length,
    // so no text is ever cut short.
    char small[161];
    va_list retry;
    // The first vsnprintf consumes args, so the second pass needs its own copy.
    va_copy(retry, args);
    // length is the full formatted size without the terminator, even when the buffer was too
    // small; a negative value leaves the result empty.
    const int length = std::vsnprintf(small, sizeof(small), format, args);
    std::string result;
    if (length >= 0 && static_cast<size_t>(length) < sizeof(small))
    {
        result.assign(small, static_cast<size_t>(length));
    }
    else if (length >= 0)
    {
        // One more byte for the terminator that vsnprintf always writes.
        std::vector<char> large(static_cast<size_t>(length) + 1);
        // If the second pass disagrees with the first length, the result stays empty rather than
        // holding a partial text.
        if (std::vsnprintf(large.data(), large.size(), format, retry) == length)
            result.assign(large.data(), static_cast<size_t>(length));
    }
    va_end(retry);
    return result;
}

std::string ToLowerCase(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}

std::string ToUpperCase(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = UpperAscii(c);
    return result;
}

std::string ToLowerCaseCopy(const std::string& text)
{
    return ToLowerCase(text);
}

std::string ToUpperCaseCopy(const std::string& text)
{
    return ToUpperCase(text);
}

bool StringLessNoCase(const std::string& a, const std::string& b)
{
    // Only the common prefix is compared; if it matches, the shorter text sorts first, so "abc" <
    // "ABCD".
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char ca = static_cast<unsigned char>(LowerAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

int FindNoCase(const std::string& text, const std::string& pattern)
{
    if (text.empty() || pattern.size() > text.size())
        return -1;
    // last is the final start where the pattern still fits: a 5-byte text and a 2-byte pattern try
    // starts 0 to 3.
    const size_t last = text.size() - pattern.size();
    for (size_t start = 0; start <= last; ++start)
    {
        size_t i = 0;
        while (i < pattern.size() && LowerAscii(text[start + i]) == LowerAscii(pattern[i]))
            ++i;
        if (i == pattern.size())
            return static_cast<int>(start);
    }
    return -1;
}

WString StringToWide(const std::string& text)
{
    WString result(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return result;
}

std::string WideToString(const WString& text)
{
    std::string result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Returns at the first out-of-range character, dropping any bytes already converted.
        if (text[i] > 255)
            return std::string();
        result[i] = static_cast<char>(text[i]);
    }
    return result;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    // end > begin makes an all-blank text come out empty instead of crossing begin.
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string CommaSeparate(int value)
{
    // This covers INT_MIN too, so to_string below only ever sees digits.
    if (value < 0)
        return std::string();
    const std::string digits = std::to_string(value);
    std::string result;
    result.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A comma goes before each digit with a multiple of three digits after it: for "1234567",
        // before index 1 (6 left) and index 4 (3 left), giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += ',';
        result += digits[i];
    }
    return result;
}

bool StringToInt(const std::string& text, int& out)
{
    out = 0;
    if (text.empty())
        return false;

    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative)
        i = 1;

    // Wrapping unsigned arithmetic: overflow is not checked, but must not be undefined.
    uint32_t value = 0;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        for (i = 2; i < text.size(); ++i)
        {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                return false;
            // Each digit shifts the value left; more than eight hex digits keep only the low 32
            // bits.
            value = value * 16u + static_cast<uint32_t>(digit);
        }
    }
    else
    {
        for (; i < text.size(); ++i)
        {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10u + static_cast<uint32_t>(text[i] - '0');
        }
    }
    if (negative)
        value = 0u - value;
    out = static_cast<int>(value);
    return true;
}

bool StringToDouble(const std::string& text, double& out)
{
    out = 0;
    if (text.empty())
        return false;

    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative)
        i = 1;

    double value = 0;
    bool inFraction = false;
    double scale = 0.1;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        // A second '.' is not caught here and fails in the final else.
        if (c == '.' && !inFraction)
        {
            inFraction = true;
        }
        else if (c >= '0' && c <= '9')
        {
            if (inFraction)
            {
                // Fraction digits weigh 0.1, 0.01 and so on: "2.75" gives 2 + 0.7 + 0.05.
                value += (c - '0') * scale;
                scale /= 10;
            }
            else
            {
                value = value * 10 + (c - '0');
            }
        }
        else
        {
            return false;
        }
    }
    out = negative ? -value : value;
    return true;
}

bool HexStringToInt(const std::string& text, int& out)
{
    out = 0;
    uint32_t value = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return false;
        // Digit k from the right weighs 16^k; beyond eight digits the weight leaves 32 bits.
        const size_t k = text.size() - 1 - i;
        if (k < 8)
            value += static_cast<uint32_t>(digit) << (4 * k);
        // out follows each digit, so on a bad digit it keeps the earlier digits at their place
        // weights: "1G" leaves out at 16.
        out = static_cast<int>(value);
    }
    return true;
}
} // namespace Lumo
