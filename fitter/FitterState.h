// The fitter's state that outlives a Start run. One TFitterState lives as long
// as the program (the form owns it); each test can start from a fresh one.
#pragma once

#include "FitResult.h"
#include "FitterTypes.h"

struct TFitterState {
    TMeasurementSeries Series;
    TFitEngineState Engine;
    double PatternSign = 1.0;  // +1.0 for Line, -1.0 for Hole
    TRunResult LastRun;        // what the last Start run left beside the window
};
