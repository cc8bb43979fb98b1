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
    double j1 = 0, j2 = 0, j4 = 0;  // the sums of j, j^2 and j^4 over them, exact
    double rootCount = 0, rootJ2 = 0, rootJ4 = 0;  // the square roots of count, j2 and j4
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

// What a pass over the residuals at a point keeps for the bounds of the
// trials that move a or b away from it. Sums are over the points that take
// part, of the pass's residuals r~ as formed in double precision.
struct TResidualMoments {
    bool exponential = false;
    bool close = false;  // formed from the engine's chains
    double a = 0, b = 0, c = 0;
    double Pmax = 0;  // the largest E^j up to n
    double gap = 0;   // the norm of r~ less the exact residuals of the engine's chains
    double rr = 0, r1 = 0, rj = 0;                // the sums of r~^2, r~ and j r~
    double root = 0;                              // at least the square root of rr, and near it
    double rrError = 0, r1Error = 0, rjError = 0;  // bounds on their roundings
};

// The rate of the model's exponential as the engine forms it: q = d/c
// (extended, rounded to double) and E = exp(q). A bound given it does not form
// it again.
struct TRate {
    double q = 0, E = 0;
};

// The model's chains may be given as the engine formed them, E^j at powers[i]
// and b*j at steps[i] for j = i + 1 up to n + 1, and 0 beyond (they are read
// up to four places past n); the bounds are then much closer. Where moments
// are asked for, the pass keeps them too.
bool ResidualSumBounds(const TBoundPoints& points, double a, double b, double c, double d, TSumBounds& bounds,
                       const double* powers = nullptr, const double* steps = nullptr,
                       TResidualMoments* moments = nullptr, const TRate* rate = nullptr);

// The engine's chain E^j formed into powers[i] for j = i + 1 = 1 ... n + 1
// (each step E * P in double precision, as the engine forms it), with
// formSteps its chain b*j into steps[i] (each step b + X), with lessOne E^j - 1
// into lessOne[i]; and bounds on the sum at a, b, c with those chains, in one
// pass: the bounds ResidualSumBounds gives with the chains given. The chains
// must hold 0 up to four places past n. proven tells whether every step of
// the powers is proven to give what the extended step would; where not, the
// bounds hold for the chains as formed, which must be checked (and where a
// step gives another value, repaired and bounded again). False where no
// bounds are formed. Leaves the trap flags clear when they were clear; an
// overflow of a chain shows in its last value.
bool FormChainsWithBounds(const TBoundPoints& points, double a, double b, double c, double E, double* powers,
                          double* steps, bool formSteps, double* lessOne, TSumBounds& bounds, bool& proven);

// ---- Bounds from the moments, in a few operations ------------------------------
//
// A trial that moves a by delta or b by delta from the current point changes
// every residual by the same D = delta or delta * j (up to the roundings of
// the b*j chains), so the sum of squares of its residuals is the current one
// less 2 sum(r D) plus sum(D^2), which the current point's moments give. The
// roundings of both points' residuals and sums, and the distance of the
// moments' residuals from the engine's, are bounded in norm and enter by the
// triangle inequality: |r'| >= |r - D| - |r' - (r - D)|.

enum class TVaries { A, B, C, D };

// Bounds on the sum ExpModelResidualSum would return at the moments' point
// with a or b (varies) set to value. False where they cannot be formed:
// another parameter, magnitudes beyond 2^250. Raises no trap flag.
bool MovedSumBounds(const TBoundPoints& points, const TResidualMoments& moments, TVaries varies, double value,
                    TSumBounds& bounds);

// The moments carried over the move of a or b to value; false where they
// cannot be. Raises no trap flag.
bool MoveMoments(const TBoundPoints& points, TResidualMoments& moments, TVaries varies, double value);


