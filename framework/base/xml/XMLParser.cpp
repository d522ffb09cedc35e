#include "framework/base/xml/XMLParser.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string_view>

#include "framework/base/pak/PakFileCalls.h"
#include "platform/Windows1252.h"

namespace Lumo
{
namespace
{
// The open elements' path is copied into every item: bounding it keeps reading linear in the
// input however deep a document nests. The program's own files stay far below it.
constexpr size_t kMaxSectionLength = 4096;

// Stands for a character the program's strings cannot hold.
constexpr char kReplacement = '?';
constexpr char16_t kWideReplacement = 0xFFFD;

bool IsXMLSpace(char16_t c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// A character of the document as a byte of the program's Windows-1252 strings: one below 256 is
// the byte of its number, as files of bytes have always been read; a larger one is the byte
// Windows-1252 has for it (U+2019 is 0x92, U+20AC 0x80), else a question mark. A mark keeps the
// rest of the value as it was and shows where a character was lost; a name of such characters
// only stays a name.
char NarrowChar(uint32_t c)
{
    if (c < 256)
        return static_cast<char>(c);
    const int byte = Platform::CodePointToWindows1252(c);
    return byte >= 0 ? static_cast<char>(byte) : kReplacement;
}

std::string Narrow(const WString& text)
{
    std::string result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = NarrowChar(text[i]);
    return result;
}

// The characters XML lets a document hold.
bool IsXMLChar(uint32_t code)
{
    return code == 9 || code == 10 || code == 13 || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// "#10" or "#xA": the character's number, any number past the largest character counting as one
// past it; -1 when the name is no number.
template <typename Char>
long CharacterReference(std::basic_string_view<Char> name)
{
    constexpr long beyond = 0x110000;
    if (name.size() < 2 || name[0] != '#')
        return -1;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    size_t i = hex ? 2 : 1;
    if (i >= name.size())
        return -1;
    long code = 0;
    for (; i < name.size(); ++i)
    {
        const long c = static_cast<long>(name[i]);
        long digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        code = std::min(code * (hex ? 16 : 10) + digit, beyond);
    }
    return code;
}

// The character a reference names, in the text's width. A number XML gives no character (a
// null, most control characters, a surrogate) is no byte of the text either: it is replaced.
char CharacterOf(long code)
{
    return IsXMLChar(static_cast<uint32_t>(code)) ? NarrowChar(static_cast<uint32_t>(code)) : kReplacement;
}

char16_t WideCharacterOf(long code)
{
    if (!IsXMLChar(static_cast<uint32_t>(code)))
        return kReplacement;
    return code <= 0xFFFF ? static_cast<char16_t>(code) : kWideReplacement;
}

template <typename Text>
Text DecodeEntities(const Text& text)
{
    using Char = typename Text::value_type;
    using View = std::basic_string_view<Char>;
    const size_t first = text.find(Char('&'));
    if (first == Text::npos)
        return text;
    Text result(text, 0, first);
    result.reserve(text.size());
    // The ';' that ends the entity at i is looked for once per entity, never again from each '&'
    // before it: a run of '&' without ';' costs no more than its length.
    size_t end = text.find(Char(';'), first + 1);
    for (size_t i = first; i < text.size(); ++i)
    {
        Char c = text[i];
        if (c != '&')
        {
            result += c;
            continue;
        }
        if (end != Text::npos && end < i)
            end = text.find(Char(';'), i + 1);
        if (end == Text::npos)
        {
            result.append(text, i, Text::npos);
            break;
        }
        const View name(text.data() + i + 1, end - i - 1);
        auto is = [&name](const char* literal) {
            size_t n = 0;
            for (; literal[n] != '\0'; ++n)
            {
                if (n >= name.size() || name[n] != Char(literal[n]))
                    return false;
            }
            return n == name.size();
        };
        if (is("lt"))
            result += Char('<');
        else if (is("amp"))
            result += Char('&');
        else if (is("gt"))
            result += Char('>');
        else if (is("quot"))
            result += Char('"');
        else if (is("apos"))
            result += Char('\'');
        else if (is("nbsp"))
            result += Char(' ');
        else if (is("cr"))
            result += Char('\n');
        else if (const long code = CharacterReference(name); code >= 0)
        {
            if constexpr (sizeof(Char) == 1)
                result += CharacterOf(code);
            else
                result += WideCharacterOf(code);
        }
        else
            result += Char('&');
        i = end;
    }
    return result;
}

// The bytes Windows-1252 leaves without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D): a reader of a
// document that declares that encoding refuses them as bytes but takes their numbers, which name
// the characters the program's table gives them.
bool UndefinedInWindows1252(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 && Platform::Windows1252ToCodePoint(byte) == byte;
}

bool EndsWith(const std::string& text, const char* tail, size_t tailLength)
{
    return text.size() >= tailLength && text.compare(text.size() - tailLength, tailLength, tail) == 0;
}
} // namespace

std::string XMLDecodeEntities(const std::string& text)
{
    return DecodeEntities(text);
}

WString XMLDecodeEntitiesWide(const WString& text)
{
    return DecodeEntities(text);
}

namespace
{
// XML's own five entities, which every reader knows; null for any other character.
const char* StandardEntity(char c)
{
    switch (c)
    {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
    }
}
} // namespace

std::string XMLEncodeEntities(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    char previous = '\0';
    for (char c : text)
    {
        if (const char* entity = StandardEntity(c))
            result += entity;
        else if (c == '\n')
            result += "&cr;";
        else if (c == ' ' && previous == ' ')
            result += "&nbsp;";
        else
            result += c;
        previous = c;
    }
    return result;
}

std::string XMLEncodeStandardEntities(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (const char* entity = StandardEntity(c))
            result += entity;
        else if (!IsXMLChar(byte))
            result += kReplacement;  // no XML document can hold it, not even by number
        else if (byte < 0x20 || byte == 0x7F || UndefinedInWindows1252(byte))
            result += FormatString("&#%d;", byte);
        else
            result += c;
    }
    return result;
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser()
{
    CloseFile();
}

void XMLParser::CloseFile()
{
    if (mFile != nullptr)
        PakFileClose(mFile);
    mFile = nullptr;
    mReadPos = mReadLen = 0;
}

bool XMLParser::OpenFile(const std::string& fileName)
{
    CloseFile();
    mFile = PakFileOpen(fileName, "r");
    if (mFile == nullptr)
    {
        mLineNum = 0;
        Fail("Unable to open file " + fileName);
        return false;
    }

    // The byte-order mark is looked at in the first block read ahead and left in the input; the
    // decoders skip it.
    mDecoder = Decoder::Bytes;
    mReadAhead.resize(ReadAheadSize);
    mReadPos = mReadLen = 0;
    mReadEnded = false;
    uint8_t first = 0;
    uint8_t second = 0;
    uint8_t third = 0;
    if (ReadByte(first) && ReadByte(second))
    {
        if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF))
            mDecoder = Decoder::UTF16;
        else if (first == 0xEF && second == 0xBB && ReadByte(third) && third == 0xBF)
            mDecoder = Decoder::UTF8;
    }
    mReadPos = 0;

    mFileName = fileName;
    Reset();
    return true;
}

void XMLParser::SetStringSource(const WString& text)
{
    Reset();
    mBufferedText.assign(text.rbegin(), text.rend());
}

void XMLParser::SetStringSource(const std::string& text)
{
    Reset();
    mBufferedText.resize(text.size());
    size_t n = text.size();
    for (size_t i = 0; i < n; ++i)
        mBufferedText[n - 1 - i] = static_cast<unsigned char>(text[i]);
}

void XMLParser::Fail(const std::string& errorText)
{
    mHasFailed = true;
    mErrorText = errorText;
}

void XMLParser::Reset()
{
    mSection.clear();
    mLineNum = 1;
    mHasFailed = false;
    mErrorText.clear();
    mFirstChar = true;
    mByteSwap = false;
}

bool XMLParser::AddAttribute(XMLItem* item, const std::string& name, const std::string& value)
{
    auto inserted = item->mAttributes.insert({name, value});
    if (!inserted.second)
        inserted.first->second = value;
    return inserted.second;
}

inline bool XMLParser::ReadByte(uint8_t& byte)
{
    if (mReadPos >= mReadLen)
    {
        if (mFile == nullptr || mReadEnded)
            return false;
        size_t got = PakFileRead(mReadAhead.data(), 1, mReadAhead.size(), mFile);
        mReadPos = 0;
        mReadLen = got;
        // A short read means the file has ended: no further call is made for it.
        if (got < mReadAhead.size())
            mReadEnded = true;
        if (got == 0)
            return false;
    }
    byte = mReadAhead[mReadPos++];
    return true;
}

bool XMLParser::ReadUnit(uint16_t& unit)
{
    uint8_t low = 0;
    uint8_t high = 0;
    if (!ReadByte(low) || !ReadByte(high))
        return false;
    unit = static_cast<uint16_t>(low | (high << 8));
    if (mByteSwap)
        unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
    return true;
}

bool XMLParser::DecodeUTF8(char16_t& c, bool& malformed)
{
    for (;;)
    {
        uint8_t lead = 0;
        if (!ReadByte(lead))
            return false;
        if (lead < 0x80)
        {
            c = lead;
            return true;
        }
        int continuation = 0;
        uint32_t value = 0;
        if ((lead & 0xE0) == 0xC0)
        {
            continuation = 1;
            value = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            continuation = 2;
            value = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            continuation = 3;
            value = lead & 0x07;
        }
        else if ((lead & 0xFC) == 0xF8)
        {
            continuation = 4;
            value = lead & 0x03;
        }
        else
        {
            malformed = true;
            return false;
        }
        if (lead == 0xC0 || lead == 0xC1)
        {
            malformed = true;
            return false;
        }
        for (int i = 0; i < continuation; ++i)
        {
            uint8_t next = 0;
            if (!ReadByte(next) || (next & 0xC0) != 0x80)
            {
                malformed = true;
                return false;
            }
            if (i == 0 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xF0 && next < 0x90) ||
                           (lead == 0xF8 && next < 0x88)))
            {
                malformed = true;
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
        {
            malformed = true;
            return false;
        }
        if (value == 0xFEFF && mFirstChar)
        {
            mFirstChar = false;
            continue;
        }
        // The parser's characters are 16 bits wide. A larger one has no Windows-1252 byte; its low
        // 16 bits could be markup ('<', '"').
        c = value <= 0xFFFF ? static_cast<char16_t>(value) : kWideReplacement;
        return true;
    }
}

bool XMLParser::DecodeUTF16(char16_t& c)
{
    uint16_t unit = 0;
    for (;;)
    {
        if (!ReadUnit(unit))
            return false;
        if (!mFirstChar)
            break;
        mFirstChar = false;
        if (unit == 0xFEFF)
            continue;
        if (unit == 0xFFFE)
        {
            mByteSwap = true;
            continue;
        }
        break;
    }
    if (unit < 0xD800 || unit > 0xDFFF)
    {
        c = unit;
        return true;
    }
    uint16_t low = 0;
    if (!ReadUnit(low) || low < 0xDC00 || low > 0xDFFF)
        return false;
    // A pair is a character beyond 16 bits, which has no Windows-1252 byte.
    c = kWideReplacement;
    return true;
}

inline bool XMLParser::NextChar(char16_t& c, bool& malformed)
{
    if (!mBufferedText.empty())
    {
        c = mBufferedText.back();
        mBufferedText.pop_back();
        return true;
    }
    if (mFile == nullptr)
        return false;
    switch (mDecoder)
    {
    case Decoder::UTF8:
        return DecodeUTF8(c, malformed);
    case Decoder::UTF16:
        return DecodeUTF16(c);
    case Decoder::Bytes:
    default:
    {
        uint8_t byte = 0;
        if (!ReadByte(byte))
            return false;
        c = byte;
        return true;
    }
    }
}

bool XMLParser::NextElement(XMLItem* item)
{
    for (;;)
    {
        item->mType = XMLItem::None;
        item->mSection = mSection;
        item->mValue.clear();
        item->mInstruction.clear();
        item->mAttributes.clear();

        bool inQuote = false;
        bool quoteClosed = false;
        bool pendingSpace = false;
        bool inAttributes = false;
        bool afterEquals = false;
        WString attributeName;
        WString attributeValue;
        // Where the last character of a start tag went when it was a '/' outside quotes: such a
        // slash right before the '>' closes the element and belongs to no name or value.
        enum class Slash
        {
            None,
            Name,
            AttributeName,
            AttributeValue
        } slash = Slash::None;

        auto completeAttribute = [&]() {
            AddAttribute(item, Narrow(XMLDecodeEntitiesWide(attributeName)),
                         Narrow(XMLDecodeEntitiesWide(attributeValue)));
            attributeName.clear();
            attributeValue.clear();
        };

        bool finished = false;
        while (!finished)
        {
            char16_t c = 0;
            bool malformed = false;
            if (!NextChar(c, malformed))
            {
                if (malformed)
                    Fail("Illegal Character");
                if (item->mType != XMLItem::None)
                    Fail("Unexpected End of File");
                return false;
            }
            if (c == 10)
                ++mLineNum;
            const char narrow = NarrowChar(c);

            if (item->mType == XMLItem::Comment)
            {
                item->mInstruction += narrow;
                if (c == '>' && EndsWith(item->mInstruction, "-->", 3))
                {
                    item->mInstruction.resize(item->mInstruction.size() - 3);
                    finished = true;
                }
                continue;
            }
            if (item->mType == XMLItem::Instruction)
            {
                bool toValue = item->mInstruction.empty() && !std::iswspace(static_cast<wint_t>(c));
                std::string& target = toValue ? item->mValue : item->mInstruction;
                target += narrow;
                if (c == '>' && target.size() >= 2 && target[target.size() - 2] == '?')
                {
                    target.resize(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            bool ordinary = false;
            if (c == '"')
            {
                slash = Slash::None;
                inQuote = !inQuote;
                if (!inQuote)
                    quoteClosed = true;
                if (item->mType == XMLItem::Start || item->mType == XMLItem::End)
                    continue;
                ordinary = true;
            }
            else if (inQuote)
            {
                ordinary = true;
            }
            else if (c == '<')
            {
                if (item->mType == XMLItem::Text)
                {
                    mBufferedText.push_back(c);
                    finished = true;
                    continue;
                }
                if (item->mType == XMLItem::None)
                {
                    item->mType = XMLItem::Start;
                    continue;
                }
                Fail("Unexpected '<'");
                return false;
            }
            else if (c == '>')
            {
                if (item->mType == XMLItem::Start)
                {
                    // The end of a start tag: notice "/>" and take the pending attribute, whose
                    // value is decoded once.
                    quoteClosed = false;
                    const bool selfClosing = slash != Slash::None;
                    if (slash == Slash::Name)
                        item->mValue.pop_back();
                    else if (slash == Slash::AttributeName)
                        attributeName.pop_back();
                    else if (slash == Slash::AttributeValue)
                        attributeValue.pop_back();
                    if (!attributeName.empty())
                        completeAttribute();
                    if (mSection.size() + 1 + item->mValue.size() > kMaxSectionLength)
                    {
                        Fail("Elements Nested Too Deeply");
                        return false;
                    }
                    if (selfClosing)
                    {
                        // "</name>" is read next, so the element also yields its end item.
                        const std::string& name = item->mValue;
                        mBufferedText.push_back('>');
                        for (size_t i = name.size(); i-- > 0;)
                            mBufferedText.push_back(static_cast<unsigned char>(name[i]));
                        mBufferedText.push_back('/');
                        mBufferedText.push_back('<');
                    }
                    if (!mSection.empty())
                        mSection += '/';
                    mSection += item->mValue;
                    finished = true;
                    continue;
                }
                if (item->mType == XMLItem::End)
                {
                    if (mSection.empty())
                    {
                        Fail("Unexpected End");
                        return false;
                    }
                    size_t slash = mSection.rfind('/');
                    std::string last = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
                    if (last != item->mValue)
                    {
                        Fail("End '" + item->mValue + "' Doesn't Match Start '" + last + "'");
                        return false;
                    }
                    mSection.erase(slash == std::string::npos ? 0 : slash);
                    finished = true;
                    continue;
                }
                Fail("Unexpected '>'");
                return false;
            }
            else if (c == '/' && item->mType == XMLItem::Start && item->mValue.empty())
            {
                item->mType = XMLItem::End;
                continue;
            }
            else if (c == '?' && item->mType == XMLItem::Start && item->mValue.empty())
            {
                item->mType = XMLItem::Instruction;
                continue;
            }
            else if (IsXMLSpace(c))
            {
                if (!item->mValue.empty())
                    pendingSpace = true;
                if (item->mType == XMLItem::Start && item->mValue == "!--")
                    item->mType = XMLItem::Comment;
                continue;
            }
            else if (c <= 32)
            {
                Fail("Illegal Character");
                return false;
            }
            else
            {
                ordinary = true;
            }

            if (!ordinary)
                continue;
            if (item->mType == XMLItem::None)
                item->mType = XMLItem::Text;
            if (item->mType == XMLItem::Text || item->mType == XMLItem::End)
            {
                if (pendingSpace)
                {
                    item->mValue += ' ';
                    pendingSpace = false;
                }
                item->mValue += narrow;
                continue;
            }
            // A start tag: the name, then attributes, each "name=value" with spaces between.
            if (pendingSpace)
            {
                if (!inAttributes)
                {
                    inAttributes = true;
                    afterEquals = false;
                }
                else if ((!afterEquals && c != '=') || (afterEquals && (!attributeValue.empty() || quoteClosed)))
                {
                    completeAttribute();
                    afterEquals = false;
                }
                pendingSpace = false;
            }
            const bool unquotedSlash = c == '/' && !inQuote;
            slash = Slash::None;
            if (!inAttributes)
            {
                item->mValue += narrow;
                if (unquotedSlash)
                    slash = Slash::Name;
            }
            else if (!afterEquals)
            {
                if (c == '=')
                {
                    afterEquals = true;
                    quoteClosed = false;
                }
                else
                {
                    attributeName += c;
                    if (unquotedSlash)
                        slash = Slash::AttributeName;
                }
            }
            else
            {
                attributeValue += c;
                if (unquotedSlash)
                    slash = Slash::AttributeValue;
            }
        }

        item->mValue = XMLDecodeEntities(item->mValue);
        if (item->mType == XMLItem::Comment && !mAllowComments)
            continue;
        return true;
    }
}
} // namespace Lumo
