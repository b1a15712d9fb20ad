#pragma once
// The device's state as kept in its file under the data root: objects,
// parameters, counters, the feeder, the fax queue, on-line state, faults and
// who uses the scanner. Shared by every program of the session: read freely
// (the file is replaced atomically), changed only inside StateStore::update
// under the file's lock.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "objects.h"
#include "pelx/wintypes.h"

namespace pelx::vdi {

struct FeederSheet {
    std::string file;   // the copy kept by the device
    int32_t page = 1;   // page of that file
    std::string label;  // what the user loaded ("letter.png")
};

struct ObjectChange {
    WORD object = 0;
    WORD type = 0;
    Bytes value;
};

// A program's hold on something of the device, recognisable after its end.
struct Holder {
    int32_t pid = 0;
    uint64_t startTime = 0;
    DWORD client = 0;
    DWORD session = 0;
    int64_t sinceMs = 0;
    static Holder self(DWORD client, DWORD session);
    bool isSelf() const;
    bool alive() const;
};

struct DoxRegistration {
    Holder holder;
    HWND window = 0;
    UINT message = 0;
    std::vector<std::pair<DWORD, DWORD>> ranges;
    std::deque<ObjectChange> queue;
    bool covers(DWORD object) const;
};

struct FaxJob {
    int64_t id = 0;
    std::string file;
    std::string state;  // "queued", "scanning", "done", "failed"
    int32_t pages = 0;
    LONG status = 0;
    int64_t timeMs = 0;
};

struct Faults {
    int64_t busyUntilMs = 0;  // object 158 reads VDI_BUSY_DEVICE until then
    LONG uploadError = 0;     // uploads end with this status
    bool cancel = false;      // uploads are stopped at the device
};

// The device as a machine: its cable and on-line switch, the paper in its
// feeder and memory, how fast it is, what it counted, and the faults
// injected for tests. Only the simulated device has all of it.
struct PhysicalState {
    bool online = true;
    bool connected = true;
    std::vector<FeederSheet> feeder;
    std::vector<std::string> copyPages;  // pages a copy upload left in the device's memory
    Faults faults;
    int32_t pageMilliseconds = 800;  // how long the simulated device takes for a page
    int64_t pagesScanned = 0;
    int64_t pagesPrinted = 0;
};

// Who uses what of the device, across the programs of the session: the
// scanner, the copy task and dialog, and the windows watching objects.
// Holds of programs that ended are dropped on the next change.
struct Registrations {
    std::optional<Holder> scanner;  // the upload or copy that uses the scanner
    std::optional<Holder> copyTask;
    std::optional<Holder> copyUi;
    std::vector<DoxRegistration> dox;
    void dropEnded();
};

// What the device stores for its users: objects, parameters, counters and
// the fax queue.
struct DeviceData {
    std::map<WORD, Bytes> objects;  // stored objects (computed ones are not)
    std::map<DWORD, LONG> parameters;
    std::map<DWORD, LONG> counters;
    std::vector<FaxJob> faxQueue;
    bool autoPrompt = false;
    int64_t nextJob = 1;
};

// All of it, as kept in one file.
struct DeviceState : DeviceData, PhysicalState, Registrations {};

int64_t nowMs();

// The value of an object in this state, computed ones included.
Bytes objectValue(const DeviceState& state, const ObjectSpec& spec);
// The feeder status byte and busy word the device shows.
BYTE feederStatus(const PhysicalState& machine, const Registrations& uses);
DWORD busyState(const PhysicalState& machine, const Registrations& uses);
inline BYTE feederStatus(const DeviceState& s) {
    return feederStatus(s, s);
}
inline DWORD busyState(const DeviceState& s) {
    return busyState(s, s);
}

class StateStore {
public:
    explicit StateStore(DWORD deviceId);

    DWORD deviceId() const { return deviceId_; }
    // The device's folder under the data root. Not created here: the first
    // change of the state makes it, and whoever writes a file under it
    // makes the sub-folder it writes into.
    std::filesystem::path folder() const;
    std::filesystem::path file() const;

    // The current state (a new device's state when there is no file yet).
    // VDI_E_STATE_IO when the file cannot be read or makes no sense.
    LONG read(DeviceState* out) const;
    // Runs `change` on the current state under the lock and saves the result
    // when it returns true. Holders of ended programs are dropped first; the
    // windows registered for changed objects are told after the save.
    LONG update(const std::function<bool(DeviceState&)>& change) const;

private:
    DWORD deviceId_;
};

// The state of a device nobody has used yet.
DeviceState freshState();

// The file form (JSON), for the store and its tests.
std::string encodeState(const DeviceState& state);
bool decodeState(const std::string& text, DeviceState* out);

}  // namespace pelx::vdi
