// The engine's fast residual sums, and the bounds that decide most comparisons
// without a sum, need the processor's fused multiply-add and four-wide double
// arithmetic; without them the engine forms every sum the plain way. Both give
// the same bits. The switch lets the tests run the engine each way.
#pragma once

bool FastResidualSumsAvailable();

// Fast sums only when available.
void UseFastResidualSums(bool use);

// What the engine did with the residual sums it was asked for, counted over
// every search of the calling thread since the last reset: for the benchmarks
// and the tests.
struct TResidualSumCounts {
    long long passes = 0;
    long long requested = 0;  // sums the search compared or stored
    long long cached = 0;     // found among the recent sums
    long long skipped = 0;        // trials proven by bounds not to be taken, without their sum
    long long takenByBounds = 0;  // trials proven to be taken, their sum formed only if needed later
    long long skippedByMoments = 0;  // of the skipped, those proven from the current point's moments alone
    long long takenByMoments = 0;    // of those taken by bounds, the same
    long long computed = 0;       // formed by the fast or the plain sum
    long long repairs = 0;    // chain or sum steps of a fast sum done again the extended way
    long long fallbacks = 0;  // fast sums that raised a trap flag and were done the plain way
    // In a build with QUEL_ENGINE_SHADOW the sum of every trial decided by
    // bounds is formed anyway: how many, how many lay outside their bounds or
    // would have been decided the other way (must stay 0), and the smallest
    // distance of a sum to its bounds, relative to the sum.
    long long shadowChecked = 0;
    long long shadowFailures = 0;
    double shadowSmallestMargin = 1;
};

TResidualSumCounts& ResidualSumCounts();
