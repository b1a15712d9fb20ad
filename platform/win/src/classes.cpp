// Window classes: per process, by name without regard to ASCII case.

#include <algorithm>
#include <cctype>

#include "core.h"
#include "pelx/text.h"

using namespace pelx::win::detail;

namespace {
// Registers window classes in the process-wide map, keyed by lower-cased name and guarded by the
// process mutex. RegisterClass stores a record with its own copies of the strings, findClass hands
// out shared ownership of it, and UnregisterClass removes it once no window counts against it.
constexpr int kMaxExtra = 1024;
}  // namespace

namespace pelx::win::detail {
std::shared_ptr<WindowClass> findClass(const char* name) {
    if (!name || !*name)
        return nullptr;
    Process& p = process();
    std::lock_guard lk(p.m);
    auto it = p.classes.find(pelx::toLowerAscii(name));
    return it == p.classes.end() ? nullptr : it->second;
}
}  // namespace pelx::win::detail

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    if (wc->cbWndExtra < 0 || wc->cbWndExtra > kMaxExtra || wc->cbClsExtra < 0)
        return 0;
    Process& p = process();
    std::lock_guard lk(p.m);
    const std::string key = pelx::toLowerAscii(wc->lpszClassName);
    if (p.classes.count(key) || p.nextAtom == 0)
        return 0;
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->menuName = wc->lpszMenuName ? wc->lpszMenuName : "";
    cls->wc = *wc;
    // The struct copy still holds the caller's string pointers; they are redirected to the
    // record's own strings, so the caller may free its buffers after registering.
    cls->wc.lpszClassName = cls->name.c_str();
    cls->wc.lpszMenuName = wc->lpszMenuName ? cls->menuName.c_str() : nullptr;
    cls->atom = p.nextAtom++;  // wraps to 0 after 0xFFFF: no more classes
    p.classes.emplace(key, cls);
    return cls->atom;
}

BOOL UnregisterClass(const char* className, uint32_t) {
    Process& p = process();
    std::lock_guard lk(p.m);
    auto it = p.classes.find(pelx::toLowerAscii(className ? className : ""));
    if (it == p.classes.end() || it->second->windows > 0)
        return FALSE;
    p.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfo(uint32_t, const char* className, WNDCLASS* wc) {
    // The shared pointer keeps the record alive after findClass releases the lock. The copied name
    // pointers belong to that record, so they must not be used once the class is gone.
    auto cls = findClass(className);
    if (!cls || !wc)
        return FALSE;
    *wc = cls->wc;
    return TRUE;
}
