/*
 * Keeps an XML element and its whole subtree in memory, reads it from a parser and writes it back
 * through a writer. Reading recurses one leaf per start element, counting the root as depth 1, and
 * drops names and attributes the writer could not write back. Typed setters format values into
 * attribute text and typed getters parse it back, returning the caller's default only when the
 * attribute is absent.
 */
#include "game/base/XMLTreeLeaf.h"

#include "framework/base/util/NumberText.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLWriter.h"
#include "game/base/WallClock.h"

#include <ctime>

namespace GameState
{
namespace
{
// A name the writer can write so that the file reads back.
bool Writable(const std::string& name)
{
    // An empty name is refused before the writer's own name check.
    return !name.empty() && Lumo::XMLWriter::IsValidName(name);
}
} // namespace

bool XMLTreeLeaf::ReadXML(Lumo::XMLParser* parser, const Lumo::XMLItem& element)
{
    // The element handed in is the root, at depth 1.
    return ReadXMLAt(parser, element, 1);
}

bool XMLTreeLeaf::ReadXMLAt(Lumo::XMLParser* parser, const Lumo::XMLItem& element, int depth)
{
    // The leaf always becomes a start element, whatever type the item passed in had.
    mElement.mType = Lumo::XMLItem::Start;
    // Only what can be written back whole is kept: a damaged file's name that is no XML name
    // would make the next file written unreadable. The root keeps the name it had.
    if (Writable(element.mValue) || depth > 1)
        mElement.mValue = element.mValue;
    // Old attributes are cleared, so a leaf read twice keeps only the new ones; attributes with
    // unwritable names are skipped one by one.
    mElement.mAttributes.clear();
    for (const auto& attribute : element.mAttributes)
        if (Writable(attribute.first))
            mElement.mAttributes.insert(attribute);
    const std::string name = Lumo::ToLowerCase(element.mValue);
    Lumo::XMLItem item;
    while (parser->NextElement(&item))
    {
        if (item.mType == Lumo::XMLItem::Start)
        {
            // With kMaxDepth 256, the root at depth 1 may hold children down to depth 256; a start
            // tag met at depth 256 stops the whole read.
            if (depth >= kMaxDepth)
                return false;
            mChildren.emplace_back();
            if (!mChildren.back().ReadXMLAt(parser, item, depth + 1))
                return false;
            // An unwritable child is read to its end before it is dropped, so the parser moves
            // past its subtree; when the read fails, the partial child stays in mChildren.
            if (!Writable(item.mValue))
                mChildren.pop_back();
        }
        else if (item.mType == Lumo::XMLItem::End && Lumo::ToLowerCase(item.mValue) == name)
        {
            // End tags with other names are passed over; running out of items also ends the loop
            // and counts as success.
            break;
        }
    }
    return true;
}

void XMLTreeLeaf::WriteXML(Lumo::XMLWriter* writer) const
{
    // Children are written recursively between the element's start and the StopElement that closes
    // it, in stored order.
    writer->WriteElement(mElement);
    for (const XMLTreeLeaf& child : mChildren)
        child.WriteXML(writer);
    writer->StopElement();
}

const std::string* XMLTreeLeaf::Find(const std::string& name) const
{
    const auto found = mElement.mAttributes.find(name);
    // The pointer is into the attribute map and is valid only until the map changes.
    return found == mElement.mAttributes.end() ? nullptr : &found->second;
}

bool XMLTreeLeaf::HasAttribute(const std::string& name) const
{
    return Find(name) != nullptr;
}

void XMLTreeLeaf::SetName(const std::string& name)
{
    mElement.mValue = name;
}

void XMLTreeLeaf::SetDateAttribute(const std::string& name)
{
    // WallClockNow keeps the date the same on replays; if localtime fails, the attribute gets an
    // empty value.
    const std::time_t now = static_cast<std::time_t>(WallClockNow());
    char text[32] = "";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(text, sizeof text, "%m/%d/%Y", local);
    // emplace leaves an existing attribute untouched.
    mElement.mAttributes.emplace(name, text);
}

void XMLTreeLeaf::SetStringAttribute(const std::string& name, const std::string& text)
{
    mElement.mAttributes[name] = text;
}

void XMLTreeLeaf::SetIntAttribute(const std::string& name, int value)
{
    SetStringAttribute(name, Lumo::FormatString("%i", value));
}

void XMLTreeLeaf::SetBoolAttribute(const std::string& name, bool value)
{
    SetStringAttribute(name, value ? "true" : "false");
}

void XMLTreeLeaf::SetFloatAttribute(const std::string& name, float value)
{
    // %f writes six decimals, so 1.5 becomes "1.500000".
    SetStringAttribute(name, Lumo::FormatString("%f", static_cast<double>(value)));
}

std::string XMLTreeLeaf::GetStringAttribute(const std::string& name, const std::string& defaultValue) const
{
    const std::string* value = Find(name);
    return value == nullptr ? defaultValue : *value;
}

int XMLTreeLeaf::GetIntAttribute(const std::string& name, int defaultValue) const
{
    const std::string* value = Find(name);
    // Once the attribute is present, its text decides the result and defaultValue is not used.
    return value == nullptr ? defaultValue : Lumo::ParseIntSaturated(*value, 0);
}

bool XMLTreeLeaf::GetBoolAttribute(const std::string& name, bool defaultValue) const
{
    const std::string* value = Find(name);
    // "yes" or "1" read as false, not as the default.
    return value == nullptr ? defaultValue : Lumo::ToLowerCase(*value) == "true";
}

float XMLTreeLeaf::GetFloatAttribute(const std::string& name, float defaultValue) const
{
    const std::string* value = Find(name);
    return value == nullptr ? defaultValue : Lumo::ParseFloatSaturated(*value);
}
} // namespace GameState
