/*
 * Reads a descriptor file through the pack layer into commands, and turns command arguments into
 * strings, numbers and colours. LoadDescriptor splits the text into commands at semicolons outside
 * quotes, dropping '#' comments; TokenizeLine breaks each into single tokens and nested
 * ListDataElement lists, which HandleCommand receives. Defines map upper-cased names to elements
 * the parser owns; Dereference and the DataTo converters look names up there and copy what they
 * find, so results never share the parser's elements.
 */
#include "framework/media/DescParser.h"

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/types/Color.h"
#include "framework/base/util/StringUtils.h"

namespace Lumo
{
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(other)
{
    // Deep copy: each element is duplicated, so the two lists never share elements.
    CopyFrom(other);
}

ListDataElement::~ListDataElement()
{
    Clear();
}

void ListDataElement::Clear()
{
    for (DataElement* element : mElementVector)
        delete element;
    mElementVector.clear();
}

void ListDataElement::CopyFrom(const ListDataElement& other)
{
    // Copying a list into itself would delete the elements it is about to copy.
    if (&other == this)
        return;
    Clear();
    mElementVector.reserve(other.mElementVector.size());
    for (DataElement* element : other.mElementVector)
        mElementVector.push_back(element->Duplicate());
}

bool FontDataIsValueStart(const std::string& theToken)
{
    if (theToken.empty())
        return false;
    const char c = theToken[0];
    // A token starting with a digit, a sign or a quote is a literal value; anything else is taken
    // as a define's name.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

DescParser::~DescParser()
{
    for (auto& define : mDefineMap)
        delete define.second;
}

bool DescParser::Error(const std::string& theError)
{
    // Returns false so a failing step can record its message and return in one statement.
    mError = theError;
    return false;
}

DataElement* DescParser::GetDefine(const std::string& theName)
{
    // Lookups upper-case the name, so defines match regardless of case; SetDefine expects the name
    // already upper-cased.
    auto it = mDefineMap.find(ToUpperCaseCopy(theName));
    return it == mDefineMap.end() ? nullptr : it->second;
}

void DescParser::SetDefine(const std::string& theUpperName, DataElement* theValue)
{
    // The parser owns the value from here; a previous value under the name is deleted.
    DataElement*& slot = mDefineMap[theUpperName];
    delete slot;
    slot = theValue;
}

bool DescParser::LoadDescriptor(const std::string& theFileName)
{
    mCurrentLine.clear();
    PakFile* file = PakFileOpen(theFileName, "r");
    if (!file)
        return false;

    bool ok = true;
    int lineNum = 0;
    bool atLineStart = true; // at the start of a command or of a line
    bool inComment = false;
    bool inSingle = false, inDouble = false, escaped = false;

    // A failing command sets ok to false, which ends the read loop; an empty command is skipped.
    auto finishCommand = [&]() {
        if (!mCurrentLine.empty())
            ok = ParseCommandLine(mCurrentLine);
        mCurrentLine.clear();
        atLineStart = true;
    };
    // mCurrentLineNum records the 1-based line holding the command's first character.
    auto append = [&](char c) {
        if (mCurrentLine.empty())
            mCurrentLineNum = lineNum + 1;
        mCurrentLine += c;
    };

    while (ok && !PakFileEof(file))
    {
        const int ch = PakFileGetChar(file);
        if (ch < 0)
            break;
        const char c = static_cast<char>(ch);
        // Carriage returns are dropped everywhere, so CRLF files read as LF.
        if (c == '\r')
            continue;
        if (inComment)
        {
            if (c == '\n')
            {
                ++lineNum;
                inComment = false;
            }
            continue;
        }
        const bool inQuotes = inSingle || inDouble;
        // '#' begins a comment only where a command could begin, after leading spaces or a ';': in
        // 'a 1; # note' the note is skipped, but 'a #1' keeps '#1'.
        if (atLineStart && !inQuotes)
        {
            if (c == ' ' || c == '\t')
                continue;
            if (c == '\n')
            {
                ++lineNum;
                continue;
            }
            if (c == '#')
            {
                inComment = true;
                continue;
            }
            atLineStart = false;
        }
        // An escaped character, newline included, is kept along with its backslash; TokenizeLine
        // resolves the pair later.
        if (escaped)
        {
            escaped = false;
            append(c);
            if (c == '\n')
                ++lineNum;
            continue;
        }
        if (c == '\n')
        {
            // Newlines stay in the command, where TokenizeLine treats them as separators, so one
            // command can span lines; only outside quotes does a newline allow a comment or
            // leading-space skip again.
            append(c);
            ++lineNum;
            if (!inQuotes)
                atLineStart = true;
            continue;
        }
        if (c == '\\' && inQuotes)
        {
            escaped = true;
            append(c);
            continue;
        }
        // Quote marks toggle their state and are kept in the text; a quote of the other kind
        // inside is plain text.
        if (c == '\'' && !inDouble)
            inSingle = !inSingle;
        else if (c == '"' && !inSingle)
            inDouble = !inDouble;
        else if (c == ';' && !inQuotes)
        {
            // The ';' itself is not kept: 'a 1;b 2' gives the commands 'a 1' and 'b 2'.
            finishCommand();
            continue;
        }
        append(c);
    }
    // A last command without a closing ';' is still run.
    if (ok)
        finishCommand();

    mCurrentLine.clear();
    mCurrentLineNum = 0;
    PakFileClose(file);
    return ok;
}

bool DescParser::ParseCommandLine(const std::string& theCmdLine)
{
    ListDataElement params;
    size_t pos = 0;
    if (!TokenizeLine(theCmdLine, &params, false, &pos))
        return false;
    if (params.mElementVector.empty())
        return true;
    // The first token is the command's name, so a line starting with a list is refused.
    if (params.mElementVector[0]->mIsList)
        return Error("Missing Command");
    return HandleCommand(params);
}

bool DescParser::TokenizeLine(const std::string& theCmdLine, ListDataElement* theElement, bool inList,
                              size_t* thePos, int theDepth)
{
    SingleDataElement* current = nullptr;
    bool inSingle = false, inDouble = false;
    auto append = [&](char c) {
        if (!current)
        {
            current = new SingleDataElement();
            theElement->mElementVector.push_back(current);
        }
        current->mString += c;
    };

    // The position is shared with nested calls, so each returns just past its ')' and the caller
    // continues from there.
    size_t& pos = *thePos;
    while (pos < theCmdLine.size())
    {
        const char c = theCmdLine[pos++];
        // Inside and outside quotes alike, a backslash is dropped and the next character kept as
        // text, so an escaped quote does not toggle quoting; a trailing backslash vanishes.
        if (c == '\\')
        {
            if (pos < theCmdLine.size())
                append(theCmdLine[pos++]);
            continue;
        }
        if (c == '\'' && !inDouble)
        {
            inSingle = !inSingle;
            // Quotes stay part of the token, and a quoted part joins letters around it: ab'c d' is
            // one token.
            append(c);
            continue;
        }
        if (c == '"' && !inSingle)
        {
            inDouble = !inDouble;
            append(c);
            continue;
        }
        if (inSingle || inDouble)
        {
            append(c);
            continue;
        }
        if (c == ')')
        {
            if (inList)
                return true;
            return Error("Unexpected List End");
        }
        if (c == '(')
        {
            // A list must start a new token: a(b) is an error, while (a)b gives a list and then
            // the token b.
            if (current)
                return Error("Unexpected List Start");
            // Nesting this deep is no font's: refused before it costs the stack.
            if (theDepth >= MaxListDepth)
                return Error("Unterminated List");
            // The list is attached before it is filled, so on failure its owner still deletes the
            // partial tokens.
            auto* list = new ListDataElement();
            theElement->mElementVector.push_back(list);
            if (!TokenizeLine(theCmdLine, list, true, thePos, theDepth + 1))
                return false;
            continue;
        }
        // Spaces, tabs, newlines and commas all just end the current token; several in a row make
        // no empty tokens.
        if (c == ' ' || c == '\t' || c == '\n' || c == ',')
        {
            current = nullptr;
            continue;
        }
        append(c);
    }

    if (inSingle)
        return Error("Unterminated Single Quotes");
    if (inDouble)
        return Error("Unterminated Double Quotes");
    if (inList)
        return Error("Unterminated List");
    return true;
}

std::string DescParser::Unquote(const std::string& theQuotedString)
{
    if (theQuotedString.empty() || (theQuotedString[0] != '\'' && theQuotedString[0] != '"'))
        return theQuotedString;
    // The first character decides the quote; every quote of that kind is then processed, so 'ab'cd
    // becomes abcd.
    const char quote = theQuotedString[0];
    std::string result;
    size_t i = 0;
    while (i < theQuotedString.size())
    {
        if (theQuotedString[i] != quote)
        {
            result += theQuotedString[i++];
            continue;
        }
        // A run of n quotes leaves n - 1 of them.
        size_t run = 0;
        while (i < theQuotedString.size() && theQuotedString[i] == quote)
        {
            ++run;
            ++i;
        }
        // Example: 'it''s' gives it's, the doubled quote leaving one and the outer ones none.
        result.append(run - 1, quote);
    }
    return result;
}

bool DescParser::Dereference(const ListDataElement& theSource, ListDataElement* theResult)
{
    for (DataElement* element : theSource.mElementVector)
    {
        if (element->mIsList)
        {
            auto* list = new ListDataElement();
            theResult->mElementVector.push_back(list);
            if (!Dereference(*static_cast<ListDataElement*>(element), list))
                return false;
            continue;
        }
        const std::string& token = static_cast<SingleDataElement*>(element)->mString;
        if (token.empty())
            continue;
        if (token[0] == '\'' || token[0] == '"')
        {
            // Quoted tokens are unquoted and numbers kept as written; only other tokens are looked
            // up.
            theResult->mElementVector.push_back(new SingleDataElement(Unquote(token)));
        }
        else if (FontDataIsValueStart(token))
        {
            theResult->mElementVector.push_back(new SingleDataElement(token));
        }
        else
        {
            DataElement* define = GetDefine(token);
            if (!define)
                return Error("Unable to Dereference \"" + token + "\"");
            // A define is inserted as one element, a list define as one nested list, not spliced
            // in.
            theResult->mElementVector.push_back(define->Duplicate());
        }
    }
    return true;
}

bool DescParser::DereferenceElement(DataElement* theElement, ListDataElement* theResult)
{
    if (theElement->mIsList)
        return Dereference(*static_cast<ListDataElement*>(theElement), theResult);
    DataElement* define = GetDefine(static_cast<SingleDataElement*>(theElement)->mString);
    // Fails without a message when the name is unknown or names a single value; otherwise
    // theResult's old contents are replaced by a copy.
    if (!define || !define->mIsList)
        return false;
    theResult->CopyFrom(*static_cast<ListDataElement*>(define));
    return true;
}

bool DescParser::DataToString(DataElement* theSource, std::string* theString)
{
    if (theSource->mIsList)
        return false;
    const std::string* token = &static_cast<SingleDataElement*>(theSource)->mString;
    // A name is resolved one level only, and a name that stands for a list gives no string.
    if (DataElement* define = GetDefine(*token))
    {
        if (define->mIsList)
            return false;
        token = &static_cast<SingleDataElement*>(define)->mString;
    }
    *theString = Unquote(*token);
    return true;
}

bool DescParser::DataToStringVector(DataElement* theSource, std::vector<std::string>* theStringVector)
{
    theStringVector->clear();
    ListDataElement dereferenced;
    const ListDataElement* list = &dereferenced;
    if (theSource->mIsList)
    {
        // A list is dereferenced, so its names resolve and its quotes are removed.
        if (!Dereference(*static_cast<ListDataElement*>(theSource), &dereferenced))
            return false;
    }
    else
    {
        const std::string& token = static_cast<SingleDataElement*>(theSource)->mString;
        DataElement* define = GetDefine(token);
        if (!define)
            return Error("Unable to Dereference \"" + token + "\"");
        if (!define->mIsList)
            return false;
        // A define's list elements are used as stored, with no further lookup or unquoting.
        list = static_cast<ListDataElement*>(define);
    }
    for (DataElement* element : list->mElementVector)
    {
        if (element->mIsList)
        {
            // Any nested list fails the whole conversion and leaves the vector empty.
            theStringVector->clear();
            return false;
        }
        theStringVector->push_back(static_cast<SingleDataElement*>(element)->mString);
    }
    return true;
}

// A string list converted element by element; the first that does not convert fails it.
template <typename T>
static bool StringsTo(DescParser& theParser, DataElement* theSource, std::vector<T>* theValues,
                      bool (*theConvert)(const std::string&, T&))
{
    theValues->clear();
    std::vector<std::string> strings;
    if (!theParser.DataToStringVector(theSource, &strings))
        return false;
    for (const std::string& text : strings)
    {
        T value{};
        // On a failed conversion the values already converted stay in the vector.
        if (!theConvert(text, value))
            return false;
        theValues->push_back(value);
    }
    return true;
}

bool DescParser::DataToIntVector(DataElement* theSource, std::vector<int>* theIntVector)
{
    return StringsTo(*this, theSource, theIntVector, &StringToInt);
}

bool DescParser::DataToDoubleVector(DataElement* theSource, std::vector<double>* theDoubleVector)
{
    return StringsTo(*this, theSource, theDoubleVector, &StringToDouble);
}

bool DescParser::DataToColor(DataElement* theSource, Color* theColor)
{
    if (theSource->mIsList)
    {
        std::vector<double> values;
        // At least four components from 0 to 1, scaled to 0..255 and truncated; extra ones are
        // ignored. (1, 0.5, 0, 1) gives 255, 127, 0, 255.
        if (!DataToDoubleVector(theSource, &values) || values.size() < 4)
            return false;
        *theColor = Color(static_cast<int>(values[0] * 255), static_cast<int>(values[1] * 255),
                          static_cast<int>(values[2] * 255), static_cast<int>(values[3] * 255));
        return true;
    }
    int packed = 0;
    // A single token is read directly as a packed integer, without resolving defines.
    if (!StringToInt(static_cast<SingleDataElement*>(theSource)->mString, packed))
        return false;
    *theColor = Color(static_cast<uint32_t>(packed));
    return true;
}

std::string DescParser::DataElementToString(const DataElement* theDataElement)
{
    if (!theDataElement->mIsList)
        return static_cast<const SingleDataElement*>(theDataElement)->mString;
    // Lists print in parentheses separated by ', ', tokens as stored with their quotes: ((a, b),
    // c).
    std::string result = "(";
    const auto& elements = static_cast<const ListDataElement*>(theDataElement)->mElementVector;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (i > 0)
            result += ", ";
        result += DataElementToString(elements[i]);
    }
    return result + ")";
}
} // namespace Lumo
