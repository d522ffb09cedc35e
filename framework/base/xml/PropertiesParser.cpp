/*
 * Reads a properties document by walking the XML parser's item stream from the top down.
 * ParsePropertiesBuffer accepts only "Properties" start tags at the top level, and ParseProperties
 * dispatches each child element by name. ParseSingleElement and ParseStringArray then consume one
 * value element through its end tag. Each helper returns false at its first error and its caller
 * stops at once. Fail keeps only the first error text. mXMLParser exists only inside
 * ParsePropertiesBuffer, so the helpers may be called only from there.
 */
#include "framework/base/xml/PropertiesParser.h"

#include "framework/base/util/Buffer.h"
#include "framework/base/xml/PropertyTables.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"

namespace Lumo
{
namespace
{
std::string IdOf(const XMLItem& item)
{
    auto found = item.mAttributes.find("id");
    // An element without "id" is stored under the empty id.
    return found == item.mAttributes.end() ? std::string() : found->second;
}
} // namespace

PropertiesParser::PropertiesParser(PropertyTables& tables) : mTables(tables)
{
}

PropertiesParser::~PropertiesParser() = default;

void PropertiesParser::Fail(const std::string& errorText)
{
    // The first error wins: a later one, such as the XML parser's own error after a content error,
    // is dropped.
    if (mHasFailed)
        return;
    mError = errorText;
    if (mXMLParser)
    {
        int line = mXMLParser->GetLineNumber();
        if (line > 0)
            mError += FormatString(" on Line %d", line);
        std::string fileName = mXMLParser->GetFileName();
        if (!fileName.empty())
            mError += " in File '" + fileName + "'";
    }
    mHasFailed = true;
}

bool PropertiesParser::ParsePropertiesBuffer(const Buffer& buffer)
{
    mXMLParser = std::make_unique<XMLParser>();
    const uint8_t* bytes = buffer.GetDataPtr();
    int length = buffer.GetDataLen();
    std::string text;
    // A null or empty buffer gives an empty text for the parser.
    if (bytes != nullptr && length > 0)
        text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    mXMLParser->SetStringSource(StringToWide(text));

    XMLItem item;
    // Top-level items other than start tags and text, such as end tags, are skipped.
    while (mXMLParser->NextElement(&item))
    {
        if (item.mType == XMLItem::Start)
        {
            if (item.mValue != "Properties")
            {
                Fail("Invalid Section '" + item.mValue + "'");
                break;
            }
            if (!ParseProperties())
                break;
        }
        else if (item.mType == XMLItem::Text)
        {
            Fail("Element Not Expected '" + item.mValue + "'");
            break;
        }
    }

    if (mXMLParser->HasFailed())
        Fail(mXMLParser->GetErrorText());
    // The parser is dropped before returning so it never outlives the parse.
    mXMLParser.reset();
    return !mHasFailed;
}

// Reads one "Properties" element; true when it ended at its end tag.
bool PropertiesParser::ParseProperties()
{
    XMLItem item;
    while (mXMLParser->NextElement(&item))
    {
        if (item.mType == XMLItem::End)
            return true;
        if (item.mType == XMLItem::Text)
        {
            Fail("Element Not Expected '" + item.mValue + "'");
            return false;
        }
        if (item.mType != XMLItem::Start)
            continue;

        // The id is read from the start tag now, before the value element's items replace item.
        const std::string id = IdOf(item);
        if (item.mValue == "String")
        {
            std::string value;
            if (!ParseSingleElement(value))
                return false;
            mTables.SetString(id, StringToWide(value));
        }
        else if (item.mValue == "Boolean")
        {
            std::string value;
            if (!ParseSingleElement(value))
                return false;
            // Upper-casing lets "yes", "On" and "true" match. The error shows the upper-cased
            // value.
            std::string upper = ToUpperCase(value);
            if (upper == "1" || upper == "YES" || upper == "ON" || upper == "TRUE")
                mTables.SetBoolean(id, true);
            else if (upper == "0" || upper == "NO" || upper == "OFF" || upper == "FALSE")
                mTables.SetBoolean(id, false);
            else
            {
                Fail("Invalid Boolean Value: '" + upper + "'");
                return false;
            }
        }
        else if (item.mValue == "Integer")
        {
            std::string value;
            if (!ParseSingleElement(value))
                return false;
            int number = 0;
            if (!StringToInt(value, number))
            {
                Fail("Invalid Integer Value: '" + value + "'");
                return false;
            }
            mTables.SetInteger(id, number);
        }
        else if (item.mValue == "Double")
        {
            std::string value;
            if (!ParseSingleElement(value))
                return false;
            double number = 0;
            if (!StringToDouble(value, number))
            {
                Fail("Invalid Double Value: '" + value + "'");
                return false;
            }
            mTables.SetDouble(id, number);
        }
        else if (item.mValue == "StringArray")
        {
            std::vector<std::string> values;
            if (!ParseStringArray(values))
                return false;
            // Unlike the scalar setters, a repeated array id keeps the first array; the return
            // value is ignored.
            mTables.AddStringArray(id, values);
        }
        else
        {
            Fail("Invalid Section '" + item.mValue + "'");
            return false;
        }
    }
    // The stream ended before this element's end tag.
    return false;
}

// Takes the items of a value element up to its end tag; its value is the last text item.
bool PropertiesParser::ParseSingleElement(std::string& value)
{
    value.clear();
    XMLItem item;
    while (mXMLParser->NextElement(&item))
    {
        if (item.mType == XMLItem::End)
            return true;
        if (item.mType == XMLItem::Start)
        {
            Fail("Unexpected Section: '" + item.mValue + "'");
            return false;
        }
        if (item.mType == XMLItem::Text)
            value = item.mValue;
    }
    return false;
}

bool PropertiesParser::ParseStringArray(std::vector<std::string>& values)
{
    values.clear();
    XMLItem item;
    while (mXMLParser->NextElement(&item))
    {
        if (item.mType == XMLItem::End)
            return true;
        if (item.mType == XMLItem::Text)
        {
            Fail("Element Not Expected '" + item.mValue + "'");
            return false;
        }
        // Items other than start and end tags, and text, are skipped.
        if (item.mType != XMLItem::Start)
            continue;
        if (item.mValue != "String")
        {
            Fail("Invalid Section '" + item.mValue + "'");
            return false;
        }
        std::string value;
        if (!ParseSingleElement(value))
            return false;
        values.push_back(value);
    }
    return false;
}
} // namespace Lumo
