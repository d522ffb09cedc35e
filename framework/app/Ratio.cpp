/*
 * Stores a fraction in lowest terms by dividing both parts by their greatest common divisor from
 * Euclid's remainder loop.
 */
#include "framework/app/Ratio.h"

namespace Lumo
{
void Ratio::Set(int numerator, int denominator)
{
    int a = numerator;
    int b = denominator;
    while (b != 0)
    {
        int t = a % b;
        a = b;
        b = t;
    }
    // Only 0/0 leaves the divisor zero, and it is stored as given.
    if (a == 0)
    {
        mNumerator = numerator;
        mDenominator = denominator;
        return;
    }
    mNumerator = numerator / a;
    mDenominator = denominator / a;
}
} // namespace Lumo
