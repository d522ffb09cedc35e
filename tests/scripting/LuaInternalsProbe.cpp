// Compiled against Lua's internal headers, without luabind: their macros (cast, ...) clash with
// luabind's, so code that needs the internals keeps to translation units like this one.
#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

int CountGlobalTableSlots(lua_State* L)
{
    // The globals table lives in the state itself; sizenode counts its hash part.
    Table* globals = hvalue(gt(L));
    return sizenode(globals) + globals->sizearray;
}
