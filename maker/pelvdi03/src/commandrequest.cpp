// Command requests: start a program or open a document (type 2), scan the
// feeder for a fax (type 4).

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "faxscan.h"
#include "internal.h"
#include "pelvdi03.h"
#include "pelx/process.h"
#include "pelx/win/winapi.h"

using namespace pelx::vdi;

namespace {

// Checks all four texts before anything starts. A text that is too long or an empty file name
// returns at once, and no answer message is posted for it.
LONG runProgram(const VDIRUNPROGRAMREQUEST& r) {
    std::string verb, file, parameters, directory;
    if (!fieldText(r.szVerb, sizeof r.szVerb, &verb) ||
        !fieldText(r.szFile, sizeof r.szFile, &file) ||
        !fieldText(r.szParameters, sizeof r.szParameters, &parameters) ||
        !fieldText(r.szDirectory, sizeof r.szDirectory, &directory))
        return VDI_E_PATH_TOO_LONG;
    if (file.empty())
        return VDI_E_INVALID_ARGUMENT;
    // A program gets its parameters split as Windows splits a command line and
    // is started by argument vector; anything else opens with the desktop.
    const pelx::SpawnResult started = pelx::shellExecute(verb, file, parameters, directory);
    const UINT result = started.toWinExecResult();
    qCDebug(lcVdi) << "run" << verb.c_str() << file.c_str() << "->" << result;
    // The window hears of failures too, with the raw result in lParam. A result of 2 is posted as
    // 2, while the caller gets VDI_E_LAUNCH_FAILED.
    if (r.hwndAnswer)
        PostMessage(r.hwndAnswer, r.msgAnswer, 0, static_cast<LPARAM>(result));
    return result >= 32 ? 1 : VDI_E_LAUNCH_FAILED;
}

std::mutex g_textMutex;
std::map<DWORD, std::string> g_texts;

}  // namespace

namespace pelx::vdi {

std::string textOfToken(DWORD token) {
    std::lock_guard lk(g_textMutex);
    auto it = g_texts.find(token);
    // An unknown token reads as an empty text. The text is copied under the lock.
    return it == g_texts.end() ? std::string() : it->second;
}

}  // namespace pelx::vdi

extern "C" {

DWORD vdiTextToken(const char* text) {
    if (!text)
        return 0;
    std::lock_guard lk(g_textMutex);
    // An equal text gets its earlier token back, so repeated calls do not make the table grow.
    for (const auto& [k, v] : g_texts)
        if (v == text)
            return k;
    // Entries are not erased, so the size gives a fresh number each time: the first text gets
    // 0x10000001, the second 0x10000002.
    const DWORD token = 0x10000000u + static_cast<DWORD>(g_texts.size()) + 1;
    g_texts[token] = text;
    return token;
}

LONG vdiCommandRequest(DWORD type, const void* record, DWORD length) {
    if (!record)
        return VDI_E_INVALID_ARGUMENT;
    switch (type) {
        case VDI_REQUEST_RUN_PROGRAM: {
            // The length must match exactly, since it is the only check that the record is of the
            // type named.
            if (length != sizeof(VDIRUNPROGRAMREQUEST))
                return VDI_E_RECORD_LENGTH;
            VDIRUNPROGRAMREQUEST r;
            // Copied into a local record because the caller's pointer need not be aligned for the
            // structure.
            std::memcpy(&r, record, sizeof r);
            return runProgram(r);
        }
        case VDI_REQUEST_FAX_SCAN: {
            if (length != sizeof(VDIFAXSCANREQUEST))
                return VDI_E_RECORD_LENGTH;
            VDIFAXSCANREQUEST r;
            std::memcpy(&r, record, sizeof r);
            return queueFaxScan(r);
        }
        default:
            return VDI_E_UNKNOWN_REQUEST;
    }
}

}  // extern "C"
