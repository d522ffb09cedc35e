#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class Buffer;
class PropertyTables;
class XMLParser;

// Reads a properties document (root "Properties" holding "String", "Boolean", "Integer",
// "Double" and "StringArray" elements, each with an "id") into the property tables. The bytes
// are taken one character per byte, so texts keep the file's bytes whatever their encoding.
// Values set before an error stay set.
class PropertiesParser
{
public:
    explicit PropertiesParser(PropertyTables& tables);
    virtual ~PropertiesParser();

    // True when the document was read without error.
    bool ParsePropertiesBuffer(const Buffer& buffer);
    // The first error, with " on Line %d" (and " in File '%s'" for a file) after it.
    std::string GetErrorText() const { return mError; }

private:
    bool ParseProperties();
    bool ParseSingleElement(std::string& value);
    bool ParseStringArray(std::vector<std::string>& values);
    void Fail(const std::string& errorText);

    PropertyTables& mTables;
    std::unique_ptr<XMLParser> mXMLParser; // only while a parse runs
    std::string mError;
    bool mHasFailed = false;
};
} // namespace Lumo
