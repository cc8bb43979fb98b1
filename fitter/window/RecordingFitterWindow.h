// A TFitterWindow for a run that must not touch the real window while it goes
// on: it starts as a copy of another window's boxes and check states, answers
// the run's reads from that copy (with the run's own writes in it), and keeps
// every operation the run performed so that they can be performed again on the
// real window, in the same order, once the run is over.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "FitterWindow.h"

class TRecordingFitterWindow : public TFitterWindow {
public:
    // Copies every box text and check state of `source`.
    explicit TRecordingFitterWindow(TFitterWindow& source);

    std::string ReadBoxText(TFitterControl box) override;
    void WriteBoxText(TFitterControl box, const std::string& text) override;
    bool IsBoxChecked(TFitterControl box) override;
    void AppendReportLine(const std::string& text) override;
    void ClearReport() override;
    void SetStartCaption(const std::string& text) override;
    void ShowConversionError(const std::string& text, TNumberKind kind, const std::string& detail) override;
    void ShowErrorMessage(const std::string& text, const std::string& detail) override;

    // Performs the recorded operations on `target` in the order they happened.
    void Replay(TFitterWindow& target) const;

private:
    enum class TOperation { WriteBox, AppendLine, ClearReport, Caption, ConversionError, ErrorMessage };
    struct TRecord {
        TOperation Operation;
        std::string Text;
        TFitterControl Box = TFitterControl::Edit1;  // WriteBox
        TNumberKind Kind = TNumberKind::Real;        // ConversionError
        std::string Detail;                          // the two message boxes
    };

    std::map<TFitterControl, std::string> boxes_;
    std::map<TFitterControl, bool> checked_;
    std::vector<TRecord> records_;
};
