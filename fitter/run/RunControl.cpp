/*
 * Handles the window's buttons. Start, whether on a file (Button1Click) or on a table series, goes
 * through RunGuarded. RunGuarded resets LastRun and runs a chain of steps; any step can end the
 * chain by returning false. It turns any std::exception into a coded message and a message box,
 * then restores the Start caption. Both chains begin with ReadRunInput. The file chain then loads,
 * applies the skip options, checks data quality and fits. The table chain either falls back to
 * least squares alone, or puts the table into the series before the same last three steps.
 */
#include "RunControl.h"

#include <cmath>
#include <exception>

#include "FitDriver.h"
#include "FloatTraps.h"
#include "Loader.h"
#include "MemoryFitterWindow.h"
#include "Messages.h"
#include "NumberText.h"
#include "SafeOutputFile.h"

namespace {

// The fixed flags and the pattern as Start reads them; false after the message
// that all four parameters are fixed.
bool ReadRunInput(TFitterWindow& window, TFitterState& state, TFitInput& input)
{
    input.Search = state.Settings.Search;
    const TFitterControl fixes[] = {TFitterControl::CheckBox1, TFitterControl::CheckBox2, TFitterControl::CheckBox3,
                                    TFitterControl::CheckBox4};
    // CheckBox1 to CheckBox4 are read in order as the Fixed flags of a, b, c and d.
    for (int i = 0; i < 4; ++i) input.Fixed[i] = window.IsBoxChecked(fixes[i]);
    // The caption is set before the all-fixed check, so even that stop shows "Running..." until
    // RunGuarded sets "Start" again.
    window.SetStartCaption("Running...");
    if (input.Fixed[0] && input.Fixed[1] && input.Fixed[2] && input.Fixed[3]) {
        const char* const text = "All of a,b,c,d were checked.";
        window.AppendReportLine(text);
        state.LastRun.Notes.Explain(MessageCode::AllFixed, text, GeneralExplanation(MessageCode::AllFixed));
        return false;
    }
    // The two options share one group, so Hole is checked whenever Line is not.
    state.PatternSign = window.IsBoxChecked(TFitterControl::RadioButton1) ? 1.0 : -1.0;
    // The window state keeps the sign for the loader, and the input carries it into the fit.
    input.PatternSign = state.PatternSign;
    return true;
}

bool RunSteps(TFitterWindow& window, TFitterState& state, TFitObserver* observer)
{
    TFitInput input;
    if (!ReadRunInput(window, state, input)) return false;
    TRunNotes& notes = state.LastRun.Notes;
    // The && chain stops at the first step that returns false, and that step has already shown and
    // noted its message.
    return LoadMeasurementFile(window, state.Series, state.PatternSign, notes, state.Outputs.EchoPath,
                               state.Outputs.CurvePath)
        && ApplySkipOptions(window, state.Series, notes)
        && CheckDataQuality(window, state.Series, notes)
        && FitAndReport(window, state, input, observer);
}

// The series as the loader would have read it from a measurement file holding
// it, values multiplied by the pattern's sign.
void PutSeries(const TTableSeries& table, double patternSign, TMeasurementSeries& series)
{
    // The series is reset, so no value from a previous run is left above the new n.
    series = TMeasurementSeries();
    series.n = static_cast<int>(table.Y.size());
    for (int j = 1; j <= series.n; ++j) {
        const double y = table.Y[j - 1];
        // NaN cells become missing points. The product is formed in long double and rounded once;
        // for example, sign -1 and 2.5 give -2.5. Points run from 1, and y[0] is left for the
        // count in CheckDataQuality.
        series.y[j] = std::isnan(y) ? MissingValue : static_cast<double>(static_cast<long double>(patternSign) * y);
    }
}

bool TableSteps(TFitterWindow& window, TFitterState& state, const TTableSeries& series, TFitObserver* observer)
{
    TFitInput input;
    if (!ReadRunInput(window, state, input)) return false;
    // A non-empty reason means the search cannot take this table. The least-squares fit alone then
    // runs with that reason, and the skip options and the quality check are not applied.
    if (const std::string why = WhySearchCannotTake(series); !why.empty())
        return FitByLeastSquaresAlone(window, state, input, series, why);
    TRunNotes& notes = state.LastRun.Notes;
    PutSeries(series, state.PatternSign, state.Series);
    return ApplySkipOptions(window, state.Series, notes)
        && CheckDataQuality(window, state.Series, notes)
        && FitAndReport(window, state, input, observer);
}

std::string BoxDescription(TFitterControl box)
{
    static const char* const parameters[] = {"a", "b", "c", "d"};
    // Finds the box's offset from Edit1. Offsets 0 to 3 name the Initial Number of a to d; for
    // example, Edit3 gives 2, which gives "Edit3, the Initial Number of c". Any other box gets
    // just its name.
    const int index = static_cast<int>(box) - static_cast<int>(TFitterControl::Edit1);
    if (index >= 0 && index < 4) return std::string(ControlName(box)) + ", the Initial Number of " + parameters[index];
    return ControlName(box);
}

TRunMessage ConversionMessage(const EConvertError& error)
{
    const bool integer = error.Kind() == TNumberKind::Integer;
    const std::string code = integer ? MessageCode::IntegerConversion : MessageCode::RealConversion;
    std::string explanation = GeneralExplanation(code);
    // A box error names its box. An integer error without a box is described as Edit20's Skip Data
    // 'n' box.
    if (const auto* boxError = dynamic_cast<const EBoxConversionError*>(&error)) {
        explanation = BoxDescription(boxError->Box()) + ", holds '" + error.Text() +
                      "', which is not a number; it must hold one, such as 1 or -0.1, whether its parameter is "
                      "fixed or free.";
    } else if (integer) {
        explanation = "Edit20, the Skip Data 'n' box, holds '" + error.Text() +
                      "', which is not a whole number; it must hold a point number such as 12.";
    }
    return {code, ConversionErrorText(error.Text(), error.Kind()), explanation};
}

// A failed write's own text, naming the file and the system's reason, is its
// explanation. Any other exception that is not one of the messages has no code.
TRunMessage ErrorMessage(const std::exception& error, const TRunResult& run)
{
    const std::string text = error.what();
    // Write failures are checked first, so they always get F132 whatever their text says.
    if (dynamic_cast<const EFileWriteError*>(&error) != nullptr) return {MessageCode::WriteFailed, text, text};
    const std::string code = MessageCodeOf(text);
    // A text with no code becomes its own explanation, and the code is left empty.
    if (code.empty()) return {code, text, text};
    std::string explanation = GeneralExplanation(code);
    // When Activity is set, it is appended to say where the run was when the message came.
    if (!run.Activity.empty()) explanation += " It happened while " + run.Activity + ".";
    return {code, text, explanation};
}

// Start's frame around its steps: the caption, and every exception ended in
// its message box.
template <class TSteps>
bool RunGuarded(TFitterWindow& window, TFitterState& state, TSteps steps)
{
    // Each Start begins from a fresh result, so notes and a stop message from an earlier run do
    // not carry over.
    state.LastRun = TRunResult();
    TRunResult& run = state.LastRun;
    try {
        // EConvertError is caught before the general std::exception case. An exception not derived
        // from std::exception passes through without the caption being reset.
        run.ReachedEnd = steps();
    } catch (const EConvertError& error) {
        run.Notes.Stop = ConversionMessage(error);
        window.ShowConversionError(error.Text(), error.Kind(), run.Notes.Stop.Explanation);
    } catch (const std::exception& error) {
        EndRunWithError(window, run, error);
    }
    // The caption is restored after normal ends and after both caught exception kinds.
    window.SetStartCaption("Start");
    return run.ReachedEnd;
}

}  // namespace

bool Button1Click(TFitterWindow& window, TFitterState& state, TFitObserver* observer)
{
    return RunGuarded(window, state, [&] { return RunSteps(window, state, observer); });
}

bool StartOnTableSeries(TFitterWindow& window, TFitterState& state, const TTableSeries& series,
                        TFitObserver* observer)
{
    return RunGuarded(window, state, [&] { return TableSteps(window, state, series, observer); });
}

void EndRunWithError(TFitterWindow& window, TRunResult& run, const std::exception& error)
{
    // ReachedEnd is forced to false, whatever value the run held before.
    run.ReachedEnd = false;
    run.Notes.Stop = ErrorMessage(error, run);
    window.ShowErrorMessage(error.what(), run.Notes.Stop.Explanation);
}

void Button2Click(TFitterWindow& window)
{
    // Restores the Initial Number boxes to 0, 0, 1 and -0.1, and the answer boxes to NA.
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
    static const TFitterControl answers[] = {TFitterControl::Edit5, TFitterControl::Edit6,
                                             TFitterControl::Edit7, TFitterControl::Edit8};
    static const TFitterControl initials[] = {TFitterControl::Edit1, TFitterControl::Edit2,
                                              TFitterControl::Edit3, TFitterControl::Edit4};
    // parameter 0 to 3 picks a to d. The answer text is copied as it stands, including NA, which
    // is then read again at the next Start.
    window.WriteBoxText(initials[parameter], window.ReadBoxText(answers[parameter]));
}
