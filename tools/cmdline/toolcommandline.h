#pragma once
// The command line of a small tool: its options parsed by QCommandLineParser,
// -h/--help and --version added, and the tool's own usage text (its commands)
// with the options' help below it. Needs no QCoreApplication.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <string>
#include <vector>

namespace pelx::tools {

class ToolCommandLine {
public:
    // `usage` names the commands ("usage: TOOL COMMAND ..."); `notes` follow
    // the options in the help.
    ToolCommandLine(std::string tool, std::string usage, std::string notes = {});

    void addOption(const QCommandLineOption& option);

    enum class Parsed {
        Run,   // the tool does its work
        Help,  // -h or --help: print help()
        Version,
        Bad,  // error() says why
    };
    // The arguments without the program's name. A word with one dash that is
    // no option of the tool ("-12", "-x") is an argument, as before the parser.
    Parsed parse(const std::vector<std::string>& args);

    const std::string& error() const { return error_; }
    std::string help() const;
    std::string version() const;  // "TOOL 3.0.0"

    bool isSet(const QString& name) const;
    std::string value(const QString& name) const;
    const std::vector<std::string>& positional() const { return positional_; }

private:
    std::string restore(const QString& word) const;

    std::string tool_, usage_, notes_;
    QCommandLineParser parser_;
    std::vector<QCommandLineOption> options_;
    std::vector<std::string> protected_;  // single-dash words kept from the parser
    std::vector<std::string> positional_;
    std::string error_;
};

}  // namespace pelx::tools
