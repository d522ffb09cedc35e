/*
 * Reads and writes the id-to-text dictionary files: the reader walks the parser's items in order,
 * pairing a start element's id with the text that comes next, and the writer emits one element per
 * map entry in key order.
 */
#include "game/base/Dictionary.h"

#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"

namespace GameState
{
void ReadDictionary(const std::string& fileName, const std::function<void(const std::string&, const std::string&)>& store)
{
    Lumo::XMLParser parser;
    if (!parser.OpenFile(fileName))
        return;
    Lumo::XMLItem item;
    std::string id;
    bool haveId = false;
    while (parser.NextElement(&item))
    {
        // The parser gives text with its entities decoded already.
        if (haveId && item.mType == Lumo::XMLItem::Text)
            store(id, item.mValue);
        // Cleared after every item, so only text directly after the start element counts: an id
        // followed by a child element stores nothing.
        haveId = false;
        if (item.mType != Lumo::XMLItem::Start)
            continue;
        const auto found = item.mAttributes.find("id");
        if (found != item.mAttributes.end())
        {
            id = found->second;
            haveId = true;
        }
    }
}

void WriteDictionary(const std::string& fileName, const char* elementName, const std::map<std::string, std::string>& entries)
{
    Lumo::XMLWriter writer;
    if (!writer.OpenFile(fileName))
        return;
    for (const auto& entry : entries)
    {
        if (entry.first.empty())
            continue;
        writer.StartElement(elementName);
        writer.WriteAttribute("id", entry.first);
        // Escaped here and decoded by the parser on reading.
        writer.WriteElementText(Lumo::XMLEncodeEntities(entry.second));
    }
    writer.CloseFile();
}
} // namespace GameState
