/*
 * Puts a bitmap file on the clipboard, then gets it into one target window by paste, drop or
 * command line. Deliver fills the clipboard first, lets ChooseMethod set the flags and the drop
 * window, and branches on its answer. DropFiles reads both of those members, so ChooseMethod must
 * have run for the same target. Paste waits for the named event that the clipboard data sets after
 * a complete answer, so success means the page was really fetched.
 */
#include "pelx/delivery/appdelivery.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cctype>

#include "pelx/delivery/filedatasource.h"
#include "pelx/win/namedevent.h"

namespace pelx::delivery {

PasteItem findPasteItem(const std::vector<MenuPopup>& menu) {
    for (size_t p = 0; p < menu.size(); ++p) {
        for (const MenuItem& item : menu[p]) {
            std::string text = item.text.substr(0, 79);
            for (char& c : text)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            const auto ctrl = text.find("CTRL");
            if (ctrl == std::string::npos)
                continue;
            // Steps over the four letters and one separator, then over anything that is no letter.
            // In "PASTE\tCTRL+V" CTRL is at 6 and the scan starts at 11, on the V; "CTRL+SHIFT+V"
            // stops at the S and is passed over.
            size_t at = ctrl + 5;
            while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at])))
                ++at;
            if (at >= text.size() || text[at] != 'V' || item.popup)
                continue;
            // The first match ends the search even when it is grayed; a later usable paste item is
            // not looked for.
            return {true, !item.grayed, int(p)};
        }
    }
    return {};
}

// The order of the tests is the priority: a usable paste item beats any drop, and a target without
// a menu is asked to paste blindly. So 0 gives paste, 0x10 (a menu only) gives none and 0x14 (menu
// and object drop) gives drop.
int methodFromFlags(unsigned flags) {
    if (flags & kCapPasteItem)
        return kMethodPaste;
    if (flags & kCapDropFiles)
        return kMethodDrop;
    if (!(flags & kCapMenu))
        return kMethodPaste;
    if (!(flags & kCapObjectDrop))
        return kMethodNone;
    return kMethodDrop;
}

CAppDelivery::CAppDelivery(DesktopSide& desktop, const CopyToSettings& settings)
    : desktop_(desktop), settings_(settings) {
    // Made here so that it exists before any program could render.
    pelx::win::NamedEvent::create(kPasteEventName, false, false);
}

CAppDelivery::~CAppDelivery() {
    // The clipboard deletes our data when someone copies something else, so
    // a live pointer that is still the clipboard's data means it is ours.
    if (data_ && QGuiApplication::clipboard()->mimeData() == data_.data())
        QGuiApplication::clipboard()->clear();
}

int CAppDelivery::ChooseMethod(Window target) {
    // Each delivery judges its own target: nothing of an earlier one counts.
    flags_ = 0;
    dropTarget_ = 0;
    int method = kMethodNone;
    const std::string program = desktop_.programOfWindow(target);
    if (!program.empty())
        method = settings_.method(program);
    if (method != kMethodNone)
        flags_ |= kCapFromSettings;
    // A drop set by the settings still needs the probing, because DropFiles uses the window found
    // here. Paste and command line from the settings skip it.
    if (method == kMethodNone || method == kMethodDrop) {
        if (const auto menu = desktop_.menuOf(target)) {
            flags_ |= kCapMenu;
            if (const PasteItem item = findPasteItem(*menu); item.found && item.usable)
                flags_ |= kCapPasteItem;
        }
        if ((dropTarget_ = desktop_.dropTarget(target)))
            flags_ |= kCapDropFiles;
        else if (desktop_.hasObjectDropTarget(target))
            flags_ |= kCapObjectDrop;
    }
    if (method == kMethodNone)
        method = methodFromFlags(flags_);
    return method;
}

bool CAppDelivery::Deliver(Window target, const std::string& file) {
    failure_.clear();
    auto* source = new CFileDataSource(file, kPasteEventName);
    // The clipboard owns the object from here on. data_ is a QPointer, so it turns null by itself
    // when the clipboard deletes the data.
    QGuiApplication::clipboard()->setMimeData(source);
    data_ = source;
    method_ = ChooseMethod(target);
    switch (method_) {
        case kMethodPaste:
            return Paste(target);
        case kMethodDrop:
            return DropFiles(target, file);
        case kMethodCommandLine:
            return CommandLine(target, file);
        default:
            return false;
    }
}

bool CAppDelivery::Paste(Window target) {
    auto event = pelx::win::NamedEvent::create(kPasteEventName, false, false);
    if (!event) {
        failure_ = "paste event";
        return false;
    }
    event->reset();  // a render of an earlier delivery must not count for this one
    bool ok = false;
    if (!desktop_.requestPaste(target)) {
        failure_ = "paste request";
    } else {
        const int seconds = settings_.waitTimes().pasteWaitSeconds;
        // The wait must keep handling events: the target's request for the page is answered by
        // this process, and a plain blocking wait would hold that answer back until the time is
        // up. A timeout returns false with failure_ left empty, unlike a request that never
        // reached the target.
        ok = event->waitPumping(std::chrono::milliseconds(int64_t(seconds) * 1000)) ==
             pelx::win::NamedEvent::Wait::Signalled;
        if (ok)
            pasted_ = true;
    }
    desktop_.endPaste();
    return ok;
}

bool CAppDelivery::DropFiles(Window target, const std::string& file) {
    // True only when the settings name drop and ChooseMethod found no receiver; the automatic
    // choice needs one of the two flags to pick drop. If this second look finds nothing either,
    // the target itself gets the file.
    if (!dropTarget_ && !(flags_ & kCapObjectDrop))
        dropTarget_ = desktop_.dropTarget(target);
    const Window receiver = (flags_ & kCapObjectDrop) || !dropTarget_ ? target : dropTarget_;
    const DesktopSide::Drop drop = desktop_.dropFile(receiver, file);
    if (drop == DesktopSide::Drop::Refused && !(flags_ & kCapFromSettings)) {
        // Every top-level window of some toolkits says it takes drops; one
        // that turns this file down is asked to paste instead.
        method_ = kMethodPaste;
        return Paste(target);
    }
    if (drop != DesktopSide::Drop::Taken) {
        failure_ = "drop";
        return false;
    }
    desktop_.bringToFront(target);
    return true;
}

bool CAppDelivery::CommandLine(Window target, const std::string& file) {
    const std::string program = desktop_.programOfWindow(target);
    // Starts the target's program again with the file as one argument, so spaces in the path need
    // no quoting.
    if (program.empty() || desktop_.startProgram({program, file}) <= 0) {
        failure_ = "start";
        return false;
    }
    desktop_.bringToFront(target);
    return true;
}

}  // namespace pelx::delivery
