// Batch mode's figures straight from a fit (--figure DIR): the data, the
// least-squares model and, where it ran and differs visibly, the search's,
// drawn by the same figure code as the viewer's, at full precision rather than
// from the curve file.
#pragma once

#include <string>
#include <vector>

#include "BatchRun.h"
#include "Figure.h"
#include "RunFigure.h"

// The file a series' figure goes to: DIR/<series>.<ext>, the series' name
// with its ".txt" dropped and every character but letters, digits, '.', '-'
// and '_' made '_' ("data.csv:temp [C]" gives "data.csv_temp__C_").
std::string FigurePath(const TFigureOptions& options, const std::string& series);

// Draws the outcome's last run and writes it with `renderer`. A run without a
// least-squares fit or line (stopped, refused) has no figure: returns false and
// says why in `why`.
bool WriteRunFigure(const TFigureOptions& options, TFigureRenderer& renderer, const TFileOutcome& outcome,
                    const TFigureSeriesData& series, std::string& why);
