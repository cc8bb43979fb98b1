/*
 * Records each TPlotCanvas call as a TCanvasOp holding its kind and integer arguments in call
 * order, names and prints those records, and plays them back. Replaying a recorded list onto
 * another canvas issues the same calls in the same order, so pen colour, brush colour and pen
 * position change there as they did while recording.
 */
#include "RecordingCanvas.h"

const char* CanvasOpName(TCanvasOpKind kind)
{
    switch (kind) {
    case TCanvasOpKind::SetPenColor: return "SetPenColor";
    case TCanvasOpKind::SetBrushColor: return "SetBrushColor";
    case TCanvasOpKind::Rectangle: return "Rectangle";
    case TCanvasOpKind::MoveTo: return "MoveTo";
    case TCanvasOpKind::LineTo: return "LineTo";
    case TCanvasOpKind::Ellipse: return "Ellipse";
    }
    // Reached only for a value that matches no enumerator.
    return "";
}

std::ostream& operator<<(std::ostream& out, const TCanvasOp& op)
{
    out << CanvasOpName(op.kind) << '(';
    // A separator comes before every argument but the first: SetPenColor(0), MoveTo(10, 10).
    for (std::size_t i = 0; i < op.args.size(); ++i) out << (i > 0 ? ", " : "") << op.args[i];
    return out << ')';
}

void TRecordingCanvas::SetPenColor(TColor color)
{
    ops.push_back({TCanvasOpKind::SetPenColor, {color}});
}

void TRecordingCanvas::SetBrushColor(TColor color)
{
    ops.push_back({TCanvasOpKind::SetBrushColor, {color}});
}

void TRecordingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    ops.push_back({TCanvasOpKind::Rectangle, {x1, y1, x2, y2}});
}

void TRecordingCanvas::MoveTo(int x, int y)
{
    ops.push_back({TCanvasOpKind::MoveTo, {x, y}});
}

void TRecordingCanvas::LineTo(int x, int y)
{
    ops.push_back({TCanvasOpKind::LineTo, {x, y}});
}

void TRecordingCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    ops.push_back({TCanvasOpKind::Ellipse, {x1, y1, x2, y2}});
}

void ReplayCanvasOps(const std::vector<TCanvasOp>& ops, TPlotCanvas& canvas)
{
    for (const TCanvasOp& op : ops) {
        // Arguments are read by position, in the order the recording methods stored them.
        const std::vector<int>& a = op.args;
        switch (op.kind) {
        case TCanvasOpKind::SetPenColor: canvas.SetPenColor(a[0]); break;
        case TCanvasOpKind::SetBrushColor: canvas.SetBrushColor(a[0]); break;
        case TCanvasOpKind::Rectangle: canvas.Rectangle(a[0], a[1], a[2], a[3]); break;
        case TCanvasOpKind::MoveTo: canvas.MoveTo(a[0], a[1]); break;
        case TCanvasOpKind::LineTo: canvas.LineTo(a[0], a[1]); break;
        case TCanvasOpKind::Ellipse: canvas.Ellipse(a[0], a[1], a[2], a[3]); break;
        }
    }
}
