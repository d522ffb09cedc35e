/*
 * Keeps a map from quip id to text for the process, filled from the dictionary file named at
 * construction and written back to the same path by Save. Ids that are not present read as an
 * empty string.
 */
#include "game/base/QuipDatabase.h"

#include "game/base/ProcessInstance.h"

#include "game/base/Dictionary.h"

const char* const QuipDatabase::kFileName = "properties/quipdb.xml";

QuipDatabase& QuipDatabase::Instance()
{
    return Lumo::ProcessInstance<QuipDatabase>::Get();
}

void QuipDatabase::Release()
{
    Lumo::ProcessInstance<QuipDatabase>::Release();
}

QuipDatabase::QuipDatabase(const std::string& fileName) : mFileName(fileName)
{
    Load();
}

std::string QuipDatabase::GetQuip(const std::string& id)
{
    const auto found = mQuips.find(id);
    return found == mQuips.end() ? std::string() : found->second;
}

void QuipDatabase::SetQuip(const std::string& id, const std::string& text)
{
    mQuips[id] = text;
}

void QuipDatabase::Load()
{
    GameState::ReadDictionary(mFileName, [this](const std::string& id, const std::string& text) {
        // emplace keeps the text already held for an id, so a repeated Load or a duplicate id in
        // the file does not replace it; only SetQuip overwrites.
        mQuips.emplace(id, text);
    });
}

void QuipDatabase::Save()
{
    GameState::WriteDictionary(mFileName, "QUIP", mQuips);
}
