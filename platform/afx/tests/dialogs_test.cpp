// Dialogs reached by control numbers, property sheets' hook order, and the
// common dialogs' filters.
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "afxtest.h"
#include "pelx/afx/commondialogs.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/propsheet.h"

namespace afxtest {
namespace {

using namespace sketch;

class Dialogs : public AfxTest {};

// Presses a button as the user would; QPushButton::click does nothing on a disabled one. The
// assertion leaves only this helper, so the calling test runs on after a failure.
void click(CDialog& d, int id) {
    auto* b = qobject_cast<QPushButton*>(d.GetDlgItem(id));
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

TEST_F(Dialogs, ControlsByNumberAndABadValueKeepsTheDialogOpen) {
    ASSERT_TRUE(startApp());
    CShapeDialog dlg;
    dlg.shape = {Shape::Rect, {10, 10, 60, 40}, false};
    std::vector<std::string> seen;
    // The hook runs inside DoModal, once the controls exist, and the value it returns decides
    // DoModal's result. That is why the edits and button presses have to happen in here.
    onModal = [&](QDialog& d) {
        // The fields show a size, not corners: 60 - 10 by 40 - 10 gives "50x30".
        seen.push_back(dlg.GetDlgItemText(IDC_WIDTH) + "x" + dlg.GetDlgItemText(IDC_HEIGHT));
        EXPECT_EQ(dlg.GetCount(IDC_KIND), 2);
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_FILLED), 0);
        dlg.SetDlgItemText(IDC_WIDTH, "wide");
        // Button 1 is OK. With text that is no number in the width field it must leave the result
        // at 0, so the same dialog can be corrected and confirmed below.
        click(dlg, 1);
        EXPECT_TRUE(d.result() == 0);  // still open
        dlg.SetDlgItemText(IDC_WIDTH, "120");
        dlg.SetCurSel(IDC_KIND, 1);
        dlg.CheckDlgButton(IDC_FILLED, 1);
        click(dlg, 1);
        return d.result();
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(seen, std::vector<std::string>{"50x30"});
    // The left and top edges stay put: 10 + 120 moves the right edge to 130, and the unchanged
    // height of 30 keeps the bottom at 40.
    EXPECT_EQ(dlg.shape.rect, CRect(10, 10, 130, 40));
    EXPECT_EQ(dlg.shape.kind, Shape::Ellipse);
    EXPECT_TRUE(dlg.shape.filled);
}

TEST_F(Dialogs, EscapeAndTheCloseButtonCancel) {
    ASSERT_TRUE(startApp());
    CShapeDialog dlg;
    onModal = [&](QDialog& d) {
        // Qt routes Escape through reject(). DoModal has to report it as 2, the same number the
        // Cancel button carries.
        d.reject();
        return d.result();
    };
    EXPECT_EQ(dlg.DoModal(), 2);
}

// A page that records its hooks.
class Recording : public CPropertyPage {
public:
    Recording(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {
        m_strCaption = name_;
    }
    // The comma operator logs the hook first and then yields the answer, so a refused call shows
    // up in the log too.
    bool OnSetActive() override { return note("set"), true; }
    bool OnKillActive() override { return note("kill"), allowLeave; }
    bool OnApply() override {
        note("apply");
        return CPropertyPage::OnApply();
    }
    void OnCancel() override { note("cancel"); }
    bool OnQueryCancel() override { return note("query"), allowCancel; }
    bool allowLeave = true;
    bool allowCancel = true;

private:
    void note(const char* what) { log_->push_back(name_ + ":" + what); }
    std::string name_;
    std::vector<std::string>* log_;
};

TEST_F(Dialogs, PropertySheetApplyOkCancelOrder) {
    ASSERT_TRUE(startApp());
    std::vector<std::string> log;
    // The sheet is given pointers to these pages, so they are declared before it and outlive it.
    Recording a("a", &log), b("b", &log), c("c", &log);
    CPropertySheet sheet("Settings");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    onModal = [&](QDialog& d) {
        EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->isEnabled());
        // Switching pages leaves a and enters b, which logs "a:kill" and then "b:set".
        sheet.SetActivePage(1);
        b.SetModified();
        EXPECT_TRUE(sheet.GetDlgItem(ID_APPLY_NOW)->isEnabled());
        log.push_back("--apply");
        // Apply first asks the active page b whether it may be left, then applies the visited
        // pages in the order they were added. Afterwards nothing is modified, so the button goes
        // grey again.
        click(sheet, ID_APPLY_NOW);
        EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->isEnabled());
        // A page that refuses to be left keeps the sheet open on OK.
        b.allowLeave = false;
        log.push_back("--ok refused");
        // The refusal comes before any page is applied: only "b:kill" is logged and the result
        // stays 0.
        click(sheet, 1);
        EXPECT_EQ(d.result(), 0);
        b.allowLeave = true;
        log.push_back("--ok");
        click(sheet, 1);
        return d.result();
    };
    EXPECT_EQ(sheet.DoModal(), 1);
    // Page c was never shown: it is neither applied nor cancelled.
    EXPECT_EQ(log, (std::vector<std::string>{"a:set", "a:kill", "b:set", "--apply", "b:kill",
                                             "a:apply", "b:apply", "--ok refused", "b:kill", "--ok",
                                             "b:kill", "a:apply", "b:apply"}));

    log.clear();
    CPropertySheet again("Settings");
    Recording d1("d", &log), e1("e", &log);
    again.AddPage(&d1);
    again.AddPage(&e1);
    onModal = [&](QDialog& d) {
        // Cancel asks the page first. The refused try logs a single "d:query", and the second logs
        // "d:query" and then "d:cancel". Page e was not shown, so neither hook reaches it.
        d1.allowCancel = false;
        click(again, 2);
        EXPECT_EQ(d.result(), 0);
        d1.allowCancel = true;
        click(again, 2);
        return d.result();
    };
    EXPECT_EQ(again.DoModal(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"d:set", "d:query", "d:query", "d:cancel"}));
}

TEST_F(Dialogs, FileDialogFiltersIndexAndDefaultExtension) {
    ASSERT_TRUE(startApp());
    // The first argument, false, makes this a Save dialog; "skt" is the default extension.
    CFileDialog dlg(false, "skt", "drawing", OFN_OVERWRITEPROMPT,
                    "Sketch Files (*.skt)|*.skt|Pictures (*.png;*.bmp)|*.png;*.bmp||");
    // Filter numbers start at 1, so 2 selects the pictures.
    dlg.m_nFilterIndex = 2;
    dlg.m_strInitialDir = tempDir().string();
    onModal = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        EXPECT_EQ(fd.nameFilters(),
                  (QStringList{"Sketch Files (*.skt)", "Pictures (*.png *.bmp)"}));
        EXPECT_EQ(fd.selectedNameFilter(), "Pictures (*.png *.bmp)");
        EXPECT_EQ(fd.directory().absolutePath().toStdString(), tempDir().string());
        // The name has no extension, and the chosen filter's first pattern supplies it: "plan"
        // becomes "plan.png", not "plan.skt".
        fd.selectFile("plan");
        return static_cast<int>(QDialog::Accepted);
    };
    ASSERT_EQ(dlg.DoModal(), AFX_IDOK);
    EXPECT_EQ(dlg.GetFileName(), "plan.png");
    EXPECT_EQ(dlg.GetFileExt(), "png");
    EXPECT_EQ(dlg.m_nFilterIndex, 2);
}

TEST_F(Dialogs, ColourDialogKeepsCustomColours) {
    ASSERT_TRUE(startApp());
    // The custom colours are shared by all colour dialogs and travel both ways: slot 3 must reach
    // Qt before the hook runs, and slot 5, changed in Qt, must be copied back afterwards.
    CColorDialog::CustomColors()[3] = RGB(1, 2, 3);
    CColorDialog dlg(RGB(10, 20, 30));
    onModal = [&](QDialog& d) {
        auto& cd = static_cast<QColorDialog&>(d);
        EXPECT_EQ(QColorDialog::customColor(3), QColor(1, 2, 3));
        QColorDialog::setCustomColor(5, QColor(9, 8, 7));
        cd.setCurrentColor(QColor(200, 100, 50));
        return static_cast<int>(QDialog::Accepted);
    };
    ASSERT_EQ(dlg.DoModal(), AFX_IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(200, 100, 50));
    EXPECT_EQ(CColorDialog::CustomColors()[5], RGB(9, 8, 7));
}

}  // namespace
}  // namespace afxtest
