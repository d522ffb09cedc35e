// The module "LumoTypes": the framework's rectangle and points as the Lua classes "Rect",
// "Point" and "FPoint".
#include "framework/base/types/Rect.h"
#include "scripting/LuaModules.h"

#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace LuaScript
{
namespace
{
using Lumo::FPoint;
using Lumo::Point;
using Lumo::Rect;

// Scripts may hand in any number: sums and products wrap as 32-bit values, and a division that
// has no result raises a Lua error instead of trapping.
int WrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Unsigned arithmetic wraps modulo 2^32, so INT_MIN - 1 comes back as INT_MAX (0x80000000 - 1 =
// 0x7FFFFFFF).
int WrapSub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// For example, 65536 * 65536 is 2^32, which wraps to 0.
int WrapMul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int CheckedDiv(int a, int b)
{
    if (b == 0)
        throw std::runtime_error("Point division by zero");
    // INT_MIN / -1 would be 2147483648, one past INT_MAX, which no int can hold; it is the only
    // pair of operands besides a zero divisor that has no result.
    if (a == INT_MIN && b == -1)
        throw std::runtime_error("Point division overflows");
    // C++ division truncates toward zero, so -7 / 2 gives -3.
    return a / b;
}

// Each component is combined on its own: (1, 2) + (3, 4) gives (4, 6).
Point PointAdd(const Point& a, const Point& b) { return Point(WrapAdd(a.mX, b.mX), WrapAdd(a.mY, b.mY)); }
Point PointSub(const Point& a, const Point& b) { return Point(WrapSub(a.mX, b.mX), WrapSub(a.mY, b.mY)); }
// The product is taken component by component, not as a dot product: (2, 3) * (4, 5) gives (8,
// 15).
Point PointMul(const Point& a, const Point& b) { return Point(WrapMul(a.mX, b.mX), WrapMul(a.mY, b.mY)); }
// A zero in either component of b fails the whole division, so the script never receives a partly
// divided point.
Point PointDiv(const Point& a, const Point& b) { return Point(CheckedDiv(a.mX, b.mX), CheckedDiv(a.mY, b.mY)); }
bool PointEq(const Point& a, const Point& b) { return a == b; }

// These delegate to FPoint's own operators and skip the integer wrapping and division checks
// above.
FPoint FPointAdd(const FPoint& a, const FPoint& b) { return a + b; }
FPoint FPointSub(const FPoint& a, const FPoint& b) { return a - b; }
FPoint FPointMul(const FPoint& a, const FPoint& b) { return a * b; }
FPoint FPointDiv(const FPoint& a, const FPoint& b) { return a / b; }
bool FPointEq(const FPoint& a, const FPoint& b) { return a == b; }
} // namespace

void RegisterLumoTypesModule(lua_State* L)
{
    // A null state or a module that is already loaded makes the call do nothing, so the classes
    // are never bound twice.
    if (!L || IsModuleLoaded(L, "LumoTypes"))
        return;
    using luabind::class_;
    using luabind::constructor;
    luabind::module(L)[
        class_<Rect>("Rect")
            .def(constructor<int, int, int, int>())
            .def_readwrite("mX", &Rect::mX)
            .def_readwrite("mY", &Rect::mY)
            .def_readwrite("mWidth", &Rect::mWidth)
            .def_readwrite("mHeight", &Rect::mHeight)
            .def("Intersection", &Rect::Intersection)
            .def("Intersects", &Rect::Intersects)
            .def("Union", &Rect::Union)
            .def("Contains", &Rect::Contains)
            .def("ContainsPoint", &Rect::ContainsPoint),
        class_<Point>("Point")
            .def(constructor<int, int>())
            .def_readwrite("mX", &Point::mX)
            .def_readwrite("mY", &Point::mY)
            .def("__add", &PointAdd)
            .def("__sub", &PointSub)
            .def("__mul", &PointMul)
            .def("__div", &PointDiv)
            .def("__eq", &PointEq),
        class_<FPoint>("FPoint")
            .def(constructor<double, double>())
            .def_readwrite("mX", &FPoint::mX)
            .def_readwrite("mY", &FPoint::mY)
            .def("__add", &FPointAdd)
            .def("__sub", &FPointSub)
            .def("__mul", &FPointMul)
            .def("__div", &FPointDiv)
            .def("__eq", &FPointEq)];
    // The mark comes after binding, so the check at the top turns later calls into no-ops.
    MarkModuleLoaded(L, "LumoTypes");
}
} // namespace LuaScript
