/*
 * Runs a modal property sheet whose pages edit device values, and writes them only after the user
 * has ended it with OK. DoModal() opens the core, which registers and reads the values, gives the
 * pages their client, device number and pictures, runs the base class's dialog, closes the core
 * and then applies the edits. A shutdown event that reaches the core ends the dialog and turns the
 * result into a cancel.
 */
#include "pelx/sheets/doxpropertysheet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <array>

#include "pelmfc03/macrostring.h"
#include "pelmsg03.h"
#include "pelx/config/prodconfig.h"
#include "pelx/sheets/sheetboxes.h"

using namespace pelx::sheets;

namespace {
constexpr int kIdHelp = 9;  // the Help button
constexpr int kIdHelpCommand = 57670;
}  // namespace

const CMessageMap* CDoxPropertySheet::ThisMap() {
    static const CMessageMap map = MessageMapOf<CDoxPropertySheet>(CPropertySheet::ThisMap())
                                       .Command(kIdHelp, &CDoxPropertySheet::OnHelp)
                                       .Command(kIdHelpCommand, &CDoxPropertySheet::OnHelp);
    return &map;
}

CDoxPropertySheet::CDoxPropertySheet(DWORD client, UINT captionId, QWidget* parent, int firstPage,
                                     UINT pictureId, UINT maskId,
                                     std::initializer_list<CGraphicsPage*> pages)
    : CDoxPropertySheet(makeVdiDeviceObjects(client), client, captionText(captionId), parent,
                        firstPage, pictureId, maskId, pages) {}

CDoxPropertySheet::CDoxPropertySheet(DWORD client, const std::string& caption, QWidget* parent,
                                     int firstPage, UINT pictureId, UINT maskId,
                                     std::initializer_list<CGraphicsPage*> pages)
    : CDoxPropertySheet(makeVdiDeviceObjects(client), client, caption, parent, firstPage, pictureId,
                        maskId, pages) {}

CDoxPropertySheet::CDoxPropertySheet(std::unique_ptr<DeviceObjects> dox, DWORD client,
                                     const std::string& caption, QWidget* parent, int firstPage,
                                     UINT pictureId, UINT maskId,
                                     std::initializer_list<CGraphicsPage*> pages)
    : CPropertySheet(caption, parent, firstPage),
      core_(std::move(dox)),
      client_(client),
      pictureId_(pictureId),
      maskId_(maskId) {
    takePages(pages);
    // The flag is kept apart from the dialog's result, so DoModal() drops the edits after a
    // shutdown even when the dialog itself returned IDOK.
    core_.onShutdown = [this] {
        shutDown_ = true;
        EndDialog(IDCANCEL);
    };
}

CDoxPropertySheet::~CDoxPropertySheet() {
    // core_ is still alive here, and its callback captures this sheet, so it is unhooked before
    // the members start to go.
    core_.onShutdown = nullptr;
}

std::string CDoxPropertySheet::captionText(UINT id) {
    const CMacroString text(loadText(id));
    // A lookup that returns 0 or less yields no value, which leaves that macro to Expand() to deal
    // with.
    return text.Expand([](const std::string& name) -> std::optional<std::string> {
        std::array<char, 512> buf{};
        if (GetGlobalString(name.c_str(), buf.data(), static_cast<int>(buf.size())) <= 0)
            return std::nullopt;
        return std::string(buf.data());
    });
}

void CDoxPropertySheet::takePages(std::initializer_list<CGraphicsPage*> pages) {
    for (CGraphicsPage* p : pages)
        AddGraphicsPage(p);
}

bool CDoxPropertySheet::AddGraphicsPage(CGraphicsPage* page) {
    // The core is asked first because it refuses null pages and pages beyond its limit. A page
    // shown without being in the core would have its values neither read nor applied.
    if (!page || !core_.addPage(&page->Model()))
        return false;
    pages_.push_back(page);
    AddPage(page);
    return true;
}

int CDoxPropertySheet::DoModal() {
    shutDown_ = false;
    failures_.clear();
    // The suite is shutting down: no sheet opens.
    if (!core_.open())
        return IDCANCEL;
    auto pictures = loadPagePictures(resourceModule(), pictureId_, maskId_);
    for (CGraphicsPage* p : pages_) {
        p->SetDeviceClient(client_, core_.deviceId());
        if (pictures->valid())
            p->SetPictures(pictures);
    }
    const int result = CPropertySheet::DoModal();
    // This lets go of the shutdown and connect events only. The device objects stay registered,
    // which applyAll() below needs for its writes.
    core_.close();
    if (result != IDOK || shutDown_)
        return IDCANCEL;
    // Failed writes are kept in failures_ and do not change the result, which is still IDOK.
    if (core_.hasDevice())
        failures_ = core_.applyAll();
    return IDOK;
}

void CDoxPropertySheet::OnCreateControls(QWidget* dialog) {
    CPropertySheet::OnCreateControls(dialog);
    if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
        // The id ties the button to the message map, which sends kIdHelp to OnHelp().
        Add(box->addButton(QDialogButtonBox::Help), kIdHelp);
        // Values are written when the sheet ends with OK: no Apply.
        if (QWidget* apply = GetDlgItem(ID_APPLY_NOW))
            apply->hide();
    }
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
}

bool CDoxPropertySheet::OnInitDialog() {
    // open() has already made its reads by now, so this owner serves the error boxes of later
    // ones, such as those after a reconnect.
    core_.boxOwner = GetSafeHwnd();
    return CPropertySheet::OnInitDialog();
}

void CDoxPropertySheet::OnHelp() {
    if (auto* page = dynamic_cast<CGraphicsPage*>(GetActivePage()))
        page->OnCommandHelp();
}
