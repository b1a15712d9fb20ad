#pragma once
// The auto-prompt: a skinned window with hot spots that floats (frameless,
// shaped, on top) or docks on a screen edge, raised by paper in the feeder.
// Its window of the message layer (class "PELAutoClass") answers the
// auto-prompt's messages through AUTOPROM_WndProc.

#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "geometry.h"
#include "hotspotrunner.h"
#include "pelelo03.h"
#include "pelvdi03.h"
#include "pelx/resmodule.h"
#include "pelx/win/windowhost.h"
#include "skindef.h"

namespace pelx::autoprompt {

using CloseCallback = void (*)(HWND prompt);

struct PromptSetup {
    HINSTANCE instance = 0;
    HINSTANCE resModule = 0;
    CloseCallback closed = nullptr;
    ModuleResolver resolveModule;  // empty: the product's module file names
};

class PromptWindow : public QWidget {
public:
    PromptWindow(const PromptSetup& setup, SkinSet skins);
    ~PromptWindow() override;

    // Device client, shared objects and the mouse timer; false when the
    // device client cannot be registered.
    bool connectDevice();
    HWND hwnd() const { return host_ ? host_->hwnd() : 0; }
    LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    void showStep();
    void hideStep();
    // A final placement: docked on an edge, or floating (kEdgeFloat) where it is.
    void place(Edge edge);

    // What tests and screenshots look at.
    int highlight() const { return highlight_; }
    int currentSkin() const { return currentSkin_; }
    Edge edge() const { return edge_; }
    bool busy() const { return busy_; }
    bool onDemand() const { return onDemand_; }
    bool commandModuleLoaded() const { return commandModule_.has_value(); }
    QRegion skinOutline() const;  // the floating window's shape
    std::vector<QRegion> hotSpotRegions() const { return regions_; }
    const SkinSet& skins() const { return skins_; }
    QString toolTipText(int index) const;  // of the current skin, macros expanded
    void setWorkAreaForTest(std::optional<QRect> area) { workAreaOverride_ = area; }
    void setScreenForTest(std::optional<QRect> screen) { screenOverride_ = screen; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Skin images.
    bool prepare();
    bool loadSkin(int skin);
    void unloadSkin();
    QPixmap loadImage(const ResourceRef& ref) const;

    // Placement.
    QRect screenRect() const;
    QRect currentWorkArea() const;
    SkinThickness thickness() const;
    void floatAt(QPoint topLeft, bool final);
    void dockAt(Edge edge, bool final);
    void registerAndPlace();
    void savePlacement(QPoint topLeft);
    void bringToFront();
    void applyWindowKind(bool dock);

    // Hot spots.
    void setHighlight(int index, bool keyboard);
    void runHotSpot(int index);
    void commandDone(WPARAM done, LPARAM takenOver);
    void closeStep();
    void destroyStep();

    void setActiveUi(LONG set, LONG clear);
    void resetTrigger(LONG ifValue);
    std::string devIniPath() const;

    PromptSetup setup_;
    SkinSet skins_;
    HVDICLIENT deviceClient_ = 0;
    HOBJECT activeUi_ = 0;
    HOBJECT uiTrigger_ = 0;
    bool destroying_ = false;
    bool placed_ = false;    // the first show has placed the window
    bool dockKind_ = false;  // the window is a dock window with its strut
    Edge edge_ = kEdgeFloat;
    int currentSkin_ = kNoSkin;
    int loadedSkin_ = kNoSkin;
    bool busy_ = false;
    std::optional<pelx::Module> commandModule_;
    bool keyboardSelection_ = false;
    bool onDemand_ = false;
    int highlight_ = -1;
    bool prepared_ = false;
    QSize skinSizes_[3];
    QPixmap background_;
    std::vector<QPixmap> highlights_;
    std::vector<QRegion> regions_;
    std::vector<QRect> rects_;
    // Dragging.
    bool pressed_ = false;
    bool moving_ = false;
    QPoint grabOffset_;
    Edge dragStartEdge_ = kEdgeFloat;
    QRect dragStartRect_;
    QRect dragRect_;
    std::optional<QRect> workAreaOverride_;
    std::optional<QRect> screenOverride_;
    std::unique_ptr<pelx::win::WindowHost> host_;  // last: its procedure uses the rest
};

// The window of a prompt of this process, or null.
PromptWindow* promptWindowOf(HWND hwnd);

}  // namespace pelx::autoprompt
