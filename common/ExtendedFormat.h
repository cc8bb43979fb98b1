// The programs' digits are those of the x87 80-bit extended format: the
// formulas are evaluated in long double and stored as double, and another
// long double would round differently. The build refuses other targets; this
// keeps any translation unit from compiling where the format differs.
#pragma once

#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format (64-bit mantissa)");
