// What a run tells beside its report: warnings about input that was read as
// the reading rules say but was probably not meant that way, and the
// explanation of the message that stopped the run. Notes never change what is
// read, reported or written.
#pragma once

#include <string>
#include <vector>

struct TWarning {
    std::string Code;  // stable, from the table in Messages.h
    std::string File;  // the file concerned, as the user named it
    int Line = 0;      // 1-based line in that file; 0 when not about one line
    std::string Text;  // one English sentence
};

// The message that stopped a run, as the user saw it, with what it means here.
struct TRunMessage {
    std::string Code;         // stable, from the table in Messages.h
    std::string Text;         // the message exactly as shown (report line, box or message box)
    std::string Explanation;  // one English sentence: file, line and cause where known
};

struct TRunNotes {
    std::vector<TWarning> Warnings;
    // Filled by the step that stopped the run, where it knows the cause better
    // than the message's general explanation; empty code otherwise.
    TRunMessage Stop;

    void Warn(const std::string& code, const std::string& file, int line, const std::string& text)
    {
        Warnings.push_back({code, file, line, text});
    }
    void Explain(const std::string& code, const std::string& text, const std::string& explanation)
    {
        Stop = {code, text, explanation};
    }
};
