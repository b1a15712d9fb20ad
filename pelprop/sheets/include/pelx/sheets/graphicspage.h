#pragma once
// A settings page: a property page whose controls show the entries of its
// table (a PageModel), with the product picture over its picture control
// and help by control and by page. The page's own code makes its controls
// (with the numbers of its table) and handles only what is special to it.

#include <memory>
#include <vector>

#include "pelx/afx/propsheet.h"
#include "pelx/sheets/pagemodel.h"
#include "pelx/sheets/pagepicture.h"

class QWidget;

class CGraphicsPage : public CPropertyPage {
public:
    CGraphicsPage(UINT templateId, std::vector<pelx::sheets::Binding> table, UINT helpTopic = 0);
    // A page with a model of its own kind (for pages with special handlers).
    CGraphicsPage(UINT templateId, std::unique_ptr<pelx::sheets::PageModel> model,
                  UINT helpTopic = 0);
    ~CGraphicsPage() override;

    pelx::sheets::PageModel& Model() { return *model_; }
    const pelx::sheets::PageModel& Model() const { return *model_; }

    // Set by the sheet.
    void SetDeviceClient(DWORD client, DWORD deviceId);
    void SetPictures(std::shared_ptr<const pelx::sheets::PagePictures> pictures);
    const pelx::sheets::PagePictures* Pictures() const { return pictures_.get(); }
    DWORD GetDeviceClient() const { return client_; }

    // (control, topic) pairs ending with 0.
    void SetHelpMap(std::vector<DWORD> map);
    UINT GetHelpTopic() const { return helpTopic_; }
    // Help for a control (F1), or the page's topic (the sheet's Help button).
    virtual bool OnHelpForControl(int controlId);
    virtual void OnCommandHelp();

    bool OnInitDialog() override;
    // Writing happens after the sheet ends with OK, for all pages in order.
    bool OnApply() override { return true; }
    bool IsInitialised() const { return initialised_; }

    // Shows entry i in its control (the model calls it on every change).
    virtual void ShowValue(size_t i);
    // Reloads the picture (colours of the desktop changed).
    void ReloadPictures();

private:
    void bind(size_t i);
    void takeEdit(size_t i);
    void placePicture();

    std::unique_ptr<pelx::sheets::PageModel> model_;
    std::shared_ptr<const pelx::sheets::PagePictures> pictures_;
    std::vector<DWORD> helpMap_;
    UINT helpTopic_;
    DWORD client_ = 0;
    DWORD deviceId_ = 0;
    bool initialised_ = false;
    bool showing_ = false;
    QWidget* overlay_ = nullptr;
    class Filter;
    std::unique_ptr<Filter> filter_;
};
