/*
 * Turns the viewer's command line into fields of CViewrCommandLineInfo. ParseParam tries the
 * viewer's own switches first, then a value that an earlier switch is waiting for, and leaves the
 * rest to the framework's base class. The calls are linked by m_cPending, which holds the letter
 * of the waiting switch, or a space when none waits.
 */
#include "pelx/viewer/viewercommandline.h"

#include <cctype>
#include <cstdlib>

using namespace pelx::viewer;

namespace {
long decimal(const char* text) {
    // Text that does not start with a number gives 0.
    return std::strtol(text, nullptr, 10);
}
}  // namespace

void CViewrCommandLineInfo::ParseParam(const char* param, bool flag, bool last) {
    // Only the first letter counts, in either case, so "scan" acts as "s". The unsigned char cast
    // matters because tolower is undefined for negative char values.
    if (flag && param[0] &&
        takeSwitch(static_cast<char>(std::tolower(static_cast<unsigned char>(param[0]))))) {
        // The base ParseParam is bypassed on this path, so ParseLast has to be called here.
        ParseLast(last);
        return;
    }
    if (!flag && m_cPending != ' ') {
        takeValue(param);
        m_cPending = ' ';
        ParseLast(last);
        return;
    }
    CCommandLineInfo::ParseParam(param, flag, last);
}

// Acts on a switch of the viewer's table; false for one the framework handles.
bool CViewrCommandLineInfo::takeSwitch(char letter) {
    switch (letter) {
        case 's':
            m_nMode = kModeScanStart;
            return true;
        case 'c':
            m_nMode = kModeCoverEditor;
            return true;
        case 'v':
            m_nMode = kModeFaxPreview;
            m_bTemporary = true;
            // The mode is already set at this point, so it holds even if the job number never
            // follows.
            m_cPending = letter;
            return true;
        case 'w':
            m_nMode = kModeClientGiven;
            m_cPending = letter;
            return true;
        case 'e':
            m_nMode = kModeEmail;
            return true;
        case 'r':
            m_bTemporary = true;
            return true;
        case 'k':
            m_bK = true;
            return true;
        case 'j':
            m_bJ = m_bK = true;
            return true;
        case 'x':
            m_bX = true;
            return true;
        case 'z':
            m_bZ = true;
            return true;
        case 'b':
            return true;
        case 'h':
        case 'm':
        case 'n':
        case 't':
        case 'a':
        case 'd':
        case 'f':
            // A later switch that needs a value replaces the waiting letter, but one without a
            // value leaves it: in "-t -z x" the x becomes the title.
            m_cPending = letter;
            return true;
        default:
            return false;
    }
}

void CViewrCommandLineInfo::takeValue(const char* value) {
    switch (m_cPending) {
        case 'v':
            m_nFaxJob = decimal(value);
            break;
        case 'w':
            m_nScanClient = std::strtoul(value, nullptr, 10);
            break;
        case 'h':
            m_hNotifyWnd = std::strtoul(value, nullptr, 10);
            break;
        case 'm':
            m_nNotifyMsg = std::strtoul(value, nullptr, 10);
            break;
        case 'n':
            m_strFaxResultPath = std::string(value).substr(0, kFaxResultPathMax);
            break;
        case 't':
            m_strTitle = value;
            m_bTitleGiven = true;
            break;
        case 'a':
            // Repeated values add up in order here, whereas for the other letters the last one
            // wins.
            m_additionalFiles.emplace_back(value);
            break;
        case 'd':
            m_nD = decimal(value);
            break;
        case 'f':
            m_strType = value;
            break;
        default:
            break;
    }
}

void ParseViewerCommandLine(const std::vector<std::string>& args, CViewrCommandLineInfo& info) {
    ParseCommandLine(args, info);
}
