#include "framework/base/xml/XMLParser.h"

#include <cstdio>
#include <cwctype>

#include "framework/base/pak/PakFileCalls.h"

namespace Lumo
{
namespace
{
bool IsXMLSpace(char16_t c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// "#10" or "#xA": the character's number when it fits one character of the text, else -1.
template <typename Text>
long CharacterReference(const Text& name)
{
    const long largest = sizeof(typename Text::value_type) == 1 ? 0xFF : 0xFFFF;
    if (name.size() < 2 || name[0] != '#')
        return -1;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    size_t i = hex ? 2 : 1;
    if (i >= name.size() || name.size() - i > 5)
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
        code = code * (hex ? 16 : 10) + digit;
    }
    return code <= largest ? code : -1;
}

template <typename Text>
Text DecodeEntities(const Text& text)
{
    using Char = typename Text::value_type;
    if (text.find(Char('&')) == Text::npos)
        return text;
    Text result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        Char c = text[i];
        if (c != '&')
        {
            result += c;
            continue;
        }
        size_t end = text.find(Char(';'), i + 1);
        if (end == Text::npos)
        {
            result += c;
            continue;
        }
        Text name = text.substr(i + 1, end - i - 1);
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
            result += static_cast<Char>(code);
        else
            result += Char('&');
        i = end;
    }
    return result;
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
        else if (byte < 0x20 || byte == 0x7F)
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
        // The parser's characters are 16 bits wide: larger values keep their low 16 bits.
        c = static_cast<char16_t>(value);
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
    // A pair folds into one 16-bit character.
    c = static_cast<char16_t>((unit << 10) | (low & 0x23FF));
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
        WString lastAttributeName;

        auto completeAttribute = [&]() {
            AddAttribute(item, WideToString(XMLDecodeEntitiesWide(attributeName)),
                         WideToString(XMLDecodeEntitiesWide(attributeValue)));
            attributeName.clear();
            attributeValue.clear();
            lastAttributeName.clear();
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
            const char narrow = static_cast<char>(c & 0xFF);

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
                    // The end of a start tag: take the pending attribute and notice "/>".
                    quoteClosed = false;
                    bool selfClosing = false;
                    if (attributeName.size() == 1 && attributeName[0] == '/')
                    {
                        selfClosing = true;
                    }
                    else
                    {
                        if (!attributeName.empty())
                        {
                            WString name = attributeName;
                            completeAttribute();
                            lastAttributeName = name;
                        }
                        if (!lastAttributeName.empty())
                        {
                            std::string& stored = item->mAttributes[WideToString(XMLDecodeEntitiesWide(lastAttributeName))];
                            if (!stored.empty() && stored.back() == '/')
                            {
                                selfClosing = true;
                                stored.pop_back();
                                stored = XMLDecodeEntities(stored);
                            }
                        }
                        else if (!item->mValue.empty() && item->mValue.back() == '/')
                        {
                            selfClosing = true;
                            item->mValue.pop_back();
                        }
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
            if (!inAttributes)
                item->mValue += narrow;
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
                }
            }
            else
            {
                attributeValue += c;
            }
        }

        item->mValue = XMLDecodeEntities(item->mValue);
        if (item->mType == XMLItem::Comment && !mAllowComments)
            continue;
        return true;
    }
}
} // namespace Lumo
