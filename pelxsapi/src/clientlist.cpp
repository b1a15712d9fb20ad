// Client lists in the shared area.

#include "clientlist.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "pelx/namedmutex.h"
#include "pelx/textbuffer.h"

namespace pelx::scan {
namespace {

constexpr std::chrono::milliseconds kMutexWait{5000};

// Shared by all list functions, with a wait of at most five seconds. destroyClientList holds it
// while calling removeClient, which asks for it again, so the mutex must let its holder's thread
// take it more than once.
NamedMutexLock holdListMutex() {
    return NamedMutexLock("mvClientMutex", kMutexWait);
}

// A locked list block; null when the handle names no list.
class LockedList {
public:
    // Checks the size twice: first that a header fits at all, then, with the block locked, that it
    // holds as many entries as the header claims. On failure the object tests false and holds no
    // lock.
    LockedList(HSHAREDAREA area, HMEMBLOCK list) : area_(area), list_(list) {
        if (memGetBlockSize(area, list) < sizeof(ClientListHeader))
            return;
        base_ = static_cast<BYTE*>(memLockBlock(area, list));
        if (base_ && memGetBlockSize(area, list) < listBlockSize(header().capacity)) {
            memUnlockBlock(area_, list_);  // a header that claims more than the block holds
            base_ = nullptr;
        }
    }
    ~LockedList() {
        if (base_)
            memUnlockBlock(area_, list_);
    }
    // A copy would unlock the same block a second time.
    LockedList(const LockedList&) = delete;
    LockedList& operator=(const LockedList&) = delete;

    explicit operator bool() const { return base_ != nullptr; }
    ClientListHeader& header() { return *reinterpret_cast<ClientListHeader*>(base_); }
    ClientListEntry& entry(int i) {
        return reinterpret_cast<ClientListEntry*>(base_ + sizeof(ClientListHeader))[i];
    }
    // Limited to the capacity, so a header with count 40 and capacity 32 gives 32 and the loops
    // stay inside the block.
    int count() { return std::min<int>(header().count, header().capacity); }

private:
    HSHAREDAREA area_;
    HMEMBLOCK list_;
    BYTE* base_ = nullptr;
};

}  // namespace

HMEMBLOCK createClientList(HSHAREDAREA area, const char* name) {
    auto hold = holdListMutex();
    const HMEMBLOCK list = memAllocBlock(area, listBlockSize(kListGrowth));
    if (!list)
        return 0;
    LockedList l(area, list);
    if (!l) {
        memFreeBlock(area, list);
        return 0;
    }
    ClientListHeader& h = l.header();
    h.count = 0;
    h.capacity = kListGrowth;
    h.entrySize = sizeof(ClientListEntry);
    pelx::copyField(name ? name : "", h.name, sizeof h.name);
    return list;
}

void destroyClientList(HSHAREDAREA area, HMEMBLOCK list) {
    // The inner scope unlocks the block before it is freed.
    auto hold = holdListMutex();
    {
        LockedList l(area, list);
        if (l) {
            // Goes from the last entry down, so removals do not shift entries that are still to
            // come. Each pass takes one entry out, until the count is 0.
            for (int i = l.count() - 1; i >= 0; --i)
                removeClient(area, list, l.entry(i).client);
        }
    }
    memFreeBlock(area, list);
}

int findClient(HSHAREDAREA area, HMEMBLOCK list, DWORD client) {
    auto hold = holdListMutex();
    LockedList l(area, list);
    if (!l)
        return -1;
    for (int i = 0; i < l.count(); ++i)
        if (l.entry(i).client == client)
            return i;
    return -1;
}

// Grows the list when it is full. The list handle is passed by reference because growing may move
// the block, and the caller must keep the new handle. Clients are not compared, so adding one
// twice makes two entries; findClient and removeClient then take the first.
bool addClient(HSHAREDAREA area, HMEMBLOCK& list, DWORD client, const char* name) {
    auto hold = holdListMutex();
    WORD count = 0, capacity = 0;
    {
        // This scope ends the lock before the block is resized below; only the two numbers are
        // carried over.
        LockedList l(area, list);
        if (!l)
            return false;
        count = static_cast<WORD>(l.count());
        capacity = l.header().capacity;
    }
    if (count >= capacity) {
        // The capacity is a 16-bit number, so growth that would pass 65535 is refused instead of
        // wrapping to a small value.
        if (capacity > 0xFFFF - kListGrowth)
            return false;
        const WORD grown = static_cast<WORD>(capacity + kListGrowth);
        const HMEMBLOCK moved = memReAllocBlock(area, list, listBlockSize(grown));
        if (!moved)
            return false;
        // Handed to the caller at once, so it has the current handle even if one of the locks
        // below fails.
        list = moved;
        LockedList l(area, list);
        if (!l)
            return false;
        // Raised only after the block has grown; the size check in LockedList would reject a
        // larger claim on the old block.
        l.header().capacity = grown;
    }
    LockedList l(area, list);
    if (!l)
        return false;
    ClientListEntry& e = l.entry(count);
    std::memset(&e, 0, sizeof e);
    e.client = client;
    pelx::copyField(name ? name : "", e.name, sizeof e.name);
    e.module = 0;
    // The count goes up last, when the new entry is complete.
    l.header().count = static_cast<WORD>(count + 1);
    return true;
}

bool removeClient(HSHAREDAREA area, HMEMBLOCK list, DWORD client) {
    auto hold = holdListMutex();
    LockedList l(area, list);
    if (!l)
        return false;
    const int n = l.count();
    for (int i = 0; i < n; ++i) {
        if (l.entry(i).client != client)
            continue;
        // Closes the gap and keeps the order. With four entries and a match at index 1, entries 2
        // and 3 move to 1 and 2, slot 3 is zeroed and the count becomes 3. For the last entry
        // there is nothing to move.
        if (i + 1 < n)
            std::memmove(&l.entry(i), &l.entry(i + 1), (n - i - 1) * sizeof(ClientListEntry));
        std::memset(&l.entry(n - 1), 0, sizeof(ClientListEntry));
        l.header().count = static_cast<WORD>(n - 1);
        return true;
    }
    return false;
}

int enumClients(HSHAREDAREA area, HMEMBLOCK list, const ClientVisitor& visit) {
    auto hold = holdListMutex();
    // The visitor gets copies, after the block is unlocked, so it may change the list without
    // disturbing the loop. The mutex stays held until the end, and a client removed meanwhile is
    // still visited.
    std::vector<ClientListEntry> entries;
    {
        LockedList l(area, list);
        if (!l)
            return 0;
        for (int i = 0; i < l.count(); ++i)
            entries.push_back(l.entry(i));
    }
    int visited = 0;
    for (const ClientListEntry& e : entries) {
        // Counted before the call, so the entry that stops the walk is included: a stop at the
        // second of three returns 2.
        ++visited;
        if (visit(e, e.client) == 0)
            break;
    }
    return visited;
}

std::vector<DWORD> listedClients(HSHAREDAREA area, HMEMBLOCK list) {
    std::vector<DWORD> out;
    // Returning 1 keeps the walk going to the end. The result is a snapshot, since the mutex is
    // released before the caller uses it.
    enumClients(area, list, [&](const ClientListEntry&, DWORD client) {
        out.push_back(client);
        return 1;
    });
    return out;
}

}  // namespace pelx::scan
