// The curve file as data for other programs: one row per point, and the
// distribution check's sorted differences with their quantiles.
#pragma once

#include <string>

#include "CurveFile.h"

// "point,measured,model,difference" and one line per point 1 ... count. The
// measured value is empty for a point without a measurement, the difference
// empty there and wherever it is not a finite number.
std::string PointTableCsv(const TCurveData& data);

// {"points":[{"point":1,"measured":...,"model":...,"difference":...},...]}, with
// null where the table leaves a field empty (and for a model value that is not
// finite, which JSON cannot hold).
std::string PointTableJson(const TCurveData& data);

// "rank,point,difference,position,quantile" and one line per difference in
// ascending order: the point it came from, its plotting position (i/(n+1) with
// `meanRank`, else (i-0.3)/(n+0.4)) and the normal quantile of that position,
// as the distribution check plots them.
std::string QuantileTableCsv(const TCurveData& data, bool meanRank);

// {"position":"(i-0.3)/(n+0.4)","s":...,"quantiles":[{"rank":1,...},...]};
// s is null below two differences and where they are too large for their
// spread to be computed.
std::string QuantileTableJson(const TCurveData& data, bool meanRank);
