// The auto-prompt's behaviour: its messages, showing and hiding, placement
// and the hot-spot commands.

#include "promptwindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

#include <exception>
#include <map>

#include "desktopbar.h"
#include "logging.h"
#include "pelx/profile.h"
#include "pelx/utils/textmacros.h"
#include "promptmessages.h"

// Declared ahead because the constructor hands it to the window host; the definition is at the
// end.
extern "C" LRESULT AUTOPROM_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace pelx::autoprompt {

namespace {

// Finds the object behind a handle for the window procedure. The pointers are not owned: the
// constructor enters them and the destructor removes them.
std::map<HWND, PromptWindow*>& prompts() {
    static std::map<HWND, PromptWindow*> m;
    return m;
}

constexpr const char* kPlacementSection = "ADFDetect";
constexpr LONG kActiveUiShown = 0x01;
constexpr LONG kActiveUiHidden = 0x8000;

}  // namespace

// Null for an unknown handle, as for messages that arrive while the constructor is still creating
// the host; the window procedure then uses the default handling.
PromptWindow* promptWindowOf(HWND hwnd) {
    auto it = prompts().find(hwnd);
    return it == prompts().end() ? nullptr : it->second;
}

PromptWindow::PromptWindow(const PromptSetup& setup, SkinSet skins)
    // Not above every window: a floating prompt is brought to the top, so that
    // the windows its commands open (the scan dialog, the viewer) can come
    // over it; a docked bar is kept above by the window manager as a dock.
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      setup_(setup),
      skins_(std::move(skins)) {
    if (!setup_.resolveModule)
        setup_.resolveModule = productModuleResolver();
    // paintEvent() covers the whole area itself, so Qt need not clear it first.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only with a button held and no spot would light up under the
    // pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    std::string title = setup_.resModule ? LoadMacroString(setup_.resModule, kWindowTextId) : "";
    setWindowTitle(QString::fromStdString(title.empty() ? "Auto-prompt" : title));
    const auto icon = pelx::res::loadIconData(setup_.resModule, kIconId);
    QPixmap iconImage;
    if (!icon.empty() && iconImage.loadFromData(icon.data(), static_cast<uint>(icon.size())))
        setWindowIcon(QIcon(iconImage));
    host_ = std::make_unique<pelx::win::WindowHost>(this, kClassName, windowTitle().toStdString(),
                                                    AUTOPROM_WndProc, WS_POPUP | WS_SYSMENU);
    if (hwnd())
        prompts()[hwnd()] = this;
    // A bar follows its screen's size, as it followed the shell's notices.
    if (QScreen* s = QGuiApplication::primaryScreen())
        connect(s, &QScreen::geometryChanged, this, [this] {
            if (isVisible() && !pressed_ && edge_ != kEdgeFloat)
                dockAt(edge_, true);
        });
}

PromptWindow::~PromptWindow() {
    // Taken first, while the host still exists, because it is the key to erase. The entry goes
    // before the host does, so late messages no longer reach this object.
    const HWND h = hwnd();
    if (!destroying_)
        destroyStep();
    prompts().erase(h);
    host_.reset();
}

// Fails only when the client cannot be registered. A missing ActiveUI or UITrigger object is
// tolerated: their users test the handle first.
bool PromptWindow::connectDevice() {
    deviceClient_ = vdiRegisterClient(kDeviceClientName, 0);
    if (!deviceClient_)
        return false;
    const LONG id = vdiDevGetInfo(deviceClient_, 10);
    const DWORD deviceId = id < 0 ? 0 : static_cast<DWORD>(id);
    activeUi_ = ObjRegisterObject("ActiveUI", deviceId);
    uiTrigger_ = ObjRegisterObject("UITrigger", deviceId);
    if (uiTrigger_)
        ObjSetTrapEventMsg(uiTrigger_, OBJ_TRAP_POST, hwnd(), APM_UITRIGGER_EVENT, 0);
    vdiUIMAutoPromptAvailable(deviceClient_);
    // Starts the regular check whether the pointer has left the window; see WM_TIMER.
    SetTimer(hwnd(), kMouseTimer, kMouseTimerMs, nullptr);
    return true;
}

// Empty without a device client or when the name cannot be had; placement is then neither read nor
// saved.
std::string PromptWindow::devIniPath() const {
    char path[520] = {};
    if (!deviceClient_ || vdiGetDevIniFileName(deviceClient_, path, sizeof path) <= 0)
        return {};
    return path;
}

void PromptWindow::setActiveUi(LONG set, LONG clear) {
    WORD type = 0;
    LONG value = 0;
    // Changes just the named bits and keeps the others; a failed read writes nothing. Hiding turns
    // 0x01 into 0x8000.
    if (activeUi_ && ObjGetValue(activeUi_, &type, &value, sizeof value) >= 0)
        ObjSetValueInt(activeUi_, (value & ~clear) | set, hwnd());
}

void PromptWindow::resetTrigger(LONG ifValue) {
    WORD type = 0;
    LONG value = 0;
    // Goes back to 0 only while it still holds the request just handled (1 show, 2 hide), so a
    // different request that came in meanwhile is not wiped out.
    if (uiTrigger_ && ObjGetValue(uiTrigger_, &type, &value, sizeof value) >= 0 && value == ifValue)
        ObjSetValueInt(uiTrigger_, 0, hwnd());
}

// ---- Showing and hiding ----------------------------------------------------------

void PromptWindow::showStep() {
    // When already visible, or when a skin image is missing, only the trigger is reset.
    if (!isVisible() && prepare()) {
        // The saved placement is read for the first showing only; later ones return to the last
        // edge or position.
        if (placed_) {
            if (edge_ == kEdgeFloat)
                floatAt(pos(), true);
            else
                dockAt(edge_, true);
        } else {
            registerAndPlace();
        }
        setActiveUi(kActiveUiShown, 0);
    }
    resetTrigger(1);
}

void PromptWindow::hideStep() {
    if (isVisible()) {
        // The images are freed while hidden; the next showStep() measures them again through
        // prepare().
        unloadSkin();
        prepared_ = false;
        highlight_ = -1;
        // The desktop gets the strip back, but edge_ is kept so the bar can return to it.
        if (dockKind_)
            setStrut(this, kEdgeFloat, {});
        hide();
        setActiveUi(kActiveUiHidden, kActiveUiShown);
    }
    resetTrigger(2);
}

void PromptWindow::registerAndPlace() {
    if (placed_)
        return;
    placed_ = true;
    const std::string ini = devIniPath();
    Edge edge = kEdgeFloat;
    std::optional<QPoint> saved;
    if (!ini.empty()) {
        edge = edgeFromPromptState(static_cast<int>(
            GetPrivateProfileInt(kPlacementSection, "PromptState", 0, ini.c_str())));
        char loc[20] = {};
        GetPrivateProfileString(kPlacementSection, "PromptLoc", "-none-", loc, sizeof loc,
                                ini.c_str());
        const QRect screen = screenRect();
        auto p = parseLocation(loc);
        // "-none-" marks a missing key. A position beyond the screen's width or height is dropped,
        // and the prompt is centred: 392 x 92 on 1920 x 1080 lands at (764, 494).
        if (std::string_view(loc) != "-none-" && p && p->x() < screen.width() &&
            p->y() < screen.height())
            saved = *p;
    }
    // A saved edge that cannot be used here falls through to floating.
    if (edge != kEdgeFloat && canDock()) {
        dockAt(edge, true);
        return;
    }
    const QRect screen = screenRect();
    const QSize f = skinSizes_[kFloating];
    floatAt(saved.value_or(
                QPoint((screen.width() - f.width()) / 2, (screen.height() - f.height()) / 2)),
            true);
}

// ---- Placement --------------------------------------------------------------------

QRect PromptWindow::screenRect() const {
    if (screenOverride_)
        return *screenOverride_;
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a fixed size keeps the placement arithmetic working.
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QRect PromptWindow::currentWorkArea() const {
    return workAreaOverride_ ? *workAreaOverride_ : workArea(const_cast<PromptWindow*>(this));
}

// Valid only once prepare() has filled skinSizes_.
SkinThickness PromptWindow::thickness() const {
    return {skinSizes_[kHorizontal].height(), skinSizes_[kVertical].width()};
}

void PromptWindow::applyWindowKind(bool dock) {
    // The window type is read by the window manager when the window is mapped.
    const bool wasVisible = isVisible();
    // Hides the window so that the next show() maps it with the new type. It is not shown again
    // here: floatAt() and dockAt() do that after setting the geometry.
    if (wasVisible)
        hide();
    setDockWindowType(this, dock);
    if (!dock)
        setStrut(this, kEdgeFloat, {});
    // Records what the window manager was last told. During a drag edge_ may already differ from
    // it.
    dockKind_ = dock;
}

void PromptWindow::floatAt(QPoint topLeft, bool final) {
    currentSkin_ = kFloating;
    edge_ = kEdgeFloat;
    const QSize size = skinSizes_[kFloating];
    // A drag preview moves and reshapes the window without hiding it, which would interrupt the
    // drag.
    if (!final) {
        setGeometry(QRect(topLeft, size));
        setMask(skinOutline());
        update();
        return;
    }
    // Leaving a bar (also one left during this drag) gives its strip back.
    if (dockKind_ || !isVisible())
        applyWindowKind(false);
    setGeometry(QRect(topLeft, size));
    setMask(skinOutline());
    // Writes edge_ as well, so that must be set before this call.
    savePlacement(topLeft);
    loadSkin(currentSkin_);
    show();
    bringToFront();
    update();
}

void PromptWindow::dockAt(Edge edge, bool final) {
    if (edge == kEdgeFloat)
        return;
    // Without docking, a final request floats the bar where it is, and a preview leaves it alone.
    if (!canDock()) {
        if (final)
            floatAt(pos(), true);
        return;
    }
    currentSkin_ = (edge == kEdgeTop || edge == kEdgeBottom) ? kHorizontal : kVertical;
    edge_ = edge;
    const QRect strip = dockRect(screenRect(), edge, thickness());
    // The floating outline would otherwise cut the bar to the wrong shape.
    clearMask();
    if (!final) {
        setGeometry(strip);
        update();
        return;
    }
    applyWindowKind(true);
    setGeometry(strip);
    // Reserved after the type change and the new geometry, from the same rectangle the bar
    // occupies.
    setStrut(this, edge, strip);
    savePlacement(strip.topLeft());
    loadSkin(currentSkin_);
    show();
    bringToFront();
    update();
}

void PromptWindow::place(Edge edge) {
    if (edge == kEdgeFloat)
        floatAt(pos(), true);
    else
        dockAt(edge, true);
}

// Stores edge and corner together. A 136 wide bar on the right of a 1920 wide screen is saved as
// PromptState 4 and PromptLoc "1784,0". Without an ini file nothing is written.
void PromptWindow::savePlacement(QPoint topLeft) {
    const std::string ini = devIniPath();
    if (ini.empty())
        return;
    WritePrivateProfileString(kPlacementSection, "PromptState",
                              std::to_string(promptStateFromEdge(edge_)).c_str(), ini.c_str());
    const std::string loc = std::to_string(topLeft.x()) + "," + std::to_string(topLeft.y());
    WritePrivateProfileString(kPlacementSection, "PromptLoc", loc.c_str(), ini.c_str());
}

void PromptWindow::bringToFront() {
    raise();
    activateWindow();
    if (isMinimized())
        showNormal();
}

// ---- Commands ------------------------------------------------------------------------

void PromptWindow::runHotSpot(int index) {
    // The index refers to the spots of the current skin; without a skin the floating one is used.
    const auto& spots = skins_.skins[currentSkin_ < kNoSkin ? currentSkin_ : kFloating].hotSpots;
    // Set here too, since the message need not come from the mouse or key handlers.
    busy_ = true;
    CommandOutcome out;
    if (index >= 0 && static_cast<std::size_t>(index) < spots.size())
        out =
            runHotSpotCommand(spots[index].command, hwnd(), APM_COMMAND_DONE, setup_.resolveModule);
    // The prompt stays busy and the module loaded until APM_COMMAND_DONE arrives. A command that
    // failed or sends no answer falls through and frees the prompt at once.
    if (out.awaitsAnswer()) {
        commandModule_ = std::move(out.module);
        setCursor(Qt::WaitCursor);
        return;
    }
    busy_ = false;
    if (isVisible() && !onDemand_)
        bringToFront();
}

void PromptWindow::commandDone(WPARAM done, LPARAM takenOver) {
    commandModule_.reset();
    // A `done` of 0 with a document still available shows the prompt again, unless it was opened
    // on demand.
    if (done == 0 && !onDemand_ && deviceClient_ && vdiUIMIsDocumentAvailable(deviceClient_))
        showStep();
    busy_ = false;
    unsetCursor();
    // A nonzero `takenOver` leaves the front and the focus alone.
    if (isVisible() && takenOver == 0 && !onDemand_) {
        bringToFront();
        setFocus();
    }
}

void PromptWindow::closeStep() {
    hideStep();
    if (!onDemand_)
        return;
    // Cleared before the callback, so a second close does not call it again.
    onDemand_ = false;
    // The callback may destroy this window: nothing of it is touched after.
    const CloseCallback closed = setup_.closed;
    const HWND h = hwnd();
    if (closed)
        closed(h);
}

void PromptWindow::destroyStep() {
    // Set first: from now on hot-spot messages are ignored, a repeated APM_DESTROY returns 1, and
    // the destructor does not run these steps again.
    destroying_ = true;
    if (hwnd())
        KillTimer(hwnd(), kMouseTimer);
    if (activeUi_)
        ObjUnregisterObject(activeUi_);
    if (uiTrigger_)
        ObjUnregisterObject(uiTrigger_);
    // Zeroed so that setActiveUi() and resetTrigger() do nothing from here on.
    activeUi_ = uiTrigger_ = 0;
    if (dockKind_)
        setStrut(this, kEdgeFloat, {});
    if (deviceClient_)
        vdiUnregisterClient(deviceClient_);
    deviceClient_ = 0;
    unloadSkin();
    commandModule_.reset();
}

LRESULT PromptWindow::procedure(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case APM_APPBAR_NOTIFY:
            return 0;  // the window manager keeps the struts itself
        case APM_RUN_HOTSPOT:
            if (!destroying_)
                runHotSpot(static_cast<int>(wParam));
            return 0;
        case APM_DESTROY:
            if (destroying_)
                return 1;
            destroyStep();
            hide();
            // Deletion waits for the event loop, because this method is still running on the
            // object.
            deleteLater();
            return 0;
        case APM_MOUSE_LEFT:
            // A spot chosen by key stays lit wherever the pointer is.
            if (!keyboardSelection_) {
                if (!busy_)
                    unsetCursor();
                setHighlight(-1, false);
            }
            return 0;
        case APM_UITRIGGER_EVENT:
            // 1 asks to show and 2 to hide, the values resetTrigger() clears. A prompt opened on
            // demand ignores the hide.
            if (lParam == 1)
                showStep();
            else if (lParam == 2 && !onDemand_)
                hideStep();
            return 0;
        case APM_COMMAND_DONE:
            commandDone(wParam, lParam);
            return 0;
        case APM_SET_ON_DEMAND:
            onDemand_ = wParam != 0;
            if (isVisible())
                bringToFront();
            return 1;
        case WM_TIMER:
            // Catches a pointer that is outside without a Leave event having cleared the
            // highlight.
            if (wParam == kMouseTimer && !geometry().contains(QCursor::pos()))
                SendMessage(h, APM_MOUSE_LEFT, 0, 0);
            return 0;
        case WM_CLOSE:
            closeStep();
            return 0;
        default:
            return DefWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace pelx::autoprompt

extern "C" __attribute__((visibility("default"))) LRESULT AUTOPROM_WndProc(HWND hwnd, UINT message,
                                                                           WPARAM wParam,
                                                                           LPARAM lParam) {
    // Exceptions must not pass through the C callers. One thrown by a handler, such as
    // std::stoul() on a resource number that is not numeric, is logged and the message answers 0.
    try {
        if (auto* p = pelx::autoprompt::promptWindowOf(hwnd))
            return p->procedure(hwnd, message, wParam, lParam);
    } catch (const std::exception& e) {
        qCWarning(lcPrompt) << "message" << message << "failed:" << e.what();
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The prompt is no dialog here; its window procedure does everything.
extern "C" __attribute__((visibility("default"))) LRESULT AUTOPROM_DlgProc(HWND, UINT, WPARAM,
                                                                           LPARAM) {
    return 0;
}
