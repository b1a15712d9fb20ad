// The session table and the upload calls.

#include "sessions.h"

#include <map>
#include <mutex>
#include <vector>

#include "clients.h"
#include "internal.h"
#include "pelvdi03.h"
#include "pelx/win/winapi.h"
#include "uploadsession.h"

namespace pelx::vdi {
namespace {

// Guards the table only and is released before a session's destroy() runs.
std::mutex g_mutex;
std::map<DWORD, std::shared_ptr<Session>> g_sessions;

}  // namespace

void addSession(const std::shared_ptr<Session>& s) {
    std::lock_guard lk(g_mutex);
    g_sessions[s->handle()] = s;
}

std::shared_ptr<Session> findSession(DWORD handle) {
    std::lock_guard lk(g_mutex);
    auto it = g_sessions.find(handle);
    return it == g_sessions.end() ? nullptr : it->second;
}

// Null both for an unknown handle and for a session of another kind, so the upload calls answer
// VDI_E_INVALID_SESSION to either.
std::shared_ptr<UploadSession> findUpload(DWORD handle) {
    return std::dynamic_pointer_cast<UploadSession>(findSession(handle));
}

// The entry is erased under the lock, so of two threads dropping the same handle only one goes on
// to destroy it.
void dropSession(DWORD handle) {
    std::shared_ptr<Session> s;
    {
        std::lock_guard lk(g_mutex);
        auto it = g_sessions.find(handle);
        if (it == g_sessions.end())
            return;
        s = it->second;
        g_sessions.erase(it);
    }
    // Runs without the lock, so destroy() may use the table itself; s keeps the object alive until
    // it returns.
    s->destroy();
}

// Handles are collected first because dropSession() takes the same non-recursive mutex and erases
// from the map being walked. A session that has gone in between is passed over there.
void destroySessionsOf(DWORD client) {
    std::vector<DWORD> handles;
    {
        std::lock_guard lk(g_mutex);
        for (const auto& [h, s] : g_sessions)
            if (s->client() == client)
                handles.push_back(h);
    }
    for (DWORD h : handles)
        dropSession(h);
}

}  // namespace pelx::vdi

using namespace pelx::vdi;

extern "C" {

LONG vdiUpDnCreate(HVDICLIENT handle, DWORD kind, HWND window, UINT message, DWORD mode,
                   HUPDNSESSION* session) {
    // Cleared before the checks, so a failed call leaves 0 and not an old handle.
    if (session)
        *session = 0;
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    if (!session)
        return VDI_E_INVALID_ARGUMENT;
    if (kind != VDI_SESSION_SCAN_UPLOAD)
        return VDI_E_INVALID_ARGUMENT;
    // A window of 0 is accepted; only a handle that is given has to exist.
    if (window && !IsWindow(window))
        return VDI_E_NO_WINDOW;
    auto s = std::make_shared<UploadSession>(nextSessionHandle(), handle, c->device, window,
                                             message, mode);
    // The table's reference keeps the session alive after this call, until dropSession() removes
    // it.
    addSession(s);
    *session = s->handle();
    return VDI_OK;
}

LONG vdiUpDnSetScanParms(HUPDNSESSION session, const VDISCANPARMS* parms) {
    // This reference keeps the session in memory for the whole call, even if another thread
    // destroys it meanwhile.
    auto s = findUpload(session);
    if (!s)
        return VDI_E_INVALID_SESSION;
    if (!parms)
        return VDI_E_INVALID_ARGUMENT;
    return s->setScanParms(*parms);
}

LONG vdiUpDnCfgUpload(HUPDNSESSION session, const VDIUPLOADCFG* config) {
    auto s = findUpload(session);
    if (!s)
        return VDI_E_INVALID_SESSION;
    if (!config)
        return VDI_E_INVALID_ARGUMENT;
    PageFileSpec spec;
    if (!fieldText(config->szPath, sizeof config->szPath, &spec.path))
        return VDI_E_PATH_TOO_LONG;
    spec.maxPages = config->wPageCount;
    spec.format = config->wFormat;
    return s->setPageFile(spec);
}

LONG vdiUpDnSetPeekFunc(HUPDNSESSION session, PEEKFUNC function, void* data, DWORD value) {
    auto s = findUpload(session);
    if (!s)
        return VDI_E_INVALID_SESSION;
    // The peek function can be set only before the session leaves its Created state.
    if (s->state() != UploadSession::State::Created)
        return VDI_E_SEQUENCE;
    s->setPeek(function, data, value);
    return VDI_OK;
}

LONG vdiUpDnTrigger(HUPDNSESSION session) {
    auto s = findUpload(session);
    if (!s)
        return VDI_E_INVALID_SESSION;
    return s->trigger();
}

LONG vdiUpDnPostProcess(HUPDNSESSION session, DWORD, DWORD, void** memoryImage, DWORD) {
    auto s = findUpload(session);
    // Cleared even for an invalid session, so the caller never finds an old pointer there after an
    // error.
    if (memoryImage)
        *memoryImage = nullptr;
    if (!s)
        return VDI_E_INVALID_SESSION;
    return s->postProcess(memoryImage);
}

LONG vdiUpDnAbort(HUPDNSESSION session) {
    auto s = findUpload(session);
    if (!s)
        return VDI_E_INVALID_SESSION;
    return s->abort();
}

LONG vdiUpDnDestroy(HUPDNSESSION session) {
    // Looks for any session rather than an upload one, so this call ends sessions of every kind in
    // the table.
    if (!findSession(session))
        return VDI_E_INVALID_SESSION;
    dropSession(session);
    return VDI_OK;
}

}  // extern "C"
