#pragma once
// The recognition server's command language: bracketed commands with an
// optional argument list, "[INPUT](/path/pelx1.tif)", "[OUTPUT](/path,NEW)",
// several to one text, and the state they drive.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document.h"
#include "recognizer.h"

namespace pelx::ocrserver {

struct Command {
    std::string name;       // upper case, without brackets: "INPUT"
    std::string arguments;  // the text between the parentheses, as sent
    bool hasArguments = false;
};

// The commands of one text; empty when it is malformed (text outside a
// command, an unclosed bracket or parenthesis, an empty name).
std::optional<std::vector<Command>> parseCommands(std::string_view text);

// The document format that a text format code of "[FMTTEXT]" chooses.
ocrengine::DocumentFormat formatForCode(int code);

// The state of the server between commands, and what they do.
class ScriptSession {
public:
    explicit ScriptSession(ocrengine::PageRecognizer& recognizer) : recognizer_(recognizer) {}

    // Runs one command; false (with *error) when it fails.
    bool run(const Command& command, std::string* error);
    // Runs all commands of a text, stopping at the first failure.
    bool runText(std::string_view text, std::string* error);

    // "[ENDAPPLICATION]" was run.
    bool endRequested() const { return end_; }

    const std::string& language() const { return language_; }
    ocrengine::DocumentFormat format() const { return format_; }
    const std::filesystem::path& output() const { return output_; }
    bool appending() const { return append_; }

private:
    bool scan(std::string* error);

    ocrengine::PageRecognizer& recognizer_;
    std::filesystem::path input_;
    std::filesystem::path output_;
    bool append_ = false;
    std::string language_ = "eng";
    ocrengine::DocumentFormat format_ = ocrengine::DocumentFormat::Text;
    bool end_ = false;
};

}  // namespace pelx::ocrserver
