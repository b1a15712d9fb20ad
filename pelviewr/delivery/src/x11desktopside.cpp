/*
 * Implements the desktop operations on X11 and Linux, along with the real clock. Window queries go
 * to the X11 desktop object, process queries to /proc, and paste and Escape requests through
 * message hooks installed for the target window. Long waits pump this program's own messages, so
 * its windows stay responsive while another program is being started or is taking a drop.
 */
#include "pelx/delivery/x11desktopside.h"

#include <signal.h>

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "pelkey03.h"
#include "pelx/delivery/appdelivery.h"
#include "pelx/delivery/desktopentries.h"
#include "pelx/process.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"
#include "pelx/x11/desktop.h"

namespace pelx::delivery {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Follows the /proc exe link. A process that has ended, or whose link may not be read, gives an
// empty string.
std::string programOfProcess(pid_t pid) {
    if (pid <= 0)
        return {};
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec)
        return {};
    std::string s = exe.string();
    // A program replaced since it started shows " (deleted)".
    const std::string deleted = " (deleted)";
    if (s.size() > deleted.size() &&
        s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0)
        s.erase(s.size() - deleted.size());
    return s;
}

std::string fileUri(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString();
}

std::unique_ptr<X11DesktopSide> X11DesktopSide::open() {
    auto d = pelx::x11::Desktop::open();
    if (!d)
        return nullptr;
    return std::unique_ptr<X11DesktopSide>(new X11DesktopSide(std::move(d)));
}

X11DesktopSide::X11DesktopSide(std::unique_ptr<pelx::x11::Desktop> d) : desktop_(std::move(d)) {}
X11DesktopSide::~X11DesktopSide() = default;

std::vector<Window> X11DesktopSide::topLevelWindows() {
    return desktop_->clientList();
}
bool X11DesktopSide::isWindow(Window w) {
    return desktop_->exists(w);
}
bool X11DesktopSide::isVisible(Window w) {
    return desktop_->isVisible(w);
}
// A transient window belongs to another one, as dialogs do; mainWindowOf uses this to pass over
// them.
bool X11DesktopSide::hasParent(Window w) {
    return desktop_->transientFor(w) != 0;
}
bool X11DesktopSide::isDisabled(Window w) {
    return desktop_->isDisabled(w);
}
std::string X11DesktopSide::title(Window w) {
    return desktop_->title(w);
}
std::string X11DesktopSide::windowClass(Window w) {
    return desktop_->windowClass(w);
}
std::vector<Window> X11DesktopSide::childWindows(Window w) {
    return desktop_->children(w);
}
std::vector<Window> X11DesktopSide::descendantWindows(Window w) {
    return desktop_->descendants(w);
}
std::optional<std::vector<MenuPopup>> X11DesktopSide::menuOf(Window) {
    return std::nullopt;  // another program's menus are not visible on X11
}
// Prefers the window itself and then takes the first descendant that accepts drops; 0 means there
// is none.
Window X11DesktopSide::dropTarget(Window w) {
    if (desktop_->acceptsDrops(w))
        return w;
    for (Window c : desktop_->descendants(w))
        if (desktop_->acceptsDrops(c))
            return c;
    return 0;
}
bool X11DesktopSide::hasObjectDropTarget(Window) {
    return false;
}
pid_t X11DesktopSide::processOf(Window w) {
    return desktop_->processId(w);
}
std::string X11DesktopSide::programOfWindow(Window w) {
    return programOfProcess(desktop_->processId(w));
}

// Finds direct children only, by comparing the parent id in each process's stat file. A process
// that ends during the scan leaves an empty line and is skipped.
std::vector<pid_t> X11DesktopSide::childProcesses(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator("/proc", ec)) {
        const std::string name = item.path().filename().string();
        // Only the directories of /proc with purely numeric names are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(item.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the name may hold blanks and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == pid)
            out.push_back(pid_t(std::stol(name)));
    }
    return out;
}

bool X11DesktopSide::isRunning(pid_t pid) {
    return pelx::isProcessRunning(pid);
}

pid_t X11DesktopSide::startProgram(const std::vector<std::string>& argv) {
    pelx::SpawnOptions options;
    // PATH is not searched, so argv[0] has to be a path to the program. A failed start returns -1,
    // which launchProgram treats as no program.
    options.searchPath = false;
    options.detached = true;
    const auto r = pelx::spawnProcess(argv, options);
    return r.started() ? r.pid : -1;
}

// Tries the window's own icon, then the icon of the program's desktop entry, then a standard one.
// At a ratio of 2 the window is asked for 32 pixels, and the ratio stored in the image makes it
// draw at 16.
QImage X11DesktopSide::programIcon(Window w, const std::string& programPath) {
    // A small icon, with as many pixels as the screen shows it with.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int size = 16;
    auto sharp = [ratio](QImage image) {
        image.setDevicePixelRatio(ratio);
        return image;
    };
    if (w) {
        const QImage icon = desktop_->icon(w, qRound(size * ratio));
        if (!icon.isNull())
            return sharp(icon);
    }
    QIcon icon;
    if (auto entry = desktopEntryForProgram(programPath); entry && !entry->icon.empty()) {
        const QString name = QString::fromStdString(entry->icon);
        // An entry's icon is either an absolute file path or a name to look up in the icon theme.
        icon = name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name);
    }
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    return icon.pixmap(QSize(size, size), ratio).toImage();
}

// Message 0 must be answered with 1 before the paste message is sent. The hook is still installed
// on return, even if an answer was wrong, so endPaste has to follow.
bool X11DesktopSide::requestPaste(Window w) {
    const UINT message = RegisterWindowMessage(kPasteMessageName);
    if (!message || !InstallPasteHook(w, message))
        return false;
    return SendHookMessage(w, 0) == 1 && SendHookMessage(w, message) == 1;
}

void X11DesktopSide::endPaste() {
    UninstallPasteHook();
}

bool X11DesktopSide::pressEscape(Window w) {
    const UINT message = RegisterWindowMessage(kEscMessageName);
    if (!message || !InstallEscHook(w, message))
        return false;
    const bool ok = SendHookMessage(w, 0) == 1 && SendHookMessage(w, message) == 1;
    // Unlike a paste, this needs no later call: the hook is removed here whether or not the window
    // answered.
    UninstallEscHook();
    return ok;
}

DesktopSide::Drop X11DesktopSide::dropFile(Window receiver, const std::string& path) {
    // The drop is aimed at the centre of the window's frame, so a minimised window is restored
    // first.
    if (desktop_->isMinimised(receiver))
        desktop_->activate(receiver, 2000ms);
    const QRect r = desktop_->frameRect(receiver);
    if (r.isEmpty())
        return Drop::Failed;
    // Pending messages are pumped during the drop, for up to 5 seconds, so this program can still
    // respond. An outcome other than finished or refused counts as failed.
    const auto result = desktop_->dropUri(receiver, fileUri(path), r.center(), 5000ms,
                                          [] { pelx::win::pumpPending(); });
    using R = pelx::x11::Desktop::DropResult;
    return result == R::Finished  ? Drop::Taken
           : result == R::Refused ? Drop::Refused
                                  : Drop::Failed;
}

bool X11DesktopSide::bringToFront(Window w) {
    return desktop_->activate(w, 2000ms);
}

namespace {

// Uses the steady clock, so deadlines built from nowMs are unaffected when the system time is
// changed.
class SystemClock : public Clock {
public:
    int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool sleepMs(int ms) override {
        if (ms <= 0)
            return pelx::win::pumpPending();
        // The condition is never true, so only the elapsed time or a quit ends the wait. A quit
        // returns false, which callers take as the sign to give up.
        return pelx::win::pumpUntil([] { return false; }, std::chrono::milliseconds(ms)) !=
               pelx::win::PumpResult::Quit;
    }
};

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace pelx::delivery
