#pragma once
// The client lists: blocks of the shared area holding a header and 56-byte
// entries (pelx/scanrecords.h). Every operation holds "mvClientMutex" (at
// most 5000 ms, going on without it on time-out).

#include <functional>
#include <vector>

#include "pelmem03.h"
#include "pelx/scanrecords.h"

namespace pelx::scan {

// A new, empty list of capacity 5 under `name` (cut to 19 characters); 0 on
// failure.
HMEMBLOCK createClientList(HSHAREDAREA area, const char* name);
// Removes the entries from last to first, then frees the block.
void destroyClientList(HSHAREDAREA area, HMEMBLOCK list);

// Index of the entry of `client`, or -1.
int findClient(HSHAREDAREA area, HMEMBLOCK list, DWORD client);
// Appends an entry, growing the block by 5 entries when full. `list` is
// updated when the block's handle changes. False (nothing added) when the
// block cannot grow.
bool addClient(HSHAREDAREA area, HMEMBLOCK& list, DWORD client, const char* name);
// Removes the entry of `client`; false when it is not listed.
bool removeClient(HSHAREDAREA area, HMEMBLOCK list, DWORD client);

// Calls `visit` for each entry in order until it returns 0; answers the
// number of entries visited.
using ClientVisitor = std::function<int(const ClientListEntry& entry, DWORD client)>;
int enumClients(HSHAREDAREA area, HMEMBLOCK list, const ClientVisitor& visit);

// The clients listed, in order (a snapshot, for walks that change the list).
std::vector<DWORD> listedClients(HSHAREDAREA area, HMEMBLOCK list);

}  // namespace pelx::scan
