/*
 * Builds the main window's bars and background, keeps the shape count in the status bar current,
 * and runs the settings sheet. OnCreate makes the parts in turn and gives up with false if a bar
 * or the tool bar's picture fails. The other two handlers are reached through the message map and
 * work on whichever document is active.
 */
#include <QLabel>

#include "pelx/afx/ids.h"
#include "pelx/resimage.h"
#include "sketch.h"

namespace sketch {

const CMessageMap* CMainFrame::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CMainFrame>(CMDIFrameWnd::ThisMap())
            .Command(ID_SHAPE_SETTINGS, &CMainFrame::OnShapeSettings)
            .UpdateUI(ID_INDICATOR_SHAPES, &CMainFrame::OnUpdateShapeCount);
    return &map;
}

namespace {
const UINT kButtons[] = {ID_FILE_NEW, ID_FILE_OPEN,  ID_FILE_SAVE,    0, ID_FILE_PRINT,
                         0,           ID_SHAPE_RECT, ID_SHAPE_ELLIPSE};
// The first pane is the one OnCreate sets to "Ready".
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_SHAPES, ID_INDICATOR_PROGRESS,
                            ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
}  // namespace

bool CMainFrame::OnCreate() {
    if (!toolBar.CreateEx(this, CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY))
        return false;
    toolBar.SetSizes(CSize(23, 22), CSize(16, 15));
    if (!toolBar.LoadBitmap(AfxGetResourceHandle(), IDB_TOOLBAR))
        return false;
    toolBar.SetButtons(kButtons, static_cast<int>(std::size(kButtons)));
    toolBar.EnableDocking(CBRS_ALIGN_ANY);

    if (!statusBar.Create(this))
        return false;
    statusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)));
    statusBar.SetPaneText(0, "Ready");
    // The pane is found by its number, so reordering kIndicators does not misplace the progress
    // bar.
    const int progressPane = statusBar.CommandToIndex(ID_INDICATOR_PROGRESS);
    statusBar.SetPaneText(progressPane, "");
    QWidget* pane = statusBar.GetPane(progressPane);
    // The bar is a child of the pane and takes the size the pane has now.
    progress.Create(0, CRect(0, 0, pane->width(), pane->height()), pane, ID_INDICATOR_PROGRESS);

    SetClientBackground(pelx::res::loadBitmap(AfxGetResourceHandle(), IDB_BACKGROUND),
                        RGB(0xC0, 0xC0, 0xC0), BkCentre);
    DragAcceptFiles();
    return true;
}

void CMainFrame::OnUpdateShapeCount(CCmdUI* ui) {
    auto* doc = static_cast<CSketchDoc*>(GetActiveDocument());
    const size_t n = doc ? doc->shapes.size() : 0;
    char text[32];
    // Pads to three digits: 7 shows as 007, 1234 in full. Even the largest 64-bit count fits in
    // the 32 bytes.
    std::snprintf(text, sizeof text, "Shapes: %03zu", n);
    ui->SetText(text);
}

void CMainFrame::OnShapeSettings() {
    auto* doc = static_cast<CSketchDoc*>(GetActiveDocument());
    if (!doc)
        return;
    CPropertySheet sheet(AfxGetApp()->LoadString(IDS_SETTINGS), GetWidget());
    CDrawingPage drawing;
    CPagePage page;
    // Both pages read through doc in OnInitDialog, so it is set before DoModal.
    drawing.doc = page.doc = doc;
    sheet.AddPage(&drawing);
    sheet.AddPage(&page);
    // Without a hint the views take the general update path, as a new pen width affects every
    // shape. The document is not marked modified; OnSaveDocument writes only the shapes.
    if (sheet.DoModal() == 1)
        doc->UpdateAllViews(nullptr);
}

}  // namespace sketch
