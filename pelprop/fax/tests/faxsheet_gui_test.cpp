// The fax sheets on the simulated device as a user meets them: the pages a
// device has, checks that keep the page, and a setting reaching the device
// where another program sees it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "fakedevice.h"
#include "pelmsg03.h"
#include "pelvdi03.h"
#include "pelx/afx/prompts.h"
#include "pelx/fax/faxsheets.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/testing/peerprocess.h"
#include "sheetfixture.h"

namespace pelx::fax {
namespace {

// Drives the send and receive sheets by page and control number, with the library's resource
// module loaded for each test. A test that opens a sheet goes through run(): the modal hook stands
// in for the user, its script changes pages and controls, and the code it returns comes back from
// DoModal. Tests ending with IDOK then look on the simulated device for what was written, while
// boxes() tells which messages appeared.
class FaxSheetTest : public sheets::testing::SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        module_ = LoadResModuleFile((pelx::testing::testBinaryDir() / "pelprp03.ENU").c_str());
        // A failure here leaves SetUp and skips the test body, but TearDown still runs, with
        // module_ still 0.
        ASSERT_NE(module_, 0u);
        sheets::setResourceModule(module_);
    }
    void TearDown() override {
        pelx::afx::SetModalHook({});
        // The shared handle is cleared before the module is freed, so that no text is looked up in
        // a freed module.
        sheets::setResourceModule(0);
        FreeResModule(module_);
        SheetTest::TearDown();
    }
    template <class Sheet>
    int run(Sheet& sheet, const std::function<int(Sheet&)>& user) {
        pelx::afx::SetModalHook([&](QDialog& d) {
            d.show();
            QApplication::processEvents();
            return user(sheet);
        });
        return sheet.DoModal();
    }
    template <class W>
    static W* control(CDoxPropertySheet& s, int page, int id) {
        return qobject_cast<W*>(s.GetGraphicsPage(page)->GetDlgItem(id));
    }
    static void type(QLineEdit* e, const char* text) {
        e->setText(text);
        // setText() emits only textChanged; textEdited, which Qt keeps for typing by the user, has
        // to be sent by hand.
        emit e->textEdited(e->text());
    }
    HINSTANCE module_ = 0;
};

TEST_F(FaxSheetTest, ForwardingPageOnlyWhenTheDeviceCanForward) {
    // Exactly 1 means yes: 0 and 2 both give two pages and no forwarding page.
    for (LONG item : {0, 1, 2}) {
        auto dev = std::make_unique<testing::FakeDevice>();
        dev->items[kInfoCanForward] = item;
        CReceiveFaxProp sheet(std::make_unique<testing::FakeDevice>(), std::move(dev), nullptr);
        EXPECT_EQ(sheet.GetPageCount(), item == 1 ? 3 : 2) << "item 13 = " << item;
        EXPECT_EQ(sheet.forward != nullptr, item == 1);
    }
}

TEST_F(FaxSheetTest, HeaderNeedsAFaxNumberAndReachesAnotherProgram) {
    CSendFaxProp sheet(client(), nullptr);
    const int result = run<CSendFaxProp>(sheet, [&](CSendFaxProp& s) {
        s.SetActivePage(2);
        type(control<QLineEdit>(s, 2, 3166), "Reception");
        type(control<QLineEdit>(s, 2, 3167), "   ");
        EXPECT_FALSE(s.SetActivePage(0));  // a blank number keeps the page
        EXPECT_EQ(s.GetActiveIndex(), 2);
        EXPECT_EQ(boxes().size(), 1u);
        type(control<QLineEdit>(s, 2, 3167), "555 0100");
        EXPECT_TRUE(s.SetActivePage(0));
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    int exitCode = -1;
    // A separate process reads the device, so a value that stayed inside this one would not be
    // found.
    const std::string status = pelx::testing::runPeer("peldevice", {"status"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(status.find("32 fax header = \"Reception\""), std::string::npos) << status;
    EXPECT_NE(status.find("31 fax number = \"555 0100\""), std::string::npos) << status;
}

TEST_F(FaxSheetTest, RingsAboveTheMaximumAreRefusedAndReset) {
    // The simulated device answers after 1 to 6 rings.
    setObject(VDI_OBJ_RING_COUNT, sheets::kTypeInteger, sheets::DoxValue::ofNumber(3));
    CReceiveFaxProp sheet(client(), nullptr);
    const int result = run<CReceiveFaxProp>(sheet, [&](CReceiveFaxProp& s) {
        s.SetActivePage(1);
        auto* rings = control<QSpinBox>(s, 1, 3160);
        EXPECT_EQ(rings->value(), 3);
        // 9 is over the maximum of 6: leaving the page is refused with one box, and the control
        // goes to 6, not back to the 3 it started with.
        rings->setValue(9);
        EXPECT_FALSE(s.SetActivePage(0));
        EXPECT_EQ(rings->value(), 6);
        EXPECT_EQ(boxes().size(), 1u);
        // 5 differs from both the starting 3 and the reset 6, so finding it on the device proves
        // this last edit was written.
        rings->setValue(5);
        EXPECT_TRUE(s.SetActivePage(0));
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(objectValue(VDI_OBJ_RING_COUNT, sheets::kTypeInteger).number, 5);
}

TEST_F(FaxSheetTest, TheRingPatternHintOpensFromItsButton) {
    CReceiveFaxProp sheet(client(), nullptr);
    run<CReceiveFaxProp>(sheet, [&](CReceiveFaxProp& s) {
        s.SetActivePage(1);
        auto* hint = control<QToolButton>(s, 1, 3323);
        EXPECT_NE(hint, nullptr);
        // ASSERT_ macros return no value and cannot be used in a lambda returning int, hence the
        // check by hand.
        if (hint)
            hint->click();
        return IDCANCEL;
    });
    const auto shown = boxes();
    // Stops here when no box was shown, since shown[0] would not exist.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("hint"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("ring pattern"), std::string::npos) << shown[0];
}

}  // namespace
}  // namespace pelx::fax
