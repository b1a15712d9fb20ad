// The Windows-shaped registry calls over the file-backed store.

#include "pelx/registry.h"

#include <cstring>
#include <exception>

#include "pelx/atomicfile.h"
#include "pelx/textbuffer.h"
#include "regstore.h"

namespace pelx::registry {
namespace {

// "A\B/C" -> {"A", "B", "C"}; empty parts are skipped. A line break cannot be
// part of a key name (each key is one line of the file).
bool splitPath(const char* subKey, std::vector<std::string>* parts) {
    // Names are gathered up to a separator, and the closing NUL counts as one, so the last name
    // needs no code of its own: "\A\\B/" gives A and B. A null sub key gives no parts. On false,
    // parts may still hold the names before the line break.
    parts->clear();
    if (!subKey)
        return true;
    std::string part;
    for (const char* p = subKey;; ++p) {
        const char c = *p;
        if (c == '\\' || c == '/' || c == '\0') {
            if (!part.empty())
                parts->push_back(std::move(part));
            part.clear();
            if (c == '\0')
                return true;
        } else if (c == '\n' || c == '\r') {
            return false;
        } else {
            part += c;
        }
    }
}

std::string valueName(const char* name) {
    return name ? std::string(name) : std::string();
}

// The key an open handle names, in the newest tree.
LONG resolve(Store& store, HKEY key, const Key** out) {
    std::vector<std::string> path;
    // The handle is checked before the file, so a closed handle gives ERROR_INVALID_HANDLE even
    // while the file cannot be read. The pointer handed out leads into the store's own tree and
    // holds only while the caller keeps the mutex.
    if (!store.pathOf(key, &path))
        return ERROR_INVALID_HANDLE;
    LONG status = ERROR_SUCCESS;
    const Document* doc = store.current(&status);
    if (!doc)
        return status;
    *out = findKey(doc->root, path);
    return *out ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Copies a name into a caller's buffer of *cch characters. Too small: the
// size needed (with the terminating NUL) and ERROR_MORE_DATA.
LONG copyName(const std::string& name, char* buf, DWORD* cch) {
    // The two counts differ: a name of 3 characters reports 3 when it was copied, but 4 when it
    // did not fit, because the caller must make room for the NUL.
    if (!copyWhole(name, buf, *cch)) {
        *cch = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Windows rules for a value's data: no buffer asks for the size; a buffer too
// small gives ERROR_MORE_DATA with the size needed.
LONG copyData(const StoredValue& v, DWORD* type, BYTE* data, DWORD* cbData) {
    // The type is set before the size check, so a caller gets it along with ERROR_MORE_DATA as
    // well.
    if (type)
        *type = v.type;
    const auto size = static_cast<DWORD>(v.data.size());
    if (data) {
        if (*cbData < size) {
            *cbData = size;
            return ERROR_MORE_DATA;
        }
        // An empty vector may have a null data(), which memcpy must not be given even for zero
        // bytes.
        if (size)
            std::memcpy(data, v.data.data(), size);
    }
    if (cbData)
        *cbData = size;
    return ERROR_SUCCESS;
}

}  // namespace
}  // namespace pelx::registry

using namespace pelx::registry;

// The options and the access mask have no effect: a handle holds nothing but a path. The result is
// nulled before anything else can fail, so a failed call leaves no stale handle behind.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result) try {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> rel;
    if (!splitPath(subKey, &rel))
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    std::vector<std::string> path;
    if (!store.pathOf(key, &path))
        return ERROR_INVALID_HANDLE;
    LONG status = ERROR_SUCCESS;
    const Document* doc = store.current(&status);
    if (!doc)
        return status;
    const Key* k = findKey(doc->root, path);
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    for (const auto& name : rel) {
        k = k->child(name);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        // The path takes the stored spelling, not the caller's, which findKey would not hand back.
        path.push_back(k->name());
    }
    *result = store.addHandle(std::move(path));
    return ERROR_SUCCESS;
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM, void*, HKEY* result,
                    DWORD* disposition) try {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> rel;
    if (!splitPath(subKey, &rel))
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    std::vector<std::string> path;
    if (!store.pathOf(key, &path))
        return ERROR_INVALID_HANDLE;
    // Holds the outcome of the latest addChild, so in the end that of the last name: creating
    // "A\B" where only A exists reports REG_CREATED_NEW_KEY. With no names at all it stays false
    // and the key counts as opened.
    bool createdLast = false;
    LONG status = store.modify([&](Document& doc, bool* changed) {
        Key* k = findKey(doc.root, path);
        // A key deleted meanwhile is not brought back by creating below it.
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        for (const auto& name : rel) {
            k = k->addChild(name, &createdLast);
            *changed = *changed || createdLast;
            path.push_back(k->name());
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition)
        *disposition = createdLast ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = store.addHandle(std::move(path));
    return ERROR_SUCCESS;
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegCloseKey(HKEY key) try {
    // The predefined root has no entry in the handle table, so removeHandle would call it unknown.
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    return store.removeHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                     DWORD* cbData) try {
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    const Key* k = nullptr;
    if (LONG status = resolve(store, key, &k); status != ERROR_SUCCESS)
        return status;
    // The parameter hides the helper of the same name; the leading :: reaches the helper through
    // the using directive above.
    const StoredValue* v = k->value(::valueName(valueName));
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return copyData(*v, type, data, cbData);
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD cbData) try {
    if (!data && cbData > 0)
        return ERROR_INVALID_PARAMETER;
    // Copied and brought into its stored form before the mutex is taken, so that setValue compares
    // like with like when it looks for a change.
    std::vector<BYTE> bytes = data ? std::vector<BYTE>(data, data + cbData) : std::vector<BYTE>();
    bytes = normaliseData(type, std::move(bytes));
    const std::string name = ::valueName(valueName);
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    std::vector<std::string> path;
    if (!store.pathOf(key, &path))
        return ERROR_INVALID_HANDLE;
    // modify runs the lambda at most once, so it may move the bytes away. When setValue returns
    // false, the file is left alone.
    return store.modify([&](Document& doc, bool* changed) {
        Key* k = findKey(doc.root, path);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        *changed = k->setValue(name, type, std::move(bytes));
        return ERROR_SUCCESS;
    });
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD*, char* keyClass,
                  DWORD* cchClass, void*) try {
    if (!name || !cchName)
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    const Key* k = nullptr;
    if (LONG status = resolve(store, key, &k); status != ERROR_SUCCESS)
        return status;
    // The index counts in the tree as it is at this call, so a key added or deleted between two
    // calls can shift the others. A name that did not fit can be asked for again with the same
    // index.
    if (index >= k->children().size())
        return ERROR_NO_MORE_ITEMS;
    if (LONG status = copyName(k->children()[index]->name(), name, cchName);
        status != ERROR_SUCCESS)
        return status;
    // Keys have no class here; last-write times are not kept either.
    if (keyClass && cchClass && *cchClass > 0)
        keyClass[0] = '\0';
    if (cchClass)
        *cchClass = 0;
    return ERROR_SUCCESS;
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD*, DWORD* type,
                  BYTE* data, DWORD* cbData) try {
    if (!name || !cchName || (data && !cbData))
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    const Key* k = nullptr;
    if (LONG status = resolve(store, key, &k); status != ERROR_SUCCESS)
        return status;
    if (index >= k->values().size())
        return ERROR_NO_MORE_ITEMS;
    const StoredValue& v = k->values()[index];
    // The name goes first. When the data buffer then proves too small, *cchName already holds the
    // name's length, so a caller that tries again must set it back to the buffer size.
    if (LONG status = copyName(v.name, name, cchName); status != ERROR_SUCCESS)
        return status;
    return copyData(v, type, data, cbData);
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegDeleteValue(HKEY key, const char* valueName) try {
    const std::string name = ::valueName(valueName);
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    std::vector<std::string> path;
    if (!store.pathOf(key, &path))
        return ERROR_INVALID_HANDLE;
    return store.modify([&](Document& doc, bool* changed) {
        Key* k = findKey(doc.root, path);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        *changed = k->removeValue(name);
        return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegDeleteKey(HKEY key, const char* subKey) try {
    // Null is refused, but an empty sub key is accepted and deletes the handle's own key.
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> rel;
    if (!splitPath(subKey, &rel))
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::instance();
    std::lock_guard guard(store.mutex());
    std::vector<std::string> path;
    if (!store.pathOf(key, &path))
        return ERROR_INVALID_HANDLE;
    // Only names are joined here; whether the keys exist is found out in the lambda, on the newest
    // tree. A handle on A\B with the sub key "C\D" gives the parent A\B\C and the last name D.
    path.insert(path.end(), rel.begin(), rel.end());
    if (path.empty())
        return ERROR_ACCESS_DENIED;  // the root itself stays
    const std::string last = path.back();
    path.pop_back();
    return store.modify([&](Document& doc, bool* changed) {
        Key* parent = findKey(doc.root, path);
        *changed = parent && parent->removeChild(last);
        return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
} catch (const std::exception&) {  // out of memory
    return ERROR_NOT_ENOUGH_MEMORY;
}

namespace pelx::registry {
namespace {

// Closes its handle on every way out of a function, exceptions included. A failed open leaves key
// null, and then nothing is closed.
struct OpenKey {
    HKEY key = nullptr;
    ~OpenKey() {
        if (key)
            RegCloseKey(key);
    }
};

// Asks for the size with a null buffer, then reads into a buffer of that size. For 6 bytes the
// first round sizes the buffer and the second reads; had the value grown to 9 in between, the
// second gives ERROR_MORE_DATA and the third reads. After four rounds it gives up.
std::optional<Value> readValue(const std::string& keyPath, const std::string& name) {
    OpenKey k;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &k.key) != ERROR_SUCCESS)
        return std::nullopt;
    Value v;
    // The value can grow between the size query and the read (another process).
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = static_cast<DWORD>(v.data.size());
        LONG status = RegQueryValueEx(k.key, name.c_str(), nullptr, &v.type,
                                      v.data.empty() ? nullptr : v.data.data(), &size);
        // Success with an empty buffer is the answer only when the value is empty; otherwise it
        // was just the size query. The resize cuts the buffer when the value has shrunk.
        if (status == ERROR_SUCCESS && (!v.data.empty() || size == 0)) {
            v.data.resize(size);
            return v;
        }
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
            return std::nullopt;
        v.data.resize(size);
    }
    return std::nullopt;
}

// Creating the key and setting the value are two changes, each with its own locking and write.
// Missing parent keys are created on the way.
bool writeValue(const std::string& keyPath, const std::string& name, DWORD type, const void* data,
                size_t size) {
    OpenKey k;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                       &k.key, nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueEx(k.key, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                         static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

}  // namespace

std::optional<std::string> readString(const std::string& keyPath, const std::string& valueName) {
    auto v = readValue(keyPath, valueName);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ))
        return std::nullopt;
    // Stored text carries its NUL and the result must not: the text ends at the first NUL, so the
    // bytes 61 62 00 give "ab". Variables in a REG_EXPAND_SZ are not expanded.
    std::string text(v->data.begin(), v->data.end());
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<DWORD> readDword(const std::string& keyPath, const std::string& valueName) {
    auto v = readValue(keyPath, valueName);
    if (!v || v->type != REG_DWORD || v->data.size() != 4)
        return std::nullopt;
    // The lowest byte comes first: 0a 00 00 00 gives 10. The top byte is widened before its shift,
    // as shifting it by 24 in an int could run into the sign bit.
    return v->data[0] | (v->data[1] << 8) | (v->data[2] << 16) |
           (static_cast<DWORD>(v->data[3]) << 24);
}

bool writeString(const std::string& keyPath, const std::string& valueName, const std::string& value,
                 DWORD type) {
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    return writeValue(keyPath, valueName, type, value.c_str(), value.size() + 1);
}

bool writeDword(const std::string& keyPath, const std::string& valueName, DWORD value) {
    // Lowest byte first whatever the machine's own order: 0x12345678 is stored as 78 56 34 12,
    // which is the order readDword expects.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return writeValue(keyPath, valueName, REG_DWORD, bytes, sizeof bytes);
}

std::string formatEntry(const std::string& valueName, const Value& value) {
    return formatValueEntry(valueName, value.type, value.data);
}

std::optional<std::string> exportText() {
    // Reads the file directly and not through the store, so the text comes as it is on disk,
    // damaged lines included. A missing file gives the text of an empty document; a directory or a
    // pipe is refused before any read.
    std::string text;
    std::error_code ec;
    const auto status = std::filesystem::status(registryPath(), ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return formatRegistryText(Document{});
    if (status.type() != std::filesystem::file_type::regular ||
        !readWholeFile(registryPath(), &text, nullptr, kMaxSettingsFileBytes))
        return std::nullopt;
    return text;
}

}  // namespace pelx::registry
