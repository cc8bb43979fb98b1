/*
 * Stands in for a window during a run on another thread. The constructor copies the text and check
 * state of a fixed set of boxes from the real window, reads are answered from that copy, and each
 * write or display call is appended to records_ in order. Replay later makes the same calls on a
 * real window in the same order, so the target goes through what the run did. Box writes also
 * update the copy, so a run that reads a box after writing it gets its own text back.
 */
#include "RecordingFitterWindow.h"

namespace {

using C = TFitterControl;
// Only these controls have entries, so reading or writing any other box finds nothing in boxes_ or
// checked_.
const C TextBoxes[] = {C::Edit1, C::Edit2, C::Edit3, C::Edit4, C::Edit5,
                       C::Edit6, C::Edit7, C::Edit8, C::Edit15, C::Edit20};
const C CheckBoxes[] = {C::CheckBox1, C::CheckBox2, C::CheckBox3, C::CheckBox4, C::CheckBox5, C::CheckBox6,
                        C::CheckBox7, C::CheckBox8, C::CheckBox9, C::RadioButton1, C::RadioButton2};

}  // namespace

TRecordingFitterWindow::TRecordingFitterWindow(TFitterWindow& source)
{
    for (C box : TextBoxes) boxes_[box] = source.ReadBoxText(box);
    for (C box : CheckBoxes) checked_[box] = source.IsBoxChecked(box);
}

std::string TRecordingFitterWindow::ReadBoxText(TFitterControl box)
{
    return boxes_.at(box);
}

void TRecordingFitterWindow::WriteBoxText(TFitterControl box, const std::string& text)
{
    boxes_.at(box) = text;
    records_.push_back({TOperation::WriteBox, text, box, TNumberKind::Real, ""});
}

bool TRecordingFitterWindow::IsBoxChecked(TFitterControl box)
{
    // Check states are never written here, so they stay as copied at construction.
    return checked_.at(box);
}

void TRecordingFitterWindow::AppendReportLine(const std::string& text)
{
    records_.push_back({TOperation::AppendLine, text, C::Edit1, TNumberKind::Real, ""});
}

void TRecordingFitterWindow::ClearReport()
{
    records_.push_back({TOperation::ClearReport, "", C::Edit1, TNumberKind::Real, ""});
}

void TRecordingFitterWindow::SetStartCaption(const std::string& text)
{
    records_.push_back({TOperation::Caption, text, C::Edit1, TNumberKind::Real, ""});
}

void TRecordingFitterWindow::ShowConversionError(const std::string& text, TNumberKind kind,
                                                 const std::string& detail)
{
    records_.push_back({TOperation::ConversionError, text, C::Edit1, kind, detail});
}

void TRecordingFitterWindow::ShowErrorMessage(const std::string& text, const std::string& detail)
{
    records_.push_back({TOperation::ErrorMessage, text, C::Edit1, TNumberKind::Real, detail});
}

// Each case passes on only the fields its call takes: Box for WriteBox, Kind and Detail for
// ConversionError, Detail for ErrorMessage. The copied box contents are not replayed as such; they
// reach the target only through WriteBox records.
void TRecordingFitterWindow::Replay(TFitterWindow& target) const
{
    for (const TRecord& record : records_) {
        switch (record.Operation) {
        case TOperation::WriteBox:
            target.WriteBoxText(record.Box, record.Text);
            break;
        case TOperation::AppendLine:
            target.AppendReportLine(record.Text);
            break;
        case TOperation::ClearReport:
            target.ClearReport();
            break;
        case TOperation::Caption:
            target.SetStartCaption(record.Text);
            break;
        case TOperation::ConversionError:
            target.ShowConversionError(record.Text, record.Kind, record.Detail);
            break;
        case TOperation::ErrorMessage:
            target.ShowErrorMessage(record.Text, record.Detail);
            break;
        }
    }
}
