// Rigorous bounds on the residual sum the engine computes at a point, formed
// in double precision, four points at a time, in a fraction of the time of the
// sum itself. Most comparisons of two sums are decided by their bounds alone.
#pragma once

#include "FitterTypes.h"

// The series laid out for the bound: j = 1 ... n in lanes of four, the points
// that do not take part masked out.
struct TBoundPoints {
    static constexpr int Capacity = SeriesCapacity + 4;
    int n = 0;
    int count = 0;  // the points that take part
    double yMax = 0;  // the largest |y| of the points that take part
    alignas(32) double y[Capacity];     // 0 where the point does not take part
    alignas(32) double mask[Capacity];  // all bits set where it takes part
    alignas(32) double j[Capacity];
};

void LayOutForBound(const TMeasurementSeries& series, TBoundPoints& points);

// Numbers below and above the sum ExpModelResidualSum would return at a, b, c,
// d (low >= 0). False where they cannot be formed: magnitudes near the ends of
// the double range, an overflow. Needs the processor's four-wide double
// arithmetic (FastResidualSumsAvailable). Leaves the trap flags clear when
// they were clear.
struct TSumBounds {
    double low = 0, high = 0;
};

// The model's chains may be given as the engine formed them, E^j at powers[i]
// and b*j at steps[i] for j = i + 1 (read up to four places past n); the
// bounds are then much closer.
bool ResidualSumBounds(const TBoundPoints& points, double a, double b, double c, double d, TSumBounds& bounds,
                       const double* powers = nullptr, const double* steps = nullptr);
