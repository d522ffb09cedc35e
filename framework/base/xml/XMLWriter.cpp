/*
 * Builds an XML document in memory and puts it on disk in one atomic write. OpenFile checks the
 * target's folder and clears the buffer. StartElement, the attribute writers, WriteElementText and
 * StopElement then append markup, while a stack of open element names tracks nesting and
 * indentation and a flag records whether the current start tag still awaits its '>'. Comments and
 * warnings are queued and come out before the next start tag or after the next end tag, newest
 * first. Once a step fails, each later writer returns false and Finish drops the text, so the old
 * file is kept.
 */
#include "framework/base/xml/XMLWriter.h"

#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "platform/Files.h"

namespace Lumo
{
XMLWriter::XMLWriter() = default;

XMLWriter::~XMLWriter()
{
    // A writer left with elements open (an early return, an exception unwinding) holds half a
    // document: the old file stays.
    if (mOpen && !mSectionStack.empty())
        Discard();
    // Reached only with every element closed: Discard clears mOpen, so a half-built document never
    // gets here.
    if (mOpen)
        Finish();
}

bool XMLWriter::OpenFile(const std::string& fileName)
{
    if (mOpen)
        Finish();
    mTargetPath = NativePath(fileName);
    // The folder is the part before the last '/': "data/a.xml" gives "data", "a.xml" gives "." and
    // "/a.xml" gives "/".
    const size_t slash = mTargetPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : mTargetPath.substr(0, slash);
    // Fails when that folder does not exist or the target is itself a folder; no file is touched
    // here, since only Finish writes.
    if (!Platform::IsFolder(folder) || Platform::IsFolder(mTargetPath))
    {
        mHasFailed = true;
        mErrorText = "Unable to open file " + fileName;
        return false;
    }
    mText.clear();
    mOpen = true;
    mFileName = fileName;
    mHasFailed = false;
    return true;
}

bool XMLWriter::CheckFileOpen()
{
    if (mOpen)
        return true;
    mHasFailed = true;
    mErrorText = "No File Opened for writing";
    return false;
}

// Only ASCII letters, digits and '_' pass, and an empty name passes too. A failing name is still
// written, with a warning comment queued for it.
bool XMLWriter::IsValidName(const std::string& name)
{
    for (char c : name)
    {
        bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!valid)
            return false;
    }
    return true;
}

bool XMLWriter::Write(const std::string& text)
{
    // Appends to the in-memory document only and always returns true.
    mText += text;
    return true;
}

bool XMLWriter::WriteIndent(size_t depth)
{
    return Write(std::string(depth, '\t'));
}

bool XMLWriter::FlushComments()
{
    // The most recently queued comment comes first.
    while (!mWarningStack.empty())
    {
        std::string comment = "<!--  " + mWarningStack.back() + " -->\n";
        mWarningStack.pop_back();
        if (!Write(comment))
            return false;
    }
    return true;
}

bool XMLWriter::WriteDeclaration(const std::string& encoding)
{
    if (!CheckFileOpen() || mHasFailed)
        return false;
    // Any earlier text, even a flushed comment, would put the declaration second.
    if (!mText.empty())
    {
        mHasFailed = true;
        mErrorText = "The XML declaration must come first.";
        return false;
    }
    return Write("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n");
}

bool XMLWriter::StartElement(const std::string& name)
{
    if (!CheckFileOpen() || mHasFailed)
        return false;
    // A parent's start tag that is still open gets its '>' before the child begins; the flag is
    // set again below for the new tag.
    if (mOpenAttributes && !Write(">\n"))
        return false;
    if (!IsValidName(name))
        Warning(name + " is an Invalid Node Name.");
    if (!FlushComments())
        return false;
    // Depth is taken before the push: the root gets no tab, its child one.
    size_t depth = mSectionStack.size();
    mSectionStack.push_back(name);
    if (!WriteIndent(depth) || !Write("<" + name))
        return false;
    mOpenAttributes = true;
    return true;
}

bool XMLWriter::WriteAttributeText(const std::string& name, const std::string* value)
{
    if (!CheckFileOpen() || mHasFailed)
        return false;
    if (mOpenAttributes)
    {
        if (!IsValidName(name))
            Warning(name + " is an invalid Attribute Name.");
        std::string text = " " + name;
        // A null value writes a bare name with no '='.
        if (value != nullptr)
            text += "=\"" + (mStandardEntities ? XMLEncodeStandardEntities(*value) : XMLEncodeEntities(*value)) + "\"";
        return Write(text);
    }
    mHasFailed = true;
    if (!mSectionStack.empty())
        mErrorText = "Attributes Section already closed for " + mSectionStack.back();
    else
        mErrorText = "No Element Nodes Open for Writing Attributes.";
    return false;
}

bool XMLWriter::WriteAttribute(const std::string& name, const std::string& value)
{
    return WriteAttributeText(name, &value);
}

bool XMLWriter::WriteAttributeInt(const std::string& name, int value)
{
    return WriteAttribute(name, FormatString("%d", value));
}

bool XMLWriter::WriteAttributeFloat(const std::string& name, float value)
{
    // "%f" gives six decimals: 1.5 is written as "1.500000".
    return WriteAttribute(name, FormatString("%f", static_cast<double>(value)));
}

bool XMLWriter::WriteAttributeName(const std::string& name)
{
    return WriteAttributeText(name, nullptr);
}

bool XMLWriter::WriteElement(const XMLItem& item)
{
    // The element stays open. Attributes go out in the map's name order, and the caller ends the
    // element with StopElement or WriteElementText.
    if (!StartElement(item.mValue))
        return false;
    for (const auto& attribute : item.mAttributes)
    {
        if (!WriteAttribute(attribute.first, attribute.second))
            return false;
    }
    return true;
}

bool XMLWriter::WriteElementText(const std::string& text)
{
    if (!CheckFileOpen() || mHasFailed)
        return false;
    if (mSectionStack.empty())
    {
        mHasFailed = true;
        mErrorText = "No Element Nodes Open for Writing Text.";
        return false;
    }
    // Only '>' is written, so the text follows on the same line: StartElement("a") then
    // WriteElementText("x") gives "<a>x</a>". The text is appended as given, with no entity
    // encoding.
    if (mOpenAttributes)
    {
        mOpenAttributes = false;
        if (!Write(">"))
            return false;
    }
    std::string name = mSectionStack.back();
    mSectionStack.pop_back();
    return Write(text + "</" + name + ">\n");
}

bool XMLWriter::StopElement()
{
    if (!CheckFileOpen() || mHasFailed)
        return false;
    if (mSectionStack.empty())
    {
        mHasFailed = true;
        mErrorText = "Stop Element Calls do not match StartElement Calls.";
        return false;
    }
    std::string name = mSectionStack.back();
    mSectionStack.pop_back();
    // A start tag with no content closes itself as "<a/>". Otherwise the end tag is indented to
    // the parent's depth, which is the stack size after the pop.
    if (mOpenAttributes)
    {
        if (!Write("/>\n"))
            return false;
    }
    else if (!WriteIndent(mSectionStack.size()) || !Write("</" + name + ">\n"))
    {
        return false;
    }
    // Comments queued inside the element come out after its end tag.
    if (!FlushComments())
        return false;
    mOpenAttributes = false;
    return true;
}

void XMLWriter::WriteComment(const std::string& text)
{
    // Only queued; the next StartElement or StopElement writes it.
    mWarningStack.push_back(text);
}

void XMLWriter::Warning(const std::string& text)
{
    mWarningStack.push_back("WARNING: " + text);
}

void XMLWriter::Discard()
{
    mOpen = false;
    mText.clear();
}

bool XMLWriter::Finish()
{
    // Nothing replaces the old file unless the whole document reached the disk.
    if (mHasFailed)
    {
        Discard();
        return false;
    }
    const bool written = Platform::WriteFileAtomic(mTargetPath, mText.data(), mText.size());
    // The buffer is dropped and the writer closed whether or not the write succeeded.
    Discard();
    if (!written)
    {
        mHasFailed = true;
        mErrorText = "Unable to write file " + mFileName;
        return false;
    }
    return true;
}

bool XMLWriter::CloseFile()
{
    // After any failure StopElement returns false without popping, so the break ends a loop that
    // would otherwise never finish.
    while (!mSectionStack.empty())
    {
        if (!StopElement())
            break;
    }
    if (!mOpen)
    {
        mHasFailed = true;
        mErrorText = "File not Open";
        return false;
    }
    return Finish();
}
} // namespace Lumo
