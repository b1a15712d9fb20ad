/*
 * Builds the tray icon, its menu and the hidden window that takes the replies. One table gives the
 * order, text and request of the menu entries. The constructor creates the reply window before it
 * fills the menu, because the actions capture its handle. Choosing an entry posts its request to
 * the start window and returns at once; an answer comes back later as kTrayReply, where replyProc
 * swallows it.
 */
#include "traymenu.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QRect>
#include <QSystemTrayIcon>

#include "pelx/utils/textmacros.h"
#include "startmessages.h"

namespace pelx::start {
namespace {

constexpr TrayAction kActions[] = {
    {10900, "scan", SWM_SCAN},   {10901, "emailScan", SWM_EMAIL_SCAN},  {10902, "copy", SWM_COPY},
    {10903, "about", SWM_ABOUT}, {10904, "quit", SWM_REQUEST_SHUTDOWN},
};
constexpr const char* kReplyClass = "PELStartTrayReply";

// Only a string found in the module has its macros expanded; the fallback is shown as it stands.
QString text(HINSTANCE module, UINT id, const char* fallback) {
    const auto s = pelx::res::loadString(module, id);
    return QString::fromStdString(s ? pelx::utils::expandResourceMacros(*s, module)
                                    : std::string(fallback));
}

LRESULT replyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The outcome of a tray action needs no answer: a failure has shown its box.
    if (message == kTrayReply)
        return 0;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

QIcon programIcon(HINSTANCE module) {
    QPixmap pixmap;
    // Without icon data the pixmap stays null, and the result is an icon without an image.
    const auto bytes = pelx::res::loadIconData(module, 4920);
    if (!bytes.empty())
        pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()));
    return QIcon(pixmap);
}

}  // namespace

const TrayAction* trayActions(int* count) {
    *count = static_cast<int>(std::size(kActions));
    return kActions;
}

void fillTrayMenu(QMenu* menu, HINSTANCE resModule, HWND startWindow, HWND replyWindow) {
    // Matched to kActions by index, so both lists must keep the same length and order.
    static const char* const kFallback[] = {"&Scan", "Scan to &e-mail", "&Copy", "&About", "&Quit"};
    for (std::size_t i = 0; i < std::size(kActions); ++i) {
        const TrayAction& a = kActions[i];
        // Sets "about" and "quit" each apart from the entry before.
        if (a.request == SWM_ABOUT || a.request == SWM_REQUEST_SHUTDOWN)
            menu->addSeparator();
        QAction* action = menu->addAction(text(resModule, a.text, kFallback[i]));
        action->setObjectName(a.name);
        const UINT request = a.request;
        QObject::connect(action, &QAction::triggered, menu, [=] {
            // A shutdown request carries no reply window or message.
            if (request == SWM_REQUEST_SHUTDOWN)
                PostMessage(startWindow, request, 0, 0);
            else
                PostMessage(startWindow, request, replyWindow, kTrayReply);
        });
    }
}

TrayIcon::TrayIcon(HWND startWindow, HINSTANCE resModule) {
    WNDCLASS wc{};
    wc.lpfnWndProc = replyProc;
    wc.lpszClassName = kReplyClass;
    RegisterClass(&wc);
    replyWindow_ = CreateWindowEx(0, kReplyClass, "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    menu_ = std::make_unique<QMenu>();
    fillTrayMenu(menu_.get(), resModule, startWindow, replyWindow_);
    // Without a tray icon_ stays null, while the menu and reply window exist all the same; shown()
    // and geometry() test for that.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    icon_ = std::make_unique<QSystemTrayIcon>(programIcon(resModule));
    icon_->setToolTip(text(resModule, 10905, "Scan, copy and fax"));
    icon_->setContextMenu(menu_.get());
    icon_->show();
}

TrayIcon::~TrayIcon() {
    // The icon goes before the menu it points to, as setContextMenu takes no ownership. The window
    // goes before its class, which cannot be unregistered while a window uses it.
    icon_.reset();
    menu_.reset();
    if (replyWindow_)
        DestroyWindow(replyWindow_);
    UnregisterClass(kReplyClass, 0);
}

QRect TrayIcon::geometry() const {
    return icon_ ? icon_->geometry() : QRect();
}

bool TrayIcon::shown() const {
    return icon_ && icon_->isVisible();
}

}  // namespace pelx::start
