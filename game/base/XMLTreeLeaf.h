#pragma once

#include "framework/base/xml/XMLParser.h"

#include <string>
#include <vector>

namespace Lumo
{
class XMLWriter;
}

namespace GameState
{
// One element of an XML tree held in memory: its name and attributes, and its child elements by
// value (copying a leaf copies its subtree). Numbers in attributes saturate at the ends of their
// type.
class XMLTreeLeaf
{
public:
    // Trees read from files stop at this depth.
    static constexpr int kMaxDepth = 256;

    virtual ~XMLTreeLeaf() = default;

    // Takes the start element's name and attributes, then reads children up to its end tag (any
    // letter case). False when reading stopped short: an element nested past kMaxDepth, which is
    // left out with everything after it.
    virtual bool ReadXML(Lumo::XMLParser* parser, const Lumo::XMLItem& element);
    virtual void WriteXML(Lumo::XMLWriter* writer) const;
    virtual bool HasAttribute(const std::string& name) const;
    virtual void SetName(const std::string& name);
    // Today's local date, "%m/%d/%Y"; an attribute of that name keeps its value.
    virtual void SetDateAttribute(const std::string& name);
    virtual void SetStringAttribute(const std::string& name, const std::string& text);
    virtual void SetIntAttribute(const std::string& name, int value);
    virtual void SetBoolAttribute(const std::string& name, bool value);
    virtual void SetFloatAttribute(const std::string& name, float value);
    virtual std::string GetStringAttribute(const std::string& name, const std::string& defaultValue) const;
    // Read as "%i" does: "0x" hexadecimal, a leading 0 octal.
    virtual int GetIntAttribute(const std::string& name, int defaultValue) const;
    // True exactly for "true" in any letter case.
    virtual bool GetBoolAttribute(const std::string& name, bool defaultValue) const;
    virtual float GetFloatAttribute(const std::string& name, float defaultValue) const;

    const std::string& GetName() const { return mElement.mValue; }

    Lumo::XMLItem mElement;
    std::vector<XMLTreeLeaf> mChildren;

private:
    bool ReadXMLAt(Lumo::XMLParser* parser, const Lumo::XMLItem& element, int depth);
    const std::string* Find(const std::string& name) const;
};
} // namespace GameState
