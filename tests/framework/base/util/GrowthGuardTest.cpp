// The cost guard of the tests that keep readers linear, on work of known shape: a fixed cost that
// dwarfs the linear one cancels, a quadratic term of a tenth of the smallest input's time fails,
// and a work that does not grow fails as unmeasurable instead of passing.
#include "support/Growth.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{
// Processor work of so many units (a few nanoseconds each) that no compiler can leave out.
void Spin(uint64_t units)
{
    volatile uint64_t state = 1;
    for (uint64_t i = 0; i < units; ++i)
        state = state * 6364136223846793005ull + 1442695040888963407ull;
}

struct Shape
{
    double fixed;      // units, whatever the size
    double quadratic;  // the quadratic term's units at the smallest size
};

constexpr uint64_t kSmallest = 10000;  // linear units at the smallest size
constexpr int kStep = 8;

double GrowthOf(const Shape& shape)
{
    return TestSupport::PerElementGrowth([](int) {},
                                         [&](int size) {
                                             double n = 1;
                                             for (int i = 0; i < size; ++i)
                                                 n *= kStep;
                                             Spin(static_cast<uint64_t>(shape.fixed + kSmallest * n + shape.quadratic * n * n));
                                         },
                                         kStep);
}

TEST(GrowthGuard, AFixedCostCancelsAndAQuadraticTenthFails)
{
    const double linear = kSmallest;
    for (const double fixed : {0.0, 4 * linear})
    {
        SCOPED_TRACE(fixed);
        EXPECT_LT(GrowthOf({fixed, 0}), TestSupport::MostLinearGrowth(kStep));
        // A tenth of the smallest input's whole time: q = (fixed + linear + q) / 10.
        EXPECT_GT(GrowthOf({fixed, (fixed + linear) / 9}), TestSupport::MostLinearGrowth(kStep));
    }
}

TEST(GrowthGuard, AWorkThatDoesNotGrowFailsAsUnmeasurable)
{
    EXPECT_NONFATAL_FAILURE(
        {
            const double growth = TestSupport::PerElementGrowth([](int) {}, [](int) { Spin(kSmallest); }, kStep);
            EXPECT_EQ(growth, std::numeric_limits<double>::infinity());
        },
        "cannot be measured");
}
} // namespace
