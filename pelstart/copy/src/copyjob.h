#pragma once
// The start program's copy job: a copy request from acceptance through the
// copy dialog, the device check and the upload and download sessions to the
// reply. One job at a time, on the start window's thread.

#include <cstdint>

#include "copyparameters.h"
#include "pelvdi03.h"
#include "pelx/win/winapi.h"

namespace pelx::start {
struct StartHooks;
}

namespace pelx::start::copy {

struct CopyJob {
    bool busy = false;
    HWND requester = 0;
    UINT replyMessage = 0;
    CopyParameters parameters;
    HUPDNSESSION upload = 0;
    HUPDNSESSION download = 0;
    LONG noQualityNote = 0;  // "CopyNoQualDYK" of the device ini
    // Counts the jobs begun, so that a step that waited in a dialog or box
    // can tell that its job was ended meanwhile (abort, exit).
    uint64_t generation = 0;
};

const CopyJob& copyJob();

// SWM_COPY: 1 when the copy was started (the reply follows), 0 after the
// reply 0.
LRESULT startCopy(HWND requester, UINT replyMessage);
// SWM_COPY_UPLOAD_NOTIFY and SWM_COPY_DOWNLOAD_NOTIFY.
LRESULT copyNotify(UINT message, WPARAM word, LPARAM status);
// The device went away or the program ends: the job stops, answering 0.
void abortCopy();

// Sets the start window's copy hooks to this job.
void installCopyHooks(StartHooks& hooks);

}  // namespace pelx::start::copy
