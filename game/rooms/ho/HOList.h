#pragma once

#include <string>

namespace GamePlay
{
// The items a hidden-object scene asks for, as the drawer reads them: one entry per listed name
// with the copies still to find.
class HOList
{
public:
    virtual ~HOList() = default;
    virtual int GetItemCount() = 0;
    virtual std::string GetItemName(int index) = 0;
    virtual int GetItemRemaining(int index) = 0;
};

// The drawer's side of the list: the scene reports finds and rebuilds through it.
class HOListListener
{
public:
    virtual ~HOListListener() = default;
    virtual void OnListRebuilt() = 0;
    virtual void OnEntryFound(const std::string& name) = 0;
    virtual void SetEntryCount(const std::string& name, int count) = 0;
    virtual bool HasEntry(const std::string& name) = 0;
};
} // namespace GamePlay
