/*
 * Computes padded axis ranges and tick marks whose labels are exact decimals. Intermediate
 * arithmetic runs in long double, and results are clamped back into double's range. NiceTicks
 * picks a step of 1, 2 or 5 times a power of ten. It then walks the integer multiples of that step
 * from one below the range to one above it and writes each label as text. One decision per axis
 * chooses plain or exponent form. Each tick's value is taken by parsing its own label, so value
 * and text always agree.
 */
#include "Ticks.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

using Extended = long double;

double WithinDouble(Extended value)
{
    // Clamping turns a long double result beyond double's range into ±DBL_MAX instead of infinity.
    return static_cast<double>(std::clamp<Extended>(value, -DBL_MAX, DBL_MAX));
}

// mantissa * 10^exponent, mantissa 1, 2 or 5.
struct TStep {
    long long mantissa;
    int exponent;
};

// A target below 1 counts as 1. Example: span 17 with target 5 gives raw 3.4 and fraction 3.4, so
// the step is 2; raw 8 gives fraction 8, which is ≥7.5, so the step is 1e1.
TStep ChooseStep(Extended span, int target, bool wholeNumbers)
{
    const Extended raw = span / std::max(target, 1);
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const Extended fraction = raw / std::pow(10.0L, exponent);
    long long mantissa = 1;
    if (fraction >= 7.5L) {
        ++exponent;
    } else if (fraction >= 3.5L) {
        mantissa = 5;
    } else if (fraction >= 1.5L) {
        mantissa = 2;
    }
    // With wholeNumbers, any step below 1 becomes 1.
    if (wholeNumbers && exponent < 0) return {1, 0};
    return {mantissa, exponent};
}

// |n| written out in decimal digits.
std::string Digits(long long n)
{
    return std::to_string(std::llabs(n));
}

// n * 10^exponent with exactly max(0, -exponent) decimals.
std::string PlainText(long long n, int exponent)
{
    std::string digits = Digits(n);
    if (exponent >= 0) {
        if (n != 0) digits += std::string(exponent, '0');
    } else {
        const std::size_t decimals = -exponent;
        // Example: n=5 and exponent -2 give "5", padded to "005", which becomes "0.05"; n=-15 and
        // exponent -1 give "-1.5".
        if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - decimals, ".");
    }
    return (n < 0 ? "-" : "") + digits;
}

// n * 10^exponent as "1.5e-8": the significant digits without trailing zeros.
std::string ExponentText(long long n, int exponent)
{
    // Example: n=15 and exponent -9 give digits "15", rest "5" and power 2-1-9 = -8, so "1.5e-8";
    // n=20 and exponent 3 give "2e4".
    if (n == 0) return "0";
    const std::string digits = Digits(n);
    std::string rest = digits.substr(1);
    while (!rest.empty() && rest.back() == '0') rest.pop_back();
    const int power = static_cast<int>(digits.size()) - 1 + exponent;
    return (n < 0 ? "-" : "") + digits.substr(0, 1) + (rest.empty() ? "" : "." + rest) + "e" +
           std::to_string(power);
}

bool NeedsExponentForm(long long largest, int exponent)
{
    // Example: a largest numerator of 15 with exponent 6 gives 8 integer digits, so exponent form
    // is used; any exponent below -6 also uses it.
    const int integerDigits = static_cast<int>(Digits(largest).size()) + exponent;
    return exponent < -6 || integerDigits > 7;
}

// The double nearest to the label's value; nothing beyond the range of double.
std::optional<double> ParseExact(const std::string& text)
{
    double value = 0;
    // from_chars reports result_out_of_range for a value beyond double, and such a label yields no
    // tick.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

TRange PaddedRange(double min, double max, double margin)
{
    // Example: 50 gives [45, 55], and 0 gives [-1, 1].
    if (min == max) {
        const Extended spread = min == 0 ? 1.0L : std::fabs(Extended(min)) / 10;
        const TRange range{WithinDouble(min - spread), WithinDouble(min + spread)};
        // A subnormal value's tenth can vanish in rounding.
        if (range.hi > range.lo) return range;
        return {WithinDouble(min - 1.0L), WithinDouble(min + 1.0L)};
    }
    // The span is taken in long double so that max-min cannot overflow for values of opposite sign
    // near DBL_MAX.
    const Extended pad = (Extended(max) - min) * margin;
    return {WithinDouble(min - pad), WithinDouble(max + pad)};
}

std::vector<TTick> NiceTicks(TRange range, int target, bool wholeNumbers)
{
    // The test is negated so that NaN bounds also return nothing.
    if (!(std::isfinite(range.lo) && std::isfinite(range.hi) && range.hi > range.lo)) return {};
    const TStep step = ChooseStep(Extended(range.hi) - range.lo, target, wholeNumbers);
    const Extended size = step.mantissa * std::pow(10.0L, step.exponent);
    // One step beyond either end, so that rounding of the quotients cannot
    // lose a tick; the labels' exact values decide which lie inside.
    const long long first = static_cast<long long>(std::ceil(range.lo / size)) - 1;
    const long long last = static_cast<long long>(std::floor(range.hi / size)) + 1;
    // The largest label magnitude decides the form for every label on the axis.
    const long long largest = std::max(std::llabs(first), std::llabs(last)) * step.mantissa;
    const bool exponentForm = NeedsExponentForm(largest, step.exponent);

    std::vector<TTick> ticks;
    for (long long k = first; k <= last; ++k) {
        const long long n = k * step.mantissa;
        const std::string text =
            exponentForm ? ExponentText(n, step.exponent) : PlainText(n, step.exponent);
        const std::optional<double> value = ParseExact(text);
        if (value && *value >= range.lo && *value <= range.hi) ticks.push_back({*value, text});
    }
    return ticks;
}
