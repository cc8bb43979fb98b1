// The figure of a run, straight from its result: what figures/ needs to draw
// the data, the least-squares model and, where it ran and differs visibly, the
// search's, with the time constant in the legend and a note when the run did
// not come out plainly. Batch mode and the window draw the same figure from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Figure.h"
#include "FitResult.h"

// What a series was, as the figure shows it: x and y in the user's sign, NaN
// where a point is missing or took no part, and the titles its source gives.
struct TFigureSeriesData {
    std::vector<double> x, y;
    std::string xTitle, yTitle;
};

// "the search stopped at its c limit; least-squares fit shown", ...; empty
// when the run came out plainly. `valuesReadInPart`: a value of the input was
// read only in part.
std::string FigureStatusNote(const TRunResult& run, bool valuesReadInPart);

// The figure's input for `run` of the series `name`; none for a run without a
// fit to draw (stopped, refused), with the reason in `why`. Titles given here
// win over the series' own.
std::optional<TFitFigureInput> FigureInputOf(const TRunResult& run, const std::string& name,
                                             const TFigureSeriesData& series, const std::string& xTitle,
                                             const std::string& yTitle, bool valuesReadInPart, std::string& why);
