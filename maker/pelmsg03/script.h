#pragma once
// Scripted answers and the transcript of scripted mode (format in pelmsg03.h).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boxdescription.h"

namespace pelx::msg {

struct Rule {
    enum class Field { Code, Text, Caption, Source, Key, Status };
    Field field = Field::Code;
    bool byNumber = true;
    DWORD number = 0;
    std::string part;          // compared case-blind when !byNumber
    std::vector<int> answers;  // in turn; status rules: the button
    std::string id;            // tells the rule apart for its turn counter
};

struct Script {
    int defaultAnswer = IDOK;
    std::vector<Rule> rules;
};

// Lines that make no sense are skipped and reported in *problems.
Script parseScript(std::string_view text, std::vector<std::string>* problems = nullptr);

// The first rule that matches, or null. Status rules match only status
// dialogs, key rules only hints; the others match every kind.
const Rule* findRule(const Script& script, const BoxDescription& spec);

// One line of the transcript (without line end). `event` is "box", "plain",
// "hint", "status-open", "status-text", "status-press", "status-destroy".
std::string transcriptLine(std::string_view event, const BoxDescription& spec,
                           std::optional<int> answer);

// Where scripted mode stands: the script and transcript in use, or nothing.
struct ScriptedMode {
    std::filesystem::path script;
    std::filesystem::path transcript;
};
std::optional<ScriptedMode> scriptedMode();
void setScriptedMode(const char* script, const char* transcript);

// Answers a box from the current script (advancing the rule's turn), or the
// default: OK, or the first button of a box without one.
int scriptedAnswer(const ScriptedMode& mode, const BoxDescription& spec);
// The button a status rule presses at once, 0 for none.
int scriptedPress(const ScriptedMode& mode, const BoxDescription& spec);

// Appends one line (in a single write, so processes sharing a transcript
// never interleave inside a line).
void appendTranscript(const ScriptedMode& mode, const std::string& line);

}  // namespace pelx::msg
