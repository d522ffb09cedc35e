#pragma once

#include <string>

// Numbers read from data files. The C calls the formats were written for (atoi, "%i", atof into
// a float) are undefined when a value leaves the range; these saturate instead.
namespace Lumo
{
// Leading white space, one sign, then digits of the base up to the first other character; base
// 0 reads "0x" as hexadecimal and a leading 0 as octal, as "%i" does. No digits gives 0; values
// beyond int's range give its end.
int ParseIntSaturated(const char* text, int base = 10);
int ParseIntSaturated(const std::string& text, int base = 10);
// atof, kept within float's range (NaN stays NaN).
float ParseFloatSaturated(const std::string& text);
float NarrowToFloat(double value);
} // namespace Lumo
