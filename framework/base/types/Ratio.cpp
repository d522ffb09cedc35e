/*
 * Reduces fractions by their greatest common divisor and compares them without floating point.
 */
#include "framework/base/types/Ratio.h"

namespace Lumo
{
void Ratio::Set(int numerator, int denominator)
{
    // For example, (4, 6) leaves a = 2 and gives 2/3, and (0, 5) leaves a = 5 and gives 0/1.
    int a = numerator;
    int b = denominator;
    while (b != 0)
    {
        int t = a % b;
        a = b;
        b = t;
    }
    if (a == 0)
    {
        mNumerator = numerator;
        mDenominator = denominator;
        return;
    }
    mNumerator = numerator / a;
    mDenominator = denominator / a;
}

bool Ratio::operator<(const Ratio& o) const
{
    if (mDenominator == 0 || o.mDenominator == 0)
        return false;
    // Widened to long long so that a product of two int values cannot overflow.
    const long long a = mNumerator, b = mDenominator, c = o.mNumerator, d = o.mDenominator;
    return d * a / b < c || a < c * b / d;
}
} // namespace Lumo
