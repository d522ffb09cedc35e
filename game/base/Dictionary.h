#pragma once

#include <functional>
#include <map>
#include <string>

// The file form both dictionaries share: top-level elements without a common root, one per
// entry, the id in an "id" attribute and the text as the content.
namespace GameState
{
// Hands every start element with an "id" that is followed directly by text to store (id, text);
// a missing file hands nothing.
void ReadDictionary(const std::string& fileName, const std::function<void(const std::string&, const std::string&)>& store);
// Writes each entry with a non-empty id as an element of that name; texts are escaped, so that
// every text reads back as it was. A file that cannot be written is left as it was.
void WriteDictionary(const std::string& fileName, const char* elementName, const std::map<std::string, std::string>& entries);
} // namespace GameState
