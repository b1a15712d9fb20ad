/*
 * Connects the page view's copy-to command to the delivery library's copy-to dialog. Registration
 * stores a factory; calling that factory for a view builds a command target whose message map
 * leads to one handler that runs the dialog and one that enables the command. The target holds
 * only a reference to its view, so the view must outlive it.
 */
#include "viewrcopyto.h"

#include "pelx/afx/cmdtarget.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/delivery/copytocommand.h"
#include "pelx/utils/helplink.h"
#include "viewrapp.h"
#include "viewrcommands.h"
#include "viewrdoc.h"
#include "viewrview.h"

namespace {

class CCopyToCommands : public CCmdTarget {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CCopyToCommands(CViewrView& view) : view_(view) {}

    void OnCopyTo() {
        CViewrDoc* doc = view_.GetDocument();
        const pelx::imaging::ImageRecord* page = doc ? doc->CurrentImage() : nullptr;
        auto* app = dynamic_cast<CViewrApp*>(AfxGetApp());
        // The application supplies the model, the product settings and the error report, and a
        // page without pixels has nothing to hand over, so the command ends without a message if
        // either is lacking.
        if (!page || !page->allocated() || !app)
            return;
        char dataDir[260] = {};
        GetRegStringExpanded(REGSEC_ENV, app->m_nModelID, "DataDir", dataDir, sizeof dataDir,
                             INI_FLAGS_EXPANDED);
        pelx::delivery::RunCopyTo(
            *page, dataDir, app->m_strProductIni, view_.GetWidget(),
            [app](int code, int context) { app->ReportError(code, context); },
            [](unsigned context) { QuirlHelpTopic(0, GetDefaultDeviceID(), context); });
    }
    void OnUpdateCopyTo(CCmdUI* ui) {
        CViewrDoc* doc = view_.GetDocument();
        const pelx::imaging::ImageRecord* page = doc ? doc->CurrentImage() : nullptr;
        ui->Enable(page && page->allocated() && !view_.PanelOpen());
    }

private:
    CViewrView& view_;
};

const CMessageMap* CCopyToCommands::ThisMap() {
    static const CMessageMap map = MessageMapOf<CCopyToCommands>(CCmdTarget::ThisMap())
                                       .Command(ID_VIEW_COPYTO, &CCopyToCommands::OnCopyTo)
                                       .UpdateUI(ID_VIEW_COPYTO, &CCopyToCommands::OnUpdateCopyTo);
    return &map;
}

}  // namespace

std::unique_ptr<CCmdTarget> MakeCopyToCommands(CViewrView& view) {
    return std::make_unique<CCopyToCommands>(view);
}

void RegisterCopyToCommands() {
    RegisterViewCommands(&MakeCopyToCommands);
}
