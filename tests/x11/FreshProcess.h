#pragma once

#include <gtest/gtest.h>

#include <string>

namespace LumoTest
{
// While it stands, a death test's statement runs in this program started afresh rather than in a
// fork of it: for what must not meet the state earlier tests left (libraries already loaded, an X
// connection lost for good).
class FreshProcessDeathTests
{
public:
    FreshProcessDeathTests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    ~FreshProcessDeathTests() { GTEST_FLAG_SET(death_test_style, mStyle); }
    FreshProcessDeathTests(const FreshProcessDeathTests&) = delete;
    FreshProcessDeathTests& operator=(const FreshProcessDeathTests&) = delete;

private:
    const std::string mStyle = GTEST_FLAG_GET(death_test_style);
};
} // namespace LumoTest
