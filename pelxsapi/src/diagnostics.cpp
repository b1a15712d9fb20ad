// The library's life in a process and what tools may look at.

#include "clientlist.h"
#include "clientstate.h"
#include "library.h"
#include "pelx/scanlibrary.h"

namespace pelx::scan {

void detachLibrary() {
    detach();
}

bool libraryUsable() {
    return attach();
}

ClientListInfo scanClientListInfo() {
    ClientListInfo info;
    // The caller gets a default-constructed info when the library cannot be used.
    if (!attach())
        return info;
    const HSHAREDAREA area = sharedArea();
    const HMEMBLOCK list = scanClientList();
    if (auto* h = static_cast<const ClientListHeader*>(memLockBlock(area, list))) {
        info.count = h->count;
        info.capacity = h->capacity;
        info.entrySize = h->entrySize;
        info.name = fieldText(h->name);
        memUnlockBlock(area, list);
    }
    enumClients(area, list, [&](const ClientListEntry& e, DWORD client) {
        info.clients.push_back(client);
        info.clientNames.push_back(fieldText(e.name));
        // Nonzero keeps the walk going; 0 would end it after this entry.
        return 1;
    });
    return info;
}

// Answers a copy, so later clearing of the client's own list does not touch it. An unregistered
// client gives an empty list.
std::vector<std::string> scannedPageFiles(HSCANCLIENT client) {
    RecordLock r(client);
    if (!r)
        return {};
    const LocalClientState* local = findLocalState(client);
    return local ? local->writtenFiles : std::vector<std::string>{};
}

// Reads only the state of this process and locks no record. 0 stands both for no failure and for
// no entry.
LONG scanFailure(HSCANCLIENT client) {
    const LocalClientState* local = findLocalState(client);
    return local ? local->failure : 0;
}

// Sets a flag and does not wait. Looking up with findLocalState() keeps an unknown handle from
// creating an entry.
void stopWaiting(HSCANCLIENT client) {
    if (LocalClientState* local = findLocalState(client))
        local->stopRequested = true;
}

}  // namespace pelx::scan
