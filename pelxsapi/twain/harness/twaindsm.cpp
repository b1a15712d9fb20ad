// A stand-in for the platform's TWAIN source manager, for tests and the
// command-line client: it plays the manager between one application and the
// sources of its folder, as the real one does on Linux.
//
// - Sources: regular files whose name contains ".ds" in the sub-folders of
//   $PELX_TWAIN_DIR (else /usr/local/lib/twain); symbolic links are skipped.
//   A source is listed when its DS_Entry answers DAT_IDENTITY MSG_GET with
//   DG_CONTROL | DG_IMAGE in SupportedGroups and a protocol of 1.x or 2.x.
// - MSG_OPENDS hands a source that claims DF_DS2 the entry points first
//   (DAT_ENTRYPOINT MSG_SET), unless $PELX_TWAIN_DSM_NO_ENTRYPOINT is set:
//   then it behaves as an older manager, and the source must find
//   DSM_Entry itself.
// - A source's DAT_NULL notification goes to the application's callback
//   (DAT_CALLBACK MSG_REGISTER_CALLBACK).
// - Memory: DSM_MemAllocate is calloc, DSM_MemLock answers the handle.

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pelx/twain/twaintypes.h"

#define DSM_EXPORT extern "C" __attribute__((visibility("default")))

DSM_EXPORT TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data);

namespace {

struct Source {
    std::string path;
    void* library = nullptr;
    DSENTRYPROC entry = nullptr;
    TW_IDENTITY identity{};
    bool open = false;
};

struct Manager {
    bool open = false;
    TW_IDENTITY application{};
    std::vector<Source> sources;
    std::size_t next = 0;
    TWAINCALLBACKPROC callback = nullptr;
    TW_UINT16 condition = TWCC_SUCCESS;
    TW_UINT32 nextId = 1;
};

Manager& manager() {
    static Manager m;
    return m;
}

TW_HANDLE memAllocate(TW_UINT32 size) {
    return std::calloc(1, size ? size : 1);
}
void memFree(TW_HANDLE h) {
    std::free(h);
}
TW_MEMREF memLock(TW_HANDLE h) {
    return h;
}
void memUnlock(TW_HANDLE) {}

TW_UINT16 failWith(TW_UINT16 code) {
    manager().condition = code;
    return TWRC_FAILURE;
}

std::string sourceFolder() {
    const char* env = std::getenv("PELX_TWAIN_DIR");
    return env && *env ? env : "/usr/local/lib/twain";
}

bool isRegular(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

void loadSources(Manager& m) {
    const std::string root = sourceFolder();
    for (const std::string& sub : listDir(root)) {
        for (const std::string& name : listDir(root + "/" + sub)) {
            const std::string path = root + "/" + sub + "/" + name;
            if (name.find(".ds") == std::string::npos || !isRegular(path))
                continue;
            void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!lib)
                continue;
            auto entry = reinterpret_cast<DSENTRYPROC>(dlsym(lib, "DS_Entry"));
            TW_IDENTITY id{};
            if (!entry ||
                entry(&m.application, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id) != TWRC_SUCCESS) {
                dlclose(lib);
                continue;
            }
            const TW_UINT32 groups = DG_CONTROL | DG_IMAGE;
            if ((id.SupportedGroups & groups) != groups || id.ProtocolMajor < 1 ||
                id.ProtocolMajor > 2) {
                dlclose(lib);
                continue;
            }
            id.Id = m.nextId++;
            m.sources.push_back({path, lib, entry, id, false});
        }
    }
}

Source* sourceById(TW_UINT32 id) {
    for (Source& s : manager().sources)
        if (s.identity.Id == id)
            return &s;
    return nullptr;
}

TW_UINT16 openSource(Manager& m, TW_IDENTITY* wanted) {
    if (!wanted)
        return failWith(TWCC_BADVALUE);
    Source* s = nullptr;
    for (Source& c : m.sources)
        if ((wanted->Id && c.identity.Id == wanted->Id) ||
            (!wanted->Id && std::strncmp(c.identity.ProductName, wanted->ProductName, 34) == 0) ||
            (!wanted->Id && !wanted->ProductName[0]))
            s = s ? s : &c;
    if (!s)
        return failWith(TWCC_NODS);
    if ((s->identity.SupportedGroups & DF_DS2) && !std::getenv("PELX_TWAIN_DSM_NO_ENTRYPOINT")) {
        TW_ENTRYPOINT e{sizeof(TW_ENTRYPOINT), nullptr, memAllocate, memFree, memLock, memUnlock};
        e.DSM_Entry = &DSM_Entry;
        s->entry(&m.application, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &e);
    }
    TW_IDENTITY identity = s->identity;
    const TW_UINT16 rc = s->entry(&m.application, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity);
    if (rc == TWRC_SUCCESS) {
        s->open = true;
        *wanted = s->identity;
    }
    return rc;
}

TW_UINT16 managerTriplet(Manager& m, TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat,
                         TW_UINT16 msg, TW_MEMREF data) {
    if (dg != DG_CONTROL)
        return failWith(TWCC_BADPROTOCOL);
    if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
        if (m.open)
            return failWith(TWCC_SEQERROR);
        if (!origin)
            return failWith(TWCC_BADVALUE);
        m.open = true;
        origin->Id = m.nextId++;
        origin->SupportedGroups |= DF_DSM2;
        m.application = *origin;
        loadSources(m);
        return TWRC_SUCCESS;
    }
    if (!m.open)
        return failWith(TWCC_SEQERROR);
    switch (dat) {
        case DAT_PARENT:
            if (msg != MSG_CLOSEDSM)
                return failWith(TWCC_BADPROTOCOL);
            for (Source& s : m.sources)
                if (s.open)
                    return failWith(TWCC_SEQERROR);
            m = Manager{};  // the sources stay loaded, as libraries do
            return TWRC_SUCCESS;
        case DAT_ENTRYPOINT: {
            auto* e = static_cast<TW_ENTRYPOINT*>(data);
            if (msg != MSG_GET || !e)
                return failWith(TWCC_BADPROTOCOL);
            *e = {sizeof(TW_ENTRYPOINT), nullptr, memAllocate, memFree, memLock, memUnlock};
            e->DSM_Entry = &DSM_Entry;
            return TWRC_SUCCESS;
        }
        case DAT_IDENTITY: {
            auto* id = static_cast<TW_IDENTITY*>(data);
            if (msg == MSG_GETFIRST)
                m.next = 0;
            if (msg == MSG_GETFIRST || msg == MSG_GETNEXT || msg == MSG_GETDEFAULT) {
                if (msg == MSG_GETDEFAULT)
                    m.next = 0;
                if (m.next >= m.sources.size())
                    return TWRC_ENDOFLIST;
                if (id)
                    *id = m.sources[m.next].identity;
                ++m.next;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_OPENDS)
                return openSource(m, id);
            if (msg == MSG_CLOSEDS) {
                Source* s = id ? sourceById(id->Id) : nullptr;
                if (!s || !s->open)
                    return failWith(TWCC_NODS);
                const TW_UINT16 rc =
                    s->entry(&m.application, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr);
                if (rc == TWRC_SUCCESS)
                    s->open = false;
                return rc;
            }
            return failWith(TWCC_BADPROTOCOL);
        }
        case DAT_CALLBACK:
        case DAT_CALLBACK2:
            return failWith(TWCC_BADDEST);  // a callback belongs to a source
        case DAT_STATUS:
            if (auto* s = static_cast<TW_STATUS*>(data)) {
                s->ConditionCode = m.condition;
                s->Data = 0;
            }
            m.condition = TWCC_SUCCESS;
            return TWRC_SUCCESS;
        default:
            return failWith(TWCC_BADPROTOCOL);
    }
}

}  // namespace

DSM_EXPORT TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data) {
    Manager& m = manager();
    // A source's notification for its application.
    if (origin && m.open && dat == DAT_NULL && sourceById(origin->Id) &&
        origin->Id != m.application.Id) {
        if (!dest || dest->Id != m.application.Id)
            return failWith(TWCC_BADDEST);
        if (m.callback)
            m.callback(origin, &m.application, dg, dat, msg, data);
        return TWRC_SUCCESS;
    }
    if (!dest)
        return managerTriplet(m, origin, dg, dat, msg, data);
    if (!m.open)
        return failWith(TWCC_SEQERROR);
    Source* s = sourceById(dest->Id);
    if (!s || !s->open)
        return failWith(TWCC_BADDEST);
    if (dg == DG_CONTROL && (dat == DAT_CALLBACK || dat == DAT_CALLBACK2) &&
        msg == MSG_REGISTER_CALLBACK) {
        auto* cb = static_cast<TW_CALLBACK*>(data);
        m.callback = cb ? reinterpret_cast<TWAINCALLBACKPROC>(cb->CallBackProc) : nullptr;
        return TWRC_SUCCESS;
    }
    return s->entry(&m.application, dg, dat, msg, data);
}
