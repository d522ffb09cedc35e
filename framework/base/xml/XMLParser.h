#pragma once

// May include: framework/base and platform/ (the ground).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/base/util/StringUtils.h"

struct PakFile;

namespace Lumo
{
// One element of a document as the parser delivers it.
class XMLItem
{
public:
    enum Type
    {
        None = 0,
        Start = 1,
        End = 2,
        Text = 3,
        Instruction = 4,
        Comment = 5
    };

    int mType = None;
    // The open elements joined with "/": the parent's path for a start tag, the path that still
    // holds the closing element for an end tag, the enclosing element's for text.
    std::string mSection;
    std::string mValue;       // tag name, text, instruction target, or "!--"
    std::string mInstruction; // the rest of an instruction, or a comment's text
    std::map<std::string, std::string> mAttributes;
};

// The pull parser behind every XML format: small and forgiving, reading files through the pack
// layer (so packed and loose files parse alike) or a string. Byte, UTF-8 and UTF-16 files are
// told apart by their byte-order mark. Items hold Windows-1252 bytes: a character below 256 is
// the byte of its number, a larger one the byte Windows-1252 has for it, else '?'. Time is linear
// in the input: a document whose open elements' path grows past 4096 characters fails. Errors
// stop the parse; callers loop on NextElement until it returns false and then ask HasFailed.
class XMLParser
{
public:
    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool OpenFile(const std::string& fileName);
    // The string is read before anything still left of an open file.
    void SetStringSource(const WString& text);
    void SetStringSource(const std::string& text); // each byte is one character 0..255

    // Fills the next item; false at the end of the input or on an error.
    bool NextElement(XMLItem* item);

    bool HasFailed() const { return mHasFailed; }
    std::string GetErrorText() const { return mErrorText; }
    std::string GetFileName() const { return mFileName; }
    int GetLineNumber() const { return mLineNum; }
    // Comments are passed over unless this is set.
    void AllowComments(bool allow) { mAllowComments = allow; }

    void Fail(const std::string& errorText);
    void Reset();
    // Sets an attribute of the item, replacing an earlier value; true when the name was new.
    bool AddAttribute(XMLItem* item, const std::string& name, const std::string& value);

private:
    enum class Decoder
    {
        Bytes,
        UTF8,
        UTF16
    };

    bool NextChar(char16_t& c, bool& malformed);
    bool ReadByte(uint8_t& byte);
    bool DecodeUTF8(char16_t& c, bool& malformed);
    bool DecodeUTF16(char16_t& c);
    bool ReadUnit(uint16_t& unit);
    void CloseFile();

    std::string mFileName;
    std::string mErrorText;
    int mLineNum = 0;
    PakFile* mFile = nullptr;
    bool mHasFailed = false;
    bool mAllowComments = false;
    std::vector<char16_t> mBufferedText; // push-back stack: the last element is read next
    std::string mSection;
    Decoder mDecoder = Decoder::Bytes;
    bool mFirstChar = false;
    bool mByteSwap = false;

    // Bytes read ahead from the file, so that decoding a byte is not a call into the file layer.
    static constexpr size_t ReadAheadSize = 16384;
    std::vector<uint8_t> mReadAhead;
    size_t mReadPos = 0;
    size_t mReadLen = 0;
    bool mReadEnded = false;
};

// Named entities: "lt", "gt", "amp", "quot", "apos", "nbsp" (a space) and "cr" (a line feed),
// and character numbers ("&#10;", "&#xA;"), which give characters as the parser stores them (the
// wide form keeps characters up to U+FFFF); a number XML has no character for (a null, most
// control characters) gives '?'. An unknown name leaves only its '&'.
std::string XMLDecodeEntities(const std::string& text);
WString XMLDecodeEntitiesWide(const WString& text);
// The reverse, for attribute values; the second and later spaces of a run become "&nbsp;".
std::string XMLEncodeEntities(const std::string& text);
// The same with only the entities every XML reader knows, for a document declared Windows-1252:
// spaces stay spaces; tabs, line feeds, carriage returns, DEL and the bytes Windows-1252 leaves
// undefined become character numbers, which attribute values keep; the other control
// characters, which no XML document can hold, become '?'.
std::string XMLEncodeStandardEntities(const std::string& text);
} // namespace Lumo
