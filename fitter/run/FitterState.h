// The fitter's state that outlives a Start run. One TFitterState lives as long
// as the program (the form owns it); each test can start from a fresh one.
#pragma once

#include <string>

#include "FitResult.h"
#include "FitterTypes.h"

// Where a run writes its files: the program's fixed names in the current
// folder, unless batch mode names others.
struct TOutputFiles {
    std::string EchoPath = "TESTout.TXT";
    std::string CurvePath = "TESTout.tmp";
};

// Choices of the front end that are not boxes of the window.
struct TRunSettings {
    bool Search = true;  // false: the least-squares fit alone (batch mode's --search off)
    // A table's series writes no curve file: the file holds x = 1...n only,
    // and a table may hold many series.
    bool CurveFile = true;
};

struct TFitterState {
    TMeasurementSeries Series;
    TFitEngineState Engine;
    double PatternSign = 1.0;  // +1.0 for Line, -1.0 for Hole
    TRunResult LastRun;        // what the last Start run left beside the window
    TOutputFiles Outputs;
    TRunSettings Settings;
};
