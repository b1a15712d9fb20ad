// Client records and the per-process part of a client's state.

#include "clientstate.h"

#include <cstring>
#include <map>
#include <mutex>

#include "library.h"
#include "pelx/textbuffer.h"

namespace pelx::scan {
namespace {

// Keyed by client handle. The mutex guards the map itself and, in this file, the lock counts and
// retired marks.
struct LocalTable {
    std::mutex mutex;
    std::map<HSCANCLIENT, LocalClientState> entries;
};

LocalTable& table() {
    // Allocated once and never deleted, so a RecordLock that ends during static destruction still
    // finds its table.
    static LocalTable* t = new LocalTable;
    return *t;
}

}  // namespace

RecordLock::RecordLock(HSCANCLIENT client) : client_(client) {
    if (client == 0 || !attach())
        return;
    const HSHAREDAREA area = sharedArea();
    // A list block or another record kind is no client, whatever its handle.
    if (memGetBlockSize(area, client) != sizeof(ScanClientRecord))
        return;
    LocalTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(client);
    // A retired client gets no new locks, so its count can only fall until the record is freed.
    if (it != t.entries.end() && it->second.retired)
        return;
    record_ = static_cast<ScanClientRecord*>(memLockBlock(area, client));
    // Only a successful lock is counted, matching the destructor, which does nothing when record_
    // is null.
    if (record_)
        ++t.entries[client].locks;
}

RecordLock::~RecordLock() {
    if (!record_)
        return;
    const HSHAREDAREA area = sharedArea();
    // The block is unlocked first, because the count reaching zero below may free it.
    memUnlockBlock(area, client_);
    LocalTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(client_);
    if (it == t.entries.end())
        return;
    if (--it->second.locks == 0 && it->second.retired) {
        memFreeBlock(area, client_);
        t.entries.erase(it);
    }
}

// With two nested locks this only sets the mark: the inner destructor leaves a count of 1, the
// outer one reaches 0 and frees the block.
void retireRecord(HSCANCLIENT client) {
    LocalTable& t = table();
    std::lock_guard lock(t.mutex);
    LocalClientState& e = t.entries[client];
    e.retired = true;
    if (e.locks == 0) {
        memFreeBlock(sharedArea(), client);
        t.entries.erase(client);
    }
}

LocalClientState& localState(HSCANCLIENT client) {
    LocalTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries[client];  // std::map keeps references stable
}

// The pointer is valid until the entry is erased, by dropLocalState() or when a retired record is
// freed.
LocalClientState* findLocalState(HSCANCLIENT client) {
    LocalTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(client);
    return it == t.entries.end() ? nullptr : &it->second;
}

void dropLocalState(HSCANCLIENT client) {
    LocalTable& t = table();
    std::lock_guard lock(t.mutex);
    t.entries.erase(client);
}

void copyField(char* field, std::size_t size, const std::string& text) {
    // Qualified because the copyField of this namespace hides the outer one, which takes the text
    // first.
    pelx::copyField(text, field, size);
}

}  // namespace pelx::scan
