/*
 * Turns program arguments into a shell command with its file and printer names. Switches set the
 * command, other arguments fill the names in order, and the last argument settles whether a bare
 * file name means opening.
 */
#include "pelx/afx/commandline.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <filesystem>

bool IsCommandLineSwitch(const std::string& arg, std::string* name) {
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/'))
        return false;
    const std::string rest = arg.substr(1);
    // A slash also starts a path. "/p" is a switch unless such a file exists, while "/home/a.txt"
    // contains a second slash and so is a file name.
    if (arg[0] == '/') {
        const bool word = std::all_of(rest.begin(), rest.end(),
                                      [](unsigned char c) { return std::isalnum(c) || c == '_'; });
        std::error_code ec;
        if (!word || std::filesystem::exists(arg, ec))
            return false;
    }
    if (name)
        *name = rest;
    return true;
}

void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info) {
    // Starts at 1, as the first entry is the program itself.
    for (size_t i = 1; i < args.size(); ++i) {
        std::string name;
        const bool flag = IsCommandLineSwitch(args[i], &name);
        info.ParseParam(flag ? name.c_str() : args[i].c_str(), flag, i + 1 == args.size());
    }
}

void CCommandLineInfo::ParseParam(const char* param, bool flag, bool last) {
    if (flag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(last);
}

void CCommandLineInfo::ParseParamFlag(const char* param) {
    if (strcasecmp(param, "pt") == 0)
        m_nShellCommand = FilePrintTo;
    else if (strcasecmp(param, "p") == 0)
        m_nShellCommand = FilePrint;
    else if (strcasecmp(param, "dde") == 0)
        m_nShellCommand = FileDDE;
    else if (strcasecmp(param, "nologo") == 0)
        m_bShowSplash = false;
}

void CCommandLineInfo::ParseParamNotFlag(const char* param) {
    // The first name is the file. Printer, driver and port follow only after the pt switch, so it
    // must come before them; further names are ignored.
    if (m_strFileName.empty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.empty())
        m_strPortName = param;
}

void CCommandLineInfo::ParseLast(bool last) {
    // A file name alone becomes an open request; after "/p a.txt" the print command stands.
    if (last && m_nShellCommand == FileNew && !m_strFileName.empty())
        m_nShellCommand = FileOpen;
}
