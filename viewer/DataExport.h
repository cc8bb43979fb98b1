// The curve file as data for other programs: one row per point, and the
// distribution check's sorted differences with their quantiles.
#pragma once

#include <stdexcept>
#include <string>

#include "CurveFile.h"

// A curve file that cannot be read for the figure or the data export; what()
// names the file and says why.
class ECurveLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a curve file of up to TCurveData::MaxCapacity points. A model value
// the fitter wrote as "inf", "-inf" or "nan" reads as the value it stands for
// (the window's Graph reads 0 there), so it is not finite here, like one whose
// decimal digits overflow. Throws
// ECurveLoadError: "Cannot open c.tmp: No such file or directory", or
// "c.tmp: Curve file line 4: ..." for a malformed file.
TCurveData LoadCurveFile(const std::string& path);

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
