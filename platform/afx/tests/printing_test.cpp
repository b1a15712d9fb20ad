// The print architecture: three shapes print as three pages of a PDF file.
#include <cstdio>
#include <filesystem>

#include "afxtest.h"
#include "pelx/afx/printing.h"

namespace afxtest {
namespace {

using namespace sketch;

class Printing : public AfxTest {
protected:
    // The page count pdfinfo reads from the file; -1 when it cannot.
    static int pdfPages(const std::string& path) {
        // The path stands in single quotes, so it must not contain one itself. Error output is
        // dropped, and a missing pdfinfo simply ends as -1.
        const std::string cmd = "pdfinfo '" + path + "' 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return -1;
        char line[512];
        int pages = -1;
        // A line that does not match leaves pages untouched, so it stays -1 unless a "Pages:" line
        // turns up.
        while (std::fgets(line, sizeof line, p))
            if (std::sscanf(line, "Pages: %d", &pages) == 1)
                break;
        pclose(p);
        return pages;
    }
    // Adds the shapes through the document's own command handlers; each one becomes a page of its
    // own.
    CSketchDoc* threeShapes() {
        CSketchDoc* doc = newDocument();
        doc->OnShapeRect();
        doc->OnShapeEllipse();
        doc->OnShapeRect();
        return doc;
    }
};

TEST_F(Printing, ThreePagesToAPdfFile) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = threeShapes();
    CSketchView* view = viewOf(doc);
    CPrintInfo info;
    info.m_strOutputFile = file("sketch.pdf");
    ASSERT_TRUE(pelx::afx::PrintView(*view, info));
    EXPECT_EQ(view->printedPages, (std::vector<UINT>{1, 2, 3}));
    EXPECT_EQ(pdfPages(info.m_strOutputFile), 3) << "pdfinfo (poppler-utils) counts the pages";
}

TEST_F(Printing, ChosenRangeAndStoppingEarly) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = threeShapes();
    CSketchView* view = viewOf(doc);
    CPrintInfo info;
    info.m_strOutputFile = file("two.pdf");
    // The range runs past the end on purpose: with three pages, 2 to 9 is cut to 2 and 3.
    info.SetPageRange(2, 9);
    ASSERT_TRUE(pelx::afx::PrintView(*view, info));
    EXPECT_EQ(view->printedPages, (std::vector<UINT>{2, 3}));
    EXPECT_EQ(pdfPages(info.m_strOutputFile), 2);
}

TEST_F(Printing, PrintDialogCancelledPrintsNothing) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = threeShapes();
    CSketchView* view = viewOf(doc);
    int asked = 0;
    // The comma operator counts the call and then returns 0, which stands for Cancel. No output
    // file is named, so the print dialog is asked for.
    onModal = [&](QDialog&) { return ++asked, 0; };
    CPrintInfo info;
    EXPECT_FALSE(pelx::afx::PrintView(*view, info));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(view->printedPages.empty());
}

TEST_F(Printing, UnknownNamedPrinterIsReported) {
    ASSERT_TRUE(startApp());
    CSketchView* view = viewOf(threeShapes());
    CPrintInfo info;
    // A direct job skips the dialog and goes by the printer's name alone, so an unknown name has
    // to be reported as an error.
    info.m_bDirect = true;
    info.m_strPrinterName = "no-such-printer";
    EXPECT_FALSE(pelx::afx::PrintView(*view, info));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no-such-printer"), std::string::npos);
}

TEST_F(Printing, AJobThePrinterCannotStartIsAFailure) {
    ASSERT_TRUE(startApp());
    CSketchView* view = viewOf(threeShapes());
    CPrintInfo info;
    // The folder does not exist, so the job fails before its first page. m_bStartFailed records
    // that the start itself failed.
    info.m_strOutputFile = file("no-such-folder/sketch.pdf");
    EXPECT_FALSE(pelx::afx::PrintView(*view, info));
    EXPECT_TRUE(info.m_bStartFailed);
    EXPECT_TRUE(view->printedPages.empty());
}

TEST_F(Printing, ACancelledJobLeavesNoFile) {
    ASSERT_TRUE(startApp());
    CSketchView* view = viewOf(threeShapes());
    // The view cancels while page 2 is being printed, so that page is still recorded, page 3 is
    // never reached, and the unfinished file must be gone.
    view->cancelAtPage = 2;
    CPrintInfo info;
    info.m_strOutputFile = file("dropped.pdf");
    EXPECT_FALSE(pelx::afx::PrintView(*view, info));
    EXPECT_EQ(view->printedPages, (std::vector<UINT>{1, 2}));
    EXPECT_FALSE(std::filesystem::exists(info.m_strOutputFile));
}

}  // namespace
}  // namespace afxtest
