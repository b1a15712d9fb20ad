// First run: the data root, the product's files in it and the registry
// values an installer writes. Only what is missing is made, so a second run
// changes nothing.

#include "pelx/config/firstrun.h"

#include "pelx/config/desktopentry.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "logging.h"
#include "names.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/fileservices.h"
#include "pelx/language.h"
#include "pelx/module.h"
#include "pelx/profile.h"
#include "pelx/registry.h"
#include "pelx/sessiondir.h"
#include "state.h"
#include "textops.h"

namespace fs = std::filesystem;

namespace pelx::config {
namespace {

// Each step returns true both when it made something and when the thing was already there, so
// steps can be chained with && and stop at the first failure. Only real changes are added to the
// report. The report is held by reference and must outlive the Installer.
struct Installer {
    InstallReport& report;

    // The result is false by design, so that a step can record its reason and leave in one return
    // statement.
    bool fail(const std::string& why) {
        report.ok = false;
        report.error = why;
        return false;
    }

    bool makeDir(const fs::path& dir) {
        std::error_code ec;
        if (fs::is_directory(dir, ec))
            return true;
        // create_directories also returns false when the directory exists already. The second
        // check accepts one that another process made after the first check.
        if (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec))
            return fail("cannot create " + dir.string() + ": " + ec.message());
        report.changes.push_back("created " + dir.string());
        return true;
    }

    bool copyIfMissing(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        // An existing target is kept whatever its content, so settings edited in the data
        // directory survive a later run.
        if (fs::exists(to, ec))
            return true;
        if (!fs::copy_file(from, to, ec))
            return fail("cannot copy " + from.string() + " to " + to.string() + ": " +
                        ec.message());
        report.changes.push_back("copied " + to.string());
        return true;
    }

    // A value outside the product's own sections, by full key path.
    bool setKeyIfMissing(const std::string& key, const std::string& name,
                         const std::string& value) {
        if (pelx::registry::readString(key, name))
            return true;
        if (!pelx::registry::writeString(key, name, value))
            return fail("cannot write registry key " + key);
        report.changes.push_back("registry " + key + " \"" + name + "\" = \"" + value + "\"");
        return true;
    }

    bool setProfileIfMissing(const char* section, const char* key, const std::string& value) {
        char buf[8];
        // The small buffer only serves to see whether there is a value: a long one is cut but
        // still gives a length above 0. An empty entry counts as missing and is written.
        if (GetProfileString(section, key, "", buf, sizeof buf) > 0)
            return true;
        if (!WriteProfileString(section, key, value.c_str()))
            return fail(std::string("cannot write the user profile [") + section + "] " + key);
        report.changes.push_back(std::string("user profile [") + section + "] " + key + "=" +
                                 value);
        return true;
    }

    // Looks for the value through the opened section key and writes it through SetRegString, which
    // takes the section and id instead.
    bool setIfMissing(int section, DWORD id, const char* name, const std::string& value) {
        char buf[8];
        const HKEY key = OpenRegSection(section, id);
        if (!key)
            return fail("cannot open registry section " + std::to_string(section));
        DWORD size = sizeof buf;
        const LONG rc = GetSimpleRegString(key, name, buf, &size);
        // The key is needed only for the lookup and is closed here by hand, ahead of all the
        // returns that follow.
        RegCloseKey(key);
        if (rc == ERROR_SUCCESS)
            return true;
        // For an empty value a result of 0 is no failure, since there was no text to store.
        if (SetRegString(section, id, name, value.c_str()) <= 0 && !value.empty())
            return fail(std::string("cannot write registry value ") + name);
        // The path is fetched only for the text of the report.
        char path[512];
        GetRegSectionStr(section, id, path, sizeof path);
        report.changes.push_back(std::string("registry ") + path + " \"" + name + "\" = \"" +
                                 value + "\"");
        return true;
    }
};

// The user's language when a resource module is shipped for it, else English.
std::string defaultLanguage(const fs::path& programDir) {
    // Upper case matters because the abbreviation becomes part of a file name, and names may be
    // case-sensitive: "deu" looks for pelvwr03.DEU.
    const std::string user = toUpperAscii(pelx::userLanguageAbbreviation());
    std::error_code ec;
    if (!user.empty() && fs::exists(programDir / ("pelvwr03." + user), ec))
        return user;
    return "ENU";
}

}  // namespace

// Needs both the registry value and the file it names, so a deleted product ini counts as not
// installed.
bool productInstalled() {
    char buf[MODULE_PATH_MAX];
    if (GetRegString(REGSEC_ENV, 0, "ProdIniFile", buf, sizeof buf) <= 0)
        return false;
    std::error_code ec;
    return fs::is_regular_file(buf, ec);
}

// Works in order: data root, program directory, files, registry values, engines, default device.
// It returns at the first failure with the changes made so far in the report. Nothing is rolled
// back; another run finds those parts present and carries on after them.
InstallReport installProduct(const InstallOptions& options) {
    InstallReport report;
    report.ok = true;
    Installer in{report};

    // Set before the data root is requested below. It changes the environment of the whole process
    // and replaces an earlier value; the path is made absolute so that a later change of working
    // directory does not move the root.
    if (!options.root.empty()) {
        std::error_code ec;
        const fs::path root = fs::absolute(options.root, ec);
        ::setenv("PELX_ROOT", root.c_str(), 1);
    }
    std::string error;
    const auto root = pelx::ensureDataRoot(&error);
    if (!root) {
        in.fail("cannot create the data root: " + error);
        return report;
    }
    // Without a given directory the shipped files are looked for beside the executable.
    fs::path programDir = options.programDir;
    if (programDir.empty()) {
        if (const auto exe = pelx::executablePath())
            programDir = exe->parent_path();
    }
    std::error_code ec;
    programDir = fs::absolute(programDir, ec);
    const fs::path shippedIni = programDir / kProductIniName;
    // Checked before any directory below the root is made, so a wrong program directory leaves no
    // half-filled data root.
    if (!fs::is_regular_file(shippedIni, ec)) {
        in.fail("no " + std::string(kProductIniName) + " in " + programDir.string());
        return report;
    }
    // Path pieces and global strings of the product being installed.
    LoadGlobalStrings(GetConfigModule(), shippedIni.c_str());

    const fs::path dataDir = *root / "Data";
    const fs::path imageDir = *root / "Images";
    const fs::path documentDir = *root / "Documents";
    const fs::path coverDir = *root / "CoverPgs";
    const fs::path prodIni = dataDir / kProductIniName;
    // The template is copied under a name with the device number in it: a device 7 would get
    // pelxdev7.ini.
    const fs::path deviceIni = dataDir / ("pelxdev" + std::to_string(kSimulatedDeviceID) + ".ini");
    // A language given in the options is taken without looking for its resource module; only the
    // default depends on what is shipped.
    const std::string language =
        options.language.empty() ? defaultLanguage(programDir) : options.language;
    // The language is checked before it is stored in the registry, and before any file or
    // directory below the root is made.
    if (!isSafeLanguageValue(language) || language.size() > 10) {
        in.fail("unusable language \"" + language + "\"");
        return report;
    }

    // The directories come first because copy_file does not create the parent of its target.
    const bool filesOk =
        in.makeDir(dataDir) && in.makeDir(imageDir) && in.makeDir(documentDir) &&
        in.makeDir(coverDir) && in.copyIfMissing(shippedIni, prodIni) &&
        in.copyIfMissing(programDir / kPerProductIniName, dataDir / kPerProductIniName) &&
        in.copyIfMissing(programDir / kDeviceIniTemplateName, deviceIni);
    if (!filesOk)
        return report;
    // The shipped cover pages (a template and its base image), where shipped.
    const fs::path shippedCovers = programDir / "CoverPgs";
    // A product without cover pages is no error. Only regular files directly in the directory are
    // copied; subdirectories are passed over.
    if (fs::is_directory(shippedCovers, ec)) {
        for (const fs::directory_entry& e : fs::directory_iterator(shippedCovers, ec))
            if (e.is_regular_file(ec) &&
                !in.copyIfMissing(e.path(), coverDir / e.path().filename()))
                return report;
    }

    // Read from the shipped ini and not from the copy in the data directory, which may be an older
    // file that was kept.
    const std::string product = readIniRaw(shippedIni.string(), "Globals", "Product");
    const WORD model = modelIdOfName(product);
    const DWORD dev = kSimulatedDeviceID;
    // The registry values follow the file copies, so a failed copy on a first run does not leave a
    // ProdIniFile value that would make productInstalled return true. The product name goes into
    // the models section twice: under "0" as the default model and under its own model number. The
    // derivative is stored encoded because readers decode it with the device id.
    const bool regOk = in.setIfMissing(REGSEC_ENV, 0, "ProgramDir", programDir.string()) &&
                       in.setIfMissing(REGSEC_ENV, 0, "DataDir", dataDir.string()) &&
                       in.setIfMissing(REGSEC_ENV, 0, "ImageDir", imageDir.string()) &&
                       in.setIfMissing(REGSEC_ENV, 0, "DocumentDir", documentDir.string()) &&
                       in.setIfMissing(REGSEC_ENV, 0, "CoverPgsDir", coverDir.string()) &&
                       in.setIfMissing(REGSEC_ENV, 0, "ProdIniFile", prodIni.string()) &&
                       in.setIfMissing(REGSEC_ENV, 0, "Language", language) &&
                       in.setIfMissing(REGSEC_INSTALL, 0, "RunSetupWizard", "0") &&
                       in.setIfMissing(REGSEC_MODELS, 0, "0", product) &&
                       in.setIfMissing(REGSEC_MODELS, 0, std::to_string(model).c_str(), product) &&
                       in.setIfMissing(REGSEC_DEVICE, dev, "Model", product) &&
                       in.setIfMissing(REGSEC_DEVICE, dev, "Derivative",
                                       std::to_string(encodeDerivative(0, dev))) &&
                       in.setIfMissing(REGSEC_DEVICE, dev, "FWRev", "1.00") &&
                       in.setIfMissing(REGSEC_DEVICE, dev, "PortID", "0") &&
                       in.setIfMissing(REGSEC_DEVICE, dev, "CountryCode", "1") &&
                       in.setIfMissing(REGSEC_DEVICE, dev, "Device", "sim") &&
                       in.setIfMissing(REGSEC_DEVICE, dev, "DevIniFile", deviceIni.string());
    if (!regOk)
        return report;

    // Where the text-recognition engines are found; the Chinese and Korean
    // engines only in installations of those languages.
    const std::string lang = toUpperAscii(language);
    // A condition that yields true skips an engine without ending the && chain. For "ENU" only the
    // first key is written.
    const bool enginesOk =
        in.setKeyIfMissing("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Readiris.exe",
                           "", (programDir / "pelocrserver").string()) &&
        (lang != "CHS" && lang != "CHT"
             ? true
             : in.setKeyIfMissing("SOFTWARE\\Tsinghua Wintone\\TH-OCR\\7.50", "Path",
                                  programDir.string())) &&
        (lang != "KOR" ? true : in.setProfileIfMissing("armi", "ARMIDIR", programDir.string()));
    if (!enginesOk)
        return report;
    // The desktop's mail hand-off stands in for a simple-mail client.
    if (pelx::findOnPath("xdg-email") && !in.setProfileIfMissing("MAIL", "MAPI", "1"))
        return report;

    // A default device that is already chosen is left alone. The simulated device becomes the
    // default only after its own values exist.
    if (GetDefaultDeviceID() == 0) {
        if (SetDefaultDeviceID(dev) != ERROR_SUCCESS) {
            in.fail("cannot write the default device");
            return report;
        }
        report.changes.push_back("default device " + std::to_string(dev));
    }
    return report;
}

// The cheap check comes first, so once the product is installed a call does no installing. error
// may be null.
bool ensureProductInstalled(HINSTANCE module, std::string* error) {
    if (productInstalled())
        return true;
    InstallOptions options;
    // The shipped files are expected beside the given module, or beside this library's module when
    // none is given. If no path is found, installProduct falls back to the executable's directory.
    const std::string path = moduleFilePath(module ? module : GetConfigModule());
    if (!path.empty())
        options.programDir = fs::path(path).parent_path();
    const InstallReport report = installProduct(options);
    if (!report.ok && error)
        *error = report.error;
    if (report.ok)
        qCInfo(lcConfig) << "first run: product installed," << report.changes.size() << "changes";
    // The viewer in the desktop's "Open with" (the user's own data root only).
    if (report.ok && !options.programDir.empty())
        installViewerDesktopEntryForUser(options.programDir, nullptr);
    // A good report alone is not enough: a ProdIniFile value kept from earlier may name a file
    // that does not exist, so the state is checked again.
    return report.ok && productInstalled();
}

}  // namespace pelx::config
