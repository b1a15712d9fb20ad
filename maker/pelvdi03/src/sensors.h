#pragma once
// What the device's sensors tell every program through shared objects:
// paper put in the feeder raises "UITrigger" (1; 2 when it is taken out),
// "ADFState" says whether paper waits (2) or not (0), "DeviceConnect" follows
// the cable (1 connected, 2 disconnected).

#include "pelx/wintypes.h"

namespace pelx::vdi {

constexpr LONG kAdfPaperWaits = 2;
constexpr LONG kAdfEmpty = 0;

void announcePaperLoaded(DWORD deviceId, bool paperWaits);
void announcePaperRemoved(DWORD deviceId);
void announceFeeder(DWORD deviceId, bool paperWaits);
void announceConnection(DWORD deviceId, bool connected);

// Keeps "ADFState" of a device alive in this process while a client uses the
// device (a shared object lives while someone holds it).
void holdFeederObject(DWORD deviceId, bool paperWaits);
void releaseFeederObject(DWORD deviceId);

}  // namespace pelx::vdi
