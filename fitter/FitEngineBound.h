// A rigorous lower bound on the residual sum the engine computes at a point,
// formed in double precision, four points at a time, in a fraction of the
// time of the sum itself. A trial whose bound is not below the current sum
// cannot be taken, so its sum need not be computed.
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

// A number from 0 up to the sum ExpModelResidualSum would return at a, b, c,
// d, or -1 where the bound cannot be formed (magnitudes near the ends of the
// double range, an overflow). Needs the processor's four-wide double
// arithmetic (FastResidualSumsAvailable). Leaves the trap flags as it found
// them when they were clear.
double ResidualSumLowerBound(const TBoundPoints& points, double a, double b, double c, double d);
