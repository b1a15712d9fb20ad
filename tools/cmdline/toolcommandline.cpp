/*
 * Parses a tool's arguments with Qt's command-line parser, but lets words such as "-12" through as
 * plain arguments. Before Qt sees the words, parse replaces each single-dash word that is no known
 * short option with a marked number and keeps the original in protected_; restore turns it back
 * when arguments and option values are handed out. Options have to be added before parse, which
 * looks up their short names in options_; help lists the same options. The stored words and
 * arguments are only ever appended to, so one object serves one command line.
 */
#include "toolcommandline.h"

#include <QStringList>
#include <algorithm>

namespace pelx::tools {
namespace {

// Stands in for a protected word while the parser runs; no argument has it.
constexpr char kMark = '\x1f';

const QCommandLineOption kHelp({"h", "help"}, "Shows this help.");
const QCommandLineOption kVersion("version", "Shows the version.");

// Gives the option's left column in the help, such as "-h, --help" or "--size N". Names of one
// letter get one dash.
std::string optionNames(const QCommandLineOption& o) {
    std::string text;
    for (const QString& name : o.names()) {
        if (!text.empty())
            text += ", ";
        text += (name.size() == 1 ? "-" : "--") + name.toStdString();
    }
    if (!o.valueName().isEmpty())
        text += " " + o.valueName().toStdString();
    return text;
}

}  // namespace

ToolCommandLine::ToolCommandLine(std::string tool, std::string usage, std::string notes)
    : tool_(std::move(tool)), usage_(std::move(usage)), notes_(std::move(notes)) {
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Added like any other option, so that they head the help's list and "-h" counts as a known
    // short option in parse.
    addOption(kHelp);
    addOption(kVersion);
}

// The copy in options_ keeps the order of adding, which is the order in the help.
void ToolCommandLine::addOption(const QCommandLineOption& option) {
    parser_.addOption(option);
    options_.push_back(option);
}

ToolCommandLine::Parsed ToolCommandLine::parse(const std::vector<std::string>& args) {
    // Qt's parser takes the first word for the program's name and skips it.
    QStringList words{QString::fromStdString(tool_)};
    bool optionsEnded = false;
    for (const std::string& a : args) {
        // A lone "-" and words that start with "--" are left for Qt to judge.
        const bool singleDash = a.size() > 1 && a[0] == '-' && a[1] != '-';
        const bool shortOption =
            singleDash && a.size() == 2 &&
            std::any_of(options_.begin(), options_.end(), [&](const QCommandLineOption& o) {
                return o.names().contains(QString(QChar(a[1])));
            });
        if (!optionsEnded && singleDash && !shortOption) {
            // For {"set", "n", "-12"} the last word becomes the mark and "0", its index in
            // protected_. Without a leading dash, Qt accepts it as an argument or as an option's
            // value.
            words << QString(kMark) + QString::number(protected_.size());
            protected_.push_back(a);
        } else {
            words << QString::fromStdString(a);
        }
        // Updated after the word is handled. Behind "--" Qt takes every word as an argument, so
        // nothing needs replacing there.
        optionsEnded = optionsEnded || a == "--";
    }
    // Errors come first: an unknown option gives Bad even if --help is also there.
    if (!parser_.parse(words)) {
        error_ = parser_.errorText().toStdString();
        return Parsed::Bad;
    }
    if (parser_.isSet(kHelp))
        return Parsed::Help;
    if (parser_.isSet(kVersion))
        return Parsed::Version;
    for (const QString& p : parser_.positionalArguments())
        positional_.push_back(restore(p));
    return Parsed::Run;
}

std::string ToolCommandLine::help() const {
    std::string text = usage_;
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += "\nOptions:\n";
    // The longest name column sets the width, so that the descriptions line up. With "-h, --help"
    // (10) as the longest, "--version" (9) is followed by 10 - 9 + 2 = 3 spaces.
    size_t width = 0;
    for (const auto& o : options_)
        width = std::max(width, optionNames(o).size());
    for (const auto& o : options_) {
        const std::string names = optionNames(o);
        text += "  " + names + std::string(width - names.size() + 2, ' ') +
                o.description().toStdString() + "\n";
    }
    if (!notes_.empty())
        text += "\n" + notes_;
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

std::string ToolCommandLine::version() const {
    return tool_ + " " + PELX_VERSION;
}

bool ToolCommandLine::isSet(const QString& name) const {
    return parser_.isSet(name);
}

// Empty when the option is not given and has no default; isSet tells this from an empty value.
std::string ToolCommandLine::value(const QString& name) const {
    return restore(parser_.value(name));
}

// Undoes the replacement made in parse. A word without the mark, or whose rest is not a valid
// index into protected_, comes back as it is.
std::string ToolCommandLine::restore(const QString& word) const {
    if (word.size() > 1 && word[0] == QChar(kMark)) {
        bool ok = false;
        const auto index = word.mid(1).toULongLong(&ok);
        if (ok && index < protected_.size())
            return protected_[index];
    }
    return word.toStdString();
}

}  // namespace pelx::tools
