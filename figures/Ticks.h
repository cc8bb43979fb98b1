// Axis ranges and "nice" tick values for the figure: steps of 1, 2 or 5 times a
// power of ten, with labels written exactly in decimal.
#pragma once

#include <string>
#include <vector>

struct TRange {
    double lo;
    double hi;
};

struct TTick {
    double value;      // the double nearest to the label's decimal value
    std::string text;  // "0.5", "-12", "1.5e-8"
};

// [min, max] (finite, min <= max) widened by `margin` times its span on both
// sides, kept within the range of double. A single value gets a span of a
// tenth of its magnitude on either side, or of 1 around zero.
TRange PaddedRange(double min, double max, double margin);

// About `target` ticks inside [lo, hi] (lo < hi, both finite) at whole
// multiples of the step; `wholeNumbers` keeps the step at 1 or more. All labels
// of one axis have the same number of decimals; an axis whose labels would need
// more than 6 decimals or 7 integer digits is labelled in exponent form.
// Nothing for a range that is empty or not finite.
std::vector<TTick> NiceTicks(TRange range, int target, bool wholeNumbers = false);
