// One Start run's fit as data: what went in, what the line and the engine
// gave, which of the two won and what is shown. The report lines, the Answer
// boxes, the curve file, batch JSON and the details view are renderings of it.
#pragma once

#include <optional>
#include <string>

#include "FitEngine.h"
#include "FitStatistics.h"
#include "FitterTypes.h"
#include "LeastSquares.h"
#include "RunNotes.h"

// The fit's input besides the series, as the boxes gave it when the run
// reached the driver.
struct TFitInput {
    double PatternSign = 1.0;             // +1.0 for Line, -1.0 for Hole
    bool Fixed[4] = {false, false, false, false};  // a, b, c, d held fixed
    double Initial[4] = {0, 0, 0, 0};     // the Initial Numbers of a, b, c, d
    TFitStart Start;                      // the engine's start point and fixed flags
    bool Search = true;                   // false: the least-squares fit alone, without the search
};

enum class TWinner { Line, Model };

enum class TModelStatus {
    Fitted,        // the engine ran to one of its return codes
    TooFewPoints,  // fewer than five points take part: the engine did not run
    Stopped,       // the user or a time limit stopped the engine
    NotRun,        // least squares alone: the search was switched off, or a table's series it cannot take (NotRunWhy)
};

// The statistics beside the report, computed after the engine and never fed
// back into it; everything in the user's sign.
struct TFitAnalysis {
    TLineStatistics Line;
    std::optional<TModelStatistics> Model;     // when the engine ran to one of its codes
    std::optional<TComparison> Comparison;     // likewise
    // The global least-squares fit on the points the search takes, with the
    // search's fixed parameters; in every analysed run, whatever the search did.
    TLeastSquaresFit LeastSquares;
    // The line against the least-squares fit, when there is one.
    std::optional<TComparison> LeastSquaresComparison;
};

// The model needs more points than it has parameters.
constexpr int MinimumModelPoints = 5;

struct TFitSummary {
    TFitInput Input;
    int n = 0;           // point count
    int m = 0;           // present points: the line's count, reported as "Data="
    int ValidCount = 0;  // points taking part in the model (a value of exactly -1e98 counts)
    TLinearResult Line;
    TModelStatus Model = TModelStatus::Fitted;
    TFitOutcome Engine;  // meaningful when Model is Fitted (and its counts when Stopped)
    TWinner Winner = TWinner::Line;
    // The parameters reported and written to the curve file, in the fit's own
    // sign: the line as a = A, b = B, c = 1, d = 0 when it wins, else the
    // engine's best point with c shown as 1 when d is all but 0.
    double a = 0, b = 0, c = 0, d = 0;
    std::optional<TFitAnalysis> Analysis;  // unless the search was stopped
    std::string NotRunWhy;                 // why the search did not run, when Model is NotRun
};

// Everything one Start run left for the front ends beside the window.
struct TRunResult {
    bool ReachedEnd = false;     // the run went through to its time line
    bool EngineEntered = false;  // the engine was called (it may have trapped)
    std::optional<TFitSummary> Fit;  // once the driver has judged (or been stopped)
    long long ElapsedMs = -1;    // the time line's milliseconds; -1 when none was shown
    TRunNotes Notes;             // warnings, and the message that stopped the run
    // What the run was doing, in words, for the explanation of a fault there.
    std::string Activity;
    // Said when the other pattern lets the model fit where this one did not
    // (the window tries it in the background after a run).
    std::string PatternHint;
};
