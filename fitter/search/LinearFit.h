// Ordinary least-squares line y = A + B x through the present points of the
// series, x being the point number.
#pragma once

#include "FitterTypes.h"

// Fills `line` and returns true, or returns false (the too-few-points outcome,
// `line` untouched) when fewer than two points are present. Two present points
// leave no degree of freedom for the spread: the line then has HasSpread false
// and ThreeSN2 0. An arithmetic fault throws EFloatingPointTrap.
bool FitLine(const TMeasurementSeries& series, TLinearResult& line);
