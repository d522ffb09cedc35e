#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class Color;

// One parameter of a descriptor command: a token or a parenthesised list of parameters.
class DataElement
{
public:
    bool mIsList = false;

    virtual ~DataElement() = default;
    virtual DataElement* Duplicate() = 0;
};

// A token as written, quote characters included.
class SingleDataElement : public DataElement
{
public:
    std::string mString;

    SingleDataElement() = default;
    explicit SingleDataElement(const std::string& theString) : mString(theString) {}
    SingleDataElement(const SingleDataElement& other) = default;

    DataElement* Duplicate() override { return new SingleDataElement(*this); }
};

class ListDataElement : public DataElement
{
public:
    std::vector<DataElement*> mElementVector; // owned

    ListDataElement() { mIsList = true; }
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement&) = delete;
    ~ListDataElement() override;

    DataElement* Duplicate() override { return new ListDataElement(*this); }
    // Replaces the children with deep copies of the other's.
    void CopyFrom(const ListDataElement& other);
    void Clear();
};

// True when the token starts like a value (a digit, a sign or a quote) rather than a name.
bool FontDataIsValueStart(const std::string& theToken);

// Reads a descriptor file: commands separated by ';', each a command word and parameters (words,
// quoted strings, numbers, lists in parentheses), with named values that stand for parameters.
// The language has no commands of its own: a derived class handles them.
class DescParser
{
public:
    using DataElementMap = std::map<std::string, DataElement*>;

    std::string mError;
    int mCurrentLineNum = 0;  // 1-based line of the command being handled, 0 between files
    std::string mCurrentLine; // its text
    DataElementMap mDefineMap; // upper-cased name -> owned value

    DescParser() = default;
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;
    virtual ~DescParser();

    // Stores the text and returns false.
    virtual bool Error(const std::string& theError);
    // The define of that name (any letter case), or null.
    virtual DataElement* GetDefine(const std::string& theName);
    // The command word first. False stops the file.
    virtual bool HandleCommand(const ListDataElement& theParams) = 0;

    // Reads the file through the pack (then the disk) and runs every command; false when it does
    // not open or a command failed.
    bool LoadDescriptor(const std::string& theFileName);
    bool ParseCommandLine(const std::string& theCmdLine);
    // Nesting deeper than this fails as an unterminated list.
    static constexpr int MaxListDepth = 64;
    bool TokenizeLine(const std::string& theCmdLine, ListDataElement* theElement, bool inList, size_t* thePos,
                      int theDepth = 0);

    // Singles become their unquoted text, define names their values; false for an unknown name.
    bool Dereference(const ListDataElement& theSource, ListDataElement* theResult);
    // A list, or the name of a list define, into theResult.
    bool DereferenceElement(DataElement* theElement, ListDataElement* theResult);
    static std::string Unquote(const std::string& theQuotedString);

    bool DataToString(DataElement* theSource, std::string* theString);
    bool DataToStringVector(DataElement* theSource, std::vector<std::string>* theStringVector);
    bool DataToIntVector(DataElement* theSource, std::vector<int>* theIntVector);
    bool DataToDoubleVector(DataElement* theSource, std::vector<double>* theDoubleVector);
    bool DataToColor(DataElement* theSource, Color* theColor);
    static std::string DataElementToString(const DataElement* theDataElement);

    // Replaces any define of the name (upper-cased by the caller) with the value, which it owns.
    void SetDefine(const std::string& theUpperName, DataElement* theValue);
};
} // namespace Lumo
