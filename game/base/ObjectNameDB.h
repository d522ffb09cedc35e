#pragma once

#include <functional>
#include <map>
#include <string>

namespace Lumo
{
class Widget;
}

// The display names of scene objects and inventory items by key (keys without letter case),
// read from "properties/namedb.xml" in the working folder through the pack layer. In developer
// mode a key without a name is asked for at the keyboard, so that the dictionary grows while the
// scenes are played; otherwise the key stands for its name and nothing is stored.
class ObjectNameDB
{
public:
    // Runs the one-line input box: the typed text after OK, an empty one after Cancel. The
    // game installs it; until then nobody is asked.
    using InputDialogRunner = std::function<std::string(const std::string& prompt, Lumo::Widget* parent)>;
    static void SetInputDialog(InputDialogRunner runner);
    static const InputDialogRunner& GetInputDialog();

    static const char* const kFileName;
    // The process's dictionary, loaded on first use.
    static ObjectNameDB& Instance();
    // Destroys it; the application does so while it still stands.
    static void Release();

    explicit ObjectNameDB(const std::string& fileName = kFileName);  // loads the file
    virtual ~ObjectNameDB() = default;
    ObjectNameDB(const ObjectNameDB&) = delete;
    ObjectNameDB& operator=(const ObjectNameDB&) = delete;

    // Registers a name for a key; a known key keeps its name and the new one becomes an alias
    // of it. Returns the key's name (the given name for an empty key, which is not stored).
    virtual std::string Add(const std::string& key, const std::string& name);
    virtual std::string GetName(const std::string& key);
    virtual std::string Lookup(const std::string& name);
    virtual std::string ReverseLookup(const std::string& name);
    virtual void Load();
    // Writes the names back where they were read from, never changing the working folder.
    virtual void Save();

private:
    std::string mFileName;
    std::map<std::string, std::string> mNames;    // lower-case key -> display name
    std::map<std::string, std::string> mAliases;  // a second name offered for a key -> its name
};

// The modal text prompt of the installed runner; without an application the text
// "OPTION PANE ERROR! PASS in a valid LumoApp!", without a runner an empty text.
std::string ShowInputDialog(const std::string& prompt, Lumo::Widget* parent);
