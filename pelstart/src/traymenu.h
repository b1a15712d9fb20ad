#pragma once
// The tray icon: where the desktop has a system tray, the start program
// shows its icon with the main actions. Each action posts the same request
// to the start window as the auto-prompt's hot spots do; the replies go to a
// hidden window of the tray's own.

#include <memory>

#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"

class QMenu;
class QRect;
class QSystemTrayIcon;

namespace pelx::start {

inline constexpr UINT kTrayReply = WM_USER + 500;

struct TrayAction {
    UINT text;         // string of the resource module
    const char* name;  // object name of the menu entry
    UINT request;      // posted to the start window
};
// Scan, scan to e-mail, copy, about, quit (in menu order).
const TrayAction* trayActions(int* count);

// Fills `menu` with the actions for `startWindow`; replies go to
// `replyWindow`.
void fillTrayMenu(QMenu* menu, HINSTANCE resModule, HWND startWindow, HWND replyWindow);

class TrayIcon {
public:
    // Nothing is shown when the desktop has no system tray.
    TrayIcon(HWND startWindow, HINSTANCE resModule);
    ~TrayIcon();
    bool shown() const;
    // Where the icon sits on the screen (empty when not shown).
    QRect geometry() const;
    QMenu* menu() const { return menu_.get(); }

private:
    HWND replyWindow_ = 0;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace pelx::start
