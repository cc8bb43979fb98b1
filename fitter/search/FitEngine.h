// The exponential model fit: a derivative-free coordinate search for
// Y = a + b*x + c*(exp(d/c*x) - 1), x being the point number.
#pragma once

#include "FitterTypes.h"

// Sum of squared residuals of the model over the points that take part.
// A point takes part unless its value is below -1e98. When c is not positive
// the exponential term is left out and the model is the line a + b*x.
// A sum that overflows anywhere (d/c, E^j, a residual, its square, the running
// sum), or whose exponential does, is +infinity: a point the search never
// takes.
double ExpModelResidualSum(const TMeasurementSeries& series, double a, double b, double c, double d);

enum class TFitPhase { First, AfterRestart };

// Where a search starts and which parameters it holds at their start values.
struct TFitStart {
    double a = 0, b = 0, c = 0, d = 0;
    bool FixedA = false, FixedB = false, FixedC = false, FixedD = false;
};

// What one search found. The best point and its spread are those of the best
// record; a stopped search reports only how far it got.
// The best sum a search starts from, above any sum it takes: a search whose
// best sum is still this found no point at all, and its best point is a
// placeholder.
constexpr double SearchStartingSum = 1e99;

struct TFitOutcome {
    int ReturnCode = 0;     // FitConverged, FitLoopLimit or FitCLimit; 0 when stopped
    bool Stopped = false;   // the observer asked the search to stop
    double a = 0, b = 0, c = 0, d = 0;
    double ThreeSN4 = 0;    // 3 * sqrt(BestSum / (ValidCount - 4)), "3s(n-4)"
    double BestSum = 0;
    int ValidCount = 0;     // the points that take part
    int LoopCount = 0;      // passes of the last phase, as the report counts them
    long long Passes = 0;   // passes of both phases
};

struct TFitProgress {
    TFitPhase Phase = TFitPhase::First;
    int LoopCount = 0;      // passes of the current phase
    long long Passes = 0;   // passes of both phases
    double BestSum = 0;     // 1e99 until a pass has recorded a best point
    int ValidCount = 0;
};

// Told of the search's progress every 1000 passes of a phase, from inside the
// search, and asked each time whether to stop.
class TFitObserver {
public:
    virtual ~TFitObserver() = default;
    virtual void OnProgress(const TFitProgress& progress) = 0;
    virtual bool StopRequested() { return false; }
};

// Fits a..d from `start`, holding the fixed ones, against the line's spread
// ThreeSN2; reads and writes the engine state (direction flags, loop count,
// best record) as the search goes. An arithmetic fault outside the residual
// sums throws EFloatingPointTrap (common/FloatTraps.h) with the trap's text; the engine
// state then keeps what the search had done up to the fault (LoopCount is set
// to 0 only after the start point's sum, so a fault there leaves the previous
// run's count). A search stopped by the observer returns Stopped and leaves the
// engine state exactly as it found it, so the next search runs as if the
// stopped one had never been.
TFitOutcome FitExpModel(const TMeasurementSeries& series, const TFitStart& start, double ThreeSN2,
                        TFitEngineState& engine, TFitObserver* observer = nullptr);

// The curvature test's closing condition on t = (d/c)*n: true when the second-
// and third-order terms of exp(t) stay below 3 % of 1 + t.
bool CurvatureEndsSearch(double t);

// The same at t = (d/c)*n rounded to double. With c = 0, or t beyond the
// double range, there is no t, and the test does not end the search.
bool CurvatureEndsSearchAt(double c, double d, int n);
