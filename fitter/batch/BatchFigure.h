// Batch mode's figures straight from a fit (--figure DIR): the data, the
// least-squares model and, where it ran and differs visibly, the search's,
// drawn by the same figure code as the viewer's, at full precision rather than
// from the curve file.
#pragma once

#include <string>
#include <vector>

#include "BatchRun.h"
#include "Figure.h"

// What a series was, as the figure shows it: x and y in the user's sign, NaN
// where a point is missing, and the titles its source gives.
struct TFigureSeriesData {
    std::vector<double> x, y;
    std::string xTitle, yTitle;
};

// The file a series' figure goes to: DIR/<series>.<ext>, the series' name
// with its ".txt" dropped and every character but letters, digits, '.', '-'
// and '_' made '_' ("data.csv:temp [C]" gives "data.csv_temp__C_").
std::string FigurePath(const TFigureOptions& options, const std::string& series);

// The note the figure carries when the run's status is not ok, e.g. "the
// search stopped at its c limit; least-squares fit shown"; empty when it is.
std::string FigureStatusNote(const TFileOutcome& outcome);

// Draws the outcome's last run and writes it with `renderer`. A run without a
// least-squares fit or line (stopped, refused) has no figure: returns false and
// says why in `why`.
bool WriteRunFigure(const TFigureOptions& options, TFigureRenderer& renderer, const TFileOutcome& outcome,
                    const TFigureSeriesData& series, std::string& why);
