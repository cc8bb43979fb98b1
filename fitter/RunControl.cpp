/*
 * Handlers for the fitter window's buttons, written against the TFitterWindow interface so they
 * need no toolkit. Start clears the last run record, reads the fixed and pattern options, then
 * chains loading, skip options, data checks and the fit, stopping at the first step that returns
 * false. Exceptions from those steps are shown in message boxes, and the caption goes back to
 * Start afterwards. The other handlers restore the default parameter boxes, clear the report, or
 * copy an answer into its initial-value box.
 */
#include "RunControl.h"

#include <exception>

#include "FitDriver.h"
#include "FloatTraps.h"
#include "Loader.h"
#include "NumberText.h"

namespace {

bool RunSteps(TFitterWindow& window, TFitterState& state)
{
    TModelParameters& params = state.Params;
    // The fixed flags are read first so the all-fixed check can refuse the run before any file is
    // read.
    params.FixedA = window.IsBoxChecked(TFitterControl::CheckBox1) ? 1 : 0;
    params.FixedB = window.IsBoxChecked(TFitterControl::CheckBox2) ? 1 : 0;
    params.FixedC = window.IsBoxChecked(TFitterControl::CheckBox3) ? 1 : 0;
    params.FixedD = window.IsBoxChecked(TFitterControl::CheckBox4) ? 1 : 0;
    // The caption is set before the all-fixed return; Button1Click puts "Start" back in every case
    // that returns.
    window.SetStartCaption("Running...");
    if (params.FixedA && params.FixedB && params.FixedC && params.FixedD) {
        window.AppendReportLine("All of a,b,c,d were checked.");
        return false;
    }
    // The two options share one group, so Hole is checked whenever Line is not.
    state.PatternSign = window.IsBoxChecked(TFitterControl::RadioButton1) ? 1.0 : -1.0;

    TRunNotes& notes = state.LastRun.Notes;
    // && short-circuits, so a step runs only when every earlier step returned true, and the whole
    // result is true only when FitAndReport returns true.
    return LoadMeasurementFile(window, state.Series, state.PatternSign, notes)
        && ApplySkipOptions(window, state.Series, notes)
        && CheckDataQuality(window, state.Series, notes)
        && FitAndReport(window, state);
}

}  // namespace

bool Button1Click(TFitterWindow& window, TFitterState& state)
{
    bool reachedEnd = false;
    // Cleared first so a run that fails or throws early keeps no notes from the previous run.
    state.LastRun = TRunRecord();
    try {
        reachedEnd = RunSteps(window, state);
    } catch (const EConvertError& error) {
        window.ShowConversionError(error.Text(), error.Kind());
    } catch (const std::exception& error) {
        window.ShowErrorMessage(error.what());
    }
    // Reached after success, after a step that returned false, and after a caught exception alike.
    window.SetStartCaption("Start");
    return reachedEnd;
}

void Button2Click(TFitterWindow& window)
{
    // Restores the initial values the form starts with (0, 0, 1, -0.1) and resets the four answers
    // to NA.
    window.WriteBoxText(TFitterControl::Edit1, IntegerToText(0));
    window.WriteBoxText(TFitterControl::Edit2, IntegerToText(0));
    window.WriteBoxText(TFitterControl::Edit3, IntegerToText(1));
    window.WriteBoxText(TFitterControl::Edit4, RealToText(-0.1));
    window.WriteBoxText(TFitterControl::Edit5, "NA");
    window.WriteBoxText(TFitterControl::Edit6, "NA");
    window.WriteBoxText(TFitterControl::Edit7, "NA");
    window.WriteBoxText(TFitterControl::Edit8, "NA");
}

void Button3Click(TFitterWindow& window)
{
    window.ClearReport();
}

void CopyAnswerClick(TFitterWindow& window, int parameter)
{
    // parameter must be 0 to 3 (a to d); the two arrays pair each answer box with the initial box
    // in the same row.
    static const TFitterControl answers[] = {TFitterControl::Edit5, TFitterControl::Edit6,
                                             TFitterControl::Edit7, TFitterControl::Edit8};
    static const TFitterControl initials[] = {TFitterControl::Edit1, TFitterControl::Edit2,
                                              TFitterControl::Edit3, TFitterControl::Edit4};
    window.WriteBoxText(initials[parameter], window.ReadBoxText(answers[parameter]));
}
