#pragma once

#include "game/base/XMLTreeLeaf.h"

#include <cstdint>
#include <string>

namespace GameState
{
// The play statistics: a tree in memory under one root, read from the statistics file at
// start-up, with a collection below the root for each kind of record. Nothing writes it back.
class StatsManager
{
public:
    // The process's statistics, made on first use with an empty root named "VellStats".
    static StatsManager& Instance();
    // Destroys it; the application does so while it still stands.
    static void Release();

    StatsManager();
    virtual ~StatsManager() = default;
    StatsManager(const StatsManager&) = delete;
    StatsManager& operator=(const StatsManager&) = delete;

    // Reads the file's root into the root (its name and attributes, its children after those
    // present); a file that does not open leaves the tree as it was, a damaged one adds what
    // was read before the damage.
    virtual void Load(const std::string& path);
    virtual void Save(const std::string& path);
    virtual XMLTreeLeaf& GetRoot();
    // Appends the record to the first root child named like the collection (any letter case),
    // or to a new one.
    virtual void AddRecord(const std::string& collection, const XMLTreeLeaf& record);
    virtual XMLTreeLeaf* FindChild(const std::string& name);

private:
    XMLTreeLeaf mRoot;
};

// One timed record (a game, a room visit) numbered within its collection; it reaches the tree
// once, when committed, which its destruction does at the latest. Time runs in whole seconds of
// the wall clock while the session is not paused.
class Session
{
public:
    Session(const std::string& recordName, const std::string& collectionName);
    virtual void Commit();
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Owners add their own attributes and children to it before it is committed.
    virtual XMLTreeLeaf& GetRecord();
    // Stops the clock and writes the seconds run into "time".
    virtual void WriteTime();
    virtual void SetPaused(bool paused);

private:
    void AddRunningTime(int64_t now);

    int mId = 0;
    std::string mCollection;
    int64_t mStart = 0;
    int64_t mPauseStart = 0;
    double mSeconds = 0.0;
    bool mPaused = false;
    bool mCommitted = false;
    XMLTreeLeaf mRecord;
};
} // namespace GameState
