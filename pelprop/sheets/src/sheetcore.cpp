/*
 * Links the page models of a sheet to the device through a window of its own that receives the
 * events. open() stops at a pending shutdown request, and otherwise sets up the events, registers
 * the device objects and reads the pages. Messages then reach handle(), which takes in changes,
 * connects, disconnects or reports a shutdown. applyAll() may follow close(), because access to
 * the device objects ends only with a disconnect or the destructor.
 */
#include "pelx/sheets/sheetcore.h"

#include "pelelo03.h"
#include "pelx/sheets/sheetboxes.h"

namespace pelx::sheets {
namespace {

constexpr const char* kWindowClass = "PelxDoxSheetEvents";

// ok tells a real value of 0 from a missing object or a failed call, both of which also return 0.
LONG readShared(DWORD object, bool* ok) {
    WORD type = 0;
    LONG value = 0;
    *ok = object && ObjGetValue(object, &type, &value, sizeof value) >= 0;
    return *ok ? value : 0;
}

// Setting the handle to 0 makes a second call harmless, which the destructor relies on when
// close() has already run.
void release(DWORD* object) {
    if (*object) {
        ObjClearAllEvents(*object);
        ObjUnregisterObject(*object);
    }
    *object = 0;
}

}  // namespace

SheetCore::SheetCore(std::unique_ptr<DeviceObjects> dox) : dox_(std::move(dox)) {
    host_ = std::make_unique<pelx::win::WindowHost>(
        &anchor_, kWindowClass, "", [this](HWND h, UINT msg, WPARAM w, LPARAM l) {
            if (msg == SHM_DOX_NOTIFY || msg == SHM_SHUTDOWN_EVENT ||
                msg == SHM_DEVICECONNECT_EVENT)
                return handle(msg, w, l);
            return DefWindowProc(h, msg, w, l);
        });
    if (dox_)
        deviceId_ = dox_->deviceId();
}

SheetCore::~SheetCore() {
    // Events and device access end first, while the window they report to still exists.
    close();
    disconnectDeviceObjects();
    host_.reset();
}

HWND SheetCore::hwnd() const {
    return host_ ? host_->hwnd() : 0;
}

bool SheetCore::addPage(PageModel* page) {
    if (!page || pages_.size() >= static_cast<size_t>(kMaxPages))
        return false;
    pages_.push_back(page);
    return true;
}

bool SheetCore::open() {
    shutdownObject_ = ObjRegisterObject("ShutdownRequest", deviceId_);
    bool ok = false;
    // When a shutdown is already requested, the handle is given back and nothing else has been
    // registered yet, so a refused open() leaves nothing to close.
    if (readShared(shutdownObject_, &ok) == 1 && ok) {
        release(&shutdownObject_);
        return false;
    }
    if (shutdownObject_)
        ObjSetTrapEventMsg(shutdownObject_, OBJ_TRAP_POST, hwnd(), SHM_SHUTDOWN_EVENT, 0);
    connectObject_ = ObjRegisterObject("DeviceConnect", deviceId_);
    if (connectObject_)
        ObjSetTrapEventMsg(connectObject_, OBJ_TRAP_POST, hwnd(), SHM_DEVICECONNECT_EVENT, 0);
    connectDeviceObjects();
    return true;
}

void SheetCore::close() {
    release(&shutdownObject_);
    release(&connectObject_);
}

void SheetCore::connectDeviceObjects() {
    if (!dox_)
        return;
    // Notifications are switched on only when registration has just succeeded. A connect event
    // that arrives while already registered skips this and just reads the pages again.
    if (!dox_->registered() && dox_->registerAccess(hwnd(), SHM_DOX_NOTIFY))
        for (PageModel* p : pages_)
            p->enableNotifications(*dox_);
    if (dox_->registered()) {
        readAllPages();
        return;
    }
    // The settings file needs no device: its keys are read all the same, so
    // OK never writes defaults over them.
    for (PageModel* p : pages_)
        p->readSettingsFile(*dox_);
}

void SheetCore::disconnectDeviceObjects() {
    if (dox_)
        dox_->unregisterAccess();
}

void SheetCore::readAllPages() {
    for (PageModel* p : pages_)
        p->readAll(*dox_, [this](const ReadFailure& f) { return askAboutFailure(f); });
}

bool SheetCore::askAboutFailure(const ReadFailure& f) {
    // A prompt set from outside replaces the message box altogether.
    if (readFailurePrompt)
        return readFailurePrompt(f);
    return showReadErrorBox(boxOwner, deviceId_, f.status, f.binding.errorTextId);
}

std::vector<WriteFailure> SheetCore::applyAll() {
    std::vector<WriteFailure> failures;
    if (!dox_)
        return failures;
    for (PageModel* p : pages_) {
        auto f = p->apply(*dox_);
        // Failures are joined in page order, but each row number counts within its own page and
        // not across the sheet.
        failures.insert(failures.end(), f.begin(), f.end());
    }
    return failures;
}

void SheetCore::drainChanges() {
    // Changes may arrive for a sheet whose access already ended.
    while (dox_ && dox_->registered()) {
        RawChange c;
        // Reading goes on until 0 comes back, so one message takes in all the waiting changes. A
        // negative result ends the access to the device.
        const LONG r = dox_->readTrap(&c);
        if (r == 0)
            return;
        if (r < 0) {
            disconnectDeviceObjects();
            return;
        }
        // All pages are told, since more than one may bind the same object; a page without it
        // ignores the call.
        for (PageModel* p : pages_)
            p->notify(c.object, c.read);
    }
}

LRESULT SheetCore::handle(UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
        case SHM_DOX_NOTIFY:
            // Only the low 16 bits select the action, whatever the upper part of lParam holds: 0
            // takes in changes and 1 ends the access.
            if ((lParam & 0xFFFF) == 0)
                drainChanges();
            else if ((lParam & 0xFFFF) == 1)
                disconnectDeviceObjects();
            return 0;
        case SHM_DEVICECONNECT_EVENT:
            if (lParam == 1)
                connectDeviceObjects();
            else if (lParam == 2)
                disconnectDeviceObjects();
            return 0;
        case SHM_SHUTDOWN_EVENT:
            if (lParam == 1 && onShutdown)
                onShutdown();
            return 0;
        default:
            return 0;
    }
}

}  // namespace pelx::sheets
