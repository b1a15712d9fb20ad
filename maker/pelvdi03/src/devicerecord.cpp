/*
 * Finds out what stands behind a device ID and writes that choice back, through callbacks the
 * product hands over in a ProductLink. Reads take the current link and fall back to empty text, 0
 * or a built-in default if the link or a callback is absent. Writes report failure instead, so
 * setProductLink() must come before them.
 */
#include "devicerecord.h"

#include <memory>
#include <mutex>

#include "pelx/vdi/productlink.h"

namespace pelx::vdi {
namespace {

std::mutex g_linkMutex;
std::shared_ptr<const ProductLink> g_link;

// Returns a shared copy so that callbacks run without the mutex held, and a link replaced
// meanwhile lives until its last user is done.
std::shared_ptr<const ProductLink> link() {
    std::lock_guard lk(g_linkMutex);
    return g_link;
}

std::string deviceValue(DWORD id, const char* name) {
    const auto l = link();
    return l && l->deviceValue ? l->deviceValue(id, name) : std::string();
}

bool writeDeviceValue(DWORD id, const char* name, const std::string& value, std::string* error) {
    const auto l = link();
    if (l && l->setDeviceValue && l->setDeviceValue(id, name, value))
        return true;
    if (error)
        *error = l ? "cannot write the device record" : "the product's device records are unknown";
    return false;
}

}  // namespace

void setProductLink(ProductLink l) {
    auto shared = std::make_shared<const ProductLink>(std::move(l));
    std::lock_guard lk(g_linkMutex);
    g_link = std::move(shared);
}

std::string productName() {
    const auto l = link();
    std::string name = l && l->productName ? l->productName() : std::string();
    return name.empty() ? "Multifunction device" : name;
}

// Takes the product's choice unless it is 0, then the link's simulated device, and 1 if there is
// no link.
DWORD defaultDeviceId() {
    const auto l = link();
    const DWORD id = l && l->defaultDeviceId ? l->defaultDeviceId() : 0;
    return id ? id : (l ? l->simulatedDeviceId : 1);
}

// Empty text counts as "sim". "sane:test" gives the name "test", while "sane:" alone is refused
// for lack of a name. On false the outputs are untouched.
bool parseDeviceSpec(const std::string& spec, DeviceKind* kind, std::string* saneName) {
    if (spec.empty() || spec == "sim") {
        *kind = DeviceKind::Simulated;
        saneName->clear();
        return true;
    }
    if (spec.rfind("sane:", 0) == 0 && spec.size() > 5) {
        *kind = DeviceKind::Sane;
        *saneName = spec.substr(5);
        return true;
    }
    return false;
}

std::optional<DeviceRecord> deviceRecord(DWORD id) {
    const DWORD def = defaultDeviceId();
    if (id == 0)
        id = def;
    DeviceRecord r;
    r.id = id;
    const std::string model = deviceValue(id, "Model");
    // The model value decides whether a device exists, but the default device gets a record even
    // without one.
    if (model.empty() && id != def)
        return std::nullopt;
    if (!parseDeviceSpec(deviceValue(id, "Device"), &r.kind, &r.saneName)) {
        r.kind = DeviceKind::Simulated;  // an unreadable choice falls back to the simulation
        r.saneName.clear();
    }
    r.saneOptions = deviceValue(id, "SaneOptions");
    const auto l = link();
    // Without a model the port is 0, whatever the link would say; deviceOnPort() relies on this
    // for its fallback.
    r.portId = model.empty() || !l || !l->devicePort ? 0 : l->devicePort(id);
    r.iniFile = deviceValue(id, "DevIniFile");
    if (l && l->devicePrinter)
        r.printer = l->devicePrinter(id);
    return r;
}

// If several devices share the port, the first one listed wins.
std::optional<DWORD> deviceOnPort(LONG portId) {
    std::optional<DWORD> found;
    if (const auto l = link(); l && l->devices)
        for (const auto& [id, port] : l->devices())
            if (port == portId && !found)
                found = id;
    if (!found) {
        // Before the first run the simulated device stands alone on port 0.
        const auto def = deviceRecord(0);
        if (def && def->portId == portId)
            return def->id;
    }
    return found;
}

bool setDeviceSpec(DWORD id, const std::string& spec, std::string* error) {
    DeviceKind kind;
    std::string name;
    if (!parseDeviceSpec(spec, &kind, &name)) {
        if (error)
            *error = "a device is \"sim\" or \"sane:NAME\", not \"" + spec + "\"";
        return false;
    }
    if (id == 0)
        id = defaultDeviceId();
    // If no default has been chosen yet, the device being set up becomes it. This comes before the
    // write and stays even if the write fails.
    if (const auto l = link();
        l && l->defaultDeviceId && l->setDefaultDeviceId && l->defaultDeviceId() == 0)
        l->setDefaultDeviceId(id);
    return writeDeviceValue(id, "Device", spec.empty() ? "sim" : spec, error);
}

// The text is stored unchecked; an empty one replaces earlier options.
bool setScannerOptions(DWORD id, const std::string& options, std::string* error) {
    if (id == 0)
        id = defaultDeviceId();
    return writeDeviceValue(id, "SaneOptions", options, error);
}

std::string productIniPath() {
    const auto l = link();
    return l && l->productIniPath ? l->productIniPath() : std::string();
}

}  // namespace pelx::vdi
