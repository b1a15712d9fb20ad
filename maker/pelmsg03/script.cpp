/*
 * Answers boxes from a text script instead of a user and records them in a transcript.
 * scriptedMode() says whether this is on and with which files; scriptedAnswer() and
 * scriptedPress() then load the script, parseScript() turns it into rules and findRule() picks the
 * first that fits. transcriptLine() formats a box and appendTranscript() writes it. Rules are
 * parsed anew for each call, so what must outlast a box, namely the mode set by a call and the
 * number of answers each rule has used, is kept in one ModeState under its mutex.
 */
#include "script.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "logging.h"
#include "pelx/atomicfile.h"
#include "pelx/text.h"

namespace pelx::msg {
namespace {

// Splits a line into words; a double-quoted word may hold blanks, and \" and
// \\ inside it stand for a quote and a backslash.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        // A '#' starts a comment only where a word would begin; inside a word, as in a#b, it is an
        // ordinary character.
        if (i >= line.size() || line[i] == '#')
            break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;  // other backslashes are literal: "\pelxsapi\scanapi"
                w += line[i++];
            }
            // Steps over the closing quote. When the quote is missing, the word takes the rest of
            // the line and this ends the outer loop.
            ++i;
            // The mark lets parseNumber() refuse quoted digits: text 10761 means the string
            // number, text "10761" a part of the text.
            out.push_back("\x01" + w);  // marks a quoted word
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                w += line[i++];
            out.push_back(w);
        }
    }
    return out;
}

bool quoted(const std::string& w) {
    return !w.empty() && w[0] == '\x01';
}
std::string unquoted(const std::string& w) {
    return quoted(w) ? w.substr(1) : w;
}

// Accepts decimal, or hexadecimal after 0x, and only if the whole word is used: 0x80040064 is read
// in base 16, while 12ab or a number too large for 32 bits fails. parseScript() then takes the
// word as text.
bool parseNumber(const std::string& w, DWORD* out) {
    if (quoted(w) || w.empty())
        return false;
    const char* begin = w.c_str();
    int base = 10;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    auto [end, ec] = std::from_chars(begin, w.c_str() + w.size(), *out, base);
    return ec == std::errc() && end == w.c_str() + w.size();
}

// An absent text matches nothing, not even an empty part, which would otherwise be found in every
// text.
bool matches(const Rule& r, const Text& t) {
    if (!t.given)
        return false;
    return r.byNumber ? t.id == r.number : containsNoCase(t.text, r.part);
}

// Line breaks are escaped so that each transcript entry stays on one line. words() undoes only \"
// and \\, so a \n copied from a transcript into a script stays a backslash and an n.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// Gives text=none for an absent text, text=10761:"Busy" for a string number and text="Busy" for a
// literal, so the number needed for a rule can be read off the transcript.
std::string textField(const char* name, const Text& t) {
    std::string out = std::string(" ") + name + "=";
    if (!t.given)
        return out + "none";
    if (t.id)
        out += std::to_string(t.id) + ":";
    return out + quote(t.text);
}

std::string hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

struct ModeState {
    std::mutex mutex;
    bool set = false;
    ScriptedMode mode;
    // The key holds the script's path, the line number and the line itself. It outlives the parsed
    // rules, which are gone after each box.
    std::map<std::string, size_t> turns;  // rule id -> answers used
};
// Never deleted, so a box raised while the process is shutting down can still use it.
ModeState& modeState() {
    static ModeState* s = new ModeState;
    return *s;
}

Script loadScript(const std::filesystem::path& path) {
    std::string text;
    if (!readWholeFile(path, &text)) {
        // Said once per script: every box of a run would repeat it.
        static std::mutex mutex;
        static std::set<std::string> told;
        std::lock_guard lock(mutex);
        // insert() reports whether the path is new, which limits the warning to the first failure
        // for each script.
        if (told.insert(path.string()).second)
            qCWarning(lcMsg) << "cannot read the answer script" << path.c_str()
                             << "- boxes get the default answers";
    }
    std::vector<std::string> problems;
    Script script = parseScript(text, &problems);
    for (const auto& p : problems)
        qCWarning(lcMsg) << path.c_str() << ":" << p.c_str();
    return script;
}

}  // namespace

Script parseScript(std::string_view text, std::vector<std::string>* problems) {
    Script script;
    int lineNo = 0;
    size_t pos = 0;
    // The bound is <= because pos becomes size + 1 after the last line. A text that ends in a line
    // break gives one more, empty line, which is skipped below.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        auto w = words(line);
        if (w.empty())
            continue;
        auto problem = [&](const std::string& what) {
            if (problems)
                problems->push_back("line " + std::to_string(lineNo) + ": " + what);
        };
        const std::string head = unquoted(w[0]);
        if (::strcasecmp(head.c_str(), "default") == 0) {
            // 0 marks a word that is not an answer. A bad default line leaves the earlier value in
            // place; of several good ones the last counts, unlike rules, where the first match
            // wins.
            int a = w.size() == 2 ? parseAnswer(unquoted(w[1])) : 0;
            if (a)
                script.defaultAnswer = a;
            else
                problem("default needs one answer");
            continue;
        }
        static const std::pair<const char*, Rule::Field> kFields[] = {
            {"code", Rule::Field::Code},       {"text", Rule::Field::Text},
            {"caption", Rule::Field::Caption}, {"source", Rule::Field::Source},
            {"key", Rule::Field::Key},         {"status", Rule::Field::Status},
        };
        Rule rule;
        bool known = false;
        for (const auto& [name, field] : kFields)
            if (::strcasecmp(head.c_str(), name) == 0) {
                rule.field = field;
                known = true;
            }
        if (!known || w.size() < 3) {
            problem(known ? "a rule needs a value and an answer" : "unknown rule \"" + head + "\"");
            continue;
        }
        const bool textual = rule.field == Rule::Field::Source || rule.field == Rule::Field::Key;
        // Sources and keys are compared as text even when they consist of digits. For the other
        // fields a word that is not a number becomes a part to search for; a code rule of that
        // sort never matches, since findRule() wants a number there.
        if (textual || !parseNumber(w[1], &rule.number)) {
            rule.byNumber = false;
            rule.part = unquoted(w[1]);
        }
        size_t first = 2;
        if (rule.field == Rule::Field::Status) {
            // The word "button" is optional: "status 8758 12" means the same as "status 8758
            // button 12".
            if (::strcasecmp(unquoted(w[2]).c_str(), "button") == 0)
                first = 3;
        }
        // Bad answers are reported one by one and the good ones kept.
        for (size_t i = first; i < w.size(); ++i) {
            int a = parseAnswer(unquoted(w[i]));
            if (a)
                rule.answers.push_back(a);
            else
                problem("\"" + unquoted(w[i]) + "\" is not an answer");
        }
        // A rule without answers must not get through: scriptedAnswer() computes answers.size() -
        // 1 and scriptedPress() takes the first one.
        if (rule.answers.empty())
            continue;
        // Editing a rule or moving it to another line gives it a new id, so its answers start from
        // the first again; an untouched rule keeps its count.
        rule.id = std::to_string(lineNo) + ":" + std::string(line);
        script.rules.push_back(std::move(rule));
    }
    return script;
}

// Rules are tried in file order, so a narrow rule has to stand above a broad one. Status dialogs
// match only status rules, and key rules only hints; a hint can also be caught by a text rule. The
// returned pointer points into `script`, which must outlive it.
const Rule* findRule(const Script& script, const BoxDescription& spec) {
    for (const Rule& r : script.rules) {
        switch (r.field) {
            case Rule::Field::Code:
                if (spec.type != BoxType::Status && r.byNumber && spec.code == r.number)
                    return &r;
                break;
            case Rule::Field::Text:
                if (spec.type != BoxType::Status && matches(r, spec.text))
                    return &r;
                break;
            case Rule::Field::Caption:
                if (spec.type != BoxType::Status && matches(r, spec.caption))
                    return &r;
                break;
            case Rule::Field::Source:
                // The whole source name must match, regardless of case; a box without a source is
                // matched by no source rule.
                if (spec.type != BoxType::Status && !spec.source.empty() &&
                    ::strcasecmp(spec.source.c_str(), r.part.c_str()) == 0)
                    return &r;
                break;
            case Rule::Field::Key:
                if (spec.type == BoxType::Hint &&
                    ::strcasecmp(spec.key.c_str(), r.part.c_str()) == 0)
                    return &r;
                break;
            case Rule::Field::Status:
                if (spec.type == BoxType::Status && matches(r, spec.text))
                    return &r;
                break;
        }
    }
    return nullptr;
}

std::string transcriptLine(std::string_view event, const BoxDescription& spec,
                           std::optional<int> answer) {
    std::string out(event);
    if (spec.type == BoxType::Hint) {
        out += " key=" + quote(spec.key) + " kind=" + std::to_string(spec.kind);
    } else {
        out += " code=" + hex(spec.code) + " kind=" + std::to_string(spec.kind);
    }
    out += " owner=" + std::to_string(spec.owner) + " device=" + std::to_string(spec.deviceId);
    if (spec.type != BoxType::Hint)
        out += " buttons=" + hex(spec.buttons);
    out += textField("text", spec.text);
    out += textField("caption", spec.caption);
    for (const Text& t : spec.extras)
        out += textField("extra", t);
    if (spec.type == BoxType::Status) {
        out += textField("button1", spec.button1);
        out += textField("button2", spec.button2);
        out += " notify=" + std::to_string(spec.notify) +
               " message=" + std::to_string(spec.notifyMessage);
    }
    if (!spec.source.empty() || spec.line) {
        out += " source=" + quote(spec.source) + " line=" + std::to_string(spec.line);
    }
    if (answer) {
        out += " answer=" + std::to_string(*answer);
        // Names are left out for status dialogs, whose numbers are notifications: a 2 there means
        // closed, not Cancel.
        if (const char* name = answerName(*answer); name && spec.type != BoxType::Status)
            out += std::string("(") + name + ")";
    }
    return out;
}

// A script set by call wins over the environment, which is read again each time. The result is a
// copy, so callers use it without holding the lock.
std::optional<ScriptedMode> scriptedMode() {
    ModeState& s = modeState();
    {
        std::lock_guard lock(s.mutex);
        if (s.set)
            return s.mode;
    }
    const char* script = std::getenv("PELX_MSGBOX_SCRIPT");
    if (!script || !*script)
        return std::nullopt;
    ScriptedMode mode;
    mode.script = script;
    const char* transcript = std::getenv("PELX_MSGBOX_TRANSCRIPT");
    // The suffix is added to the full name: run.txt gives run.txt.transcript.
    mode.transcript = transcript && *transcript
                          ? std::filesystem::path(transcript)
                          : std::filesystem::path(mode.script.string() + ".transcript");
    return mode;
}

void setScriptedMode(const char* script, const char* transcript) {
    ModeState& s = modeState();
    std::lock_guard lock(s.mutex);
    // Setting a script, even the same one again, restarts each rule at its first answer.
    s.turns.clear();
    // A null or empty script clears the flag, and scriptedMode() goes back to the environment.
    s.set = script && *script;
    if (!s.set) {
        s.mode = {};
        return;
    }
    s.mode.script = script;
    s.mode.transcript = transcript && *transcript
                            ? std::filesystem::path(transcript)
                            : std::filesystem::path(std::string(script) + ".transcript");
}

int scriptedAnswer(const ScriptedMode& mode, const BoxDescription& spec) {
    const Script script = loadScript(mode.script);
    if (const Rule* r = findRule(script, spec)) {
        ModeState& s = modeState();
        std::lock_guard lock(s.mutex);
        size_t& turn = s.turns[mode.script.string() + "\n" + r->id];
        // With the answers Yes No, the turns 0, 1 and 2 give Yes, No and No, since min(2, 1) stays
        // on the last.
        const int a = r->answers[std::min(turn, r->answers.size() - 1)];
        ++turn;
        return a;
    }
    // A hint nobody asked about is closed: "more information" would open help.
    if (spec.type == BoxType::Hint)
        return IDCANCEL;
    if (spec.type == BoxType::Box || spec.type == BoxType::Plain) {
        const auto answers = answersOf(spec.buttons);
        // A box must not return an answer it has no button for: with OK as the default, a Yes/No
        // box gets its own default button instead.
        if (std::find(answers.begin(), answers.end(), script.defaultAnswer) == answers.end())
            return defaultAnswer(spec.buttons);  // what Enter would give
    }
    return script.defaultAnswer;
}

// Always takes the rule's first answer and uses up no turn, so further answers on a status line
// have no effect. 0 means no rule matched and the dialog is left waiting.
int scriptedPress(const ScriptedMode& mode, const BoxDescription& spec) {
    const Script script = loadScript(mode.script);
    const Rule* r = findRule(script, spec);
    return r ? r->answers.front() : 0;
}

void appendTranscript(const ScriptedMode& mode, const std::string& line) {
    const std::string data = line + "\n";
    // Opened and closed for each line, so a test can read the entry as soon as the call is over.
    // O_APPEND puts each write at the current end, also when several processes share the file;
    // O_CLOEXEC keeps the descriptor from programs started meanwhile.
    int fd = ::open(mode.transcript.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcMsg) << "cannot write the transcript" << mode.transcript.c_str();
        return;
    }
    // The line goes out with its line break in one write, so that lines of different threads do
    // not mix. A failure is only logged: the box still gets its answer.
    if (::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        qCWarning(lcMsg) << "short write to the transcript" << mode.transcript.c_str();
    ::close(fd);
}

}  // namespace pelx::msg
