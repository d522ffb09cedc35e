#pragma once

// Reads of Lua's internal structures for the tests, kept in a translation unit of their own.
#include <cstddef>
#include <cstdint>
#include <vector>

struct lua_State;

int CountGlobalTableSlots(lua_State* L);

// A call frame of a thread in the words persisting writes: slots from the stack bottom, the
// expected results and the saved instruction index.
struct ProbedFrame
{
    int32_t base, func, top, results, pc;
};
std::vector<ProbedFrame> ProbeFrames(lua_State* thread);
// The instruction words of the Lua function of a frame.
std::vector<uint32_t> ProbeFrameCode(lua_State* thread, size_t frame);
// The stack slot of the first C function f on the thread's stack; -1 when none.
int ProbeSlotOf(lua_State* thread, int (*f)(lua_State*));
// Instruction words by name: SETLIST A B C, LOADNIL A B; the A argument of a word.
uint32_t ProbeSetList(int a, int b, int c);
uint32_t ProbeLoadNil(int a, int b);
int ProbeArgA(uint32_t word);
