#pragma once

#include <map>
#include <string>

// Short texts by id (exact ids): the descriptions of inventory items, read from
// "properties/quipdb.xml" in the working folder through the pack layer; scripts add more.
class QuipDatabase
{
public:
    static const char* const kFileName;
    // The process's quips, loaded on first use.
    static QuipDatabase& Instance();
    // Destroys it; the application does so while it still stands.
    static void Release();

    explicit QuipDatabase(const std::string& fileName = kFileName);  // loads the file
    QuipDatabase(const QuipDatabase&) = delete;
    QuipDatabase& operator=(const QuipDatabase&) = delete;

    // The text, or an empty one.
    virtual std::string GetQuip(const std::string& id);
    virtual void SetQuip(const std::string& id, const std::string& text);
    virtual void Load();
    // Writes the quips back where they were read from, never changing the working folder.
    virtual void Save();
    virtual ~QuipDatabase() = default;

private:
    std::string mFileName;
    std::map<std::string, std::string> mQuips;
};
