#include "devicerecord.h"

#include "pelx/config/firstrun.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"

namespace pelx::vdi {
namespace {

std::string deviceValue(DWORD id, const char* name) {
    char buf[1024] = {};
    if (GetDeviceValue(id, name, buf, sizeof buf) != ERROR_SUCCESS)
        return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

struct PortSearch {
    LONG port;
    std::optional<DWORD> found;
};

int onDevice(const char*, HKEY, DWORD id, WORD, LONG portId, const char*, WORD, LONG, const char*,
             void* user) {
    auto* s = static_cast<PortSearch*>(user);
    if (portId == s->port && !s->found)
        s->found = id;
    return 1;
}

}  // namespace

DWORD defaultDeviceId() {
    const DWORD id = GetDefaultDeviceID();
    return id ? id : pelx::config::kSimulatedDeviceID;
}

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
    if (model.empty() && id != def)
        return std::nullopt;
    if (!parseDeviceSpec(deviceValue(id, "Device"), &r.kind, &r.saneName)) {
        r.kind = DeviceKind::Simulated;  // an unreadable choice falls back to the simulation
        r.saneName.clear();
    }
    r.saneOptions = deviceValue(id, "SaneOptions");
    r.portId = model.empty() ? 0 : GetDevicePortID(id);
    r.iniFile = deviceValue(id, "DevIniFile");
    return r;
}

std::optional<DWORD> deviceOnPort(LONG portId) {
    PortSearch search{portId, std::nullopt};
    EnumDevices(&onDevice, &search);
    if (!search.found) {
        // Before the first run the simulated device stands alone on port 0.
        const auto def = deviceRecord(0);
        if (def && def->portId == portId)
            return def->id;
    }
    return search.found;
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
    if (GetDefaultDeviceID() == 0)
        SetDefaultDeviceID(id);
    std::string value = spec.empty() ? "sim" : spec;
    if (GetDeviceValue(id, "Device", value.data(), 0) != ERROR_SUCCESS) {
        if (error)
            *error = "cannot write the device record";
        return false;
    }
    return true;
}

bool setScannerOptions(DWORD id, const std::string& options, std::string* error) {
    if (id == 0)
        id = defaultDeviceId();
    std::string value = options;
    if (GetDeviceValue(id, "SaneOptions", value.data(), 0) != ERROR_SUCCESS) {
        if (error)
            *error = "cannot write the device record";
        return false;
    }
    return true;
}

std::string productIniPath() {
    char buf[1024] = {};
    if (GetRegStringExpanded(REGSEC_ENV, 0, "ProdIniFile", buf, sizeof buf, INI_FLAGS_EXPANDED) <=
        0)
        return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

}  // namespace pelx::vdi
