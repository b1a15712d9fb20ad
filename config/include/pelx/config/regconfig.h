#pragma once
// The product's registry keys by section number, typed values in them, and
// the records of the devices the product is installed for.
//
// Paths are built from the "Registry Paths" pieces of "prodinfo.ini" under
// HKEY_LOCAL_MACHINE. Writers and device-record walks hold the named mutex
// "mvRegMutex" (at most 5000 ms, proceeding on time-out).

#include <functional>
#include <string>
#include <vector>

#include "pelx/registry.h"
#include "pelx/wintypes.h"

// Section numbers.
constexpr int REGSEC_MFG = 1;
constexpr int REGSEC_TRANSPORT = 2;
constexpr int REGSEC_TRANSPORT_1284 = 3;
constexpr int REGSEC_TRANSPORT_CHX = 4;
constexpr int REGSEC_TRANSPORT_DOX = 5;
constexpr int REGSEC_PRODUCT = 6;
constexpr int REGSEC_PORTS = 7;
constexpr int REGSEC_DEVICES = 8;
constexpr int REGSEC_DEVICE = 9;
constexpr int REGSEC_MODELS = 10;
constexpr int REGSEC_ENV_OLD = 11;
constexpr int REGSEC_RUNTIME = 12;
constexpr int REGSEC_RUNTIME_GENERAL = 13;
constexpr int REGSEC_RUNTIME_DEVICE = 14;
constexpr int REGSEC_PRODUCT_MODEL = 15;
constexpr int REGSEC_INSTALL = 16;
constexpr int REGSEC_ENV = 17;
constexpr int REGSEC_FAXDATA = 18;

// Builds the key path of a section (below HKEY_LOCAL_MACHINE, '\'-separated).
// Length of the path.
int GetRegSectionStr(int section, DWORD deviceID, char* buf, int size);
// Forgets the path pieces and numbered paths; read again on the next access.
void ResetRegistryPaths();
// The numbered path "1".."18" of "Registry Paths" (empty when not given).
int GetNumberedRegPath(int number, char* buf, int size);

// Opens (creating when missing) the key of a section; 0 on failure. Close it
// with RegCloseKey.
HKEY OpenRegSection(int section, DWORD deviceID);

// *size: in the buffer size, out the bytes read (terminating zero counted);
// 0 on failure. Registry status.
LONG GetSimpleRegString(HKEY key, const char* valueName, char* buf, DWORD* size);

int GetRegString(int section, DWORD deviceID, const char* valueName, char* buf, int size);
int GetRegStringExpanded(int section, DWORD deviceID, const char* valueName, char* buf, int size,
                         DWORD flags);
int SetRegString(int section, DWORD deviceID, const char* valueName, const char* text);
LONG DeleteRegValue(int section, DWORD deviceID, const char* valueName);
LONG GetRegInt(int section, DWORD deviceID, const char* valueName);
int SetRegInt(int section, DWORD deviceID, const char* valueName, LONG value);
int GetRegBinary(int section, DWORD deviceID, const char* valueName, BYTE* buf, int count);
int SetRegBinary(int section, DWORD deviceID, const char* valueName, const BYTE* bytes, int count);

// "0x1F" (second character 'x') is hexadecimal, anything else signed decimal.
LONG ParseRegNumber(const char* text);

// ---- Devices and models ----------------------------------------------------
DWORD GetDefaultDeviceID();
LONG SetDefaultDeviceID(DWORD deviceID);
// size 0: write buf as the value. Registry status.
LONG GetDeviceValue(DWORD deviceID, const char* valueName, char* buf, DWORD size);
LONG GetDevicePortID(DWORD deviceID);
LONG GetPortValue(LONG portNumber);
WORD GetDeviceModelID(DWORD deviceID);
WORD GetDefaultModelID(char* nameBuf = nullptr, int size = 0);
int GetModelName(LONG modelNumber, char* buf, int size);

// The stored form of a derivative for a device, and back.
WORD EncodeDerivative(LONG derivative, DWORD deviceID);
WORD DecodeDerivative(LONG stored, DWORD deviceID);

typedef int (*DeviceEnumProc)(const char* productName, HKEY deviceKey, DWORD deviceID, WORD modelID,
                              LONG portID, const char* productName2, WORD derivative,
                              LONG countryCode, const char* firmwareRev, void* user);
typedef int (*ModelEnumProc)(HKEY modelsKey, LONG modelNumber, const char* productName, void* user);
int EnumDevices(DeviceEnumProc proc, void* user);
int GetDeviceRecord(DWORD deviceID, DeviceEnumProc proc, void* user);
int EnumModels(ModelEnumProc proc, void* user);

// Writes a device record (Model, Derivative, FWRev, PortID, CountryCode).
// TRUE on success.
BOOL SetDeviceRecord(DWORD deviceID, const char* model, LONG derivative, const char* firmwareRev,
                     LONG portID, LONG countryCode);

// The printer (queue) name whose driver matches, case-blind. On Linux the
// driver is a CUPS queue's make-and-model. Length of the name, 0 (and an
// empty buffer) when none.
int FindPrinterByDriver(const char* driverName, char* buf, int size);

BOOL IsCHT();
BOOL IsCHS();
BOOL IsKorean();
BOOL IsChinese();

namespace pelx::config {

// The printers FindPrinterByDriver looks through. The default source asks
// CUPS; tests put their own in place.
struct PrinterInfo {
    std::string name;
    std::string makeAndModel;
};
using PrinterSource = std::function<std::vector<PrinterInfo>()>;
// Empty function: back to CUPS. Answers the previous source.
PrinterSource setPrinterSource(PrinterSource source);

}  // namespace pelx::config
