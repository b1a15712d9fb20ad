#pragma once
// The Xlib side of Desktop: the connection, interned atoms and a trap for
// the errors of requests on windows that are gone.

// Qt first: the X11 headers define macros (Status, None ...) Qt names use.
#include "pelx/x11/desktop.h"

#include <X11/Xlib.h>

#include <map>
#include <string>
#include <vector>

namespace pelx::x11 {

struct Desktop::Impl {
    Display* dpy = nullptr;
    std::map<std::string, Atom> atoms;
    bool watching = false;

    ~Impl();
    Atom atom(const char* name);
    // A property as 32-bit items (format 32 gives longs) or bytes; empty
    // when missing or the window is gone.
    std::vector<unsigned long> cardinals(XWin w, const char* property, Atom type);
    std::string bytes(XWin w, const char* property, Atom type);
};

// Counts X errors while alive (and makes them harmless).
class ErrorTrap {
public:
    explicit ErrorTrap(Display* dpy);
    ~ErrorTrap();
    // Syncs and tells whether an error arrived since the trap was made.
    bool failed();

private:
    Display* dpy_;
    int before_;
};

}  // namespace pelx::x11
