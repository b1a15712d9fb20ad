/*
 * Keeps the state of each device in a JSON file shared between processes, and works out the object
 * values derived from it. An update locks the file, loads the state, drops holds of ended
 * programs, lets the caller change it, queues the differences for registered listeners and saves;
 * only then are their windows messaged. Reads take no lock and rely on the file being replaced as
 * a whole; a cache within the process spares decoding while the file's stamp is unchanged. The
 * state is coded in three parts that share one JSON root, so their key names must differ.
 */
#include "devicestate.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <mutex>
#include <system_error>

#include "internal.h"
#include "pelvdi03.h"
#include "pelx/atomicfile.h"
#include "pelx/filelock.h"
#include "pelx/processid.h"
#include "pelx/sessiondir.h"
#include "pelx/win/winapi.h"

namespace fs = std::filesystem;

namespace pelx::vdi {

// Uses the wall clock because the values are stored and compared by other processes. Setting the
// system time therefore shifts a stored busy time.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The start time goes with the process ID because the system reuses IDs; together they tell this
// process from a later one with the same number.
Holder Holder::self(DWORD client, DWORD session) {
    const ProcessId me = ProcessId::self();
    return Holder{me.pid, me.startTime, client, session, nowMs()};
}

// Client and session are not compared, so a hold by another client in the same process counts as
// own.
bool Holder::isSelf() const {
    const ProcessId me = ProcessId::self();
    return pid == me.pid && startTime == me.startTime;
}

bool Holder::alive() const {
    return ProcessId{pid, startTime}.isAlive();
}

// Both ends belong to a range: 100 to 199 covers 100 and 199. A registration without ranges covers
// nothing.
bool DoxRegistration::covers(DWORD object) const {
    for (const auto& [a, b] : ranges)
        if (object >= a && object <= b)
            return true;
    return false;
}

// Feeding is a bit added to empty or loaded, so an empty feeder can report feeding while the
// scanner is held.
BYTE feederStatus(const PhysicalState& m, const Registrations& u) {
    BYTE v = m.feeder.empty() ? VDI_FEEDER_EMPTY : VDI_FEEDER_LOADED;
    if (u.scanner)
        v |= VDI_FEEDER_FEEDING;
    return v;
}

// The two causes are separate bits and can be set together. The first disappears by the clock
// alone, the second when the scanner hold is removed.
DWORD busyState(const PhysicalState& m, const Registrations& u) {
    DWORD v = 0;
    if (m.faults.busyUntilMs > nowMs())
        v |= VDI_BUSY_DEVICE;
    if (u.scanner)
        v |= VDI_BUSY_SCANNING;
    return v;
}

// Frees what programs left behind when they ended without letting go. It changes only the copy in
// memory; update() has to save it.
void Registrations::dropEnded() {
    auto dead = [](const std::optional<Holder>& h) { return h && !h->alive(); };
    if (dead(scanner))
        scanner.reset();
    if (dead(copyTask))
        copyTask.reset();
    if (dead(copyUi))
        copyUi.reset();
    // A registration also goes when its window no longer exists, even if the program still runs.
    // One without a window depends on its holder alone.
    std::erase_if(dox, [](const DoxRegistration& d) {
        return !d.holder.alive() || (d.window && !IsWindow(d.window));
    });
}

// The first four objects are worked out from the state on each call and come before the lookup, so
// a stored entry cannot override them. The others give their stored value, or the catalogue
// default if none is stored.
Bytes objectValue(const DeviceState& s, const ObjectSpec& spec) {
    if (spec.number == VDI_OBJ_FEEDER_STATUS)
        return numberBytes(feederStatus(s), spec.size);
    if (spec.number == VDI_OBJ_BUSY_STATE)
        return numberBytes(static_cast<LONG>(busyState(s)), spec.size);
    if (spec.number == VDI_OBJ_COPY_TASK)
        return numberBytes(s.copyTask ? 1 : 0, spec.size);
    if (spec.number == VDI_OBJ_COPY_UI)
        return numberBytes(s.copyUi ? 1 : 0, spec.size);
    if (auto it = s.objects.find(spec.number); it != s.objects.end())
        return it->second;
    return spec.defaults;
}

// Serves as the state of a device without a file and as the base for decoding, so that entries
// missing from a file keep their defaults. Computed objects are left out because objectValue()
// never looks them up.
DeviceState freshState() {
    DeviceState s;
    for (const auto& spec : objectCatalogue())
        if (!spec.computed)
            s.objects[spec.number] = spec.defaults;
    for (const auto& p : parameterCatalogue())
        s.parameters[p.number] = p.defaultValue;
    return s;
}

// ---- File form ------------------------------------------------------------------

namespace {

QString hex(const Bytes& b) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()))
            .toHex());
}

// fromHex() skips characters that are not hex digits, so the length is compared afterwards: "zz1f"
// gives one byte, and 1 * 2 is not 4. The output is written only on success.
bool unhex(const QJsonValue& v, Bytes* out) {
    if (!v.isString())
        return false;
    const QByteArray text = v.toString().toLatin1();
    if (text.size() % 2)
        return false;
    const QByteArray raw = QByteArray::fromHex(text);
    if (raw.size() * 2 != text.size())
        return false;
    out->assign(raw.begin(), raw.end());
    return true;
}

// The start time is written as text because an unsigned 64-bit value can exceed what a JSON number
// holds exactly.
QJsonObject holderJson(const Holder& h) {
    return QJsonObject{{"pid", h.pid},
                       {"start", QString::number(h.startTime)},
                       {"client", static_cast<qint64>(h.client)},
                       {"session", static_cast<qint64>(h.session)},
                       {"since", static_cast<qint64>(h.sinceMs)}};
}

// Missing fields read as 0, and holderOf() does not reject them.
Holder holderOf(const QJsonObject& o) {
    Holder h;
    h.pid = o["pid"].toInt();
    h.startTime = o["start"].toString().toULongLong();
    h.client = static_cast<DWORD>(o["client"].toInteger());
    h.session = static_cast<DWORD>(o["session"].toInteger());
    h.sinceMs = o["since"].toInteger();
    return h;
}

// No holder is written as JSON null, which optionalHolderOf() turns back into none because it is
// not an object.
QJsonValue optionalHolder(const std::optional<Holder>& h) {
    return h ? QJsonValue(holderJson(*h)) : QJsonValue();
}

std::optional<Holder> optionalHolderOf(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    return holderOf(v.toObject());
}

// JSON keys are text, so number 12 becomes "12"; decodeData() converts it back.
template <typename Map>
QJsonObject numberMap(const Map& m) {
    QJsonObject o;
    for (const auto& [k, v] : m)
        o[QString::number(k)] = static_cast<qint64>(v);
    return o;
}

}  // namespace

namespace {

// Object values are raw bytes and need not be valid text, so they are stored as hex. Keys and
// formats must stay in step with decodeData().
void encodeData(const DeviceData& s, QJsonObject& root) {
    QJsonObject objects;
    for (const auto& [n, v] : s.objects)
        objects[QString::number(n)] = hex(v);
    root["objects"] = objects;
    root["parameters"] = numberMap(s.parameters);
    root["counters"] = numberMap(s.counters);
    QJsonArray fax;
    for (const auto& j : s.faxQueue)
        fax.append(QJsonObject{{"id", static_cast<qint64>(j.id)},
                               {"file", QString::fromStdString(j.file)},
                               {"state", QString::fromStdString(j.state)},
                               {"pages", j.pages},
                               {"status", static_cast<qint64>(j.status)},
                               {"time", static_cast<qint64>(j.timeMs)}});
    root["faxQueue"] = fax;
    root["autoPrompt"] = s.autoPrompt;
    root["nextJob"] = static_cast<qint64>(s.nextJob);
}

// The feeder keeps its order in the array. Only paths are stored here; the page files lie outside
// the state file.
void encodePhysical(const PhysicalState& s, QJsonObject& root) {
    root["online"] = s.online;
    root["connected"] = s.connected;
    QJsonArray feeder;
    for (const auto& f : s.feeder)
        feeder.append(QJsonObject{{"file", QString::fromStdString(f.file)},
                                  {"page", f.page},
                                  {"label", QString::fromStdString(f.label)}});
    root["feeder"] = feeder;
    QJsonArray copyPages;
    for (const auto& p : s.copyPages)
        copyPages.append(QString::fromStdString(p));
    root["copyPages"] = copyPages;
    root["faults"] = QJsonObject{{"busyUntil", static_cast<qint64>(s.faults.busyUntilMs)},
                                 {"uploadError", static_cast<qint64>(s.faults.uploadError)},
                                 {"cancel", s.faults.cancel}};
    root["pageMilliseconds"] = s.pageMilliseconds;
    root["pagesScanned"] = static_cast<qint64>(s.pagesScanned);
    root["pagesPrinted"] = static_cast<qint64>(s.pagesPrinted);
}

// Holders and registrations are saved along with the rest, which lets other processes see who uses
// the device and add to the queues of their listeners.
void encodeRegistrations(const Registrations& s, QJsonObject& root) {
    root["scanner"] = optionalHolder(s.scanner);
    root["copyTask"] = optionalHolder(s.copyTask);
    root["copyUi"] = optionalHolder(s.copyUi);
    QJsonArray dox;
    for (const auto& d : s.dox) {
        QJsonArray ranges;
        // Each range is an array of two numbers, such as [100, 199]; the decoder skips one of
        // another length.
        for (const auto& [a, b] : d.ranges)
            ranges.append(QJsonArray{static_cast<qint64>(a), static_cast<qint64>(b)});
        QJsonArray queue;
        for (const auto& c : d.queue)
            queue.append(
                QJsonObject{{"object", c.object}, {"type", c.type}, {"value", hex(c.value)}});
        dox.append(QJsonObject{{"holder", holderJson(d.holder)},
                               {"window", static_cast<qint64>(d.window)},
                               {"message", static_cast<qint64>(d.message)},
                               {"ranges", ranges},
                               {"queue", queue}});
    }
    root["dox"] = dox;
}

// Expects a state from freshState(): accepted entries replace the defaults, and rejected ones
// leave them in place. Fax jobs are appended, so the list must start empty.
void decodeData(const QJsonObject& root, DeviceData& s) {
    const QJsonObject objects = root["objects"].toObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        bool ok = false;
        const uint n = it.key().toUInt(&ok);
        const ObjectSpec* spec = ok ? findObject(n) : nullptr;
        Bytes v;
        // Unknown or damaged entries fall back to the default.
        if (!spec || spec->computed || !unhex(it.value(), &v))
            continue;
        // A number must have exactly the catalogue's size, while text may be shorter. With size 4,
        // three bytes are refused for a number but accepted for text.
        if (spec->type != VDI_TYPE_TEXT && v.size() != spec->size)
            continue;
        if (spec->type == VDI_TYPE_TEXT && v.size() > spec->size)
            continue;
        s.objects[spec->number] = v;
    }
    const QJsonObject params = root["parameters"].toObject();
    // Parameters not in the catalogue are dropped, and a value that is not a number becomes the
    // default.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (const ParameterSpec* p = findParameter(it.key().toUInt()))
            s.parameters[p->number] = static_cast<LONG>(it.value().toInteger(p->defaultValue));
    // Counters are not checked against a catalogue, so whatever numbers the file holds are kept.
    const QJsonObject counters = root["counters"].toObject();
    for (auto it = counters.begin(); it != counters.end(); ++it)
        s.counters[it.key().toUInt()] = static_cast<LONG>(it.value().toInteger());
    for (const auto& v : root["faxQueue"].toArray()) {
        const QJsonObject o = v.toObject();
        s.faxQueue.push_back(FaxJob{o["id"].toInteger(), o["file"].toString().toStdString(),
                                    o["state"].toString().toStdString(), o["pages"].toInt(),
                                    static_cast<LONG>(o["status"].toInteger()),
                                    o["time"].toInteger()});
    }
    s.autoPrompt = root["autoPrompt"].toBool();
    // Job numbers start at 1: a missing entry, 0 or a negative number all become 1.
    s.nextJob = std::max<int64_t>(1, root["nextJob"].toInteger(1));
}

// The fallbacks describe a usable device: on-line, connected and 800 ms a page. Lists are appended
// to, as in decodeData().
void decodePhysical(const QJsonObject& root, PhysicalState& s) {
    s.online = root["online"].toBool(true);
    s.connected = root["connected"].toBool(true);
    for (const auto& v : root["feeder"].toArray()) {
        const QJsonObject o = v.toObject();
        FeederSheet f{o["file"].toString().toStdString(), o["page"].toInt(1),
                      o["label"].toString().toStdString()};
        // A sheet without a file or with a page below 1 could not be fed, so it is left out and
        // the others stay.
        if (!f.file.empty() && f.page >= 1)
            s.feeder.push_back(f);
    }
    for (const auto& v : root["copyPages"].toArray())
        s.copyPages.push_back(v.toString().toStdString());
    const QJsonObject faults = root["faults"].toObject();
    s.faults.busyUntilMs = faults["busyUntil"].toInteger();
    s.faults.uploadError = static_cast<LONG>(faults["uploadError"].toInteger());
    s.faults.cancel = faults["cancel"].toBool();
    s.pageMilliseconds = root["pageMilliseconds"].toInt(800);
    s.pagesScanned = root["pagesScanned"].toInteger();
    s.pagesPrinted = root["pagesPrinted"].toInteger();
}

// Restores holders as written, without checking that they still run; dropEnded() does that during
// an update.
void decodeRegistrations(const QJsonObject& root, Registrations& s) {
    s.scanner = optionalHolderOf(root["scanner"]);
    s.copyTask = optionalHolderOf(root["copyTask"]);
    s.copyUi = optionalHolderOf(root["copyUi"]);
    for (const auto& v : root["dox"].toArray()) {
        const QJsonObject o = v.toObject();
        DoxRegistration d;
        d.holder = holderOf(o["holder"].toObject());
        d.window = static_cast<HWND>(o["window"].toInteger());
        d.message = static_cast<UINT>(o["message"].toInteger());
        for (const auto& r : o["ranges"].toArray()) {
            const QJsonArray a = r.toArray();
            if (a.size() == 2)
                d.ranges.emplace_back(static_cast<DWORD>(a[0].toInteger()),
                                      static_cast<DWORD>(a[1].toInteger()));
        }
        for (const auto& q : o["queue"].toArray()) {
            const QJsonObject c = q.toObject();
            ObjectChange change{
                static_cast<WORD>(c["object"].toInt()), static_cast<WORD>(c["type"].toInt()), {}};
            // A queued change with an unreadable value is dropped by itself; the registration and
            // its other changes remain.
            if (unhex(c["value"], &change.value))
                d.queue.push_back(std::move(change));
        }
        s.dox.push_back(std::move(d));
    }
}

}  // namespace

// decodeState() accepts only this version number, so a layout it could not read needs a new number
// on both sides.
std::string encodeState(const DeviceState& s) {
    QJsonObject root;
    root["version"] = 1;
    encodeData(s, root);
    encodePhysical(s, root);
    encodeRegistrations(s, root);
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

// Refuses the whole text only for broken JSON, a root that is not an object, or a version other
// than 1; a missing version reads as 0. Smaller damage falls back entry by entry. The output is
// assigned at the end, so a failure leaves it as it was.
bool decodeState(const std::string& text, DeviceState* out) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root["version"].toInt() != 1)
        return false;
    DeviceState s = freshState();
    decodeData(root, s);
    decodePhysical(root, s);
    decodeRegistrations(root, s);
    *out = std::move(s);
    return true;
}

// ---- The store ----------------------------------------------------------------------

namespace {

// A decoded state with the stamp of the file it came from. The map's key is the file path, and
// g_cacheMutex guards the map.
struct CacheEntry {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    DeviceState state;
};

std::mutex g_cacheMutex;
std::map<std::string, CacheEntry> g_cache;

// Size alone would miss a change of equal length, such as a page time going from 800 to 900, so
// device, inode and the time down to nanoseconds must match too.
bool sameFile(const struct stat& st, const CacheEntry& e) {
    return st.st_dev == e.dev && st.st_ino == e.ino && st.st_size == e.size &&
           st.st_mtim.tv_sec == e.mtime.tv_sec && st.st_mtim.tv_nsec == e.mtime.tv_nsec;
}

// A missing file is a new device and no error, while any other failure to look at it is one. The
// state is copied out, so callers can change theirs without touching the cache.
LONG loadFile(const fs::path& file, DeviceState* out) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return VDI_E_STATE_IO;
        *out = freshState();
        return VDI_OK;
    }
    {
        // The mutex covers just the lookup; reading and decoding run without it, so other threads
        // need not wait for them.
        std::lock_guard lk(g_cacheMutex);
        auto it = g_cache.find(file.string());
        if (it != g_cache.end() && sameFile(st, it->second)) {
            *out = it->second.state;
            return VDI_OK;
        }
    }
    std::string text;
    std::string error;
    if (!readWholeFile(file, &text, &error)) {
        qCWarning(lcVdi) << "cannot read the device state:" << error.c_str();
        return VDI_E_STATE_IO;
    }
    DeviceState s;
    // A damaged file is reported and not replaced by a fresh state. update() stops on this error
    // too, so the file stays on disk as it is.
    if (!decodeState(text, &s)) {
        qCWarning(lcVdi) << "the device state file is damaged:" << file.c_str();
        return VDI_E_STATE_IO;
    }
    std::lock_guard lk(g_cacheMutex);
    // The stamp was taken before the text was read. If the file was replaced in between, the entry
    // carries the old stamp, and the next call sees a mismatch and reads again.
    g_cache[file.string()] = CacheEntry{st.st_dev, st.st_ino, st.st_size, st.st_mtim, s};
    *out = std::move(s);
    return VDI_OK;
}

// Collected while the file is locked and sent after its release, hence a copy of the fields and
// not a reference to the registration.
struct Post {
    HWND window;
    UINT message;
    DWORD client;
};

// Compares each covered object with its value before the change and queues those that differ. If a
// value changes twice before the listener fetches it, one entry with the newer value remains, at
// the end of the queue.
void queueChanges(DeviceState& s, const std::map<WORD, Bytes>& before, std::vector<Post>* posts) {
    for (auto& reg : s.dox) {
        bool added = false;
        for (const auto& spec : objectCatalogue()) {
            if (!reg.covers(spec.number))
                continue;
            const Bytes now = objectValue(s, spec);
            auto it = before.find(spec.number);
            if (it != before.end() && it->second == now)
                continue;
            // The latest value of an object replaces one still waiting.
            std::erase_if(reg.queue,
                          [&](const ObjectChange& c) { return c.object == spec.number; });
            reg.queue.push_back(ObjectChange{spec.number, spec.type, now});
            // Limits what a listener that never fetches can pile up in the state file; the oldest
            // entries go first.
            while (reg.queue.size() > 256)
                reg.queue.pop_front();
            added = true;
        }
        // One message per registration and update, however many objects changed. Without a window
        // the changes just wait in the queue.
        if (added && reg.window)
            posts->push_back(Post{reg.window, reg.message, reg.holder.client});
    }
}

}  // namespace

StateStore::StateStore(DWORD deviceId) : deviceId_(deviceId) {}

// Each device has a folder of its own, so device 1 uses device/dev1 under the data root, and
// devices do not share a lock.
fs::path StateStore::folder() const {
    return pelx::dataRoot() / "device" / ("dev" + std::to_string(deviceId_));
}

fs::path StateStore::file() const {
    return folder() / "state.json";
}

// Takes no lock and does not drop ended holders, so the copy may name programs that no longer run.
LONG StateStore::read(DeviceState* out) const {
    return loadFile(file(), out);
}

// The change function decides whether to save: on false nothing is written or posted, not even the
// dropped holds, and the result is still VDI_OK. It runs with the file locked, so other processes
// wait for it.
LONG StateStore::update(const std::function<bool(DeviceState&)>& change) const {
    const fs::path path = file();
    // Made on the first change only: reads (every tick of an upload) touch no
    // folder, and a missing file reads as a new device.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string error;
    // Waits up to five seconds. The lock must be held from loading to saving, or two processes
    // could start from the same state and the later save would undo the earlier one.
    auto lock = FileLock::forFile(path, std::chrono::milliseconds(5000), &error);
    if (!lock) {
        qCWarning(lcVdi) << "cannot lock the device state:" << error.c_str();
        return VDI_E_STATE_IO;
    }
    DeviceState s;
    if (LONG r = loadFile(path, &s); r < 0)
        return r;

    // Holds of programs that ended are dropped: the device is usable again.
    s.dropEnded();

    // The values queueChanges() compares with, so they must be taken before change() touches the
    // state.
    std::map<WORD, Bytes> before;
    for (const auto& spec : objectCatalogue())
        before[spec.number] = objectValue(s, spec);
    if (!change(s))
        return VDI_OK;
    std::vector<Post> posts;
    // Comes before the save, so that the queue entries reach the file together with the change
    // they report.
    queueChanges(s, before, &posts);

    // On failure no message goes out, since a listener would find nothing new in the file.
    if (!writeFileAtomically(path, encodeState(s), &error)) {
        qCWarning(lcVdi) << "cannot save the device state:" << error.c_str();
        return VDI_E_STATE_IO;
    }
    // Released before posting, so a listener that reacts at once with an update of its own does
    // not have to wait for this lock.
    lock->release();
    // The last argument 0 tells of queued changes; DeviceControl::setConnected() posts 1 when
    // access ends.
    for (const Post& p : posts)
        PostMessage(p.window, p.message, p.client, 0);
    return VDI_OK;
}

}  // namespace pelx::vdi
