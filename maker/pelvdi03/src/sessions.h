#pragma once
// The sessions of this process (uploads, copies, fax scans), by handle.

#include <memory>

#include "pelx/wintypes.h"

namespace pelx::vdi {

class Session;
class UploadSession;

void addSession(const std::shared_ptr<Session>& session);
std::shared_ptr<Session> findSession(DWORD handle);
// The session when it is an upload (scan or copy upload).
std::shared_ptr<UploadSession> findUpload(DWORD handle);
// Destroys the session and forgets it.
void dropSession(DWORD handle);
// Destroys every session of a client (without notices), when it ends.
void destroySessionsOf(DWORD client);

}  // namespace pelx::vdi
