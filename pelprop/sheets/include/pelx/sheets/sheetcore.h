#pragma once
// The device side of a settings sheet, without a window of its own: the
// shutdown and connection traps, device-object access and its notices, the
// reading of every page and the writing back in tab order. It owns a hidden
// window of the message layer that the device and the shared objects post to.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "pelx/sheets/deviceobjects.h"
#include "pelx/sheets/pagemodel.h"
#include "pelx/win/windowhost.h"

namespace pelx::sheets {

// Messages of the sheet.
constexpr UINT SHM_DOX_NOTIFY = 2024;           // lParam low word 0: changes wait; 1: access ends
constexpr UINT SHM_SHUTDOWN_EVENT = 2025;       // "ShutdownRequest" changed
constexpr UINT SHM_DEVICECONNECT_EVENT = 2026;  // "DeviceConnect": 1 connected, 2 disconnected

constexpr int kMaxPages = 8;

class SheetCore {
public:
    // `dox` may be null: a sheet without a device client.
    explicit SheetCore(std::unique_ptr<DeviceObjects> dox);
    ~SheetCore();
    SheetCore(const SheetCore&) = delete;
    SheetCore& operator=(const SheetCore&) = delete;

    // Pages in tab order; false for a ninth.
    bool addPage(PageModel* page);
    const std::vector<PageModel*>& pages() const { return pages_; }

    // Traps, device objects, notifications and the first read. False when a
    // shutdown is already requested: nothing is trapped or read.
    bool open();
    // The window goes: the shared-object holds end.
    void close();
    // Writes every page, in tab order (after OK).
    std::vector<WriteFailure> applyAll();

    void connectDeviceObjects();
    void disconnectDeviceObjects();
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd() const;
    DWORD deviceId() const { return deviceId_; }
    bool hasDevice() const { return dox_ != nullptr; }
    bool deviceObjectsRegistered() const { return dox_ && dox_->registered(); }
    DeviceObjects* deviceObjects() const { return dox_.get(); }

    // A shutdown was requested while the sheet was open.
    std::function<void()> onShutdown;
    // A failed read; true reads again. Without one the read-error box asks.
    ReadFailurePrompt readFailurePrompt;
    // The owner of the read-error box.
    HWND boxOwner = 0;

private:
    void readAllPages();
    bool askAboutFailure(const ReadFailure& f);
    void drainChanges();

    std::unique_ptr<DeviceObjects> dox_;
    std::vector<PageModel*> pages_;
    DWORD deviceId_ = 0;
    DWORD shutdownObject_ = 0;
    DWORD connectObject_ = 0;
    QObject anchor_;
    std::unique_ptr<pelx::win::WindowHost> host_;  // last: its procedure uses the rest
};

}  // namespace pelx::sheets
