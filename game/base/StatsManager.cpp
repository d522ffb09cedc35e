/*
 * Keeps the statistics as one XMLTreeLeaf tree. Load parses a file's first element into the root,
 * Save writes the root out, and AddRecord appends a record under a collection child found
 * regardless of letter case. A Session builds one record stamped with a per-collection id and the
 * date, and counts wall-clock time across pauses. It appends that record once through Commit,
 * which its destructor calls at the latest.
 */
#include "game/base/StatsManager.h"

#include "game/base/ProcessInstance.h"

#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "game/base/WallClock.h"

#include <climits>

namespace GameState
{
StatsManager& StatsManager::Instance()
{
    return Lumo::ProcessInstance<StatsManager>::Get();
}

void StatsManager::Release()
{
    Lumo::ProcessInstance<StatsManager>::Release();
}

StatsManager::StatsManager()
{
    mRoot.SetName("VellStats");
}

void StatsManager::Load(const std::string& path)
{
    Lumo::XMLParser parser;
    // A file that fails to open or parse leaves the tree untouched.
    if (!parser.OpenFile(path) || parser.HasFailed())
        return;
    Lumo::XMLItem item;
    // Only the first element is read; if it is not a start tag, the root stays as it was.
    if (parser.NextElement(&item) && item.mType == Lumo::XMLItem::Start)
        mRoot.ReadXML(&parser, item);
}

void StatsManager::Save(const std::string& path)
{
    Lumo::XMLWriter writer;
    if (!writer.OpenFile(path))
        return;
    mRoot.WriteXML(&writer);
    writer.CloseFile();
}

XMLTreeLeaf& StatsManager::GetRoot()
{
    return mRoot;
}

XMLTreeLeaf* StatsManager::FindChild(const std::string& name)
{
    // Both sides are lowered, so "Games" finds "games"; among children that differ only in case,
    // the first wins.
    const std::string lower = Lumo::ToLowerCase(name);
    for (XMLTreeLeaf& child : mRoot.mChildren)
    {
        if (Lumo::ToLowerCase(child.GetName()) == lower)
            return &child;
    }
    return nullptr;
}

void StatsManager::AddRecord(const std::string& collection, const XMLTreeLeaf& record)
{
    if (XMLTreeLeaf* found = FindChild(collection))
    {
        found->mChildren.push_back(record);
        return;
    }
    XMLTreeLeaf created;
    created.SetName(collection);
    created.mChildren.push_back(record);
    mRoot.mChildren.push_back(std::move(created));
}

// ---------------------------------------------------------------------------------------------
// Session

Session::Session(const std::string& recordName, const std::string& collectionName) : mCollection(collectionName)
{
    // Without a matching collection child the id stays 0 and no LastSessionID is kept; AddRecord
    // still creates the collection on commit.
    XMLTreeLeaf* collection = mCollection.empty() ? nullptr : StatsManager::Instance().FindChild(mCollection);
    if (collection != nullptr)
    {
        // The last number may come from the file at the top of the range already.
        const int last = collection->GetIntAttribute("LastSessionID", 0);
        // Example: LastSessionID 41 gives id 42 and stores 42; at INT_MAX the id stays INT_MAX
        // instead of overflowing.
        mId = last < INT_MAX ? last + 1 : INT_MAX;
        collection->SetIntAttribute("LastSessionID", mId);
    }
    mRecord.SetName(recordName);
    mRecord.SetIntAttribute("id", mId);
    mRecord.SetDateAttribute("date");
    mStart = WallClockNow();
}

Session::~Session()
{
    // Qualified so this class's Commit runs; after an explicit Commit, mCommitted makes it do
    // nothing.
    Session::Commit();
}

void Session::Commit()
{
    if (mCommitted)
        return;
    mCommitted = true;
    // WriteTime pauses the clock, which adds the running stretch to mSeconds before the record is
    // copied into the tree.
    WriteTime();
    StatsManager::Instance().AddRecord(mCollection, mRecord);
}

XMLTreeLeaf& Session::GetRecord()
{
    return mRecord;
}

void Session::AddRunningTime(int64_t now)
{
    // A clock set back runs no time backwards.
    if (now > mStart)
        mSeconds += static_cast<double>(now - mStart);
}

void Session::SetPaused(bool paused)
{
    if (paused == mPaused)
        return;
    const int64_t now = WallClockNow();
    if (paused)
    {
        AddRunningTime(now);
        mPauseStart = now;
    }
    else
    {
        // Resuming only moves the start, so time spent paused is never added.
        mStart = now;
    }
    mPaused = paused;
}

void Session::WriteTime()
{
    if (!mPaused)
        SetPaused(true);
    // Written with no decimals, so the stored time is a whole number of seconds.
    mRecord.SetStringAttribute("time", Lumo::FormatString("%.0f", mSeconds));
}
} // namespace GameState
