// The Lua library "pluto": any graph of Lua values as one string and back. It works on Lua 5.1's
// own structures (closures, prototypes, upvalues, call frames), so it keeps to this translation
// unit, without luabind. Lua is compiled as C++: its errors unwind through these frames, so all
// state that must be undone lives in objects with destructors.
#include "scripting/LuaCFunction.h"
#include "scripting/LuaModules.h"

#include "ldebug.h"
#include "ldo.h"
#include "lfunc.h"
#include "lgc.h"
#include "lmem.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "ltm.h"

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace LuaScript
{
namespace
{
enum TypeCode : int32_t
{
    kBoolean = 1,
    kLightUserdata = 2,
    kNumber = 3,
    kString = 4,
    kTable = 5,
    kFunction = 6,
    kUserdata = 7,
    kThread = 8,
    kProto = 9,
    kUpval = 10,
    kPermanent = 101,
};

// Stack slots of a call: the permanents, the root or the string, then the reference table.
const int kPermanents = 1;
const int kReferences = 3;

// Its address keys the registry entry of a state allowed to read the full form.
const char kFullFormKey = 0;

bool ReadsFullForm(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kFullFormKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool full = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return full;
}

// Every level of nesting holds slots of Lua's stack, so Lua's own limit on it ends deep nesting
// with a Lua error long before the C stack runs out.
void CheckDepth(lua_State* L)
{
    // Room the frame already has needs no call (the call would change nothing).
    if (L->ci->top - L->top > 6 && L->top - L->base + 6 <= LUAI_MAXCSTACK)
        return;
    luaL_checkstack(L, 6, "persisted data nested too deeply");
}

void PushProto(lua_State* L, Proto* p)
{
    setptvalue(L, L->top, p);
    L->top++;
}

void PushUpval(lua_State* L, UpVal* uv)
{
    L->top->value.gc = obj2gco(uv);
    L->top->tt = LUA_TUPVAL;
    L->top++;
}

void PushTValue(lua_State* L, const TValue* value)
{
    setobj2s(L, L->top, value);
    L->top++;
}

// Garbage collection stays off while a graph is written or half built (the collector would
// only walk the graph again). Lua's restart only resets the threshold and forgets what was made
// meanwhile, so back-to-back calls would outrun the collector for ever: the work owed since the
// old threshold is done when the call ends, or booked as the collector's debt when it fails.
// A collector the caller had stopped stays stopped.
class GCPause
{
public:
    explicit GCPause(lua_State* L)
        : mL(L), mWasStopped(G(L)->GCthreshold == MAX_LUMEM), mThreshold(G(L)->GCthreshold)
    {
        Stop();
    }
    ~GCPause()
    {
        // An error unwinds through here: nothing that may raise one.
        if (mResumed || mWasStopped)
            return;
        const lu_mem owed = Owed();
        lua_gc(mL, LUA_GCRESTART, 0);
        G(mL)->gcdept += owed;
    }
    void Stop() { lua_gc(mL, LUA_GCSTOP, 0); }
    // May run finalisers, which may raise: called on success, never from the destructor.
    void Resume()
    {
        mResumed = true;
        if (mWasStopped)
            return;
        const lu_mem owed = Owed();
        lua_gc(mL, LUA_GCRESTART, 0);
        if (owed >= 1024)
            lua_gc(mL, LUA_GCSTEP, static_cast<int>(std::min<lu_mem>(owed >> 10, INT_MAX)));
    }

private:
    lu_mem Owed() const
    {
        const lu_mem total = G(mL)->totalbytes;
        return total > mThreshold ? total - mThreshold : 0;
    }

    lua_State* mL;
    bool mWasStopped;
    bool mResumed = false;
    lu_mem mThreshold;
};

// ---- writing ----

// The reference number of every value written so far, keyed as a Lua table would key it: a
// collectable object or a light userdata by its address and type, a number by its value (0 and
// -0 alike), a boolean by itself. Open addressing; never holds a NaN.
class ReferenceMap
{
public:
    ReferenceMap();
    ~ReferenceMap();
    ReferenceMap(const ReferenceMap&) = delete;
    ReferenceMap& operator=(const ReferenceMap&) = delete;

    // The reference of the key, or 0 after inserting theReference (never 0) for it.
    int32_t FindOrInsert(uint64_t theKey, int theType, int32_t theReference)
    {
        if (2 * (mCount + 1) > mSlots.size())
            Grow();
        Slot& slot = SlotOf(theKey, theType);
        if (slot.mReference != 0)
            return slot.mReference;
        slot = Slot{theKey, theReference, theType};
        ++mCount;
        return 0;
    }

    // The reference of the key, 0 when it has none.
    int32_t Find(uint64_t theKey, int theType) { return mSlots.empty() ? 0 : SlotOf(theKey, theType).mReference; }

    template <typename Visit>
    void ForEach(Visit theVisit) const
    {
        for (const Slot& slot : mSlots)
            if (slot.mReference != 0)
                theVisit(slot.mKey, slot.mType, slot.mReference);
    }

private:
    struct Slot
    {
        uint64_t mKey = 0;
        int32_t mReference = 0;  // 0: empty
        int32_t mType = 0;
    };

    // The key's slot, or the empty one where it would go; the table is never full.
    Slot& SlotOf(uint64_t theKey, int theType)
    {
        const size_t mask = mSlots.size() - 1;
        for (size_t i = Hash(theKey, theType) & mask;; i = (i + 1) & mask)
        {
            Slot& slot = mSlots[i];
            if (slot.mReference == 0 || (slot.mKey == theKey && slot.mType == theType))
                return slot;
        }
    }

    // Every bit of the key moves the low bits: numbers differ in their high bits, addresses in
    // their middle ones.
    static size_t Hash(uint64_t theKey, int theType)
    {
        uint64_t x = theKey ^ static_cast<uint64_t>(theType);
        x = (x ^ (x >> 33)) * 0xFF51AFD7ED558CCDull;
        x = (x ^ (x >> 33)) * 0xC4CEB9FE1A85EC53ull;
        return static_cast<size_t>(x ^ (x >> 33));
    }

    [[gnu::noinline]] void Grow()
    {
        std::vector<Slot> old(std::max<size_t>(1024, 2 * mSlots.size()));
        old.swap(mSlots);
        mCount = 0;
        for (const Slot& slot : old)
            if (slot.mReference != 0)
                FindOrInsert(slot.mKey, slot.mType, slot.mReference);
    }

    std::vector<Slot> mSlots;
    size_t mCount = 0;

    friend struct WriterStorage;
};

// The writer's storage, kept on each thread between calls: a game writes much the same amount at
// every save, and fresh pages for it cost more than the writing does. What grows past the cap is
// given back.
struct WriterStorage
{
    static constexpr size_t kMaxBytes = size_t(16) << 20;
    std::vector<ReferenceMap::Slot> mSlots;
    std::string mBytes;

    static WriterStorage& Spare()
    {
        thread_local WriterStorage spare;
        return spare;
    }
};

ReferenceMap::ReferenceMap()
{
    mSlots.swap(WriterStorage::Spare().mSlots);
}

ReferenceMap::~ReferenceMap()
{
    if (mSlots.size() * sizeof(Slot) > WriterStorage::kMaxBytes)
        return;
    std::fill(mSlots.begin(), mSlots.end(), Slot{});
    mSlots.swap(WriterStorage::Spare().mSlots);
}

class PersistWriter
{
public:
    explicit PersistWriter(lua_State* L) : mL(L)
    {
        mBytes.swap(WriterStorage::Spare().mBytes);
    }
    ~PersistWriter()
    {
        if (mBytes.size() <= WriterStorage::kMaxBytes)
            mBytes.swap(WriterStorage::Spare().mBytes);
    }
    PersistWriter(const PersistWriter&) = delete;
    PersistWriter& operator=(const PersistWriter&) = delete;

    void Value();  // the value on top of the stack; the stack is left as it was
    const char* Data() const { return mBytes.data(); }
    size_t Size() const { return mUsed; }

private:
    // The next count bytes of the output, to be written; the buffer only ever grows.
    char* Room(size_t count)
    {
        if (mBytes.size() - mUsed < count)
            GrowOutput(count);
        char* at = &mBytes[mUsed];
        mUsed += count;
        return at;
    }
    [[gnu::noinline]] void GrowOutput(size_t count) { mBytes.resize(std::max(2 * mBytes.size(), mUsed + count + 4096)); }
    void Int(int32_t value)
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        char* at = Room(4);
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<char>(bits >> (8 * i));
    }
    void Byte(uint8_t value) { *Room(1) = static_cast<char>(value); }
    void Raw(const void* bytes, size_t count)
    {
        if (count != 0)
            std::memcpy(Room(count), bytes, count);
    }
    void Word64(uint64_t bits)
    {
        char* at = Room(8);
        for (int i = 0; i < 8; ++i)
            at[i] = static_cast<char>(bits >> (8 * i));
    }
    void Count(size_t count, const char* what)
    {
        if (count > static_cast<size_t>(INT32_MAX))
            luaL_error(mL, "%s too large to persist", what);
        Int(static_cast<int32_t>(count));
    }
    void Nil()
    {
        Int(0);
        Int(0);
    }

    // Kept out of Body: every level of nesting holds a frame of Body, so it stays small.
    void Body(int type);
    bool SpecialObject(bool isTable);
    void TableLiteral();
    [[gnu::noinline]] void UserdataLiteral();
    [[gnu::noinline]] void Function();
    [[gnu::noinline]] void Thread();
    [[gnu::noinline]] void Prototype();
    void Upvalue();
    void String(const TString* s);
    // The reference of the value on top, or 0 after giving it the next one.
    [[gnu::noinline]] int32_t Reference();
    // The permanent standing for the value on top, pushed; false (nothing pushed) when none does.
    [[gnu::noinline]] bool PushPermanent(int type);
    // Lua code is about to run, and it may collect: from now on everything written stays
    // reachable from the reference table, so that no address in the map can be reused.
    void AnchorReferences();

    lua_State* mL;
    std::string mBytes;  // the output is its first mUsed bytes
    size_t mUsed = 0;
    int32_t mCounter = 0;
    ReferenceMap mReferences;
    bool mAnchoring = false;
};

int32_t PersistWriter::Reference()
{
    lua_State* L = mL;
    const TValue* value = L->top - 1;
    const int type = ttype(value);
    uint64_t key;
    switch (type)
    {
    case LUA_TBOOLEAN:
        key = static_cast<uint64_t>(bvalue(value) != 0);
        break;
    case LUA_TNUMBER:
    {
        const lua_Number number = nvalue(value);
        if (number != number)
            luaL_error(L, "table index is NaN");
        const double normal = number == 0 ? 0.0 : number;
        std::memcpy(&key, &normal, 8);
        break;
    }
    case LUA_TLIGHTUSERDATA:
        key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pvalue(value)));
        break;
    default:
        key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(gcvalue(value)));
        break;
    }
    if (mCounter == INT32_MAX)
    {
        if (const int32_t found = mReferences.Find(key, type))
            return found;
        luaL_error(L, "too many values to persist");
    }
    const int32_t found = mReferences.FindOrInsert(key, type, mCounter + 1);
    if (found != 0)
        return found;
    ++mCounter;
    if (mAnchoring && iscollectable(value))
    {
        lua_pushvalue(L, -1);
        lua_rawseti(L, kReferences, mCounter);
    }
    return 0;
}

void PersistWriter::AnchorReferences()
{
    if (mAnchoring)
        return;
    mAnchoring = true;
    lua_State* L = mL;
    luaL_checkstack(L, 1, "persist");
    mReferences.ForEach([L](uint64_t theKey, int theType, int32_t theReference) {
        if (theType < LUA_TSTRING)
            return;
        L->top->value.gc = reinterpret_cast<GCObject*>(static_cast<uintptr_t>(theKey));
        L->top->tt = theType;
        L->top++;
        lua_rawseti(L, kReferences, theReference);
    });
}

// A permanents table without an __index metamethod is read raw, as the metamethod-capable read
// would read it; prototypes and upvalues never reach Lua code, so their permanents are read raw.
bool PersistWriter::PushPermanent(int type)
{
    lua_State* L = mL;
    Table* permanents = hvalue(L->base + (kPermanents - 1));
    if (type == LUA_TPROTO || type == LUA_TUPVAL || fasttm(L, permanents->metatable, TM_INDEX) == nullptr)
    {
        const TValue* found = luaH_get(permanents, L->top - 1);
        if (ttisnil(found))
            return false;
        PushTValue(L, found);
        return true;
    }
    AnchorReferences();
    lua_pushvalue(L, -1);
    lua_gettable(L, kPermanents);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void PersistWriter::Value()
{
    lua_State* L = mL;
    CheckDepth(L);
    if (lua_isnil(L, -1))
    {
        Nil();
        return;
    }
    if (const int32_t reference = Reference())
    {
        Int(0);
        Int(reference);
        return;
    }
    Int(1);
    Int(mCounter);

    const int type = ttype(L->top - 1);
    if (PushPermanent(type))
    {
        Int(kPermanent);
        Value();
        lua_pop(L, 1);
        return;
    }
    Body(type);
}

void PersistWriter::Body(int type)
{
    lua_State* L = mL;
    switch (type)
    {
    case LUA_TBOOLEAN:
        Int(kBoolean);
        Int(lua_toboolean(L, -1) ? 1 : 0);
        break;
    case LUA_TLIGHTUSERDATA:
        // The pointer in full: 8 bytes on this platform.
        Int(kLightUserdata);
        Word64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1))));
        break;
    case LUA_TNUMBER:
    {
        Int(kNumber);
        const double number = lua_tonumber(L, -1);
        uint64_t bits;
        std::memcpy(&bits, &number, 8);
        Word64(bits);
        break;
    }
    case LUA_TSTRING:
        Int(kString);
        String(rawtsvalue(L->top - 1));
        break;
    case LUA_TTABLE:
        Int(kTable);
        if (!SpecialObject(true))
            TableLiteral();
        break;
    case LUA_TFUNCTION:
        if (lua_iscfunction(L, -1))
            luaL_error(L, "Attempt to persist a C function");
        Int(kFunction);
        Function();
        break;
    case LUA_TUSERDATA:
        Int(kUserdata);
        if (!SpecialObject(false))
            UserdataLiteral();
        break;
    case LUA_TTHREAD:
        if (lua_tothread(L, -1) == L)
            luaL_error(L, "Can't persist currently running thread");
        Int(kThread);
        Thread();
        break;
    case LUA_TPROTO:
        Int(kProto);
        Prototype();
        break;
    case LUA_TUPVAL:
        Int(kUpval);
        Upvalue();
        break;
    default:
        luaL_error(L, "Unknown object type %d", type);
    }
}

void PersistWriter::String(const TString* s)
{
    Count(s->tsv.len, "string");
    Raw(getstr(s), s->tsv.len);
}

// The "__persist" field of the metatable decides: true when the rebuilder was written, false
// when the literal form follows (its int 0 already written).
bool PersistWriter::SpecialObject(bool isTable)
{
    lua_State* L = mL;
    if (!lua_getmetatable(L, -1))
    {
        if (!isTable)
            luaL_error(L, "Type not literally persistable by default");
        Int(0);
        return false;
    }
    lua_pushliteral(L, "__persist");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    switch (lua_type(L, -1))
    {
    case LUA_TNIL:
        lua_pop(L, 1);
        if (!isTable)
            luaL_error(L, "Type not literally persistable by default");
        Int(0);
        return false;
    case LUA_TBOOLEAN:
        if (!lua_toboolean(L, -1))
            luaL_error(L, "Metatable forbade persistence");
        lua_pop(L, 1);
        Int(0);
        return false;
    case LUA_TFUNCTION:
        AnchorReferences();
        lua_pushvalue(L, -2);
        lua_call(L, 1, 1);
        if (!lua_isfunction(L, -1))
            luaL_error(L, "__persist function did not return a function");
        Int(1);
        Value();
        lua_pop(L, 1);
        return true;
    default:
        return luaL_error(L, "__persist not nil, boolean, or function") != 0;
    }
}

void PersistWriter::TableLiteral()
{
    lua_State* L = mL;
    if (!lua_getmetatable(L, -1))
        lua_pushnil(L);
    Value();
    lua_pop(L, 1);
    const int table = lua_gettop(L);
    // Until Lua code runs the table cannot change, so its slots are walked directly, in the
    // order lua_next gives; after that lua_next goes on from the last key.
    const Table* t = hvalue(L->top - 1);
    bool keyPushed = false;
    for (int i = 0; !mAnchoring; ++i)
    {
        const TValue* value;
        if (i < t->sizearray)
        {
            value = &t->array[i];
            if (ttisnil(value))
                continue;
            setnvalue(L->top, static_cast<lua_Number>(i + 1));
            L->top++;
        }
        else if (i - t->sizearray < sizenode(t))
        {
            const Node* node = gnode(t, i - t->sizearray);
            value = gval(node);
            if (ttisnil(value))
                continue;
            PushTValue(L, key2tval(node));
        }
        else
        {
            Nil();
            return;
        }
        PushTValue(L, value);
        lua_pushvalue(L, -2);
        Value();
        lua_pop(L, 1);
        Value();
        lua_pop(L, 1);
        if (mAnchoring)
            keyPushed = true;
        else
            lua_pop(L, 1);
    }
    if (!keyPushed)
        lua_pushnil(L);
    while (lua_next(L, table) != 0)
    {
        lua_pushvalue(L, -2);
        Value();
        lua_pop(L, 1);
        Value();
        lua_pop(L, 1);
    }
    Nil();
}

void PersistWriter::UserdataLiteral()
{
    lua_State* L = mL;
    const size_t size = lua_objlen(L, -1);
    Count(size, "userdata");
    Raw(lua_touserdata(L, -1), size);
    if (!lua_getmetatable(L, -1))
        lua_pushnil(L);
    Value();
    lua_pop(L, 1);
}

void PersistWriter::Function()
{
    lua_State* L = mL;
    LClosure* cl = &clvalue(L->top - 1)->l;
    Byte(cl->nupvalues);
    PushProto(L, cl->p);
    Value();
    lua_pop(L, 1);
    for (int i = 0; i < cl->nupvalues; ++i)
    {
        PushUpval(L, cl->upvals[i]);
        Value();
        lua_pop(L, 1);
    }
    // An environment that is the globals table is written as nil: the reader's globals stand in.
    lua_getfenv(L, -1);
    if (lua_rawequal(L, -1, LUA_GLOBALSINDEX))
    {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    Value();
    lua_pop(L, 1);
}

void PersistWriter::Upvalue()
{
    lua_State* L = mL;
    UpVal* uv = gco2uv(gcvalue(L->top - 1));
    PushTValue(L, uv->v);
    Value();
    lua_pop(L, 1);
}

void PersistWriter::Prototype()
{
    lua_State* L = mL;
    Proto* p = static_cast<Proto*>(static_cast<void*>(gcvalue(L->top - 1)));
    Count(p->sizek, "constants");
    for (int i = 0; i < p->sizek; ++i)
    {
        PushTValue(L, &p->k[i]);
        Value();
        lua_pop(L, 1);
    }
    Count(p->sizep, "prototypes");
    for (int i = 0; i < p->sizep; ++i)
    {
        PushProto(L, p->p[i]);
        Value();
        lua_pop(L, 1);
    }
    Count(p->sizecode, "code");
    for (int i = 0; i < p->sizecode; ++i)
        Int(static_cast<int32_t>(p->code[i]));
    const auto pushName = [L](TString* name) {
        TString* text = name ? name : luaS_newliteral(L, "");
        setsvalue2s(L, L->top, text);
        L->top++;
    };
    Count(p->sizeupvalues, "upvalue names");
    for (int i = 0; i < p->sizeupvalues; ++i)
    {
        pushName(p->upvalues[i]);
        Value();
        lua_pop(L, 1);
    }
    Count(p->sizelocvars, "local variables");
    for (int i = 0; i < p->sizelocvars; ++i)
    {
        pushName(p->locvars[i].varname);
        Value();
        lua_pop(L, 1);
        Int(p->locvars[i].startpc);
        Int(p->locvars[i].endpc);
    }
    pushName(p->source);
    Value();
    lua_pop(L, 1);
    Count(p->sizelineinfo, "line entries");
    for (int i = 0; i < p->sizelineinfo; ++i)
        Int(p->lineinfo[i]);
    Int(p->linedefined);
    Int(p->lastlinedefined);
    Byte(p->nups);
    Byte(p->numparams);
    Byte(p->is_vararg);
    Byte(p->maxstacksize);
}

void PersistWriter::Thread()
{
    lua_State* L = mL;
    lua_State* th = lua_tothread(L, -1);
    const ptrdiff_t slots = th->top - th->stack;
    Count(static_cast<size_t>(slots), "thread stack");
    luaL_checkstack(L, 2, "thread stack");
    for (ptrdiff_t i = 0; i < slots; ++i)
    {
        PushTValue(L, th->stack + i);
        Value();
        lua_pop(L, 1);
    }
    Count(static_cast<size_t>(th->ci - th->base_ci) + 1, "call frames");
    for (CallInfo* ci = th->base_ci; ci <= th->ci; ++ci)
    {
        Int(static_cast<int32_t>(ci->base - th->stack));
        Int(static_cast<int32_t>(ci->func - th->stack));
        Int(static_cast<int32_t>(ci->top - th->stack));
        Int(ci->nresults);
        int32_t pc = 0;
        if (ci != th->base_ci && isLua(ci))
        {
            const Instruction* saved = ci == th->ci ? th->savedpc : ci->savedpc;
            pc = static_cast<int32_t>(saved - ci_func(ci)->l.p->code);
        }
        Int(pc);
    }
    Byte(th->status);
    Int(static_cast<int32_t>(th->base - th->stack));
    Int(static_cast<int32_t>(th->top - th->stack));
    Int(static_cast<int32_t>(th->errfunc));
    for (GCObject* o = th->openupval; o != nullptr; o = o->gch.next)
    {
        UpVal* uv = gco2uv(o);
        PushUpval(L, uv);
        Value();
        lua_pop(L, 1);
        Int(static_cast<int32_t>(uv->v - th->stack));
    }
    Nil();
}

int Persist(lua_State* L)
{
    lua_settop(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_newtable(L);  // kReferences: what was written, once Lua code may run
    lua_pushvalue(L, 2);
    PersistWriter writer(L);
    GCPause pause(L);
    writer.Value();
    lua_settop(L, 0);
    pause.Resume();
    lua_pushlstring(L, writer.Data(), writer.Size());
    return 1;
}

// ---- reading ----

// What each reference number stands for, beyond its value in the reference table.
enum class Kind : uint8_t
{
    Pending,
    Value,
    ProtoInProgress,
    Proto,
    Carrier,
};

class UnpersistReader
{
public:
    UnpersistReader(lua_State* L, const char* bytes, size_t size, GCPause& gc, bool fullForm)
        : mL(L), mData(bytes), mLeft(size), mGC(gc), mFullForm(fullForm)
    {
        mKinds.push_back(Kind::Pending);  // reference 0 is nil
    }

    Kind Value();  // pushes the value read; tells what it is
    // A value scripts may see: never a prototype.
    void AnyValue()
    {
        const Kind kind = Value();
        if (kind == Kind::Proto || kind == Kind::ProtoInProgress)
            Fail("prototype where a value is due");
    }

private:
    [[noreturn]] void Fail(const char* what)
    {
        luaL_error(mL, "unpersist: %s", what);
        std::abort();  // not reached: the Lua error unwinds
    }
    // Code in any form, and the rebuilder calls that run it, only where the host allowed it.
    void RequireFullForm(const char* what)
    {
        if (!mFullForm)
        {
            luaL_error(mL, "unpersist: %s refused, this state reads data only", what);
            std::abort();  // not reached
        }
    }
    const char* Take(size_t count)
    {
        if (count > mLeft)
            Fail("data truncated");
        const char* at = mData;
        mData += count;
        mLeft -= count;
        return at;
    }
    int32_t Int()
    {
        const auto* b = reinterpret_cast<const uint8_t*>(Take(4));
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                    static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    uint8_t Byte() { return static_cast<uint8_t>(*Take(1)); }
    uint64_t Word64()
    {
        const auto* b = reinterpret_cast<const uint8_t*>(Take(8));
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | b[i];
        return bits;
    }
    // A count of items of at least minBytes each: never more than the bytes left can hold.
    int Count(size_t minBytes)
    {
        const int32_t count = Int();
        if (count < 0 || static_cast<size_t>(count) > mLeft / minBytes)
            Fail("count larger than the data left");
        return count;
    }

    void Register(int32_t reference, Kind kind)
    {
        lua_pushvalue(mL, -1);
        lua_rawseti(mL, kReferences, reference);
        mKinds[static_cast<size_t>(reference)] = kind;
    }

    void Body(int32_t type, int32_t reference);
    void Table(int32_t reference);
    void Userdata(int32_t reference);
    void Metatable(int object);
    void Rebuild(int32_t reference);
    void Function(int32_t reference);
    void Upvalue(int32_t reference);
    void Prototype(int32_t reference);
    void Thread(int32_t reference);
    TString* NameOf(Proto* p);
    template <class T>
    T* NewArray(int count, int& size, T cleared)
    {
        T* array = luaM_newvector(mL, count, T);
        std::fill(array, array + count, cleared);
        size = count;
        return array;
    }
    Proto* CompleteProto();
    UpVal* CarrierUpval();
    Proto* Placeholder();
    bool FrameFitsCode(const Proto* p, int32_t pc);

    lua_State* mL;
    const char* mData;
    size_t mLeft;
    GCPause& mGC;
    const bool mFullForm;
    std::vector<Kind> mKinds;
    Proto* mPlaceholder = nullptr;
    // Instruction starts of each prototype met in a call frame, found once per read.
    std::unordered_map<const Proto*, std::vector<bool>> mStarts;
};

Kind UnpersistReader::Value()
{
    lua_State* L = mL;
    CheckDepth(L);
    const int32_t flag = Int();
    const int32_t reference = Int();
    if (flag == 0)
    {
        if (reference == 0)
        {
            lua_pushnil(L);
            return Kind::Value;
        }
        if (reference < 0 || static_cast<size_t>(reference) >= mKinds.size())
            Fail("reference to a value not yet read");
        lua_rawgeti(L, kReferences, reference);
        return mKinds[static_cast<size_t>(reference)];
    }
    if (flag != 1)
        Fail("bad record flag");
    if (static_cast<size_t>(reference) != mKinds.size())
        Fail("reference number out of order");
    mKinds.push_back(Kind::Pending);
    const int32_t type = Int();
    Body(type, reference);
    return mKinds[static_cast<size_t>(reference)];
}

void UnpersistReader::Body(int32_t type, int32_t reference)
{
    lua_State* L = mL;
    switch (type)
    {
    case kPermanent:
        AnyValue();
        lua_gettable(L, kPermanents);
        Register(reference, Kind::Value);
        break;
    case kBoolean:
        lua_pushboolean(L, Int() != 0);
        Register(reference, Kind::Value);
        break;
    case kLightUserdata:
        lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(Word64())));
        Register(reference, Kind::Value);
        break;
    case kNumber:
    {
        const uint64_t bits = Word64();
        double number;
        std::memcpy(&number, &bits, 8);
        lua_pushnumber(L, number);
        Register(reference, Kind::Value);
        break;
    }
    case kString:
    {
        const int length = Count(1);
        lua_pushlstring(L, Take(static_cast<size_t>(length)), static_cast<size_t>(length));
        Register(reference, Kind::Value);
        break;
    }
    case kTable:
        Table(reference);
        break;
    case kFunction:
        RequireFullForm("function");
        Function(reference);
        break;
    case kUserdata:
        Userdata(reference);
        break;
    case kThread:
        RequireFullForm("coroutine");
        Thread(reference);
        break;
    case kProto:
        RequireFullForm("prototype");
        Prototype(reference);
        break;
    case kUpval:
        RequireFullForm("upvalue");
        Upvalue(reference);
        break;
    default:
        Fail("unknown type code");
    }
}

// The rebuilder's record, called with no arguments; its one result stands for the object.
void UnpersistReader::Rebuild(int32_t reference)
{
    lua_State* L = mL;
    RequireFullForm("rebuilder");
    AnyValue();
    if (!lua_isfunction(L, -1))
        Fail("rebuilder is not a function");
    lua_call(L, 0, 1);
    mGC.Stop();  // the rebuilder may have started it
    Register(reference, Kind::Value);
}

void UnpersistReader::Table(int32_t reference)
{
    lua_State* L = mL;
    const int32_t special = Int();
    if (special == 1)
    {
        Rebuild(reference);
        return;
    }
    if (special != 0)
        Fail("bad table form");
    lua_newtable(L);
    Register(reference, Kind::Value);
    const int table = lua_gettop(L);
    Metatable(table);
    for (;;)
    {
        AnyValue();
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            break;
        }
        AnyValue();
        lua_rawset(L, table);
    }
}

void UnpersistReader::Userdata(int32_t reference)
{
    lua_State* L = mL;
    const int32_t special = Int();
    if (special == 1)
    {
        Rebuild(reference);
        return;
    }
    if (special != 0)
        Fail("bad userdata form");
    const int size = Count(1);
    void* block = lua_newuserdata(L, static_cast<size_t>(size));
    std::memcpy(block, Take(static_cast<size_t>(size)), static_cast<size_t>(size));
    Register(reference, Kind::Value);
    Metatable(lua_gettop(L));
}

// Reads the metatable of the object at the given stack slot: a table, or nil for none.
void UnpersistReader::Metatable(int object)
{
    lua_State* L = mL;
    AnyValue();
    if (lua_istable(L, -1))
        lua_setmetatable(L, object);
    else if (lua_isnil(L, -1))
        lua_pop(L, 1);
    else
        Fail("metatable is neither a table nor nil");
}

// The stand-in prototype of closures whose own is not read yet: returns at once.
Proto* UnpersistReader::Placeholder()
{
    if (mPlaceholder)
        return mPlaceholder;
    lua_State* L = mL;
    Proto* p = luaF_newproto(L);
    PushProto(L, p);
    lua_rawseti(L, kReferences, 0);  // kept alive beside the references
    p->source = luaS_newliteral(L, "");
    p->code = luaM_newvector(L, 1, Instruction);
    p->code[0] = CREATE_ABC(OP_RETURN, 0, 1, 0);
    p->sizecode = 1;
    p->maxstacksize = 2;
    mPlaceholder = p;
    return p;
}

Proto* UnpersistReader::CompleteProto()
{
    const Kind kind = Value();
    if (kind != Kind::Proto)
        Fail(kind == Kind::ProtoInProgress ? "prototype used before it is complete" : "prototype expected");
    return static_cast<Proto*>(static_cast<void*>(gcvalue(mL->top - 1)));
}

UpVal* UnpersistReader::CarrierUpval()
{
    if (Value() != Kind::Carrier)
        Fail("upvalue expected");
    return clvalue(mL->top - 1)->l.upvals[0];
}

// A name of the prototype: the string up to its first zero byte.
TString* UnpersistReader::NameOf(Proto* p)
{
    if (Value() != Kind::Value || lua_type(mL, -1) != LUA_TSTRING)
        Fail("name expected");
    size_t length = 0;
    const char* text = lua_tolstring(mL, -1, &length);
    TString* name = luaS_newlstr(mL, text, strnlen(text, length));
    luaC_objbarrier(mL, p, name);
    lua_pop(mL, 1);
    return name;
}

void UnpersistReader::Function(int32_t reference)
{
    lua_State* L = mL;
    const int upvalues = Byte();
    Proto* placeholder = Placeholder();
    Closure* cl = luaF_newLclosure(L, upvalues, hvalue(gt(L)));
    cl->l.p = placeholder;
    for (int i = 0; i < upvalues; ++i)
        cl->l.upvals[i] = nullptr;
    setclvalue(L, L->top, cl);
    L->top++;
    // Placeholders before anything else can run: the collector reads every upvalue slot.
    for (int i = 0; i < upvalues; ++i)
    {
        cl->l.upvals[i] = luaF_newupval(L);
        luaC_objbarrier(L, cl, cl->l.upvals[i]);
    }
    Register(reference, Kind::Value);
    const int function = lua_gettop(L);

    Proto* p = CompleteProto();
    if (p->nups != upvalues)
        Fail("closure and prototype differ in their upvalues");
    cl->l.p = p;
    luaC_objbarrier(L, cl, p);
    lua_pop(L, 1);
    for (int i = 0; i < upvalues; ++i)
    {
        UpVal* uv = CarrierUpval();
        cl->l.upvals[i] = uv;
        luaC_objbarrier(L, cl, uv);
        lua_pop(L, 1);
    }
    AnyValue();
    if (lua_istable(L, -1))
        lua_setfenv(L, function);
    else if (lua_isnil(L, -1))
        lua_pop(L, 1);
    else
        Fail("environment is neither a table nor nil");
}

// An upvalue stands in the references as a carrier: a closure holding just that upvalue.
void UnpersistReader::Upvalue(int32_t reference)
{
    lua_State* L = mL;
    Closure* carrier = luaF_newLclosure(L, 1, hvalue(gt(L)));
    carrier->l.p = Placeholder();
    carrier->l.upvals[0] = nullptr;
    setclvalue(L, L->top, carrier);
    L->top++;
    UpVal* uv = luaF_newupval(L);
    carrier->l.upvals[0] = uv;
    luaC_objbarrier(L, carrier, uv);
    Register(reference, Kind::Carrier);
    AnyValue();
    setobj(L, uv->v, L->top - 1);
    luaC_barrier(L, uv, L->top - 1);
    lua_pop(L, 1);
}

void UnpersistReader::Prototype(int32_t reference)
{
    lua_State* L = mL;
    Proto* p = luaF_newproto(L);
    PushProto(L, p);
    Register(reference, Kind::ProtoInProgress);
    // Each array is allocated, sized and cleared before anything is read into it, so the
    // collector and the free routine always see a consistent prototype.
    TValue nil;
    setnilvalue(&nil);
    p->k = NewArray(Count(8), p->sizek, nil);
    for (int i = 0; i < p->sizek; ++i)
    {
        Value();
        const int type = lua_type(L, -1);
        if (type != LUA_TNIL && type != LUA_TBOOLEAN && type != LUA_TNUMBER && type != LUA_TSTRING)
            Fail("constant of a wrong kind");
        setobj(L, &p->k[i], L->top - 1);
        luaC_barrier(L, p, L->top - 1);
        lua_pop(L, 1);
    }
    p->p = NewArray(Count(8), p->sizep, static_cast<Proto*>(nullptr));
    for (int i = 0; i < p->sizep; ++i)
    {
        p->p[i] = CompleteProto();
        luaC_objbarrier(L, p, p->p[i]);
        lua_pop(L, 1);
    }
    p->code = NewArray(Count(4), p->sizecode, Instruction{0});
    for (int i = 0; i < p->sizecode; ++i)
        p->code[i] = static_cast<Instruction>(static_cast<uint32_t>(Int()));
    p->upvalues = NewArray(Count(8), p->sizeupvalues, static_cast<TString*>(nullptr));
    for (int i = 0; i < p->sizeupvalues; ++i)
        p->upvalues[i] = NameOf(p);
    p->locvars = NewArray(Count(16), p->sizelocvars, LocVar{nullptr, 0, 0});
    for (int i = 0; i < p->sizelocvars; ++i)
    {
        p->locvars[i].varname = NameOf(p);
        p->locvars[i].startpc = Int();
        p->locvars[i].endpc = Int();
    }
    p->source = NameOf(p);
    p->lineinfo = NewArray(Count(4), p->sizelineinfo, 0);
    for (int i = 0; i < p->sizelineinfo; ++i)
        p->lineinfo[i] = Int();
    p->linedefined = Int();
    p->lastlinedefined = Int();
    p->nups = Byte();
    p->numparams = Byte();
    p->is_vararg = Byte();
    p->maxstacksize = Byte();
    // The check Lua runs on precompiled chunks catches damage, not hostile byte code (a swapped
    // loop instruction passes it and discloses addresses): a prototype from a file is never safe,
    // which is why only a state that opted in reads any.
    if (!luaG_checkcode(p))
        Fail("prototype fails the code check");
    mKinds[static_cast<size_t>(reference)] = Kind::Proto;
}

// A frame resumes after the call it made, so the word before its saved index must be a call
// instruction, and an instruction rather than data: the word after SETLIST with C = 0 is its count
// (never looked at by Lua's code check) and the words after CLOSURE list its upvalues; neither is
// run. An index of 0 has no word before it, and tracebacks would read before the code.
bool UnpersistReader::FrameFitsCode(const Proto* p, int32_t pc)
{
    if (pc < 1 || pc >= p->sizecode)
        return false;
    auto found = mStarts.find(p);
    if (found == mStarts.end())
    {
        std::vector<bool> starts(static_cast<size_t>(p->sizecode), false);
        for (int at = 0; at < p->sizecode; ++at)
        {
            starts[static_cast<size_t>(at)] = true;
            const Instruction i = p->code[at];
            if (GET_OPCODE(i) == OP_SETLIST && GETARG_C(i) == 0)
                ++at;
            else if (GET_OPCODE(i) == OP_CLOSURE && GETARG_Bx(i) < p->sizep)
                at += p->p[GETARG_Bx(i)]->nups;
        }
        found = mStarts.emplace(p, std::move(starts)).first;
    }
    if (!found->second[static_cast<size_t>(pc - 1)])
        return false;
    const OpCode op = GET_OPCODE(p->code[pc - 1]);
    return op == OP_CALL || op == OP_TAILCALL;
}

// Objects made during the read sit near the head of the list, so the walk is short.
bool UnlinkFromRootList(global_State* g, GCObject* o)
{
    GCObject** link = &g->rootgc;
    while (*link != nullptr && *link != o)
        link = &(*link)->gch.next;
    if (*link == nullptr)
        return false;
    if (g->sweepgc == &o->gch.next)
        g->sweepgc = link;
    *link = o->gch.next;
    return true;
}

void UnpersistReader::Thread(int32_t reference)
{
    lua_State* L = mL;
    lua_State* th = lua_newthread(L);
    // Dead until complete: a rebuilder must not resume it half built.
    th->status = LUA_ERRRUN;
    Register(reference, Kind::Value);
    const int thread = lua_gettop(L);

    const int slots = Count(8);
    luaD_checkstack(th, slots + 1);
    th->top = th->stack;
    for (int i = 0; i < slots; ++i)
    {
        AnyValue();
        lua_xmove(L, th, 1);
    }

    struct Frame
    {
        int32_t base, func, top, results, pc;
    };
    const int frameCount = Count(20);
    if (frameCount < 1 || frameCount > LUAI_MAXCALLS)
        Fail("bad number of call frames");
    std::vector<Frame> frames(static_cast<size_t>(frameCount));
    for (Frame& f : frames)
    {
        f.base = Int();
        f.func = Int();
        f.top = Int();
        f.results = Int();
        f.pc = Int();
    }
    const int status = Byte();
    const int32_t base = Int();
    const int32_t top = Int();
    const int32_t errfunc = Int();

    std::vector<std::pair<int32_t, UpVal*>> open;
    for (;;)
    {
        const Kind kind = Value();
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            break;
        }
        if (kind != Kind::Carrier)
            Fail("upvalue expected");
        UpVal* uv = clvalue(L->top - 1)->l.upvals[0];
        lua_pop(L, 1);
        open.emplace_back(Int(), uv);
    }

    // Everything must fit the rebuilt stack and code before the thread is touched.
    int32_t highest = slots;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const Frame& f = frames[i];
        if (f.func < 0 || f.func >= slots || f.base <= f.func || f.base > slots || f.top < f.base ||
            f.top - f.base > LUAI_MAXCSTACK)
            Fail("call frame outside the stack");
        highest = std::max(highest, f.top);
        if (i == 0)
        {
            if (f.func != 0 || f.pc != 0)
                Fail("bad base call frame");
            continue;
        }
        const Frame& caller = frames[i - 1];
        if (f.func < caller.base || f.results < LUA_MULTRET ||
            (f.results >= 0 && int64_t{f.func} + f.results > caller.top))
            Fail("call frame does not nest in its caller");
        const TValue* fn = th->stack + f.func;
        if (!ttisfunction(fn))
            Fail("call frame without a function");
        if (clvalue(fn)->c.isC)
        {
            if (f.pc != 0)
                Fail("bad C call frame");
            continue;
        }
        const Proto* p = clvalue(fn)->l.p;
        if (p == mPlaceholder)
            Fail("call frame of an incomplete function");
        if (f.top != f.base + p->maxstacksize || !FrameFitsCode(p, f.pc))
            Fail("call frame does not fit its code");
    }
    const Frame& current = frames.back();
    const int64_t slotBytes = static_cast<int64_t>(sizeof(TValue));
    if (status < 0 || status > LUA_ERRERR || base < current.base || base > top || top != slots || errfunc < 0 ||
        errfunc > slots * slotBytes || errfunc % slotBytes != 0)
        Fail("bad thread state");
    if (status == LUA_YIELD)
    {
        // Resuming finishes the yielding C call and runs every frame below it as Lua code.
        if (frames.size() < 3 || !clvalue(th->stack + current.func)->c.isC)
            Fail("bad suspended thread");
        for (size_t i = 1; i + 1 < frames.size(); ++i)
            if (clvalue(th->stack + frames[i].func)->c.isC)
                Fail("bad suspended thread");
    }
    std::vector<UpVal*> upvals;
    for (const auto& [slot, uv] : open)
        upvals.push_back(uv);
    std::sort(upvals.begin(), upvals.end());
    if (std::adjacent_find(upvals.begin(), upvals.end()) != upvals.end())
        Fail("upvalue opened twice");
    std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < open.size(); ++i)
    {
        if (open[i].first < 0 || open[i].first >= slots || (i > 0 && open[i].first == open[i - 1].first))
            Fail("open upvalue outside the stack");
        if (open[i].second->v != &open[i].second->u.value)
            Fail("upvalue opened twice");
    }

    // The stack reaches the highest frame top, cleared above the values.
    luaD_checkstack(th, highest - slots + 1);
    for (StkId slot = th->stack + slots; slot < th->stack + highest; ++slot)
        setnilvalue(slot);
    if (frameCount + 1 > th->size_ci)
        luaD_reallocCI(th, std::max(frameCount + 1, 2 * BASIC_CI_SIZE));
    for (int i = 0; i < frameCount; ++i)
    {
        const Frame& f = frames[static_cast<size_t>(i)];
        CallInfo* ci = th->base_ci + i;
        ci->func = th->stack + f.func;
        ci->base = th->stack + f.base;
        ci->top = th->stack + f.top;
        ci->nresults = f.results;
        ci->tailcalls = 0;
        ci->savedpc = i > 0 && isLua(ci) ? ci_func(ci)->l.p->code + f.pc : nullptr;
    }
    th->ci = th->base_ci + frameCount - 1;
    th->base = th->stack + base;
    th->top = th->stack + top;
    th->savedpc = th->ci->savedpc;
    th->errfunc = errfunc;

    // Each upvalue becomes open on its slot: out of the list of collectable objects, into the
    // thread's list (highest slot first) and the list of all open upvalues, kept gray as Lua
    // keeps open upvalues.
    global_State* g = G(L);
    for (const auto& [slot, uv] : open)
    {
        if (!UnlinkFromRootList(g, obj2gco(uv)))
            Fail("upvalue not found among collectable objects");
        uv->v = th->stack + slot;
        uv->next = th->openupval;
        th->openupval = obj2gco(uv);
        uv->u.l.prev = &g->uvhead;
        uv->u.l.next = g->uvhead.u.l.next;
        uv->u.l.next->u.l.prev = uv;
        g->uvhead.u.l.next = uv;
        resetbits(uv->marked, WHITEBITS | bitmask(BLACKBIT));
    }
    th->status = static_cast<lu_byte>(status);
    lua_settop(L, thread);
}

int Unpersist(lua_State* L)
{
    lua_settop(L, 2);
    luaL_checktype(L, 2, LUA_TSTRING);
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_newtable(L);  // kReferences: reference number to value
    size_t size = 0;
    const char* bytes = lua_tolstring(L, 2, &size);  // held on the stack for the whole read
    GCPause pause(L);
    {
        UnpersistReader reader(L, bytes, size, pause, ReadsFullForm(L));
        reader.Value();
    }
    lua_replace(L, kReferences);  // the references go before the collector runs
    pause.Resume();
    return 1;
}

const luaL_Reg kPlutoFunctions[] = {
    {"persist", &GuardedCFunction<Persist>},
    {"unpersist", &GuardedCFunction<Unpersist>},
    {nullptr, nullptr},
};
} // namespace

void SetFullUnpersist(lua_State* L, bool allowed)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kFullFormKey));
    if (allowed)
        lua_pushboolean(L, 1);
    else
        lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void RegisterPlutoModule(lua_State* L)
{
    if (!L || IsModuleLoaded(L, "Pluto"))
        return;
    luaL_register(L, "pluto", kPlutoFunctions);
    lua_pop(L, 1);
    MarkModuleLoaded(L, "Pluto");
}
} // namespace LuaScript
