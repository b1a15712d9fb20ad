// The global string table and the language section of the global strings.

#include <QLoggingCategory>
#include <fstream>
#include <map>
#include <mutex>

#include "logging.h"
#include "macros.h"
#include "names.h"
#include "pelx/language.h"
#include "pelx/profile.h"
#include "state.h"
#include "textops.h"

namespace pelx::config {
namespace {

// The mutex guards all the members. It is recursive because ensureGlobalStrings calls
// LoadGlobalStrings with the lock held, and that calls languageSectionOf, which locks again; a
// plain mutex would deadlock.
struct Globals {
    std::recursive_mutex mutex;
    bool loaded = false;
    StringTable table;
    std::map<std::string, std::string> languageSections;  // ini path -> section
};

// Created on first use and never destroyed, so the table can still be used by code that runs
// during static destruction.
Globals& globals() {
    static Globals* g = new Globals;
    return *g;
}

// Section names of an ini file as the language choice sees them: "[name]"
// lines of its first 32767 bytes.
std::vector<std::string> sectionNamesOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text(32767, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A shorter file ends the read early; gcount gives the bytes that really arrived, and the zero
    // padding is dropped.
    text.resize(static_cast<size_t>(in.gcount()));
    return sectionNamesOfIniText(text);
}

// Keeps the order of the file and leaves out keys with empty values. Values stay unexpanded here,
// because they may refer to names in a section that has not been read yet.
StringTable sectionPairs(const std::string& iniPath, const std::string& section) {
    StringTable pairs;
    for (const auto& key : sectionKeys(iniPath, section)) {
        std::string value = readIniRaw(iniPath, section, key);
        if (!value.empty())
            pairs.emplace_back(key, std::move(value));
    }
    return pairs;
}

// Looks in the table being built, since the shared one is empty during a load. The first match
// wins. The value found is expanded with this same resolver, so references can be nested.
int loadingTableResolver(const char* name, char* out, int capacity, void* data) {
    const auto* table = static_cast<const StringTable*>(data);
    for (const auto& [k, v] : *table)
        if (equalsNoCase(k, name))
            return deliverResolved(v, out, capacity, loadingTableResolver, data);
    return 0;
}

}  // namespace

// A null key asks for the names of all keys, each ended by a zero, with one more zero after the
// last.
std::vector<std::string> sectionKeys(const std::string& iniPath, const std::string& section) {
    std::vector<char> buf(256);
    DWORD n = 0;
    while (true) {
        n = GetPrivateProfileString(section.c_str(), nullptr, "", buf.data(),
                                    static_cast<DWORD>(buf.size()), iniPath.c_str());
        // A list that did not fit is reported as size - 2. With 256 bytes that is 254, and 254 + 2
        // is not below 256, so the buffer doubles to 512. Growth ends at 16777216 bytes, and the
        // list is then taken as it is.
        if (n + 2 < buf.size() || buf.size() >= (1u << 24))
            break;
        buf.resize(buf.size() * 2);
    }
    std::vector<std::string> keys;
    for (size_t i = 0; i < n && buf[i];) {
        std::string key(&buf[i]);
        i += key.size() + 1;
        keys.push_back(std::move(key));
    }
    return keys;
}

std::string readIniRaw(const std::string& iniPath, const std::string& section,
                       const std::string& key) {
    return readIniString(iniPath, section, key, INI_FLAGS_RAW);
}

// Returns at most maxLen characters after the flags are applied; a missing key gives an empty
// string.
std::string readIniString(const std::string& iniPath, const std::string& section,
                          const std::string& key, DWORD flags, size_t maxLen) {
    if (iniPath.empty())
        return {};
    std::vector<char> buf(maxLen + 1);
    const int n = GetIniString(section.c_str(), key.c_str(), buf.data(),
                               static_cast<int>(buf.size()), iniPath.c_str(), flags);
    return std::string(buf.data(), static_cast<size_t>(n));
}

// The choice is remembered for each ini path. A new user language or an edited file is noticed
// only after LoadGlobalStrings has reloaded that path or UnloadGlobalStrings has cleared them all.
std::string languageSectionOf(const std::string& iniPath) {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    auto it = g.languageSections.find(iniPath);
    if (it != g.languageSections.end())
        return it->second;
    const std::string chosen =
        chooseLanguageSection(sectionNamesOfFile(iniPath), pelx::userLanguageAbbreviation());
    g.languageSections.emplace(iniPath, chosen);
    return chosen;
}

// The test and the load happen under one lock, so two threads cannot both start the first load.
void ensureGlobalStrings() {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    if (!g.loaded)
        LoadGlobalStrings(GetConfigModule());
}

// Does not load the table, so during a load it simply finds nothing. *value is left untouched when
// the name is unknown.
bool lookupGlobal(std::string_view name, std::string* value) {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    for (const auto& [k, v] : g.table) {
        if (equalsNoCase(k, name)) {
            *value = v;
            return true;
        }
    }
    return false;
}

}  // namespace pelx::config

using namespace pelx::config;

// An explicit path forces a reload, while a call without one returns the size of a table already
// loaded. Both global strings and registry paths are replaced.
int LoadGlobalStrings(HINSTANCE module, const char* iniPath, const char* section) {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    const bool explicitPath = iniPath && *iniPath;
    if (g.loaded && !explicitPath)
        return static_cast<int>(g.table.size());
    // Marked first: lookups made while loading (registry path pieces) must
    // not start another load.
    g.loaded = true;
    std::string ini = explicitPath ? std::string(iniPath) : productIniOf(module);
    if (ini.empty()) {
        // Takes the mark back, so that a later call can try again once the product ini can be
        // found.
        g.loaded = false;
        return 0;
    }
    // By Windows convention a call with three nulls flushes the cached ini file. It has to precede
    // the reads below, or they could see old content. The remembered language section is dropped
    // for the same reason.
    WritePrivateProfileString(nullptr, nullptr, nullptr, ini.c_str());
    g.languageSections.erase(ini);
    g.table.clear();

    StringTable table;
    if (section && *section) {
        table = sectionPairs(ini, section);
    } else {
        // General strings go before language strings, and lookups take the first match, so a name
        // present in both keeps its general value.
        table = sectionPairs(ini, "Global Strings");
        StringTable lang = sectionPairs(ini, languageSectionOf(ini));
        table.insert(table.end(), lang.begin(), lang.end());
    }
    // Values are expanded in place while the resolver reads the same table, so no entries may be
    // added or removed here. With A=x and B=$A$y, B becomes "xy", whichever of the two comes
    // first.
    for (auto& [key, value] : table)
        value = applyExpansionFlags(value, INI_FLAGS_EXPANDED, loadingTableResolver, &table, 4095);
    g.table = std::move(table);
    qCDebug(lcConfig) << "global strings:" << g.table.size() << "from" << ini.c_str();
    // Runs after the new table is in place, so that lookups made from here find the new strings.
    loadRegistryPathsFrom(ini);
    return static_cast<int>(g.table.size());
}

// Returns how many strings were dropped. The table is loaded again at the next call of
// ensureGlobalStrings.
int UnloadGlobalStrings() {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    const int n = static_cast<int>(g.table.size());
    g.table.clear();
    g.table.shrink_to_fit();
    g.languageSections.clear();
    g.loaded = false;
    return n;
}

// 0 means an unknown name or bad arguments; buf is then an empty string if it has any room.
int GetGlobalString(const char* name, char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (!name)
        return 0;
    ensureGlobalStrings();
    std::string value;
    return lookupGlobal(name, &value) ? copyBounded(buf, size, value) : 0;
}

// The value is copied out under the lock and expanded after its release. An unknown name gives 0,
// which makes expandNames keep the macro text as written.
int TableMacroResolver(const char* name, char* out, int capacity, void* /*data*/) {
    std::string value;
    if (!name || !lookupGlobal(name, &value))
        return 0;
    return deliverResolved(value, out, capacity, TableMacroResolver, nullptr);
}

// The value is read raw first and then processed by flags. Macros in it are resolved with the ini
// path as resolver data; the cast is needed only because that parameter is a plain void pointer.
int GetIniString(const char* section, const char* key, char* buf, int size, const char* iniPath,
                 DWORD flags) {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (!section || !key || !iniPath || !*iniPath)
        return 0;
    std::vector<char> raw(8192);
    const DWORD n = GetPrivateProfileString(section, key, "", raw.data(),
                                            static_cast<DWORD>(raw.size()), iniPath);
    if (n == 0)
        return 0;
    const std::string value =
        applyExpansionFlags(std::string_view(raw.data(), n), flags, IniMacroResolver,
                            const_cast<char*>(iniPath), static_cast<size_t>(size - 1));
    return copyBounded(buf, size, value);
}
