#pragma once
// A settings sheet: up to eight settings pages over the device's objects.
// No Apply button (values are written when the sheet ends with OK, every
// page in tab order), a Help button for the page shown, the product picture
// on every page. The sheet follows the device while it is open: changes made
// elsewhere show at once, a reconnect reads everything again, and a shutdown
// of the suite ends it as Cancel would.

#include <initializer_list>
#include <memory>
#include <string>

#include "pelx/afx/propsheet.h"
#include "pelx/sheets/graphicspage.h"
#include "pelx/sheets/sheetcore.h"

class CDoxPropertySheet : public CPropertySheet {
    PELX_DECLARE_MESSAGE_MAP()
public:
    // `client` 0: a sheet without the device (pages show their defaults).
    // The caption is string `captionId` of the library's module, its $names$
    // expanded.
    CDoxPropertySheet(DWORD client, UINT captionId, QWidget* parent, int firstPage, UINT pictureId,
                      UINT maskId, std::initializer_list<CGraphicsPage*> pages);
    CDoxPropertySheet(DWORD client, const std::string& caption, QWidget* parent, int firstPage,
                      UINT pictureId, UINT maskId, std::initializer_list<CGraphicsPage*> pages);
    // For tests and special sheets: device objects through `dox`.
    CDoxPropertySheet(std::unique_ptr<pelx::sheets::DeviceObjects> dox, DWORD client,
                      const std::string& caption, QWidget* parent, int firstPage, UINT pictureId,
                      UINT maskId, std::initializer_list<CGraphicsPage*> pages);
    ~CDoxPropertySheet() override;

    // False for a ninth page.
    bool AddGraphicsPage(CGraphicsPage* page);

    // IDOK after the values were written, IDCANCEL when cancelled, ended by
    // a shutdown, or not opened at all because the suite is shutting down.
    int DoModal() override;
    bool OnInitDialog() override;
    void OnCreateControls(QWidget* dialog) override;

    bool WasShutDown() const { return shutDown_; }
    pelx::sheets::SheetCore& Core() { return core_; }
    CGraphicsPage* GetGraphicsPage(int i) const { return pages_.at(static_cast<size_t>(i)); }
    // Failures of the last apply.
    const std::vector<pelx::sheets::WriteFailure>& WriteFailures() const { return failures_; }

private:
    void OnHelp();
    void takePages(std::initializer_list<CGraphicsPage*> pages);
    static std::string captionText(UINT id);

    pelx::sheets::SheetCore core_;
    DWORD client_;
    UINT pictureId_, maskId_;
    std::vector<CGraphicsPage*> pages_;
    std::vector<pelx::sheets::WriteFailure> failures_;
    bool shutDown_ = false;
};
