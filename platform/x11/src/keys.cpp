// clang-format off
#include "impl.h"
// clang-format on
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace pelx::x11 {

bool Desktop::hasXTest() {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(d_->dpy, &event, &error, &major, &minor) != 0;
}

bool Desktop::isKeyDown(const char* keysymName) {
    const KeySym sym = XStringToKeysym(keysymName);
    // A keysym that no key of the current layout produces gives keycode 0, which is not a valid
    // key.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d_->dpy, sym);
    if (!code)
        return false;
    char keys[32] = {};
    XQueryKeymap(d_->dpy, keys);
    // The server returns 256 bits, one for each keycode: code 37 is bit 5 of byte 4.
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

bool Desktop::setKey(const char* keysymName, bool down) {
    if (!hasXTest())
        return false;
    const KeySym sym = XStringToKeysym(keysymName);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d_->dpy, sym);
    if (!code)
        return false;
    // A pressed key stays down for the whole display until a matching call with false releases it.
    XTestFakeKeyEvent(d_->dpy, code, down ? True : False, CurrentTime);
    XSync(d_->dpy, False);
    return true;
}

bool Desktop::pressKeys(const std::vector<const char*>& keysymNames) {
    if (!hasXTest())
        return false;
    // The codes are found before the first press, so an unknown name fails with no key left held
    // down.
    std::vector<KeyCode> codes;
    for (const char* name : keysymNames) {
        const KeySym sym = XStringToKeysym(name);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d_->dpy, sym);
        if (!code)
            return false;
        codes.push_back(code);
    }
    for (KeyCode c : codes)
        XTestFakeKeyEvent(d_->dpy, c, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(d_->dpy, *it, False, CurrentTime);
    // Sends the fake events and waits until the server has processed them.
    XSync(d_->dpy, False);
    return true;
}

}  // namespace pelx::x11
