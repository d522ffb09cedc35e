#pragma once

#include "framework/app/LumoAppBase.h"

#include <cstdint>

namespace StoreTest
{
// The application under the stores: its wall clock is a number the test sets.
class StoreTestApp : public Lumo::LumoAppBase
{
public:
    int64_t mNow = 1700000000;  // 2023-11-14 22:13:20 UTC
    int64_t GetWallClockTime() override { return mNow; }
};
} // namespace StoreTest
