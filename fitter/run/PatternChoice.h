// Line or Hole: which pattern lets the model describe a series. A concave rise
// only fits the model with its values negated (Hole), because the search keeps
// c >= 0; a fall to a plateau fits with Line. The rule here is batch mode's
// --pattern auto, and the window's hint after a run.
#pragma once

#include <optional>
#include <string>

#include "FitResult.h"
#include "FitterState.h"

enum class TPattern { Line, Hole };

// What one pattern's run came to.
struct TPatternRun {
    bool ReachedEnd = false;          // false when a message stopped it, or Stop
    std::optional<TFitSummary> Fit;   // when the driver judged
};

// The pattern auto keeps: the one whose model wins with the smaller spread
// 3s(n-4); Line when the line wins under both, when the spreads tie, or when
// neither run reached its end. A run that did not reach its end loses to one
// that did.
TPattern ChoosePattern(const TPatternRun& line, const TPatternRun& hole);

// The series as the other pattern would have loaded it: every present value
// negated, the missing ones kept, and the first present value and the count
// of present points taken afresh. (A file value of exactly 1e99 read under
// Hole cannot be told from a missing point here.)
TMeasurementSeries WithOtherPattern(const TMeasurementSeries& series);

// The same series fitted with the other pattern than `keptInput`'s, from a
// copy of the engine memory the kept run began with, writing no file; none
// when the other pattern's loader would have refused the series or its fit
// faulted. The observer can stop it (a run that did not reach its end then).
std::optional<TPatternRun> OtherPatternRun(const TMeasurementSeries& keptSeries, const TFitInput& keptInput,
                                           TFitEngineState engineBefore, TFitObserver* observer = nullptr);

// One sentence when auto would have kept the other pattern's run, e.g. "This
// series rises: with Hole the model fits with 3s(n-4) = 0.198 against the
// line's 1.18."
std::optional<std::string> OtherPatternSentence(const TFitSummary& kept, const TPatternRun& other);

// Both after a run with `kept`'s pattern: the sentence, if any.
std::optional<std::string> OtherPatternHint(const TMeasurementSeries& keptSeries, const TFitSummary& kept,
                                            TFitEngineState engineBefore, TFitObserver* observer = nullptr);
