#include "scripting/LuaComposite.h"

#include <luabind/get_main_thread.hpp>

namespace LuaScript
{
LuaComposite::LuaComposite(const luabind::object& self) : mSelf(self)
{
    if (lua_State* L = self.interpreter())
        mChildren = luabind::newtable(luabind::get_main_thread(L));
}

LuaComposite::~LuaComposite()
{
    // Released children first, then parent, then self.
    mChildren = luabind::object();
    mParent = luabind::object();
    mSelf = luabind::object();
}
} // namespace LuaScript
