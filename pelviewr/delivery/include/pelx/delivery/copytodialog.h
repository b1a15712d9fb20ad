#pragma once
// The copy-to dialog: the list of programs (running, included, recently
// used), OK to hand the page to the selected one (starting it when it is not
// running), Browse to pick another program file.

#include <functional>
#include <memory>
#include <string>

#include "pelmfc03/vantledialog.h"
#include "pelx/delivery/appdelivery.h"
#include "pelx/delivery/applist.h"

class QTreeWidget;

namespace pelx::delivery {

// Numbers of the dialog, its controls and texts.
inline constexpr UINT IDD_COPYTO = 3493;
inline constexpr UINT IDD_COPYTO_BROWSE = 3494;
inline constexpr int IDC_COPYTO_LIST = 7135;
inline constexpr int IDC_COPYTO_BROWSE = 7136;
inline constexpr int IDC_COPYTO_BROWSE_STATUS = 7138;
inline constexpr int IDC_COPYTO_STATUS = 7166;
inline constexpr int IDC_HELP_BUTTON = 9;
inline constexpr UINT IDS_COPYTO_FILE = 7599;
inline constexpr UINT IDS_COPYTO_BROWSE_TITLE = 7565;
inline constexpr UINT IDS_COPYTO_BROWSE_FILTER = 7566;
inline constexpr UINT IDS_COPYTO_COLUMN = 36315;
inline constexpr UINT IDS_COPYTO_EXCLUDED = 36316;
inline constexpr UINT IDS_COPYTO_DISABLED = 36317;
inline constexpr UINT IDS_COPYTO_NOT_DELIVERED = 36318;
inline constexpr UINT kCopyToHelpContext = 7014;

// A text of the viewer's module, or the built-in English one.
std::string CopyToString(UINT id);

class CAppListCtrl : public CWnd {
    PELX_DECLARE_MESSAGE_MAP()
public:
    CAppListCtrl(DesktopSide& desktop, const CopyToSettings& settings, Clock& clock);
    ~CAppListCtrl() override;

    // Takes the place of `placeholder` (rectangle, font, tab order).
    bool Replace(QWidget* placeholder, const std::string& columnTitle);
    void Fill();  // and watch windows appear and go

    AppListModel& Model() { return model_; }
    QTreeWidget* Tree() const;
    int GetSelected() const;
    void Select(int index);

    LRESULT OnNewWindow(WPARAM window, LPARAM pid);
    LRESULT OnWindowGone(WPARAM window, LPARAM);

private:
    void Rebuild();
    AppListModel model_;
    bool hooked_ = false;
};

class CCopyToDialog : public CVantleDialog {
    PELX_DECLARE_MESSAGE_MAP()
public:
    CCopyToDialog(std::string file, std::string iniPath, DesktopSide& desktop,
                  Clock& clock = systemClock(), QWidget* parent = nullptr);
    ~CCopyToDialog() override;

    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnBrowse();
    void OnHelp();

    // Hands the page to a chosen program file (Browse's end).
    bool UseProgram(const std::string& programPath);

    CAppListCtrl* List() { return list_.get(); }
    CAppDelivery& Delivery() { return delivery_; }
    std::string StatusText() const;

    // Browse's file choice, replaceable for tests: the chosen path or "".
    std::function<std::string()> chooseProgramFile;
    std::function<void(UINT context)> showHelp;

private:
    bool DeliverTo(Window w, const std::string& path, const std::string& name);
    std::string file_;
    CopyToSettings settings_;
    DesktopSide& desktop_;
    Clock& clock_;
    std::unique_ptr<CAppListCtrl> list_;
    CAppDelivery delivery_;
};

// Browse: a file dialog that refuses excluded programs with a text in its
// status line. The chosen program path or "".
std::string BrowseForProgram(QWidget* parent, const CopyToSettings& settings);

}  // namespace pelx::delivery
