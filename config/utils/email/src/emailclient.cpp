// The user's e-mail client from the user profile, the registry and the
// product's and device's ini files.

#include "pelx/utils/emailclient.h"

#include <cstring>

#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/fileservices.h"
#include "pelx/profile.h"
#include "pelx/registry.h"
#include "pelx/utils/fileservices.h"
#include "pelx/utils/modulelaunch.h"
#include "pelx/utils/textbuffers.h"

namespace {

// Empty when the key or value is missing or not a string. The result can still be an empty path,
// which IsAolVersionInstalled checks separately.
std::optional<std::string> aolAppPath() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, pelx::utils::kAolKeyPath, 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    char buf[260] = {};
    // One byte is held back because registry strings need not be stored with a terminator; the
    // zero written below then always fits.
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    const LONG status =
        RegQueryValueEx(key, "AppPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
        return std::nullopt;
    buf[std::min<DWORD>(size, sizeof buf - 1)] = '\0';
    return std::string(buf);
}

std::string deviceIniPath() {
    char buf[260];
    const int n =
        GetRegStringExpanded(REGSEC_DEVICE, 0, "DevIniFile", buf, sizeof buf, INI_FLAGS_EXPANDED);
    return n > 0 ? std::string(buf) : std::string();
}

}  // namespace

namespace pelx::utils {

EmailFacts currentEmailFacts() {
    EmailFacts facts;
    facts.mapiAvailable = IsMapiAvailable() != 0;
    // Version 3 goes to slot 0 and version 6 to slot 3, the order chooseEmailClient relies on when
    // it adds the slot to EMAIL_CLIENT_AOL30.
    for (int v = 3; v <= 6; ++v)
        facts.aolInstalled[static_cast<std::size_t>(v - 3)] = IsAolVersionInstalled(v) != 0;
    facts.aolEnabled = IsAolEnabled() != 0;
    const std::string deviceIni = deviceIniPath();
    // The three states matter to chooseEmailClient: no file leaves the value empty, and a missing
    // key gives -1, which counts as nonzero and so prefers an installed AOL client. A stored 0
    // leads to MAPI.
    if (!deviceIni.empty() && FileExists(deviceIni.c_str()))
        facts.deviceClient =
            static_cast<LONG>(GetPrivateProfileInt("ScanToEmail", "Client", -1, deviceIni.c_str()));
    return facts;
}

}  // namespace pelx::utils

int GetEmailClient() {
    return pelx::utils::chooseEmailClient(pelx::utils::currentEmailFacts());
}

BOOL GetAolAppPath(char* buffer, DWORD* size) {
    if (!buffer || !size || *size == 0)
        return FALSE;
    const auto path = aolAppPath();
    // Once the arguments are valid, failure clears both outputs, so the caller never sees an old
    // path.
    if (!path) {
        buffer[0] = '\0';
        *size = 0;
        return FALSE;
    }
    // A longer path is cut to the buffer. The size returned counts the terminator: a path of 6
    // characters gives 7.
    CopyTextBounded(buffer, path->c_str(), *size);
    *size = static_cast<DWORD>(std::strlen(buffer) + 1);
    return TRUE;
}

int IsMapiAvailable() {
    if (GetProfileInt("MAIL", "MAPI", 0) == 0)
        return 0;
    return pelx::utils::findOnPath(pelx::utils::kMailHandOffProgram) ? 1 : 0;
}

int IsAolVersionInstalled(int version) {
    if (version < 3 || version > 6)
        return 0;
    const auto appPath = aolAppPath();
    if (!appPath || appPath->empty())
        return 0;
    const std::string program = pelx::joinPath(*appPath, "aol.exe");
    if (!FileExists(program.c_str()))
        return 0;
    const auto fileVersion = pelx::utils::fileVersionString(program, "FileVersion");
    // Only the first four characters are compared, so for version 5 "5.00.12" matches and
    // "5.10.12" does not. A program without a version string counts as not installed.
    const std::string wanted = std::to_string(version) + ".00";
    return fileVersion && fileVersion->compare(0, 4, wanted) == 0 ? 1 : 0;
}

int IsAolInstalled() {
    for (int v = 3; v <= 6; ++v)
        if (IsAolVersionInstalled(v))
            return 1;
    return 0;
}

int IsAolEnabled() {
    const std::string ini = pelx::utils::productIniPath();
    if (ini.empty())
        return 0;
    return GetPrivateProfileInt("EmailScan", "AolEnable", 1, ini.c_str()) != 0 ? 1 : 0;
}
