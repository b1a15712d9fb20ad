/*
 * Keeps named values, the holds on them and the traps that watch them in fixed tables inside one
 * shared segment. The tables refer to each other by index plus one, because zero marks a free slot
 * and a pointer would mean nothing in another process. open() checks the layout once;
 * registerObject then gives out a handle, which the operations on a single object look up again
 * under the segment lock. Nothing is posted from here: setValue only gathers the notices for its
 * caller.
 */
#include "objectstore.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstring>
#include <map>

#include "pelx/processid.h"
#include "pelx/win/winapi.h"

Q_LOGGING_CATEGORY(lcObj, "pelx.pelelo03", QtWarningMsg)

namespace pelx::obj {
namespace {

constexpr uint32_t kMagic = 0x4A424F50;  // "POBJ"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kObjects = 512;
// A handle carries the hold index plus one in its low 16 bits, so this must stay below 65536.
constexpr uint32_t kHolds = 4096;
constexpr uint32_t kTraps = 4096;
constexpr const char* kSegmentKind = "objects";
constexpr const char* kSegmentName = "PELXOBJ";

// Programs sharing the segment must agree on this layout, hence the size checks. The name has room
// for 63 bytes and a terminating zero.
struct ObjectSlot {
    char name[64];
    int32_t deviceId;
    int32_t value;
    uint32_t serial;  // order of making; 0: free
    uint32_t reserved;
};
static_assert(sizeof(ObjectSlot) == 80);

struct HoldSlot {
    uint32_t object;  // object index + 1; 0: free
    uint16_t gen;     // part of the handle; moves on when the hold ends
    uint16_t reserved;
    // The start time belongs with the pid: the system reuses pids, and a later process must not
    // inherit the hold.
    int32_t pid;
    uint32_t reserved2;
    uint64_t startTime;
};
static_assert(sizeof(HoldSlot) == 24);

struct TrapSlot {
    uint32_t hold;  // hold index + 1; 0: free
    HWND window;
    UINT message;
    uint32_t reserved;
};
static_assert(sizeof(TrapSlot) == 16);

}  // namespace

struct ObjectStore::Tables {
    uint32_t magic;
    uint32_t version;
    uint32_t nextSerial;
    uint32_t holdCursor;
    ObjectSlot objects[kObjects];
    HoldSlot holds[kHolds];
    TrapSlot traps[kTraps];
};

namespace {

using Tables = ObjectStore::Tables;

// Null unless size, magic and version all fit.
Tables* tablesOf(SharedSegment& seg) {
    auto* t = reinterpret_cast<Tables*>(seg.payload().data());
    return seg.payload().size() >= sizeof(Tables) && t->magic == kMagic && t->version == kVersion
               ? t
               : nullptr;
}

// The generation goes in the high half. Hold index 0 with generation 1 gives 0x00010001; once that
// hold ends, the next user of the slot gets 0x00020001 and the old handle no longer matches.
DWORD handleOf(const Tables& t, uint32_t holdIndex) {
    return (DWORD{t.holds[holdIndex].gen} << 16) | (holdIndex + 1);
}

void endHold(Tables& t, uint32_t index) {
    // Traps go first, since they name the hold by index and would otherwise pass to the next owner
    // of the slot.
    for (auto& trap : t.traps)
        if (trap.hold == index + 1)
            trap = TrapSlot{};
    HoldSlot& h = t.holds[index];
    // The generation outlives the clearing of the slot and skips 0 when it wraps, from 0xFFFF to
    // 1.
    const uint16_t gen = h.gen == 0xFFFF ? 1 : h.gen + 1;
    h = HoldSlot{};
    h.gen = gen;
}

// Drops holds of ended processes and traps on windows that are gone. Objects
// nobody holds keep their values: they live as long as the store.
void prune(Tables& t) {
    // Remembers the answer per process, so one with many holds is looked up once.
    std::map<std::pair<int32_t, uint64_t>, bool> alive;
    for (uint32_t i = 0; i < kHolds; ++i) {
        HoldSlot& h = t.holds[i];
        if (!h.object)
            continue;
        auto key = std::make_pair(h.pid, h.startTime);
        auto it = alive.find(key);
        if (it == alive.end())
            it = alive.emplace(key, ProcessId{h.pid, h.startTime}.isAlive()).first;
        if (!it->second)
            endHold(t, i);
    }
    // endHold has already removed the traps of ended holds; what is left to find are closed
    // windows of living processes.
    for (auto& trap : t.traps)
        if (trap.hold && !IsWindow(trap.window))
            trap = TrapSlot{};
}

// A slot for a new object: a free one, else the oldest that nobody holds
// (its value is the one least likely to be asked for again); kObjects when
// every object is held.
uint32_t slotForNewObject(Tables& t) {
    // No operation frees an object slot, so once all 512 have been used a new name can only take
    // over one without holds. Such a slot has no traps either, as traps belong to holds.
    bool held[kObjects] = {};
    for (const auto& h : t.holds)
        if (h.object && h.object <= kObjects)
            held[h.object - 1] = true;
    uint32_t oldest = kObjects;
    for (uint32_t i = 0; i < kObjects; ++i) {
        if (!t.objects[i].serial)
            return i;
        if (!held[i] && (oldest == kObjects || t.objects[i].serial < t.objects[oldest].serial))
            oldest = i;
    }
    return oldest;
}

// The hold index of a live handle of this process.
bool findHold(const Tables& t, DWORD handle, uint32_t* index) {
    const uint32_t slot = handle & 0xFFFF;
    if (slot == 0 || slot > kHolds)
        return false;
    const HoldSlot& h = t.holds[slot - 1];
    // The range check matters because callers index the object table with h.object - 1.
    if (!h.object || h.object > kObjects || h.gen != (handle >> 16))
        return false;
    const ProcessId me = ProcessId::self();
    if (h.pid != me.pid || h.startTime != me.startTime)
        return false;
    *index = slot - 1;
    return true;
}

// Runs `work(tables, hold)` under the area's lock for a caller's handle: -5
// when the lock cannot be had, -1 for a handle that names no current hold.
template <class Work>
LONG withHold(SharedSegment& segment, DWORD handle, Work&& work) {
    auto guard = segment.lock();
    if (!guard.locked())
        return -5;
    // Dereferenced without a check because open() refuses a segment for which tablesOf gives null.
    Tables& t = *tablesOf(segment);
    uint32_t hold;
    if (!findHold(t, handle, &hold))
        return -1;
    return work(t, hold);
}

}  // namespace

ObjectStore::ObjectStore(std::unique_ptr<SharedSegment> segment) : segment_(std::move(segment)) {}

std::unique_ptr<ObjectStore> ObjectStore::open() {
    std::string error;
    auto segment = SharedSegment::open(
        kSegmentKind, kSegmentName, sizeof(Tables),
        [](std::span<std::byte> payload) {
            auto* t = reinterpret_cast<Tables*>(payload.data());
            // Generations and serials start at 1, since a serial of 0 marks a free object. The
            // magic is written last, after the fields it vouches for.
            for (auto& h : t->holds)
                h.gen = 1;
            t->nextSerial = 1;
            t->version = kVersion;
            t->magic = kMagic;
        },
        &error);
    if (!segment) {
        qCWarning(lcObj) << "cannot open the shared objects:" << error.c_str();
        return nullptr;
    }
    if (!tablesOf(*segment)) {
        qCWarning(lcObj) << "the shared objects are of another layout";
        return nullptr;
    }
    return std::unique_ptr<ObjectStore>(new ObjectStore(std::move(segment)));
}

DWORD ObjectStore::registerObject(const std::string& name, DWORD deviceId) {
    auto guard = segment_->lock();
    if (!guard.locked())
        return 0;
    Tables& t = *tablesOf(*segment_);
    // Runs before the search, so that slots left by ended processes count as free.
    prune(t);
    uint32_t object = kObjects;
    for (uint32_t i = 0; i < kObjects; ++i) {
        const ObjectSlot& o = t.objects[i];
        if (o.serial && o.deviceId == static_cast<int32_t>(deviceId) && name == o.name) {
            object = i;
            break;
        }
    }
    // Looked for only when the name is new. Both slots are found before anything is written, so a
    // full table leaves the objects and holds as they were.
    const uint32_t freeObject = object == kObjects ? slotForNewObject(t) : kObjects;
    uint32_t hold = kHolds;
    for (uint32_t n = 0; n < kHolds; ++n) {
        // Starts after the slot last given out, not at 0, so a slot just freed is not reused at
        // once and its generation wraps later.
        const uint32_t i = (t.holdCursor + n) % kHolds;
        if (!t.holds[i].object) {
            hold = i;
            break;
        }
    }
    if (hold == kHolds || (object == kObjects && freeObject == kObjects)) {
        qCWarning(lcObj) << "no room for another shared object hold of" << name.c_str();
        return 0;
    }
    if (object == kObjects) {
        object = freeObject;
        ObjectSlot& o = t.objects[object];
        // Clears the value and name of an object whose slot is taken over. The zeroed bytes also
        // end the copied name, which must be at most 63 bytes long; the caller checks that.
        o = ObjectSlot{};
        std::memcpy(o.name, name.data(), name.size());
        o.deviceId = static_cast<int32_t>(deviceId);
        // After 2^32 - 1 the counter wraps to 0, which would mark the new object as free.
        if (t.nextSerial == 0)
            t.nextSerial = 1;
        o.serial = t.nextSerial++;
    }
    const ProcessId me = ProcessId::self();
    HoldSlot& h = t.holds[hold];
    // Fields are set one by one to keep h.gen, which handleOf puts into the new handle.
    h.pid = me.pid;
    h.startTime = me.startTime;
    h.object = object + 1;
    t.holdCursor = (hold + 1) % kHolds;
    return handleOf(t, hold);
}

LONG ObjectStore::unregisterObject(DWORD handle) {
    return withHold(*segment_, handle, [&](Tables& t, uint32_t hold) -> LONG {
        endHold(t, hold);
        prune(t);
        return 0;
    });
}

LONG ObjectStore::getValue(DWORD handle, LONG* value) {
    return withHold(*segment_, handle, [&](Tables& t, uint32_t hold) -> LONG {
        *value = t.objects[t.holds[hold].object - 1].value;
        return 0;
    });
}

LONG ObjectStore::setValue(DWORD handle, LONG value, std::vector<Notice>* notices) {
    return withHold(*segment_, handle, [&](Tables& t, uint32_t hold) -> LONG {
        // Pruning first keeps notices from going to closed windows. The writer's own process is
        // alive, so its hold index stays valid.
        prune(t);
        const uint32_t object = t.holds[hold].object;
        t.objects[object - 1].value = value;
        for (const auto& trap : t.traps) {
            if (!trap.hold || t.holds[trap.hold - 1].object != object)
                continue;
            // Carries the handle of the trap's owner, not the writer's. Two holds on one object
            // that trap the same message each get a notice.
            notices->push_back({trap.window, trap.message, handleOf(t, trap.hold - 1)});
        }
        return 0;
    });
}

LONG ObjectStore::addTrap(DWORD handle, HWND window, UINT message) {
    return withHold(*segment_, handle, [&](Tables& t, uint32_t hold) -> LONG {
        TrapSlot* free = nullptr;
        // Searches the whole table even after a free slot turns up, because the same trap may sit
        // further on and must not be stored twice.
        for (auto& trap : t.traps) {
            if (trap.hold == hold + 1 && trap.window == window && trap.message == message)
                return 0;
            if (!trap.hold && !free)
                free = &trap;
        }
        if (!free) {
            // Only a full table is worth pruning here; traps of closed windows or ended processes
            // may then make room.
            prune(t);
            for (auto& trap : t.traps)
                if (!trap.hold) {
                    free = &trap;
                    break;
                }
        }
        if (!free)
            return -4;
        *free = TrapSlot{hold + 1, window, message, 0};
        return 0;
    });
}

LONG ObjectStore::clearTraps(DWORD handle) {
    return withHold(*segment_, handle, [&](Tables& t, uint32_t hold) -> LONG {
        // The hold itself stays, so the handle can still be used.
        for (auto& trap : t.traps)
            if (trap.hold == hold + 1)
                trap = TrapSlot{};
        return 0;
    });
}

LONG ObjectStore::refs(DWORD handle) {
    return withHold(*segment_, handle, [&](Tables& t, uint32_t hold) -> LONG {
        prune(t);
        const uint32_t object = t.holds[hold].object;
        // Counts the caller's own hold too, so the result is at least 1.
        LONG count = 0;
        for (const auto& h : t.holds)
            if (h.object == object)
                ++count;
        return count;
    });
}

std::vector<ObjectInfo> ObjectStore::list() {
    std::vector<std::pair<uint32_t, ObjectInfo>> found;
    {
        auto guard = segment_->lock();
        if (!guard.locked())
            return {};
        Tables& t = *tablesOf(*segment_);
        prune(t);
        for (uint32_t i = 0; i < kObjects; ++i) {
            const ObjectSlot& o = t.objects[i];
            if (!o.serial)
                continue;
            ObjectInfo info;
            // The length is bounded by the field, so a name without a terminating zero cannot be
            // read past its end.
            info.name = std::string(o.name, strnlen(o.name, sizeof o.name));
            info.deviceId = static_cast<DWORD>(o.deviceId);
            info.value = o.value;
            for (uint32_t h = 0; h < kHolds; ++h) {
                if (t.holds[h].object != i + 1)
                    continue;
                ++info.holds;
                for (const auto& trap : t.traps)
                    if (trap.hold == h + 1)
                        ++info.traps;
            }
            found.emplace_back(o.serial, std::move(info));
        }
    }
    // Slots are reused, so table order is not the order of making; the serials give that. Sorting
    // works on copies after the lock is released.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<ObjectInfo> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

}  // namespace pelx::obj
