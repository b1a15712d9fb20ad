// Device records, the default device, models and ports.

#include <cstring>
#include <string>

#include "names.h"
#include "pelx/config/regconfig.h"
#include "regmutex.h"
#include "state.h"
#include "textops.h"

namespace pelx::config {
namespace {

// Owns one registry key for a scope, so the early returns below need no cleanup of their own. A
// null key is skipped. Keep one closer per handle: a copy would close the same key a second time.
struct KeyCloser {
    HKEY key;
    ~KeyCloser() {
        if (key)
            RegCloseKey(key);
    }
};

// A missing value, a failed read and an empty value all come back as an empty string, so callers
// cannot tell them apart. The buffer has one byte more than maxLen for the terminator.
std::string readValue(HKEY key, const char* name, size_t maxLen) {
    std::string buf(maxLen + 1, '\0');
    DWORD size = static_cast<DWORD>(buf.size());
    if (GetSimpleRegString(key, name, buf.data(), &size) != ERROR_SUCCESS || size == 0)
        return {};
    // The buffer was created full of zeros. Without this cut the string would keep its padding,
    // and tests with empty() would fail on a blank value.
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

struct DeviceRecord {
    std::string model, derivative, firmware, port, country;
};

// The initialisers follow the member order of DeviceRecord, so a change of order there must be
// repeated here. Numbers stay as text until callWithRecord parses them.
DeviceRecord readRecord(HKEY key) {
    return {readValue(key, "Model", 50), readValue(key, "Derivative", 10),
            readValue(key, "FWRev", 50), readValue(key, "PortID", 80),
            readValue(key, "CountryCode", 80)};
}

// The strings handed to proc belong to the record, and the key is closed by the caller afterwards,
// so proc must not keep any of them. The stored derivative is decoded with the device id, the
// reverse of what SetDeviceRecord writes.
int callWithRecord(const DeviceRecord& r, HKEY key, DWORD id, DeviceEnumProc proc, void* user) {
    const WORD derivative = decodeDerivative(parseNumberText(r.derivative), id);
    // -1 keeps a missing PortID apart from a stored port "0".
    const LONG port = r.port.empty() ? -1 : static_cast<LONG>(parseNumberText(r.port));
    const LONG country = static_cast<LONG>(parseNumberText(r.country));
    return proc(r.model.c_str(), key, id, modelIdOfName(r.model), port, r.model.c_str(), derivative,
                country, r.firmware.c_str(), user);
}

// The size passed for REG_SZ data includes the terminator, hence the + 1: "sim" is written as 4
// bytes.
bool setValue(HKEY key, const char* name, const std::string& text) {
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace
}  // namespace pelx::config

using namespace pelx::config;

// 0 means that no default is set, whether the key or the value is missing. GetDeviceRecord and
// installProduct rely on that.
DWORD GetDefaultDeviceID() {
    const HKEY key = openKeyPath(regSectionPath(REGSEC_DEVICE, 0, true));
    if (!key)
        return 0;
    KeyCloser closer{key};
    const std::string text = readValue(key, "DefDevID", 80);
    return text.empty() ? 0 : static_cast<DWORD>(parseNumberText(text));
}

// Returns a Win32 code, so success is ERROR_SUCCESS, which is zero. The closer is declared after
// the mutex hold and is therefore destroyed first: the key is closed while the mutex is still
// held.
LONG SetDefaultDeviceID(DWORD deviceID) {
    RegMutexHold hold;
    const HKEY key = openKeyPath(regSectionPath(REGSEC_DEVICE, 0, true));
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    KeyCloser closer{key};
    const std::string text = std::to_string(deviceID);
    return RegSetValueEx(key, "DefDevID", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
}

// Reads or writes, depending on size. A size of 0 stores the text in buf under valueName; any
// other size is the room in buf for a read.
LONG GetDeviceValue(DWORD deviceID, const char* valueName, char* buf, DWORD size) {
    if (!buf)
        return ERROR_INVALID_PARAMETER;
    RegMutexHold hold;
    const HKEY key = OpenRegSection(REGSEC_DEVICE, deviceID);
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    KeyCloser closer{key};
    // In this mode buf is input and must be terminated, since its length is taken with strlen.
    if (size == 0)
        return RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(buf),
                             static_cast<DWORD>(std::strlen(buf) + 1));
    DWORD n = size;
    return GetSimpleRegString(key, valueName, buf, &n);
}

// -1 covers both a failed read and an empty value. The buffer of 81 bytes holds the same 80
// characters that readRecord allows for PortID.
LONG GetDevicePortID(DWORD deviceID) {
    char buf[81];
    if (GetDeviceValue(deviceID, "PortID", buf, sizeof buf) != ERROR_SUCCESS || !buf[0])
        return -1;
    return ParseRegNumber(buf);
}

// A port that is not listed gives 0, the same result as a stored 0.
LONG GetPortValue(LONG portNumber) {
    char buf[81];
    if (GetRegString(REGSEC_PORTS, 0, std::to_string(portNumber).c_str(), buf, sizeof buf) <= 0)
        return 0;
    return ParseRegNumber(buf);
}

// The default model is the value named "0" in the models section. The name goes to nameBuf even
// when it is empty, and nameBuf may be null when only the id is wanted.
WORD GetDefaultModelID(char* nameBuf, int size) {
    char name[51];
    if (GetRegString(REGSEC_MODELS, 0, "0", name, sizeof name) <= 0)
        name[0] = '\0';
    if (nameBuf && size > 0)
        copyBounded(nameBuf, size, name);
    return name[0] ? modelIdOfName(name) : 0;
}

// A device without a readable model name counts as the default model.
WORD GetDeviceModelID(DWORD deviceID) {
    char model[51];
    if (GetDeviceValue(deviceID, "Model", model, sizeof model) == ERROR_SUCCESS && model[0])
        return modelIdOfName(model);
    return GetDefaultModelID();
}

// A number with no entry in the models section gets the product's base name instead of a failure.
int GetModelName(LONG modelNumber, char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    char name[51];
    if (GetRegString(REGSEC_MODELS, 0, std::to_string(modelNumber).c_str(), name, sizeof name) > 0)
        return copyBounded(buf, size, name);
    return copyBounded(buf, size, productBasePiece());
}

WORD EncodeDerivative(LONG derivative, DWORD deviceID) {
    return encodeDerivative(derivative, deviceID);
}
WORD DecodeDerivative(LONG stored, DWORD deviceID) {
    return decodeDerivative(stored, deviceID);
}

// Returns how many devices proc accepted; the one on which it returns 0 to stop is not counted.
// With three devices and a stop at the second the result is 1, where EnumModels would return 2.
// The registry mutex stays held while proc runs, so a slow callback holds up others that need it.
int EnumDevices(DeviceEnumProc proc, void* user) {
    if (!proc)
        return 0;
    RegMutexHold hold;
    const HKEY devices = OpenRegSection(REGSEC_DEVICES, 0);
    if (!devices)
        return 0;
    KeyCloser closer{devices};
    int count = 0;
    // The index is a position among the subkeys, so proc must not add or delete device keys during
    // the walk, or entries may be skipped or seen twice.
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD n = sizeof name;
        if (RegEnumKeyEx(devices, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const DWORD id = static_cast<DWORD>(parseNumberText(name));
        // Id 0 is reserved: GetDeviceRecord takes it as a request for the default device.
        if (id == 0)
            continue;
        HKEY key = nullptr;
        if (RegOpenKeyEx(devices, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            continue;
        // Declared inside the loop, so each device key is closed before the next is opened, also
        // on continue and break.
        KeyCloser keyCloser{key};
        const DeviceRecord record = readRecord(key);
        if (record.model.empty())
            continue;
        if (!callWithRecord(record, key, id, proc, user))
            break;
        ++count;
    }
    return count;
}

// Returns what proc returned, or 0 when proc is null or the section cannot be opened. Unlike
// EnumDevices, it also passes on a record whose model is empty.
int GetDeviceRecord(DWORD deviceID, DeviceEnumProc proc, void* user) {
    if (!proc)
        return 0;
    if (deviceID == 0)
        deviceID = GetDefaultDeviceID();
    RegMutexHold hold;
    const HKEY key = OpenRegSection(REGSEC_DEVICE, deviceID);
    if (!key)
        return 0;
    KeyCloser closer{key};
    return callWithRecord(readRecord(key), key, deviceID, proc, user);
}

// Counts the entry on which proc stops the walk, because the count is raised before the call.
int EnumModels(ModelEnumProc proc, void* user) {
    if (!proc)
        return 0;
    const HKEY models = OpenRegSection(REGSEC_MODELS, 0);
    if (!models)
        return 0;
    KeyCloser closer{models};
    int visited = 0;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD n = sizeof name;
        if (RegEnumValue(models, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const long number = parseNumberText(name);
        // Only the low 16 bits decide. The entry "0" that holds the default model is skipped, and
        // so is 65536 (0x10000), while 65537 passes and reaches proc unmasked.
        if ((number & 0xFFFF) == 0)
            continue;
        const std::string product = readValue(models, name, 50);
        if (product.empty())
            continue;
        ++visited;
        if (!proc(models, static_cast<LONG>(number), product.c_str(), user))
            break;
    }
    return visited;
}

// Device 0 is refused because it means "the default" elsewhere. Values are written one after
// another, and a failure does not undo those already stored.
BOOL SetDeviceRecord(DWORD deviceID, const char* model, LONG derivative, const char* firmwareRev,
                     LONG portID, LONG countryCode) {
    if (!model || deviceID == 0)
        return FALSE;
    RegMutexHold hold;
    const HKEY key = openKeyPath(regSectionPath(REGSEC_DEVICE, deviceID, true));
    if (!key)
        return FALSE;
    KeyCloser closer{key};
    // The && chain stops at the first failed write. Model and FWRev are cut to the 50 characters
    // that readRecord reads back, and a null firmwareRev is stored as empty text.
    const bool ok =
        setValue(key, "Model", std::string(model).substr(0, 50)) &&
        setValue(key, "Derivative", std::to_string(encodeDerivative(derivative, deviceID))) &&
        setValue(key, "FWRev", std::string(firmwareRev ? firmwareRev : "").substr(0, 50)) &&
        setValue(key, "PortID", std::to_string(portID)) &&
        setValue(key, "CountryCode", std::to_string(countryCode));
    return ok ? TRUE : FALSE;
}

static BOOL languageIs(const char* code) {
    // HKEY_LOCAL_MACHINE "SOFTWARE\Marivane\Pellora Series 910\Env", value "Language".
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Marivane\\Pellora Series 910\\Env", 0, KEY_READ,
                     &key) != ERROR_SUCCESS)
        return FALSE;
    KeyCloser closer{key};
    // Only 4 of the 5 zeroed bytes are offered to the query, so the text ends in a zero even if
    // the stored value has none. "CHT" with its terminator fills exactly 4 bytes; a longer value
    // makes the query fail and the answer is FALSE.
    char buf[5];
    DWORD size = 4;
    DWORD type = 0;
    std::memset(buf, 0, sizeof buf);
    if (RegQueryValueEx(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
        ERROR_SUCCESS)
        return FALSE;
    return equalsNoCase(std::string_view(buf, strnlen(buf, 4)), code) ? TRUE : FALSE;
}

BOOL IsCHT() {
    return languageIs("CHT");
}
BOOL IsCHS() {
    return languageIs("CHS");
}
BOOL IsKorean() {
    return languageIs("KOR");
}
// Nothing is cached: each of these checks reads the registry again, here up to twice.
BOOL IsChinese() {
    return IsCHT() || IsCHS() ? TRUE : FALSE;
}
