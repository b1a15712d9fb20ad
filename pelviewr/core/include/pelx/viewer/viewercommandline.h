#pragma once
// The viewer's command line: the framework's parser hands each argument to
// ParseParam; a switch counts by its first letter only, in any case, and
// some wait for the next plain argument as their value.

#include <string>
#include <vector>

#include "pelx/afx/commandline.h"
#include "pelx/viewer/runmode.h"

class CViewrCommandLineInfo : public CCommandLineInfo {
public:
    static constexpr size_t kFaxResultPathMax = 259;

    CViewrCommandLineInfo() { m_additionalFiles.reserve(5); }
    void ParseParam(const char* param, bool flag, bool last) override;

    int m_nMode = pelx::viewer::kModeViewer;
    bool m_bTemporary = false;
    bool m_bK = false;
    bool m_bJ = false;
    bool m_bX = false;
    bool m_bZ = false;
    std::vector<std::string> m_additionalFiles;  // -a, in order
    bool m_bTitleGiven = false;
    std::string m_strTitle;
    long m_nFaxJob = 0;
    std::string m_strType;  // -f: an extension
    long m_nD = 0;
    unsigned long m_nScanClient = 0;  // -w
    unsigned long m_hNotifyWnd = 0;   // -h
    unsigned long m_nNotifyMsg = 0;   // -m
    std::string m_strFaxResultPath;   // -n
    char m_cPending = ' ';

private:
    bool takeSwitch(char letter);
    void takeValue(const char* value);
};

// Parses a whole argument vector (program name first).
void ParseViewerCommandLine(const std::vector<std::string>& args, CViewrCommandLineInfo& info);
