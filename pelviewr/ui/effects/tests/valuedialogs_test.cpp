/*
 * Drives the effects' dialogs without a user: a test fills a dialog's members, opens it, works its
 * controls through their IDs, calls OnOK and then reads the members back. Message boxes are
 * answered from a script file and logged to a transcript, so a refused value shows up as one more
 * logged line while the dialog's result stays 0. The script, the transcript and their environment
 * variables are set up afresh for each fixture test, before any dialog exists. One test goes
 * through DoModal, with a hook in place of the event loop.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "adjustpanels.h"
#include "pelx/afx/prompts.h"
#include "pelx/testing/isolatedtest.h"
#include "valuedialogs.h"

using namespace pelx::viewer::effects;

namespace {

class ValueDialogTest : public pelx::testing::IsolatedTest {
protected:
    // Base set-up comes first because tempDir and setEnv belong to it. The unnamed stream is
    // destroyed at the end of its statement, so the script is complete on disk before a message
    // box can need it.
    void SetUp() override {
        IsolatedTest::SetUp();
        script_ = tempDir() / "answers.txt";
        transcript_ = tempDir() / "boxes.txt";
        std::ofstream(script_) << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", script_.string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", transcript_.string());
    }
    // Counts the non-empty lines of the transcript, taking one line per box. A transcript that was
    // never written cannot be opened and counts as 0.
    int boxes() const {
        std::ifstream in(transcript_);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += !line.empty();
        return n;
    }
    // Returns the whole log, for checking a message's wording and for printing when that check
    // fails.
    std::string transcript() const {
        std::ifstream in(transcript_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Builds and initialises a dialog as DoModal does, without a loop.
    static void open(CDialog& d) {
        d.ensureBuilt();
        // A failed ASSERT returns from this helper only, so the calling test carries on.
        ASSERT_TRUE(d.OnInitDialog());
    }
    // Imitates typing. QLineEdit::setText does not emit textEdited, which Qt keeps for user edits,
    // so the signal is emitted by hand; without it, handlers connected to it would not run.
    static void type(CDialog& d, int id, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(id));
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        emit edit->textEdited(text);
    }
    static QSlider* sliderOf(CDialog& d, int id) {
        return qobject_cast<QSlider*>(d.GetDlgItem(id));
    }
    // A QDialog's result is 0 until it is finished, so after OnOK a 0 means the dialog refused to
    // close and a 1 means it accepted.
    static int ended(CDialog& d) { return d.GetDialog()->result(); }

    std::filesystem::path script_, transcript_;
};

// The bar ends an item rather than separating two, so a final bar adds no empty item. An empty
// item in the middle is kept, and a last item without its bar still counts.
TEST(SplitItems, EachItemFollowedByBar) {
    EXPECT_EQ(SplitItems("Master|Red|Green|Blue|"),
              (std::vector<std::string>{"Master", "Red", "Green", "Blue"}));
    EXPECT_EQ(SplitItems("a||b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(SplitItems("").empty());
}

TEST_F(ValueDialogTest, IntegerValueSliderAndEditInStepAndListShownOnlyWhenAsked) {
    CValueDialog d;
    d.m_strTitle = "Add Noise";
    d.m_strLabel = "&Level";
    d.m_nMin = 0;
    d.m_nMax = 100;
    d.m_nValue = 20;
    d.m_strItems = "Master|Red|Green|Blue|";
    d.m_strListLabel = "&Channel";
    d.m_bShowList = true;
    d.m_nChoice = 2;
    open(d);
    EXPECT_EQ(d.GetDialog()->windowTitle(), "Add Noise");
    EXPECT_EQ(d.GetDlgItemText(IDC_VALUE_EDIT), "20");
    QSlider* s = sliderOf(d, IDC_VALUE_SLIDER);
    EXPECT_EQ(s->minimum(), 0);
    EXPECT_EQ(s->maximum(), 100);
    EXPECT_EQ(s->pageStep(), 10);
    EXPECT_EQ(d.GetCount(IDC_CHOICE_COMBO), 4);
    EXPECT_EQ(d.GetCurSel(IDC_CHOICE_COMBO), 2);
    EXPECT_FALSE(d.GetDlgItem(IDC_CHOICE_COMBO)->isHidden());

    // triggerAction moves the slider as a key or click would. One page step of 10 takes 20 to 30,
    // and the edit must follow.
    s->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(d.GetDlgItemText(IDC_VALUE_EDIT), "30");
    s->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(d.GetDlgItemText(IDC_VALUE_EDIT), "100");
    type(d, IDC_VALUE_EDIT, "42");
    EXPECT_EQ(s->value(), 42);
    type(d, IDC_VALUE_EDIT, "420");  // out of range: the slider stays
    EXPECT_EQ(s->value(), 42);

    // Replaces the out-of-range 420, so that OnOK has an acceptable value to store.
    type(d, IDC_VALUE_EDIT, "7");
    d.SetCurSel(IDC_CHOICE_COMBO, 3);
    d.OnOK();
    EXPECT_EQ(ended(d), 1);
    EXPECT_EQ(d.m_nValue, 7);
    EXPECT_EQ(d.m_nChoice, 3);
    EXPECT_EQ(boxes(), 0);

    // With its defaults the dialog hides the list and its label. isHidden is used because the
    // dialog is never shown, which would make isVisible false for every control.
    CValueDialog plain;
    open(plain);
    EXPECT_TRUE(plain.GetDlgItem(IDC_CHOICE_COMBO)->isHidden());
    EXPECT_TRUE(plain.GetDlgItem(IDC_SECOND_LABEL)->isHidden());
}

// Both ends of the range are accepted, and spaces around a number are ignored. Refused input,
// whether outside 2 to 64, not a number or empty, leaves the member at its starting 2.
TEST_F(ValueDialogTest, TypedValuesOutsideTheRangeKeepTheDialogOpen) {
    const struct {
        const char* typed;
        bool accepted;
        int value;
    } cases[] = {{"2", true, 2},   {"64", true, 64},  {"1", false, 0}, {"65", false, 0},
                 {"-3", false, 0}, {"abc", false, 0}, {"", false, 0},  {" 10 ", true, 10}};
    // The transcript lasts for the whole test, so the expected count grows over the cases and
    // reaches 5 after the five refusals.
    int expectedBoxes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CValueDialog d;
        d.m_strTitle = "Posterize";
        d.m_nMin = 2;
        d.m_nMax = 64;
        d.m_nValue = 2;
        open(d);
        type(d, IDC_VALUE_EDIT, c.typed);
        d.OnOK();
        EXPECT_EQ(ended(d), c.accepted ? 1 : 0);
        if (c.accepted)
            EXPECT_EQ(d.m_nValue, c.value);
        else
            EXPECT_EQ(d.m_nValue, 2);
        expectedBoxes += c.accepted ? 0 : 1;
        EXPECT_EQ(boxes(), expectedBoxes);
    }
    EXPECT_NE(transcript().find("between 2 and 64"), std::string::npos) << transcript();
}

TEST_F(ValueDialogTest, DecimalValueChecksItsOwnRange) {
    // Gamma: 0.01..4.99 in hundredths.
    CFloatValueDialog g;
    g.m_fMin = 0.01f;
    g.m_fMax = 4.99f;
    // The slider holds whole numbers and counts in line steps: 0.01 becomes 1, 4.99 becomes 499,
    // the value 1.00 becomes 100 and the page step 0.1 becomes 10.
    g.m_fLineStep = 0.01f;
    g.m_fPageStep = 0.1f;
    g.m_fValue = 1.0f;
    open(g);
    EXPECT_EQ(g.GetDlgItemText(IDC_VALUE_EDIT), "1.00");
    QSlider* s = sliderOf(g, IDC_VALUE_SLIDER);
    EXPECT_EQ(s->minimum(), 1);
    EXPECT_EQ(s->maximum(), 499);
    EXPECT_EQ(s->value(), 100);
    EXPECT_EQ(s->singleStep(), 1);
    EXPECT_EQ(s->pageStep(), 10);
    s->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g.GetDlgItemText(IDC_VALUE_EDIT), "1.01");
    // 2.5 divided by the line step of 0.01 puts the slider at 250.
    type(g, IDC_VALUE_EDIT, "2.5");
    EXPECT_EQ(s->value(), 250);
    EXPECT_TRUE(g.GetDlgItem(IDC_CHECK)->isHidden());

    // Shear: -45..45 with the check box; 90 (which the operation cannot
    // take) and any other angle outside the range are refused.
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{"-45", true},  {"45", true},     {"12.5", true}, {"90", false},
                 {"-90", false}, {"45.01", false}, {"360", false}, {"x", false}};
    int expectedBoxes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CFloatValueDialog d;
        d.m_fMin = -45;
        d.m_fMax = 45;
        d.m_bShowCheck = true;
        d.m_bCheck = true;
        d.m_strCheckLabel = "&Horizontal";
        open(d);
        EXPECT_FALSE(d.GetDlgItem(IDC_CHECK)->isHidden());
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_CHECK), 1);
        // Unticked before OK so that m_bCheck shows whether anything was stored: an accepted angle
        // makes it false, a refused one leaves it true.
        d.CheckDlgButton(IDC_CHECK, 0);
        type(d, IDC_VALUE_EDIT, c.typed);
        d.OnOK();
        EXPECT_EQ(ended(d), c.accepted ? 1 : 0);
        EXPECT_EQ(d.m_bCheck, !c.accepted);
        if (c.accepted)
            EXPECT_FLOAT_EQ(d.m_fValue, QString(c.typed).toFloat());
        expectedBoxes += c.accepted ? 0 : 1;
        EXPECT_EQ(boxes(), expectedBoxes);
    }
    // The message gives the limits with two decimals, like the edit's text.
    EXPECT_NE(transcript().find("between -45.00 and 45.00"), std::string::npos) << transcript();
}

TEST_F(ValueDialogTest, RangeDialogChecksBothValues) {
    CRangeDialog d;
    d.m_strTitle = "Intensity Detect";
    d.m_nMax = 255;
    d.m_nLow = 0;
    d.m_nHigh = 255;
    open(d);
    EXPECT_EQ(d.GetDlgItemText(IDC_HIGH_EDIT), "255");
    EXPECT_EQ(sliderOf(d, IDC_HIGH_SLIDER)->value(), 255);
    // The lower value uses the same control IDs as the single-value dialogs. A page step takes it
    // from 0 to 10.
    sliderOf(d, IDC_VALUE_SLIDER)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(d.GetDlgItemText(IDC_VALUE_EDIT), "10");
    // 300 is above the maximum of 255, so OK logs one box and leaves the dialog open. The same
    // dialog then accepts 200, showing that a refusal can be corrected.
    type(d, IDC_HIGH_EDIT, "300");
    d.OnOK();
    EXPECT_EQ(ended(d), 0);
    EXPECT_EQ(boxes(), 1);
    type(d, IDC_HIGH_EDIT, "200");
    d.OnOK();
    EXPECT_EQ(ended(d), 1);
    EXPECT_EQ(d.m_nLow, 10);
    EXPECT_EQ(d.m_nHigh, 200);
}

TEST_F(ValueDialogTest, ListChoiceThroughTheModalRoute) {
    CListChoiceDialog d;
    d.m_strTitle = "Separation";
    d.m_strLabel = "&Color Space";
    d.m_strItems = "RGB|CMYK|HSV|HLS|CMY|";
    // The hook runs inside DoModal once the controls are filled, and the result it returns becomes
    // DoModal's own. It captures d by reference.
    pelx::afx::SetModalHook([&](QDialog&) {
        EXPECT_EQ(d.GetCount(IDC_CHOICE_LIST), 5);
        EXPECT_EQ(d.GetCurSel(IDC_CHOICE_LIST), 0);
        EXPECT_EQ(d.GetItemText(IDC_CHOICE_LIST, 1), "CMYK");
        d.SetCurSel(IDC_CHOICE_LIST, 4);
        d.OnOK();
        return d.GetDialog()->result();
    });
    EXPECT_EQ(d.DoModal(), 1);
    // Removed before d goes out of scope, since the hook refers to it and would otherwise stay
    // installed for later tests.
    pelx::afx::SetModalHook(nullptr);
    EXPECT_EQ(d.m_nChoice, 4);
}

TEST_F(ValueDialogTest, ColorDepthDitherOptionsAndFlags) {
    // Depths 24 and 16 give 4 whatever the dither arguments are. At 8 and below, bit 1 is set and
    // the dither choice is added to it: 0x10000 when the last argument is true, 0x70000 when both
    // are false, nothing when only the first is true.
    EXPECT_EQ(CColorDepthDialog::ColorDepthFlags(24, false, true), 4u);
    EXPECT_EQ(CColorDepthDialog::ColorDepthFlags(16, true, false), 4u);
    EXPECT_EQ(CColorDepthDialog::ColorDepthFlags(8, false, true), 0x10001u);
    EXPECT_EQ(CColorDepthDialog::ColorDepthFlags(4, true, false), 1u);
    EXPECT_EQ(CColorDepthDialog::ColorDepthFlags(1, false, false), 0x70001u);

    CColorDepthDialog d;
    d.m_nBitsPerPixel = 24;
    open(d);
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_DEPTH_24), 1);
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_DITHER_DIFFUSION), 1);
    // At 24 bits the dither choice stays ticked but cannot be changed.
    EXPECT_FALSE(d.GetDlgItem(IDC_DITHER_NONE)->isEnabled());
    // Choosing another depth must clear the old button and enable the dither buttons. Ordered
    // dither at depth 4 then gives 0x70001, as both arguments false did above.
    d.CheckDlgButton(IDC_DEPTH_4, 1);
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_DEPTH_24), 0);
    EXPECT_TRUE(d.GetDlgItem(IDC_DITHER_ORDERED)->isEnabled());
    d.CheckDlgButton(IDC_DITHER_ORDERED, 1);
    d.OnOK();
    EXPECT_EQ(ended(d), 1);
    EXPECT_EQ(d.m_nBitsPerPixel, 4);
    EXPECT_EQ(d.m_nFlags, 0x70001u);

    // Starting at a low depth, the dither buttons are enabled from the outset, and the preset
    // diffusion gives 0x10001.
    CColorDepthDialog one;
    one.m_nBitsPerPixel = 1;
    open(one);
    EXPECT_EQ(one.IsDlgButtonChecked(IDC_DEPTH_1), 1);
    EXPECT_TRUE(one.GetDlgItem(IDC_DITHER_DIFFUSION)->isEnabled());
    one.OnOK();
    EXPECT_EQ(one.m_nFlags, 0x10001u);
}

TEST_F(ValueDialogTest, ResolutionLimitedAsTypedAndImageChoice) {
    CResolutionDialog d;
    d.m_nXResolution = 200;
    d.m_nResample = 0;
    open(d);
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_NO_RESAMPLE), 1);
    // This dialog corrects the text on each edit instead of refusing it at OK: 99999 is cut to
    // 16384, and text that is no number becomes 1.
    type(d, IDC_XRES_EDIT, "99999");
    EXPECT_EQ(d.GetDlgItemText(IDC_XRES_EDIT), "16384");
    type(d, IDC_YRES_EDIT, "abc");
    EXPECT_EQ(d.GetDlgItemText(IDC_YRES_EDIT), "1");
    d.CheckDlgButton(IDC_RESAMPLE, 1);
    d.OnOK();
    EXPECT_EQ(d.m_nXResolution, 16384);
    EXPECT_EQ(d.m_nYResolution, 1);
    EXPECT_EQ(d.m_nResample, 1);

    CImageChoiceDialog c;
    c.m_titles = {"one", "two"};
    open(c);
    EXPECT_EQ(c.GetCurSel(IDC_CHOICE_COMBO), 0);
    EXPECT_EQ(c.IsDlgButtonChecked(IDC_IMAGE_CHECK), 1);
    // Both the selection and the tick are moved off their starting values, so the final checks can
    // only pass if OnOK stored them.
    c.SetCurSel(IDC_CHOICE_COMBO, 1);
    c.CheckDlgButton(IDC_IMAGE_CHECK, 0);
    c.OnOK();
    EXPECT_EQ(c.m_nChoice, 1);
    EXPECT_FALSE(c.m_bCheck);
}

}  // namespace
