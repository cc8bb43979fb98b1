// Work without a window, for scripts and documents:
//   quelplot --graph FILE [--mag TEXT] [--png OUT.png] [--svg OUT.svg] [--json]
//   quelplot --distribution FILE [--position 1|2] [--png OUT.png] [--svg OUT.svg] [--json]
//   quelplot --figure FILE [--png OUT] [--svg OUT] [--pdf OUT] [--size WxH] [--dpi N]
//            [--title TEXT] [--position 1|2]
//   quelplot --data FILE [--csv OUT] [--json] [--quantiles OUT2] [--position 1|2]
// Graph and Distribution Check run as the window's buttons would; the other
// boxes and options keep their texts and states at program start.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Figure.h"
#include "RecordingCanvas.h"

// Draws the plot area with recorded canvas operations exactly as the window
// shows them. The Qt front end supplies it.
class TPlotImageWriter {
public:
    virtual ~TPlotImageWriter() = default;
    // False when the file cannot be written; a writer that knows the system's
    // reason throws EFileWriteError instead.
    virtual bool WritePng(const std::vector<TCanvasOp>& ops, const std::string& path) = 0;
    virtual bool WriteSvg(const std::vector<TCanvasOp>& ops, const std::string& path) = 0;
};

// Runs the operation as asked.
// Graph and Distribution Check: the lines the operation appended to Memo1 on
// `out`, message-box texts on `err`. With --json, one object on `out`:
// {"report": [...], "button_caption": ..., "message_box": null or text,
// "ops": [["SetPenColor", 16777215], ["Rectangle", 7, 7, 420, 315], ...]}.
// Figure: the files asked for; nothing on `out`. Data: the point table as CSV
// into the --csv file and/or as JSON on `out`, the quantile table into the
// --quantiles file (as JSON when only --json is given).
// Every problem goes to `err` as one line. Returns 0 when the operation reached
// its end and every output was written (`out` included), 1 otherwise, 2 on a
// usage error.
int RunViewerExport(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                    TPlotImageWriter& writer, TFigureRenderer& renderer);

// The same for a front end that renders no figures: --figure ends with a line
// on `err` and 1.
int RunViewerExport(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                    TPlotImageWriter& writer);
