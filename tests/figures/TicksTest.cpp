/*
 * Checks NiceTicks, which turns a value range into axis ticks with text labels, and PaddedRange,
 * which widens a data range before ticks are laid on it. Each case in the first test gives a
 * range, a target count, a whole-number flag and the exact labels expected. Every tick's value
 * must also equal its own label read back by std::stod. Further tests want no ticks for empty or
 * undefined ranges and sweep magnitudes from 1e-300 to 1e300, checking that ticks rise and stay
 * inside. The last test pads ranges so that even a single value gets a span with ticks.
 */
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ticks.h"

namespace {

using Texts = std::vector<std::string>;

// Keeps only the labels, so a whole tick list compares against one expected vector and a mismatch
// prints every label.
Texts TickTexts(const std::vector<TTick>& ticks)
{
    Texts texts;
    for (const TTick& tick : ticks) texts.push_back(tick.text);
    return texts;
}

TEST(NiceTicks, StepsOfOneTwoOrFiveWithExactLabels)
{
    // The whole flag goes to NiceTicks as its third argument. The cases that set it use ranges
    // padded by 0.5 around point numbers and expect labels without decimals.
    struct TCase {
        double lo, hi;
        int target;
        bool whole;
        Texts texts;
    };
    // Worked case: 0 to 1 with a target of 5 takes a step of 0.2, which gives six labels, and 0
    // and 1 also take one decimal. The DBL_MAX case ends at 1.5e308 because the next step would
    // overflow.
    const TCase cases[] = {
        {0, 10, 5, false, {"0", "2", "4", "6", "8", "10"}},
        {0, 1, 5, false, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},  // one decimal for all
        {-3.2, -1.1, 4, false, {"-3.0", "-2.5", "-2.0", "-1.5"}},     // negative
        {-0.45, 0.35, 4, false, {"-0.4", "-0.2", "0.0", "0.2"}},       // across zero
        {0.5, 30.5, 5, true, {"5", "10", "15", "20", "25", "30"}},     // point numbers
        {0.5, 1.5, 5, true, {"1"}},                                     // one point: no 0.2 steps
        {0.5, 500.5, 9, true, {"50", "100", "150", "200", "250", "300", "350", "400", "450", "500"}},
        {1e-9, 1.5e-9, 5, false, {"1e-9", "1.1e-9", "1.2e-9", "1.3e-9", "1.4e-9", "1.5e-9"}},  // tiny
        {0.000995, 0.001015, 2, false, {"0.00100", "0.00101"}},
        {-1e300, 3e300, 4, false, {"-1e300", "0", "1e300", "2e300", "3e300"}},  // huge
        {0, DBL_MAX, 4, false, {"0", "5e307", "1e308", "1.5e308"}},  // 2e308 is beyond double
        {0, 1e8, 5, false, {"0", "2e7", "4e7", "6e7", "8e7", "1e8"}},   // too many digits
        {1000000, 1000010, 5, false,
         {"1000000", "1000002", "1000004", "1000006", "1000008", "1000010"}},
        {1e10, 1e10 + 1, 2, false, {"1e10", "1.00000000005e10", "1.0000000001e10"}},
    };
    for (const TCase& c : cases) {
        const std::vector<TTick> ticks = NiceTicks({c.lo, c.hi}, c.target, c.whole);
        EXPECT_EQ(TickTexts(ticks), c.texts) << c.lo << " ... " << c.hi;
        // Exact equality with std::stod means the value is the double nearest its label, such as
        // 0.6 rather than 3 * 0.2, which is 0.6000000000000001.
        for (const TTick& tick : ticks) EXPECT_EQ(tick.value, std::stod(tick.text)) << tick.text;
    }
}

TEST(NiceTicks, NothingForAnEmptyOrUndefinedRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The list holds an empty range, a reversed one, an infinite end on either side and a NaN low
    // end.
    const TRange ranges[] = {{1, 1}, {2, 1}, {0, inf}, {-inf, 0}, {std::nan(""), 1}};
    for (const TRange& range : ranges) {
        EXPECT_TRUE(NiceTicks(range, 5).empty()) << range.lo << " ... " << range.hi;
    }
}

// Over magnitudes from tiny to huge and any target, the ticks rise, stay
// inside the range and come near the target.
TEST(NiceTicks, EveryRangeGetsAFewRisingTicksInside)
{
    // Exponents -300, -277, ..., 298 give 27 magnitudes. Each range spans 2.9 times the scale from
    // five starts, some of them negative so the range crosses zero.
    for (int exponent = -300; exponent <= 300; exponent += 23) {
        for (double start : {-7.3, -1.0, 0.0, 0.37, 4.2}) {
            const double scale = std::pow(10.0, exponent);
            const TRange range{start * scale, (start + 2.9) * scale};
            for (int target = 3; target <= 10; ++target) {
                const std::vector<TTick> ticks = NiceTicks(range, target);
                // ASSERT ends the test at the first range with fewer than two ticks, so one
                // failure does not flood the output with every later range.
                ASSERT_GE(ticks.size(), 2u) << range.lo << " ... " << range.hi << " / " << target;
                // The upper limit is twice the target, such as 20 ticks for a target of 10.
                EXPECT_LE(ticks.size(), 2u * target) << range.lo << " ... " << range.hi;
                for (std::size_t i = 0; i < ticks.size(); ++i) {
                    EXPECT_GE(ticks[i].value, range.lo);
                    EXPECT_LE(ticks[i].value, range.hi);
                    if (i > 0) {
                        EXPECT_LT(ticks[i - 1].value, ticks[i].value);
                    }
                }
            }
        }
    }
}

TEST(PaddedRange, WidensBothSidesAndGivesASingleValueASpan)
{
    struct TCase {
        double min, max, margin;
        double lo, hi;
    };
    // A margin is a fraction of the span added on each side, so 1..3 with 0.05 grows by 0.1 to
    // 0.9..3.1. A single value takes a tenth of itself on each side instead, and 5e-324 falls back
    // to -1..1 as zero does.
    const TCase cases[] = {
        {1, 3, 0.05, 0.9, 3.1},
        {-4, -2, 0.1, -4.2, -1.8},
        {5, 5, 0.05, 4.5, 5.5},        // a tenth of the value on either side
        {-2, -2, 0.05, -2.2, -1.8},
        {0, 0, 0.05, -1, 1},           // around zero
        {1e-300, 1e-300, 0.05, 0.9e-300, 1.1e-300},
        {5e-324, 5e-324, 0.05, -1, 1},  // the smallest subnormal has no tenth
        {DBL_MAX, DBL_MAX, 0.05, 0.9 * DBL_MAX, DBL_MAX},  // kept within double
        {-DBL_MAX, DBL_MAX, 0.05, -DBL_MAX, DBL_MAX},
    };
    for (const TCase& c : cases) {
        const TRange range = PaddedRange(c.min, c.max, c.margin);
        EXPECT_DOUBLE_EQ(range.lo, c.lo) << c.min << " ... " << c.max;
        EXPECT_DOUBLE_EQ(range.hi, c.hi) << c.min << " ... " << c.max;
        // Every padded range, including the ones clamped at DBL_MAX, must still yield ticks.
        EXPECT_FALSE(NiceTicks(range, 5).empty());
    }
}

}  // namespace
