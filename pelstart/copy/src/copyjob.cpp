/*
 * Carries one copy from the request to the end of the download, with its state in a single static
 * CopyJob. startCopy() runs the options dialog, waits for the device's consent and starts an
 * upload. The rest is driven by notices to copyNotify(): the end of the upload starts the
 * download, and the end of the download closes the job. The requester hears 1 once the download
 * has started, or 0 if the copy fails or is given up before that. abortCopy() can end the job in
 * between, so startCopy() checks after the dialog that the job is still its own.
 */
#include "copyjob.h"

#include <string>

#include "copyboxes.h"
#include "pelmsg03.h"
#include "pelx/profile.h"
#include "startboxes.h"
#include "startmessages.h"
#include "startstate.h"

namespace pelx::start::copy {
namespace {

constexpr const char* kSection = "Copy";
constexpr const char* kNoQualityKey = "CopyNoQualDYK";

CopyJob& job() {
    static CopyJob j;
    return j;
}

HVDICLIENT device() {
    return startState().deviceClient;
}

std::string deviceIni() {
    char buffer[1024] = {};
    if (!device() || vdiGetDevIniFileName(device(), buffer, sizeof buffer) < 0)
        return {};
    return buffer;
}

LONG readNoQualityNote() {
    const std::string ini = deviceIni();
    if (ini.empty())
        return 0;
    // The default of -1 marks a missing key; both that and a stored -1 read as 0.
    const LONG v =
        static_cast<LONG>(GetPrivateProfileInt(kSection, kNoQualityKey, -1, ini.c_str()));
    return v == -1 ? 0 : v;
}

void writeNoQualityNote(LONG value) {
    const std::string ini = deviceIni();
    if (!ini.empty())
        WritePrivateProfileString(kSection, kNoQualityKey, std::to_string(value).c_str(),
                                  ini.c_str());
}

// The handle is taken by reference and set to 0, so cleanup can run over it again, and
// copyNotify() ignores later notices for a session that is gone.
void destroySession(HUPDNSESSION& session) {
    if (session)
        vdiUpDnDestroy(session);
    session = 0;
}

void setTaskObject(LONG on) {
    if (device())
        vdiUIMSetCopyGloamTaskObject(device(), on);
}

// Answers the requester (when it still exists) and forgets it.
void reply(WPARAM word) {
    CopyJob& j = job();
    postReply(j.requester, j.replyMessage, word);
    j.requester = 0;
    j.replyMessage = 0;
}

// Leaves the session handles alone, so they must be destroyed before. Generation and parameters
// remain readable through copyJob() until the next start.
void endJob() {
    CopyJob& j = job();
    j.busy = false;
    j.requester = 0;
    j.replyMessage = 0;
}

// A failure after the copy task was set: the device is let go, the user told
// and the requester answered 0.
void fail(LONG status, int line) {
    CopyJob& j = job();
    destroySession(j.upload);
    destroySession(j.download);
    setTaskObject(0);
    // The job is still busy while the box is open, so a request arriving then is turned away
    // instead of overwriting this job.
    if (status == VDI_E_BUSY)
        showCopyBox(CopyBox::DeviceBusy);
    else
        showCopyError(status, line);
    reply(0);
    endJob();
}

// The busy flag alone is not enough: job 4 may be aborted and job 5 started while a dialog of job
// 4 is open. The flag is then true, but 5 is not 4.
bool stillOurs(uint64_t generation) {
    return job().busy && job().generation == generation;
}

LONG startUpload() {
    CopyJob& j = job();
    const CopyParameters& p = j.parameters;
    return vdiUpDnUploadCopy(device(), startState().window, SWM_COPY_UPLOAD_NOTIFY, UDN_COPY_END,
                             p.count, p.layout, p.level, p.size, p.extra, p.first, p.list, 0,
                             &j.upload);
}

LONG startDownload() {
    CopyJob& j = job();
    const CopyParameters& p = j.parameters;
    return vdiUpDnDownloadCopy(device(), startState().window, SWM_COPY_DOWNLOAD_NOTIFY,
                               UDN_COPY_END, p.count, p.layout, p.level, p.size, p.extra, p.first,
                               p.list, &j.download);
}

// Asks the device until it may copy; false when the user gave up.
bool deviceMayCopy(uint64_t generation) {
    for (;;) {
        LONG ownerKind = 0;
        LONG uiBusy = 0;
        if (vdiUIMOkayToCopy(device(), &ownerKind, &uiBusy))
            return true;
        int answer;
        if (uiBusy)
            answer = showCopyBox(CopyBox::UIBusy);
        else if (ownerKind == 1)
            answer = showCopyBox(CopyBox::OtherOwner);
        else
            answer = showCopyBox(CopyBox::DeviceBusyRetry);
        // Retry and OK both ask the device again. An abort while the box was open ends the loop
        // too, so the caller must tell the two cases apart with stillOurs().
        if (answer == IDCANCEL || !stillOurs(generation))
            return false;
    }
}

void uploadEnded(LONG status) {
    CopyJob& j = job();
    destroySession(j.upload);
    if (!isNormalEnd(status))
        return fail(status, 1181);
    if (const LONG r = startDownload(); r < 0)
        return fail(r, 1228);
    // The copy is under way: the requester hears so now, the job lasts until
    // the printing ends.
    reply(1);
}

void downloadEnded(LONG status) {
    CopyJob& j = job();
    destroySession(j.download);
    setTaskObject(0);
    if (!isNormalEnd(status))
        showCopyError(status, 1281);
    endJob();
}

}  // namespace

const CopyJob& copyJob() {
    return job();
}

LRESULT startCopy(HWND requester, UINT replyMessage) {
    CopyJob& j = job();
    if (j.busy) {
        showCopyBox(CopyBox::JobBusy);
        postReply(requester, replyMessage, 0);
        return 0;
    }
    // Taken before the assignment below, which overwrites the whole job including its generation.
    const uint64_t next = j.generation + 1;
    j = CopyJob{};
    j.generation = next;
    const uint64_t generation = j.generation;
    j.noQualityNote = readNoQualityNote();
    // Set before the dialog opens, so a second request during its message loop gets the JobBusy
    // box.
    j.busy = true;
    j.requester = requester;
    j.replyMessage = replyMessage;

    CopyOptions options{};
    options.nCopies = device() ? vdiDevGetInfo(device(), VDI_INFO_COPY_COUNT) : 1;
    options.nExtra = device() ? vdiDevGetInfo(device(), VDI_INFO_COPY_EXTRA) : 0;
    const LONG id = device() ? vdiDevGetInfo(device(), VDI_INFO_DEVICE_ID) : 0;
    const int chosen = DisplayCopyUI(requester, &options, id > 0 ? static_cast<DWORD>(id) : 0);
    // The dialog ran its own loop: the device may have gone, or the program
    // be ending, and the job with it.
    if (!stillOurs(generation))
        return 0;
    if (chosen == SIF_COPY_CANCEL || chosen == SIF_COPY_FAILED || !device()) {
        reply(0);
        endJob();
        return 0;
    }
    j.parameters = copyParameters(options);

    if (!deviceMayCopy(generation)) {
        // After an abort the reply has been sent and the state reset, perhaps already for a newer
        // job, so nothing may be touched here.
        if (!stillOurs(generation))
            return 0;
        vdiUIMSetCopyGloamUIObject(device(), 0);
        reply(0);
        endJob();
        return 0;
    }
    writeNoQualityNote(j.noQualityNote);
    // Set before the upload starts; from here on a failure must go through fail(), which sets it
    // back to 0.
    setTaskObject(1);
    vdiUIMSetCopyGloamUIObject(device(), 0);
    if (const LONG r = startUpload(); r < 0) {
        fail(r, 1116);
        return 0;
    }
    return 1;
}

LRESULT copyNotify(UINT message, WPARAM word, LPARAM status) {
    CopyJob& j = job();
    if (!j.busy || word != UDN_COPY_END)
        return 0;
    const LONG s = static_cast<LONG>(status);
    // A notice is taken only from the session that is running.
    if (message == SWM_COPY_UPLOAD_NOTIFY && j.upload)
        uploadEnded(s);
    else if (message == SWM_COPY_DOWNLOAD_NOTIFY && j.download)
        downloadEnded(s);
    return 0;
}

void abortCopy() {
    CopyJob& j = job();
    if (!j.busy)
        return;
    // Noted before the sessions are destroyed, because that sets both handles to 0.
    const bool running = j.upload || j.download;
    setTaskObject(0);
    destroySession(j.upload);
    destroySession(j.download);
    // The device going away mid-copy is told, once; the program ending is not.
    if (running && !startState().quitting)
        showCopyError(VDI_E_CONNECTION_LOST, 1320);
    reply(0);
    endJob();
}

void installCopyHooks(StartHooks& hooks) {
    hooks.startCopy = startCopy;
    hooks.abortCopy = abortCopy;
    hooks.copyNotify = copyNotify;
}

}  // namespace pelx::start::copy
