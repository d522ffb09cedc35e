#pragma once

namespace Lumo
{
// A reduced fraction; the display keeps its aspect ratio in one.
class Ratio
{
public:
    int mNumerator = 1;
    int mDenominator = 1;

    Ratio() = default;
    Ratio(int numerator, int denominator) { Set(numerator, denominator); }

    // Reduced by Euclid's remainder loop with the C remainder's signs; (0, 0) stays 0/0.
    void Set(int numerator, int denominator);
    bool operator==(const Ratio& o) const { return mNumerator == o.mNumerator && mDenominator == o.mDenominator; }
    // a/b < c/d by truncating cross products: d x a / b < c, or a < c x b / d. False when either
    // denominator is 0.
    bool operator<(const Ratio& o) const;
};
} // namespace Lumo
