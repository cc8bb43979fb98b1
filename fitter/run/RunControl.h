// The fitter window's handlers, free of any toolkit: the form's slots, the
// batch front end and the tests call these with their own TFitterWindow.
#pragma once

#include "FitEngine.h"
#include "FitterState.h"
#include "FitterWindow.h"
#include "Table.h"

// Start: reads the fixed flags and Line/Hole, loads and checks the measurement
// file, fits and reports. The caption reads "Running..." while the run goes on
// and "Start" after every outcome. A conversion failure or a floating-point trap
// ends the run with an error message box whose detail explains it; nothing
// escapes this handler. The observer, when given, hears the model search's
// progress and can stop it. Returns true when the run reached its end, false
// when a message stopped it; state.LastRun says what happened.
bool Button1Click(TFitterWindow& window, TFitterState& state, TFitObserver* observer = nullptr);

// Start on one series of a table in place of the measurement file in Edit15
// (which names the table): the same boxes, messages and report. A series the
// search can take (WhySearchCannotTake) goes into it as the loader would have
// read it, through Skip Data, the quality check and the fit driver; any other
// is fitted by least squares alone (FitByLeastSquaresAlone). Writes no echo
// file, and a curve file only as state.Settings says.
bool StartOnTableSeries(TFitterWindow& window, TFitterState& state, const TTableSeries& series,
                        TFitObserver* observer = nullptr);

// Ends `run` with the error message box Start shows for an exception that is
// not a conversion failure (a trap, a failed write, ...): for a step done on
// Start's behalf after Start itself returned.
void EndRunWithError(TFitterWindow& window, TRunResult& run, const std::exception& error);

// Default: the parameter boxes back to their texts at start.
void Button2Click(TFitterWindow& window);

// Clear: empties the report pane.
void Button3Click(TFitterWindow& window);

// "<<": copies an answer box verbatim into its initial-number box (0 ... 3 for
// a, b, c, d; the form's Button4Click ... Button7Click).
void CopyAnswerClick(TFitterWindow& window, int parameter);
