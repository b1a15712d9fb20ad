// The process's table of module handles.

#include "pelx/resmodule.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "pelx/text.h"
#include "pelx/textbuffer.h"
#include "resformat.h"

// The info threshold hides the debug message about a refused file by default, while the malformed
// menu warning is shown.
Q_LOGGING_CATEGORY(lcResModule, "pelx.resmodule", QtInfoMsg)

namespace pelx::res {
namespace {

// 256 MiB, tested before the buffer for the file is allocated.
constexpr std::uintmax_t kMaxModuleBytes = 256u << 20;

// The names and data in view point into bytes, so bytes must not change once it has been parsed.
// An own module leaves both empty, which is why every lookup in it finds nothing.
struct ModuleRec {
    std::string path;
    bool own = false;
    std::vector<uint8_t> bytes;
    ResFileView view;
};

struct Table {
    std::mutex mutex;
    std::map<HINSTANCE, std::unique_ptr<ModuleRec>> modules;
    // Keyed by the path text exactly as given: two spellings of one path get two handles.
    std::map<std::string, HINSTANCE> ownByPath;
    // Handles are handed out from a counter that never gives 0 and never
    // reuses a freed number soon, so a stale handle finds nothing.
    HINSTANCE next = 0x00010001;

    // The caller must hold the mutex. The loop matters once the counter has wrapped: it steps over
    // 0 and over handles still in use.
    HINSTANCE add(std::unique_ptr<ModuleRec> rec) {
        while (next == 0 || modules.count(next))
            ++next;
        const HINSTANCE h = next++;
        modules.emplace(h, std::move(rec));
        return h;
    }
};

// Never deleted, so destructors that run at process exit can still use their handles.
Table& table() {
    static Table* t = new Table;  // lives until the process ends
    return *t;
}

const ModuleRec* find(HINSTANCE h) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.modules.find(h);
    return it == t.modules.end() ? nullptr : it->second.get();
}

bool readFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Look at the magic first: a path may name a program, not a module.
    char magic[sizeof kResMagic] = {};
    // A file shorter than the magic fails here too.
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kResMagic, sizeof magic) != 0)
        return false;
    in.seekg(0, std::ios::end);
    // If tellg fails, its -1 becomes a huge unsigned number and the limit below refuses it.
    const auto size = static_cast<std::uintmax_t>(in.tellg());
    if (size > kMaxModuleBytes)
        return false;
    // Back to the start, because parseResFile expects the magic as part of the bytes.
    in.seekg(0);
    out->resize(size);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size)));
}

// Reads one menu level and calls itself for each pop-up. pos is shared by all levels, so after a
// pop-up's end record the parent goes on with the record behind it. For pop-up, command, end,
// command, the first command becomes a child and the second a sibling of the pop-up. On false,
// items may be partly filled and must be dropped.
bool parseMenuItems(std::span<const uint8_t> data, size_t& pos, int depth,
                    std::vector<MenuItem>& items) {
    while (pos + sizeof(ResMenuRecord) <= data.size()) {
        ResMenuRecord rec;
        std::memcpy(&rec, data.data() + pos, sizeof rec);
        pos += sizeof rec;
        if (pos + rec.textLength > data.size())
            return false;
        MenuItem item;
        item.text.assign(reinterpret_cast<const char*>(data.data()) + pos, rec.textLength);
        pos += rec.textLength;
        item.grayed = rec.flags & kMenuGrayed;
        item.checked = rec.flags & kMenuChecked;
        switch (rec.kind) {
            case kMenuCommand:
                item.kind = MenuItem::Kind::Command;
                item.id = rec.id;
                break;
            case kMenuSeparator:
                item.kind = MenuItem::Kind::Separator;
                break;
            case kMenuPopup:
                // The top level is depth 0, so pop-ups can nest eight deep; a ninth is refused,
                // which also bounds the recursion.
                if (depth >= kMenuDepthMax)
                    return false;
                item.kind = MenuItem::Kind::Popup;
                if (!parseMenuItems(data, pos, depth + 1, item.children))
                    return false;
                break;
            case kMenuEnd:
                // An end record closes a pop-up; at the top level there is nothing to close, so
                // the menu is malformed.
                return depth > 0;
            default:
                return false;
        }
        items.push_back(std::move(item));
    }
    // Reached when less than a whole record is left. Inside a pop-up that means its end record is
    // missing; at the top level it is right only if no stray bytes remain.
    return depth == 0 && pos == data.size();
}

}  // namespace

std::span<const BYTE> findResource(HINSTANCE module, WORD type, UINT id) {
    const ModuleRec* m = find(module);
    if (!m)
        return {};
    const auto& e = m->view.entries;
    // This comparison must match the sort order in parseResFile, or the search misses entries.
    auto it = std::lower_bound(e.begin(), e.end(), std::pair{type, id},
                               [](const ResEntryView& v, const std::pair<WORD, UINT>& k) {
                                   return v.type != k.first ? v.type < k.first : v.id < k.second;
                               });
    // Entries can share type and id, since named ones are built with id 0. Those are passed over
    // here and found only by name.
    for (; it != e.end() && it->type == type && it->id == id; ++it)
        if (it->name.empty())
            return it->data;
    return {};
}

// Walks all entries, because the view isn't ordered by name. An empty name is refused first, as it
// would otherwise match a numbered resource.
std::span<const BYTE> findResource(HINSTANCE module, WORD type, const std::string& name) {
    const ModuleRec* m = find(module);
    if (!m || name.empty())
        return {};
    for (const auto& v : m->view.entries) {
        if (v.type == type && pelx::equalsNoCase(v.name, name))
            return v.data;
    }
    return {};
}

std::optional<std::string> loadString(HINSTANCE module, UINT id) {
    const ModuleRec* m = find(module);
    if (!m)
        return std::nullopt;
    const auto& e = m->view.entries;
    auto it = std::lower_bound(e.begin(), e.end(), std::pair{PELX_RT_STRING, id},
                               [](const ResEntryView& v, const std::pair<WORD, UINT>& k) {
                                   return v.type != k.first ? v.type < k.first : v.id < k.second;
                               });
    if (it == e.end() || it->type != PELX_RT_STRING || it->id != id || !it->name.empty())
        return std::nullopt;
    // A string of zero length gives an empty text, not nullopt, so callers can tell it from a
    // missing one.
    return std::string(reinterpret_cast<const char*>(it->data.data()), it->data.size());
}

// Number order comes from the sorted view. No lock is held while fn runs, so fn may itself look up
// resources.
void forEachString(HINSTANCE module, const std::function<bool(UINT, const std::string&)>& fn) {
    const ModuleRec* m = find(module);
    if (!m)
        return;
    for (const auto& v : m->view.entries) {
        if (v.type != PELX_RT_STRING || !v.name.empty())
            continue;
        if (!fn(v.id, std::string(reinterpret_cast<const char*>(v.data.data()), v.data.size())))
            return;
    }
}

std::optional<Menu> loadMenu(HINSTANCE module, UINT id) {
    const auto data = findResource(module, PELX_RT_MENU, id);
    if (data.empty())
        return std::nullopt;
    Menu menu;
    size_t pos = 0;
    // A malformed menu is dropped whole, never returned in part.
    if (!parseMenuItems(data, pos, 0, menu.items)) {
        qCWarning(lcResModule) << "malformed menu" << id;
        return std::nullopt;
    }
    return menu;
}

std::span<const BYTE> loadBitmapBits(HINSTANCE module, UINT id) {
    return findResource(module, PELX_RT_BITMAP, id);
}

std::optional<CursorData> loadCursorData(HINSTANCE module, UINT id) {
    const auto data = findResource(module, PELX_RT_CURSOR, id);
    // At least one image byte must follow the 4-byte hot spot header, so a resource of exactly 4
    // bytes counts as missing.
    if (data.size() <= sizeof(ResCursorHeader))
        return std::nullopt;
    ResCursorHeader h;
    std::memcpy(&h, data.data(), sizeof h);
    return CursorData{data.subspan(sizeof h), h.hotX, h.hotY};
}

std::span<const BYTE> loadIconData(HINSTANCE module, UINT id) {
    return findResource(module, PELX_RT_ICON, id);
}

}  // namespace pelx::res

using namespace pelx::res;

HINSTANCE LoadResModuleFile(const char* path) {
    if (!path || !*path)
        return 0;
    auto rec = std::make_unique<ModuleRec>();
    rec->path = path;
    // Reading and parsing are done before the table is locked, so a slow file doesn't hold up
    // other threads.
    if (!readFile(rec->path, &rec->bytes))
        return 0;
    std::string error;
    auto view = parseResFile(rec->bytes, &error);
    if (!view) {
        qCDebug(lcResModule) << "not loaded:" << path << error.c_str();
        return 0;
    }
    // The view's pointers stay good when the record goes into the table: only the unique_ptr
    // moves, not the bytes.
    rec->view = std::move(*view);
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.add(std::move(rec));
}

HINSTANCE GetModuleHandleForPath(const char* path) {
    if (!path || !*path)
        return 0;
    Table& t = table();
    // One lock covers both the search and the insert, so two threads asking for the same path get
    // the same handle. The path is never opened, so the file need not exist.
    std::lock_guard lock(t.mutex);
    if (auto it = t.ownByPath.find(path); it != t.ownByPath.end())
        return it->second;
    auto rec = std::make_unique<ModuleRec>();
    rec->path = path;
    rec->own = true;
    const HINSTANCE h = t.add(std::move(rec));
    t.ownByPath.emplace(path, h);
    return h;
}

BOOL FreeResModule(HINSTANCE module) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.modules.find(module);
    if (it == t.modules.end())
        return FALSE;
    // Erasing the record ends every span handed out from it. Own modules stay, because ownByPath
    // still leads to their handles.
    if (!it->second->own)
        t.modules.erase(it);
    return TRUE;
}

BOOL IsModuleHandle(HINSTANCE module) {
    return find(module) ? TRUE : FALSE;
}

DWORD GetModulePathOf(HINSTANCE module, char* buf, DWORD size) {
    const ModuleRec* m = find(module);
    if (!buf || size == 0)
        return 0;
    // Cleared before the handle is judged, so an unknown handle leaves an empty text in the
    // buffer.
    buf[0] = '\0';
    if (!m)
        return 0;
    return static_cast<DWORD>(pelx::copyText(m->path, buf, size));
}

// Answers 0 both for a missing string and for an empty one; loadString tells them apart.
int LoadResString(HINSTANCE module, UINT id, char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    const auto s = loadString(module, id);
    if (!s)
        return 0;
    return static_cast<int>(pelx::copyText(*s, buf, static_cast<size_t>(size)));
}
