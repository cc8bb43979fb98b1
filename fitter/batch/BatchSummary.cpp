/*
 * Builds the batch summary table. Each file's outcome becomes one ordered JSON row, and its
 * columns are read from the same object that RunResultJson produces. OutcomeStatus picks the row's
 * status from how far the run got. SummaryText then writes the rows as JSON Lines, or as CSV with
 * its header taken from the first row's keys. SummaryRow assigns every key unconditionally and in
 * a fixed order, so all rows share the same columns in the same order, which the CSV output relies
 * on.
 */
#include "BatchSummary.h"

#include <algorithm>
#include <cmath>

#include "FitDriver.h"
#include "JsonText.h"
#include "Messages.h"
#include "NumberText.h"
#include "ResultJson.h"

namespace {

using nlohmann::ordered_json;

// The JSON value at a path of keys, or null where any step is missing.
nlohmann::json At(const nlohmann::json& object, std::initializer_list<const char*> keys)
{
    // Walks down by pointer, copying only the final value. A step that is not an object ends the
    // walk: when "line" is null (no analysis), {"line", "A"} gives null rather than throwing.
    const nlohmann::json* value = &object;
    for (const char* key : keys) {
        if (!value->is_object() || !value->contains(key)) return nullptr;
        value = &(*value)[key];
    }
    return *value;
}

// A value read only in part ("37,239" read as 37) keeps a row from "ok".
bool ValueReadInPart(const TRunNotes& notes)
{
    return std::any_of(notes.Warnings.begin(), notes.Warnings.end(),
                       [](const TWarning& warning) { return warning.Code == MessageCode::TextAfterNumber; });
}


// Null becomes an empty field. Floats go through ShortestNumberText, so 2.0 prints as "2.0", while
// integers print as dumped ("12"). A field holding a comma, quote, CR or LF is wrapped in quotes
// with each inner quote doubled: a"b becomes "a""b".
std::string CsvField(const nlohmann::json& value)
{
    if (value.is_null()) return "";
    std::string text;
    if (value.is_number_float()) {
        text = ShortestNumberText(value.get<double>());
    } else if (value.is_number()) {
        text = value.dump();
    } else if (value.is_boolean()) {
        text = value.get<bool>() ? "true" : "false";
    } else {
        text = value.get<std::string>();
    }
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string OutcomeStatus(const TFileOutcome& outcome)
{
    // Checked first, so an interrupted file reads "stopped" even when it also reached the end.
    if (outcome.interrupted || (outcome.last.Fit && outcome.last.Fit->Model == TModelStatus::Stopped))
        return "stopped";
    if (outcome.reachedEnd && outcome.last.Fit) {
        const TFitSummary& fit = *outcome.last.Fit;
        if (SearchFoundNothing(fit)) return "no-fit";
        // A search that was not run but still has a defined least-squares fit falls through to
        // "ok" or "warnings"; without one it is "no-fit".
        if (fit.Model == TModelStatus::NotRun && !(fit.Analysis && fit.Analysis->LeastSquares.Defined))
            return "no-fit";
        if (!StoppedShortWhy(fit).empty()) return "stopped-short";
    }
    if (outcome.reachedEnd) return ValueReadInPart(outcome.last.Notes) ? "warnings" : "ok";
    // A run cut off before the end reports the stop message's code, or "failed" when no message
    // was recorded.
    return outcome.last.Notes.Stop.Code.empty() ? "failed" : outcome.last.Notes.Stop.Code;
}

std::string ShortestNumberText(double value)
{
    std::string text = ShortestText(value);
    // Infinities and NaN pass unchanged, as does text that already has a point. Otherwise "1"
    // becomes "1.0", and an exponent form such as "1e+20" gets the point before the 'e':
    // "1.0e+20".
    if (!std::isfinite(value) || text.find('.') != std::string::npos) return text;
    const std::size_t exponent = text.find('e');
    if (exponent == std::string::npos) return text + ".0";
    return text.insert(exponent, ".0");
}

ordered_json SummaryRow(const TFileOutcome& outcome)
{
    const TRunResult& run = outcome.last;
    // The row reads the same JSON as the per-file result, so both agree. When there is no fit,
    // "result" is null and every At below yields null.
    const nlohmann::json result = RunResultJson(run)["result"];
    ordered_json row;
    row["file"] = outcome.path;
    row["status"] = OutcomeStatus(outcome);
    // Only a recorded stop message gives an explanation, and a stopped row has none, since its
    // status already says it.
    row["explanation"] = run.Notes.Stop.Code.empty() || row["status"] == "stopped"
                             ? ordered_json(nullptr)
                             : ordered_json(run.Notes.Stop.Explanation);
    row["pattern"] = At(result, {"pattern"});
    row["points"] = At(result, {"points"});
    row["winner"] = At(result, {"winner"});
    // Columns a to d, then se_a to se_d, read from the model object; each is null when the model
    // was not fitted.
    for (const char* p : {"a", "b", "c", "d"}) row[p] = At(result, {"model", p});
    for (const char* p : {"a", "b", "c", "d"}) row[std::string("se_") + p] = At(result, {"model", "se", p});
    row["spread_model"] = At(result, {"model", "spread"});
    row["A"] = At(result, {"line", "A"});
    row["B"] = At(result, {"line", "B"});
    row["spread_line"] = At(result, {"line", "spread"});
    row["f_test_p"] = At(result, {"comparison", "p"});
    row["code"] = At(result, {"model", "code"});
    row["loop_count"] = At(result, {"model", "loop_count"});
    // The least-squares columns are prefixed "ls_". A key that LeastSquaresJson does not write
    // stays null through At.
    for (const char* p : {"a", "b", "c", "d", "rss", "time_constant", "time_constant_se", "excess", "preferred"})
        row[std::string("ls_") + p] = At(result, {"least_squares", p});
    // Only the count of warnings goes into the row, not their texts.
    row["warnings"] = run.Notes.Warnings.size();
    row["seconds"] = outcome.seconds;
    return row;
}

std::string SummaryText(const std::vector<ordered_json>& rows, const std::string& path)
{
    std::string text;
    // The suffix test is case-sensitive, so ".JSONL" gives CSV.
    if (EndsWith(path, ".jsonl")) {
        for (const ordered_json& row : rows) text += JsonText(row) + "\n";
        return text;
    }
    // With no rows, CSV output is empty, without even a header line.
    if (rows.empty()) return text;
    bool first = true;
    // The header comes from the first row alone; this holds because SummaryRow gives every row the
    // same keys in the same order.
    for (const auto& [key, value] : rows.front().items()) {
        text += (first ? "" : ",") + key;
        first = false;
    }
    text += "\n";
    for (const ordered_json& row : rows) {
        first = true;
        for (const auto& [key, value] : row.items()) {
            text += (first ? "" : ",") + CsvField(value);
            first = false;
        }
        text += "\n";
    }
    return text;
}
