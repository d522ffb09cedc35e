// Compiled against Lua's internal headers, without luabind: their macros (cast, ...) clash with
// luabind's, so code that needs the internals keeps to translation units like this one.
#include "LuaInternalsProbe.h"

#include "lobject.h"
#include "lopcodes.h"
#include "lstate.h"
#include "ltable.h"

int CountGlobalTableSlots(lua_State* L)
{
    // The globals table lives in the state itself; sizenode counts its hash part.
    Table* globals = hvalue(gt(L));
    return sizenode(globals) + globals->sizearray;
}

std::vector<ProbedFrame> ProbeFrames(lua_State* th)
{
    std::vector<ProbedFrame> frames;
    for (CallInfo* ci = th->base_ci; ci <= th->ci; ++ci)
    {
        int32_t pc = 0;
        if (ci != th->base_ci && isLua(ci))
            pc = static_cast<int32_t>((ci == th->ci ? th->savedpc : ci->savedpc) - ci_func(ci)->l.p->code);
        frames.push_back({static_cast<int32_t>(ci->base - th->stack), static_cast<int32_t>(ci->func - th->stack),
                          static_cast<int32_t>(ci->top - th->stack), ci->nresults, pc});
    }
    return frames;
}

std::vector<uint32_t> ProbeFrameCode(lua_State* th, size_t frame)
{
    const Proto* p = ci_func(th->base_ci + frame)->l.p;
    return std::vector<uint32_t>(p->code, p->code + p->sizecode);
}

int ProbeSlotOf(lua_State* th, lua_CFunction f)
{
    for (StkId slot = th->stack; slot < th->top; ++slot)
        if (ttisfunction(slot) && clvalue(slot)->c.isC && clvalue(slot)->c.f == f)
            return static_cast<int>(slot - th->stack);
    return -1;
}

uint32_t ProbeSetList(int a, int b, int c)
{
    return CREATE_ABC(OP_SETLIST, a, b, c);
}

uint32_t ProbeLoadNil(int a, int b)
{
    return CREATE_ABC(OP_LOADNIL, a, b, 0);
}

int ProbeArgA(uint32_t word)
{
    return GETARG_A(word);
}
