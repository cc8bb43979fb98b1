// The global least-squares fit of Y = a + b*x + c*(exp(d/c*x) - 1), beside the
// search and independent of it. With the rate k = d/c fixed the model is
// linear in a, b and c, so the residual sum after a linear least-squares solve
// is a function of k alone (variable projection). It is scanned over every
// admissible rate on a grid fine enough to see each of its valleys, and each
// valley's minimum is found where the derivative of that sum changes sign, to
// double precision. Near k = 0 the basis a + b'x + gamma*(exp(kx) - 1 - kx)/k^2
// (b = b' - gamma/k, c = gamma/k^2, d = gamma/k) keeps the solve
// well-conditioned, so the straight line is an ordinary limit of the search
// over k rather than a singularity.
//
// Any x, any sign, any units: the fit is in the values' own sign and units,
// and scaling the values by a power of two leaves every step exact. Pure: no
// window, no engine state, no floating-point flag left raised.
#pragma once

#include <string>
#include <vector>

#include "FitStatistics.h"
#include "FitterTypes.h"

struct TLeastSquaresProblem {
    std::vector<double> X;  // any order, repeats allowed
    std::vector<double> Y;  // in the user's sign
    bool Fixed[4] = {false, false, false, false};  // a, b, c, d held fixed ...
    double Value[4] = {0, 0, 0, 0};                // ... at these values (user's sign)
};

// The points the search takes (every value not below -1e98, at x = its point
// number) in the user's sign, with the search's fixed parameters at the
// values the search holds them (given in the fitted sign).
TLeastSquaresProblem LeastSquaresProblemOf(const TMeasurementSeries& series, double patternSign,
                                           const bool fixed[4], const double fixedValues[4]);

struct TLeastSquaresFit {
    bool Defined = false;  // false: Why says why there is no fit
    std::string Why;
    double a = 0, b = 0, c = 0, d = 0;  // in the user's sign
    double K = 0;                       // the rate d/c
    double Rss = 0;
    TNumber TimeConstant;               // 1/|k|
    // The optimum lies at an end of the admissible rates, not in a valley.
    bool AtBound = false;
    std::string BoundWhy;
    bool LineLimit = false;             // the optimum is at k = 0: the model is the line
    double KLow = 0, KHigh = 0;         // the admissible rates
    // Profile-likelihood 95 % intervals: the rates whose residual sum stays
    // within Rss * (1 + F(1, dof; 0.95) / dof).
    TNumber KCi95Low, KCi95High;
    TNumber TimeConstantCi95Low, TimeConstantCi95High;
    TModelStatistics Statistics;        // at the optimum; Code 0
    int Evaluations = 0;                // residual sums formed
};

TLeastSquaresFit FitLeastSquares(const TLeastSquaresProblem& problem);
