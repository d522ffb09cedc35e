#pragma once

#include <luabind/object.hpp>

namespace LuaScript
{
// Base of script-visible objects that sit in a tree: "parent" and "children" are theirs, and once
// "__regcomposite" has seen an object's class, names its instances lack are found among their
// children and their ancestors' children.
class LuaComposite
{
public:
    LuaComposite() = default;
    // The Lua constructor: the value is kept, "children" starts as an empty table of its state.
    explicit LuaComposite(const luabind::object& self);
    LuaComposite(const LuaComposite&) = delete;
    LuaComposite& operator=(const LuaComposite&) = delete;
    virtual ~LuaComposite();

    const luabind::object& GetParent() const { return mParent; }
    void SetParent(const luabind::object& parent) { mParent = parent; }
    const luabind::object& GetChildren() const { return mChildren; }
    void SetChildren(const luabind::object& children) { mChildren = children; }
    const luabind::object& GetSelf() const { return mSelf; }

protected:
    luabind::object mSelf;
    luabind::object mParent;
    luabind::object mChildren;
};
} // namespace LuaScript
