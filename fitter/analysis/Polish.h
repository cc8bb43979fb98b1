// The optional polish: a Levenberg-Marquardt least-squares refinement of the
// model started from the engine's best point, with the same fixed parameters
// and without the engine's c limit. It stands beside the engine's result and
// changes none of it: not the report, the boxes nor the curve file. It matters
// where the engine stops short of the least-squares point: at its c limit, at
// its loop limit, or on values so small that its smallest steps are coarse.
//
// The solver is MINPACK's Levenberg-Marquardt (lmder) as Eigen's
// LevenbergMarquardt module carries it, on the closed-form Jacobian. Like the
// statistics it is pure, and it leaves no floating-point flag raised.
#pragma once

#include <string>

#include "FitStatistics.h"
#include "FitterTypes.h"

struct TPolishResult {
    bool Succeeded = false;       // false: Why says what stopped it, and Statistics is unset
    std::string Why;
    int Iterations = 0;           // Levenberg-Marquardt iterations (Jacobian evaluations)
    int Evaluations = 0;          // evaluations of the residuals, rejected trials included
    bool Converged = false;       // ended on a tolerance rather than the evaluation limit
    std::string Termination;      // how the solver ended, in words
    TFigure RssBefore;            // the residual sum at the engine's point
    bool Improved = false;        // the polished sum is below RssBefore
    TModelStatistics Statistics;  // at the polished point, in the user's sign; Code 0
};

// a, b, c, d: the engine's best point in the fitted sign; fixed[0 ... 3] hold
// a ... d fixed. When c is not positive there the exponential term is absent,
// c and d have no effect and only a and b are refined. A trial step on which
// the exponential would overflow, or c would leave the positive side, is
// rejected like a step that raises the sum; the polish fails, with the reason,
// only when it cannot start or its solver gives up.
TPolishResult PolishModel(const TMeasurementSeries& series, double patternSign, double a, double b,
                          double c, double d, const bool fixed[4]);
