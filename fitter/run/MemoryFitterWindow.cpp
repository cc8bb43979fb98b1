/*
 * Holds a fitter window's state in maps and vectors. Each read returns what the constructor or the
 * last write stored. Each write, report line, caption and message box is also added to a log in
 * call order. The two message-box calls push a text and a detail together, so messageBoxes and
 * messageDetails stay the same length and match index for index.
 */
#include "MemoryFitterWindow.h"

TMemoryFitterWindow::TMemoryFitterWindow()
{
    using C = TFitterControl;
    // Edit15 starts with "Read File" instead of a path, so a Start on a fresh window looks for a
    // measurement file with that name.
    boxes = {{C::Edit1, "0"},  {C::Edit2, "0"},  {C::Edit3, "1"},  {C::Edit4, "-0.1"},
             {C::Edit5, "NA"}, {C::Edit6, "NA"}, {C::Edit7, "NA"}, {C::Edit8, "NA"},
             {C::Edit15, "Read File"}, {C::Edit20, "NA"}};
    // All check boxes and RadioButton2 start unchecked and RadioButton1 starts checked, so
    // ReadRunInput on a fresh window reads the pattern sign +1 (Line).
    for (C box : {C::CheckBox1, C::CheckBox2, C::CheckBox3, C::CheckBox4, C::CheckBox5,
                  C::CheckBox6, C::CheckBox7, C::CheckBox8, C::CheckBox9, C::RadioButton2}) {
        checked[box] = false;
    }
    checked[C::RadioButton1] = true;
}

std::string TMemoryFitterWindow::ReadBoxText(TFitterControl box)
{
    // operator[] inserts an empty text for any control the constructor did not list, so reading
    // such a box returns "".
    return boxes[box];
}

void TMemoryFitterWindow::WriteBoxText(TFitterControl box, const std::string& text)
{
    boxes[box] = text;
    // Duplicates are kept: writing the same box twice logs it twice.
    boxWrites.push_back(box);
}

bool TMemoryFitterWindow::IsBoxChecked(TFitterControl box)
{
    return checked[box];
}

void TMemoryFitterWindow::AppendReportLine(const std::string& text)
{
    report.push_back(text);
}

void TMemoryFitterWindow::ClearReport()
{
    report.clear();
}

void TMemoryFitterWindow::SetStartCaption(const std::string& text)
{
    captions.push_back(text);
}

void TMemoryFitterWindow::ShowConversionError(const std::string& text, TNumberKind kind, const std::string& detail)
{
    // The recorded text is ConversionErrorText's wording for the bad text and its kind, not the
    // raw text itself.
    messageBoxes.push_back(ConversionErrorText(text, kind));
    messageDetails.push_back(detail);
}

void TMemoryFitterWindow::ShowErrorMessage(const std::string& text, const std::string& detail)
{
    messageBoxes.push_back(text);
    messageDetails.push_back(detail);
}

void TMemoryFitterWindow::SetChecked(TFitterControl box, bool value)
{
    checked[box] = value;
    // The two radio buttons act as one group: setting either one gives the other the opposite
    // state, so unchecking one checks the other.
    if (box == TFitterControl::RadioButton1) checked[TFitterControl::RadioButton2] = !value;
    if (box == TFitterControl::RadioButton2) checked[TFitterControl::RadioButton1] = !value;
}

const char* ControlName(TFitterControl control)
{
    static const char* const names[] = {
        "Edit1",     "Edit2",     "Edit3",     "Edit4",     "Edit5",     "Edit6",
        "Edit7",     "Edit8",     "Edit15",    "Edit20",    "CheckBox1", "CheckBox2",
        "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8",
        "CheckBox9", "RadioButton1", "RadioButton2"};
    // The array is indexed by the control's integer value, so its 21 names must stay in
    // TFitterControl's order.
    return names[static_cast<int>(control)];
}
