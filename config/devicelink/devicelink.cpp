// The product's side of the device library's link: its device records,
// default device, ini file and name, read from the product configuration
// whenever the library asks. Linked into each deliverable that uses the
// device library; set up when the deliverable (or its library) is loaded.

#include "pelx/config/devicelink.h"
#include "pelx/config/firstrun.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/vdi/productlink.h"

namespace pelx::config {
namespace {

std::string deviceValue(DWORD id, const std::string& name) {
    char buf[1024] = {};
    if (GetDeviceValue(id, name.c_str(), buf, sizeof buf) != ERROR_SUCCESS)
        return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

bool setDeviceValue(DWORD id, const std::string& name, const std::string& value) {
    std::string copy = value;
    return GetDeviceValue(id, name.c_str(), copy.data(), 0) == ERROR_SUCCESS;
}

// A device's copies go to the queue its record names ("Printer"), else to
// the queue whose driver is the record's ("PrinterDriver") or the product's
// ("PrtDrvName").
std::string devicePrinter(DWORD id) {
    if (std::string queue = deviceValue(id, "Printer"); !queue.empty())
        return queue;
    std::string driver = deviceValue(id, "PrinterDriver");
    if (driver.empty()) {
        LoadGlobalStrings(GetConfigModule());
        char buf[256] = {};
        if (GetGlobalString("PrtDrvName", buf, sizeof buf) > 0)
            driver = buf;
    }
    char name[256] = {};
    if (driver.empty() || FindPrinterByDriver(driver.c_str(), name, sizeof name) <= 0)
        return {};
    name[sizeof name - 1] = '\0';
    return name;
}

int collect(const char*, HKEY, DWORD id, WORD, LONG portId, const char*, WORD, LONG, const char*,
            void* user) {
    static_cast<std::vector<std::pair<DWORD, LONG>>*>(user)->emplace_back(id, portId);
    return 1;
}

std::vector<std::pair<DWORD, LONG>> devices() {
    std::vector<std::pair<DWORD, LONG>> out;
    EnumDevices(&collect, &out);
    return out;
}

std::string productIniPath() {
    char buf[1024] = {};
    if (GetRegStringExpanded(REGSEC_ENV, 0, "ProdIniFile", buf, sizeof buf, INI_FLAGS_EXPANDED) <=
        0)
        return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

std::string productName() {
    LoadGlobalStrings(GetConfigModule());
    char buf[128] = {};
    if (GetGlobalString("ProdFullName", buf, sizeof buf) > 0)
        return buf;
    return {};
}

}  // namespace

vdi::ProductLink deviceLibraryLink() {
    vdi::ProductLink l;
    l.productName = &productName;
    l.simulatedDeviceId = kSimulatedDeviceID;
    l.defaultDeviceId = [] { return GetDefaultDeviceID(); };
    l.setDefaultDeviceId = [](DWORD id) { return SetDefaultDeviceID(id) == ERROR_SUCCESS; };
    l.deviceValue = &deviceValue;
    l.setDeviceValue = &setDeviceValue;
    l.devicePort = [](DWORD id) { return GetDevicePortID(id); };
    l.devicePrinter = &devicePrinter;
    l.devices = &devices;
    l.productIniPath = &productIniPath;
    return l;
}

namespace {

// Handed in as the deliverable is loaded, before any of its code runs.
const bool g_linked = [] {
    vdi::setProductLink(deviceLibraryLink());
    return true;
}();

}  // namespace
}  // namespace pelx::config
