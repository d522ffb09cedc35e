#pragma once

#include <deque>
#include <string>

namespace Lumo
{
class XMLItem;

// Writes an XML file as a stream of elements, one per line, indented with tabs. The document is
// gathered in memory and put in place atomically when it is closed without error, so a failed or
// interrupted write leaves the old file as it was. Errors are sticky: after the first one every
// call returns false.
class XMLWriter
{
public:
    XMLWriter();
    // Closes a file that is still open, committing it unless the writer failed or elements are
    // still open; writes no end tags of its own.
    virtual ~XMLWriter();
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    bool OpenFile(const std::string& fileName);
    bool CheckFileOpen();
    bool HasFailed() const { return mHasFailed; }
    std::string GetErrorText() const { return mErrorText; }
    static bool IsValidName(const std::string& name);
    // Files other programs may read: attribute values use only the entities every XML reader
    // knows (no "&nbsp;" or "&cr;").
    void SetStandardEntities(bool standard) { mStandardEntities = standard; }
    // The XML declaration naming the encoding of the bytes; first, before any element.
    bool WriteDeclaration(const std::string& encoding);

    bool StartElement(const std::string& name);
    bool WriteAttribute(const std::string& name, const std::string& value);
    bool WriteAttributeInt(const std::string& name, int value);
    bool WriteAttributeFloat(const std::string& name, float value);
    bool WriteAttributeName(const std::string& name);
    // Starts an element with the item's name and writes its attributes; the element stays open.
    bool WriteElement(const XMLItem& item);
    // Writes the text unchanged and closes the innermost element after it.
    bool WriteElementText(const std::string& text);
    bool StopElement();
    // Queued, and written as comments before the next start tag or after the next end tag.
    void WriteComment(const std::string& text);
    void Warning(const std::string& text);
    // Stops every open element, closes the file and moves it into place; false when anything
    // failed, in which case the old file is left untouched.
    bool CloseFile();

private:
    bool Write(const std::string& text);
    bool WriteIndent(size_t depth);
    bool FlushComments();
    bool WriteAttributeText(const std::string& name, const std::string* value);
    bool Finish();
    void Discard();

    std::string mFileName;
    std::string mErrorText;
    bool mOpen = false;
    std::string mText;       // the document so far
    bool mHasFailed = false;
    bool mOpenAttributes = false;
    bool mStandardEntities = false;
    std::deque<std::string> mSectionStack;
    std::deque<std::string> mWarningStack;
    std::string mTargetPath; // where the file goes on disk
};
} // namespace Lumo
