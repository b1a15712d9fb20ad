#pragma once
// The program's command line, handed argument by argument to ParseParam.
//
// A switch starts with "-" or "/"; ParseParam gets it without that character
// and flag = true. On this system "/" also starts every absolute path, so an
// argument counts as a "/" switch only when the rest is one plain word
// (letters, digits, "_") and no file or folder of that name exists.

#include <string>
#include <vector>

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, FileNothing };

    virtual ~CCommandLineInfo() = default;

    // One argument; `last` is true for the final one. The base understands
    // "p" (print the file), "pt" (print the file to the printer, driver and
    // port that follow), "dde", "nologo", and takes the first plain argument
    // as the file name; other switches are ignored.
    virtual void ParseParam(const char* param, bool flag, bool last);

    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;
    bool m_bShowSplash = true;

protected:
    void ParseParamFlag(const char* param);
    void ParseParamNotFlag(const char* param);
    void ParseLast(bool last);
};

// Feeds every argument after the program name to info.ParseParam.
void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info);
// Whether an argument is a switch, and the switch without its character.
bool IsCommandLineSwitch(const std::string& arg, std::string* name = nullptr);
