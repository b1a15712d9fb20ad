// The controls' input filters, macro strings, bitmap buttons and the
// calendar dialog.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLabel>
#include <QPainter>
#include <map>

#include "pelmfc03.h"
#include "pelx/afx/prompts.h"

namespace {

// One row of the filter table. The filter is a plain function pointer taking one text, so the
// wrappers below fix the length and sign arguments.
struct FilterCase {
    const char* name;
    std::string (*filter)(const std::string&);
    std::string in;
    std::string out;
};
// GoogleTest finds this by the argument's type and prints the row's name in a failure instead of
// the struct's raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

std::string number(const std::string& s) {
    return FilterNumber(s, false, 5);
}
// The minus survives only in front: "-1-2" gives "-12".
std::string signedNumber(const std::string& s) {
    return FilterNumber(s, true, 5);
}
// The limit counts spaces and signs too: "+49 (30) 1234" has 13 characters, so the final 4 is cut.
std::string phone(const std::string& s) {
    return FilterPhoneNumber(s, 12);
}
std::string header(const std::string& s) {
    return FilterFaxHeader(s, 10);
}

class EditFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(EditFilters, KeepOnlyWhatTheFieldHolds) {
    EXPECT_EQ(GetParam().filter(GetParam().in), GetParam().out);
}

// The last argument builds each test's name from its row, so row names must be unique and hold
// only letters, digits or underscores. In "otherLetters" the space before 555 stays because only
// the letters are refused. In "notAscii" both UTF-8 bytes of the one letter must go.
INSTANTIATE_TEST_SUITE_P(
    All, EditFilters,
    ::testing::Values(FilterCase{"digits", number, "12a3", "123"},
                      FilterCase{"noMinus", number, "-12", "12"},
                      FilterCase{"cutToLength", number, "1234567", "12345"},
                      FilterCase{"leadingMinus", signedNumber, "-1-2", "-12"},
                      FilterCase{"dialling", phone, "+49 (30) 1234", "+49 (30) 123"},
                      FilterCase{"pauseLetters", phone, "9p,t*#w", "9P,T*#W"},
                      FilterCase{"otherLetters", phone, "call 555", " 555"},
                      FilterCase{"printable", header, "Acme\tLtd\n", "AcmeLtd"},
                      FilterCase{"notAscii", header, "M\xC3\xBCller", "Mller"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MacroStringTest, ExpandsNamesAndLeavesTheRest) {
    // ProdFullName holds another name, so it takes two replacing rounds and a third that finds
    // nothing. Loop gives itself back, counts as a change every time and ends only at the depth of
    // 8.
    const std::map<std::string, std::string> values{
        {"ProdFullName", "Office Centre $Model$"}, {"Model", "910"}, {"Loop", "$Loop$"}};
    const auto lookup = [&](const std::string& n) -> std::optional<std::string> {
        auto it = values.find(n);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    struct Case {
        std::string in, out;
    };
    // In "$5 and $Model$" the first pair of signs encloses "5 and ", which is no name because of
    // its spaces. That first sign is therefore copied alone and the search goes on from the 5,
    // which leaves $Model$ whole.
    for (const Case& c : {Case{"$ProdFullName$ Scanner", "Office Centre 910 Scanner"},
                          Case{"costs $$5 for $Unknown$", "costs $5 for $Unknown$"},
                          Case{"a lone $ sign", "a lone $ sign"},
                          Case{"$5 and $Model$", "$5 and 910"}, Case{"$Loop$", "$Loop$"}})
        EXPECT_EQ(CMacroString(c.in).Expand(lookup), c.out) << c.in;
    EXPECT_TRUE(CMacroString("$A$").HasMacros());
    // HasMacros needs two signs and does not look at what stands between them.
    EXPECT_FALSE(CMacroString("5$").HasMacros());
}

class Controls : public ::testing::Test {
protected:
    // The hook is global and its lambda refers to locals of the test, so it must be cleared before
    // another test opens a dialog.
    void TearDown() override { pelx::afx::SetModalHook({}); }
};

TEST_F(Controls, NumberEditClampsAndTheWidgetFilters) {
    QWidget parent;
    CNumberEdit edit(1, 99);
    edit.Create({0, 0, 80, 24}, &parent, 7083);
    // This calls Qt's own setText, not CFilteredEdit::SetText, so the filtering has to come from
    // the attached widget itself.
    edit.GetEdit()->setText("4x2");  // as typed or pasted
    EXPECT_EQ(edit.GetText(), "42");
    EXPECT_EQ(edit.GetValue(), 42);
    // 500 lies above the range of 1 to 99, so the value reads back as 99.
    edit.SetValue(500);
    EXPECT_EQ(edit.GetValue(), 99);
    edit.GetEdit()->clear();
    bool ok = true;
    // An empty edit answers with the minimum, so only `ok` tells it apart from a typed 1.
    EXPECT_EQ(edit.GetValue(&ok), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CWnd::GetDlgCtrlID(edit.GetEdit()), 7083);
}

TEST_F(Controls, PhoneNumberEditHidesItsTextBehindAMask) {
    QWidget parent;
    CPhoneNumberEdit edit(35);
    edit.Create({0, 0, 80, 24}, &parent, 3270);
    edit.SetPasswordChar(U'#');
    // The x is refused even while the mask is on: filter and mask work independently.
    edit.GetEdit()->setText("9,x1");
    EXPECT_EQ(edit.GetText(), "9,1");  // the mask hides, it does not change the text
    EXPECT_EQ(edit.GetEdit()->echoMode(), QLineEdit::Password);
    // The style sheet takes the mask as a decimal character code, and '#' is 35.
    EXPECT_NE(edit.GetEdit()->styleSheet().indexOf("password-character: 35"), -1);
    edit.SetPasswordChar(0);
    EXPECT_EQ(edit.GetEdit()->echoMode(), QLineEdit::Normal);
}

TEST_F(Controls, PaletteButtonShowsTheImageOfItsState) {
    // Four images of 10 by 10 pixels, one per state in the order normal, checked, focused,
    // disabled. The fills cover the whole strip, since a new QImage starts with undefined pixels.
    QImage strip(40, 10, QImage::Format_RGB32);
    QPainter(&strip).fillRect(0, 0, 10, 10, Qt::red);
    QPainter(&strip).fillRect(10, 0, 10, 10, Qt::green);
    QPainter(&strip).fillRect(20, 0, 10, 10, Qt::blue);
    QPainter(&strip).fillRect(30, 0, 10, 10, Qt::gray);
    QWidget parent;
    CBitmapPaletteButton button;
    button.Create({0, 0, 20, 20}, &parent, 3530, strip, 4);
    // Renders the button off screen and samples its middle, away from the edges where smooth
    // scaling could blend colours.
    auto centre = [&] {
        const QImage shot = button.GetWidget()->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    EXPECT_EQ(centre(), QColor(Qt::red));
    button.SetCheck(true);
    EXPECT_EQ(centre(), QColor(Qt::green));
    // The button is still checked here, so grey shows that disabled takes precedence over checked.
    button.EnableWindow(false);
    EXPECT_EQ(centre(), QColor(Qt::gray));
    // The focused image is read from the strip directly, which needs no keyboard focus.
    EXPECT_EQ(button.StateImage(2).pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(Controls, PaletteWindowTakesAControlsPlaceAndNumber) {
    QWidget parent;
    // The parent widget owns the placeholder, so the test does not delete it.
    auto* placeholder = new QWidget(&parent);
    placeholder->setGeometry(5, 5, 60, 40);
    CWnd::SetDlgCtrlID(placeholder, 7133);
    CBitmapPaletteWnd preview;
    ASSERT_TRUE(preview.Attach(placeholder));
    EXPECT_EQ(preview.GetWidget()->geometry(), QRect(5, 5, 60, 40));
    EXPECT_EQ(CWnd::GetDlgCtrlID(preview.GetWidget()), 7133);
    QImage img(30, 10, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    preview.SetBitmap(img);
    const QImage shot = preview.GetWidget()->grab().toImage();
    // The 30 by 10 image grows by two to 60 by 20 in the 60 by 40 window, leaving bands of 10 rows
    // above and below. Row 20 is therefore inside the picture and row 2 outside it.
    EXPECT_EQ(shot.pixelColor(30, 20), QColor(Qt::darkCyan));  // fitted, centred
    EXPECT_NE(shot.pixelColor(30, 2), QColor(Qt::darkCyan));
}

TEST_F(Controls, CalendarDialogReturnsThePickedDate) {
    CCalendarDialog dlg(QDate(2026, 12, 18));
    dlg.SetMinimumDate(QDate(2026, 12, 1));
    // The hook works the dialog from inside DoModal, so the test does not wait for a user; the
    // result it returns is what DoModal is expected to pass on.
    pelx::afx::SetModalHook([&](QDialog& d) {
        EXPECT_EQ(dlg.GetCalendar()->selectedDate(), QDate(2026, 12, 18));
        dlg.GetCalendar()->setSelectedDate(QDate(2026, 11, 2));  // before the minimum
        // This later pick is the one GetDate must return.
        dlg.GetCalendar()->setSelectedDate(QDate(2027, 1, 5));
        dlg.OnOK();
        return d.result();
    });
    // 1 is QDialog::Accepted, set through OnOK.
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.GetDate(), QDate(2027, 1, 5));
}

class Panel : public CVantleDialog {
public:
    Panel() : CVantleDialog(0, nullptr, 7130) {}
    // The label gets its number through Add, which has to happen before OnInitDialog can address
    // it as 7133. CreateChild keeps that order by building the controls first.
    void OnCreateControls(QWidget* d) override { Add(new QLabel(d), 7133); }
    bool OnInitDialog() override {
        SetDlgItemText(7133, "Preview");
        return true;
    }
};

TEST_F(Controls, PanelLivesInsideAnotherWindow) {
    QWidget pane;
    pane.resize(200, 300);
    Panel panel;
    ASSERT_TRUE(panel.CreateChild(&pane));
    EXPECT_EQ(panel.GetWidget()->parentWidget(), &pane);
    // A panel is a plain child widget, not a top-level window with its own frame.
    EXPECT_FALSE(panel.GetWidget()->isWindow());
    EXPECT_EQ(panel.GetDlgItemText(7133), "Preview");
    EXPECT_EQ(panel.GetHelpContext(), 7130u);
    EXPECT_FALSE(panel.SetDlgItemTextRes(7133, 999));  // no application module: left alone
    EXPECT_EQ(panel.GetDlgItemText(7133), "Preview");
}

TEST_F(Controls, ListKeepsItemValues) {
    QWidget parent;
    CVantleList list;
    list.Create({0, 0, 100, 80}, &parent, 7200);
    list.AddItem("Fine", 200);
    list.AddItem("Standard", 100);
    // Index 1 for the second item shows that the list keeps the order of adding: sorting by text
    // would give the same here, but -1 below is kept for values no item has.
    EXPECT_EQ(list.FindItemData(100), 1);
    EXPECT_EQ(list.FindItemData(7), -1);
    list.SetCurSel(1);
    EXPECT_EQ(list.GetItemData(list.GetCurSel()), 100u);
}

}  // namespace
