#pragma once

#include "StartupGame.h"

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/xml/XMLParser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The shipped sample data as its audits walk it: its files, what the scripts name in them, and
// the parts of the XML files that say what a file is.
namespace SampleDataFiles
{
// Loose files are read after a pack: the one an earlier game of the process registered is set
// aside while a test reads damaged loose copies.
class PackSetAside
{
public:
    PackSetAside()
    {
        if (mPak)
            UnregisterProcessPakInterface(mPak);
    }
    ~PackSetAside()
    {
        if (mPak)
            RegisterProcessPakInterface(mPak);
    }
    PackSetAside(const PackSetAside&) = delete;
    PackSetAside& operator=(const PackSetAside&) = delete;

private:
    PakInterface* mPak = GetProcessPakInterface();
};

// Resolved once, before any test moves the working folder.
inline std::filesystem::path SampleFolder()
{
    static const std::filesystem::path folder = std::filesystem::weakly_canonical(StartupTest::SampleData());
    return folder;
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every shipped file by its path relative to the data folder, in a stable order.
inline std::vector<std::string> ShippedFiles()
{
    std::vector<std::string> files;
    const std::filesystem::path root = SampleFolder();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// The text of every shipped Lua file.
inline std::vector<std::string> ScriptTexts()
{
    std::vector<std::string> texts;
    for (const std::string& file : ShippedFiles())
        if (std::filesystem::path(file).extension() == ".lua")
            texts.push_back(ReadBytes(SampleFolder() / file));
    return texts;
}

// The literal first argument of every call of the function in the shipped Lua files.
inline std::set<std::string> ScriptArguments(const std::string& function)
{
    const std::regex call("\\b" + function + R"(\s*\(\s*(['"])([^'"]*)\1)");
    std::set<std::string> arguments;
    for (const std::string& text : ScriptTexts())
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
            arguments.insert((*it)[2]);
    return arguments;
}

// The literals of every table handed to the function, as "ParseSceneTable{ a = 'x.xml' }".
inline std::set<std::string> ScriptTableValues(const std::string& function)
{
    const std::regex call("\\b" + function + R"(\s*\(?\s*\{([^}]*)\})");
    const std::regex value(R"(=\s*(['"])([^'"]*)\1)");
    std::set<std::string> values;
    for (const std::string& text : ScriptTexts())
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
        {
            const std::string table = (*it)[1];
            for (std::sregex_iterator v(table.begin(), table.end(), value); v != end; ++v)
                values.insert((*v)[2]);
        }
    return values;
}

// The elements of an XML file read with the game's parser: their names and attributes, in order.
inline std::vector<Lumo::XMLItem> StartElements(const std::filesystem::path& path, std::string* error = nullptr)
{
    std::vector<Lumo::XMLItem> elements;
    Lumo::XMLParser parser;
    if (!parser.OpenFile(path.string()))
    {
        if (error)
            *error = "cannot open";
        return elements;
    }
    for (Lumo::XMLItem item; parser.NextElement(&item);)
        if (item.mType == Lumo::XMLItem::Start)
            elements.push_back(item);
    if (error && parser.HasFailed())
        *error = parser.GetErrorText();
    return elements;
}

// The first element's name: what an XML file is.
inline std::string RootElement(const std::filesystem::path& path)
{
    const std::vector<Lumo::XMLItem> elements = StartElements(path);
    return elements.empty() ? std::string() : elements.front().mValue;
}

// The picture paths of a room layout's objects, which key their display names.
inline std::vector<std::string> LayoutObjectPaths(const std::filesystem::path& layout)
{
    std::vector<std::string> paths;
    for (const Lumo::XMLItem& element : StartElements(layout))
        if ((element.mValue == "CAnimationObject" || element.mValue == "Item") && element.mAttributes.count("path"))
            paths.push_back(element.mAttributes.at("path"));
    return paths;
}
} // namespace SampleDataFiles
