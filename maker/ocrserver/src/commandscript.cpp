// Parsing and carrying out the server's commands.

#include "commandscript.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "pelx/text.h"

namespace pelx::ocrserver {
namespace {

// Reads the number before the first comma, or the whole text when there is none: " 26, 1" gives
// 26. The number must fill its field, so "26a", an empty field and a value too large for int all
// give nothing.
std::optional<int> leadingNumber(std::string_view s) {
    s = trim(s.substr(0, s.find(',')));
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

}  // namespace

// Scans from left to right, with white space allowed between commands. "[input](/a.tif) [SCAN]"
// gives INPUT with the arguments "/a.tif", then SCAN with none.
std::optional<std::vector<Command>> parseCommands(std::string_view text) {
    std::vector<Command> commands;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == text.size())
            break;
        if (text[i] != '[')
            return std::nullopt;
        const std::size_t close = text.find(']', i + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        Command c;
        c.name = toUpperAscii(trim(text.substr(i + 1, close - i - 1)));
        if (c.name.empty())
            return std::nullopt;
        i = close + 1;
        // The parenthesis must follow the bracket directly: in "[SCAN] (x)" it is taken as text
        // outside a command and the whole text is malformed. The arguments run to the first
        // closing parenthesis.
        if (i < text.size() && text[i] == '(') {
            const std::size_t end = text.find(')', i + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            c.arguments = std::string(text.substr(i + 1, end - i - 1));
            c.hasArguments = true;
            i = end + 1;
        }
        commands.push_back(std::move(c));
    }
    // Empty or blank text counts as malformed too.
    if (commands.empty())
        return std::nullopt;
    return commands;
}

// A code not listed here means plain text and is no error, so "[FMTTEXT]" fails only when its
// argument is not a number.
ocrengine::DocumentFormat formatForCode(int code) {
    switch (code) {
        case 26:
        case 28:
        case 37:
            return ocrengine::DocumentFormat::Rtf;
        case 35:
            return ocrengine::DocumentFormat::Html;
        case 43:
            return ocrengine::DocumentFormat::WordProcessor;
        default:
            return ocrengine::DocumentFormat::Text;
    }
}

// The whole text is parsed before the first command runs, so malformed text changes nothing. When
// a command fails, the effects of those before it remain.
bool ScriptSession::runText(std::string_view text, std::string* error) {
    const auto commands = parseCommands(text);
    if (!commands) {
        if (error)
            *error = "malformed command text";
        return false;
    }
    for (const auto& c : *commands)
        if (!run(c, error))
            return false;
    return true;
}

// Names are compared in upper case, as parseCommands delivers them. The setting commands check
// their argument before they store it, so a failed one leaves the earlier setting in force.
bool ScriptSession::run(const Command& c, std::string* error) {
    const auto fail = [&](std::string why) {
        if (error)
            *error = "[" + c.name + "]: " + std::move(why);
        return false;
    };
    if (c.name == "INPUT") {
        const auto path = trim(c.arguments);
        if (path.empty())
            return fail("no image file");
        input_ = std::string(path);
        return true;
    }
    if (c.name == "OUTPUT") {
        std::string_view args = trim(c.arguments);
        bool append = false;
        // The mode follows the last comma; a path may hold commas of its own.
        if (const auto comma = args.rfind(','); comma != std::string_view::npos) {
            // "/out/a,b.rtf,APPEND" gives the path "/out/a,b.rtf" in append mode. In
            // "/out/a,b.rtf" the part after the comma is "B.RTF", which is no mode, so the whole
            // text stays the path.
            const std::string mode = toUpperAscii(trim(args.substr(comma + 1)));
            if (mode == "NEW" || mode == "APPEND") {
                append = mode == "APPEND";
                args = trim(args.substr(0, comma));
            }
        }
        if (args.empty())
            return fail("no output file");
        output_ = std::string(args);
        // Without a mode this is false, which also ends the appending that an earlier scan
        // switched on.
        append_ = append;
        return true;
    }
    if (c.name == "LANGUAGE_OCR") {
        const auto number = leadingNumber(c.arguments);
        const auto language = number ? ocrengine::tesseractLanguage(*number) : std::nullopt;
        if (!language)
            return fail("unknown language \"" + c.arguments + "\"");
        language_ = *language;
        return true;
    }
    if (c.name == "FMTTEXT") {
        const auto code = leadingNumber(c.arguments);
        if (!code)
            return fail("unknown text format \"" + c.arguments + "\"");
        format_ = formatForCode(*code);
        return true;
    }
    if (c.name == "SCAN")
        return scan(error);
    if (c.name == "ENDAPPLICATION") {
        // Just sets a flag: commands after it in the same text still run, and the caller looks at
        // endRequested() afterwards.
        end_ = true;
        return true;
    }
    // Window, analysis and logging settings have no effect here.
    return true;
}

// Needs "[INPUT]" and "[OUTPUT]" first; language and format have defaults. A failure at any step
// returns before append_ changes, so a repeated scan writes in the same mode as the failed one.
bool ScriptSession::scan(std::string* error) {
    if (input_.empty() || output_.empty()) {
        if (error)
            *error = "[SCAN]: no input or no output file given";
        return false;
    }
    const auto r = recognizer_.recognize(input_, language_);
    if (!r.ok) {
        if (error)
            *error = "[SCAN]: " + r.error;
        return false;
    }
    std::string why;
    if (!ocrengine::writeDocument(output_, format_, r.pages, append_, &why)) {
        if (error)
            *error = "[SCAN]: cannot write " + output_.string() + ": " + why;
        return false;
    }
    // A further scan without a new "[OUTPUT]" adds to the same document.
    append_ = true;
    return true;
}

}  // namespace pelx::ocrserver
