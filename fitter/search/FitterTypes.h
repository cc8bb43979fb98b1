// The fitter's data: the measurement series, the straight line and the
// engine's memory.
#pragma once

constexpr int SeriesCapacity = 500;
constexpr double MissingValue = -1e99;
constexpr double PresentThreshold = -1e98;

// A value counts as present when it is greater than -1e98.
inline bool IsPresent(double value)
{
    return value > PresentThreshold;
}

// The exponential model takes every point not below -1e98: a value of exactly
// -1e98 is not present for the line, but takes part in the model.
inline bool TakesPartInModel(double value)
{
    return !(value < PresentThreshold);
}

struct TMeasurementSeries {
    // y[j] is the value at point number j (also the model's x); MissingValue
    // where a point is absent, skipped or unusable. y[0] is no measurement: it
    // holds the first present value once the quality check has run.
    double y[SeriesCapacity + 1];
    int n = 0;  // point count from the header line; points are 1 ... n
    int m = 0;  // number of present values among y[1 ... n]

    TMeasurementSeries()
    {
        for (double& value : y) value = MissingValue;
    }
};

struct TLinearResult {
    double A = 0;         // intercept
    double B = 0;         // slope per point number
    double SumSq = 0;     // residual sum of squares
    double ThreeSN2 = 0;  // 3 * sqrt(SumSq / (m - 2)), reported as "3s(n-2)"
    // False with exactly two present points: the line passes through both and
    // has no spread (ThreeSN2 is then 0).
    bool HasSpread = true;
};

enum TFitResultCode { FitConverged = 1, FitLoopLimit = 4, FitCLimit = 8 };

// The engine's memory between runs: the direction flags are never reset, and
// the best record's point carries over until a run first writes it.
struct TFitEngineState {
    bool UpFirstC = true;
    bool UpFirstD = false;
    bool UpFirstB = false;
    bool UpFirstA = false;
    int LoopCount = 0;
    double BestSum = 0;
    double BestA = 0, BestB = 0, BestC = 0, BestD = 0;
};
