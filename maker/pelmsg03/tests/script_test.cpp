// Button sets, icons and the answer script, without any window.

#include <gtest/gtest.h>

#include "boxdescription.h"
#include "script.h"

namespace pelx::msg {
namespace {

// One button set with its answers in order, the answer of its default button, and the one given
// when the box is closed without a choice.
struct ButtonCase {
    UINT buttons;
    std::vector<int> answers;
    int byDefault;
    int safe;
};
// GoogleTest finds this by argument lookup and names a failing case by its button value instead of
// dumping its bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << "buttons " << c.buttons;
}

class ButtonSets : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonSets, AnswersDefaultAndSafeChoice) {
    const auto& c = GetParam();
    EXPECT_EQ(answersOf(c.buttons), c.answers);
    EXPECT_EQ(defaultAnswer(c.buttons), c.byDefault);
    EXPECT_EQ(safeAnswer(c.buttons), c.safe);
}

// The values mix button sets with other flags, which must not disturb the set. MB_DEFBUTTON2 moves
// the default of Yes/No/Cancel to No, but MB_DEFBUTTON3 points past the two buttons of
// Retry/Cancel and falls back to Retry. Abort/Retry/Ignore has no Cancel, so Abort is its safe
// answer. The unknown set 0xF is treated as a lone OK.
INSTANTIATE_TEST_SUITE_P(
    Windows, ButtonSets,
    ::testing::Values(
        ButtonCase{MB_OK, {IDOK}, IDOK, IDOK},
        ButtonCase{MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        ButtonCase{MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, IDABORT},
        ButtonCase{MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO, IDCANCEL},
        ButtonCase{MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, IDNO},
        ButtonCase{MB_RETRYCANCEL | MB_DEFBUTTON3, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        ButtonCase{MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCANCEL},
        ButtonCase{0xF, {IDOK}, IDOK, IDOK}));

// An icon flag among the buttons beats the code: 0xB1022760 gives Error alone, but Information
// with MB_ICONINFORMATION. A Yes/No set turns the warning of a 0xA code into a question.
TEST(BoxStyle, IconFollowsClassUnlessTheButtonsNameOne) {
    EXPECT_EQ(iconOf(0x80020000, 0), Icon::None);
    EXPECT_EQ(iconOf(0x900A0000, 0), Icon::Information);
    EXPECT_EQ(iconOf(0xA0020000, MB_RETRYCANCEL), Icon::Warning);
    EXPECT_EQ(iconOf(0xA0080000, MB_YESNO), Icon::Question);
    EXPECT_EQ(iconOf(0xB1022760, 0), Icon::Error);
    EXPECT_EQ(iconOf(0xC0100001, 0), Icon::Error);
    EXPECT_EQ(iconOf(0xB1022760, MB_ICONINFORMATION), Icon::Information);
    EXPECT_EQ(helpTopicOf(0x910F26EC), 9964u);
    // Not each code has a topic: the low half here is 0x64, yet the result is 0.
    EXPECT_EQ(helpTopicOf(0x80040064), 0u);
}

// The caption is fixed, so in the cases below only the code, the text and its number decide
// between rules, unless a test sets more.
BoxDescription box(DWORD code, DWORD textId, const std::string& text, UINT buttons = MB_OKCANCEL) {
    BoxDescription s;
    s.code = code;
    s.buttons = buttons;
    s.text = Text{textId, true, text};
    s.caption = Text{10762, true, "Fax"};
    return s;
}

TEST(AnswerScript, FirstMatchingRuleWinsAndBadLinesAreReported) {
    std::vector<std::string> problems;
    const Script script = parseScript(R"(# answers for the fax tests
default Yes
code 0x80040064 Cancel
text "IS BUSY" Retry        # part of the text, case-blind
text 8751 No
caption 999 Abort
source "\pelxsapi\scanapi" Ignore
key EmailClientConfigured 1
status 8758 button 12
frobnicate 1 OK
code 0x80040065 Maybe
)",
                                      &problems);
    EXPECT_EQ(script.defaultAnswer, IDYES);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("line 10"), std::string::npos);
    EXPECT_NE(problems[1].find("Maybe"), std::string::npos);

    struct Case {
        BoxDescription spec;
        int answer;  // 0: no rule
    };
    // The source differs in case from the script's, and its text matches no text rule, so only a
    // case-blind source comparison can find an answer.
    BoxDescription fromScanLibrary = box(0xA0020000, 1, "x");
    fromScanLibrary.source = "\\PELXSAPI\\scanapi";
    BoxDescription hint;
    hint.type = BoxType::Hint;
    hint.key = "emailclientconfigured";
    BoxDescription status = box(0xB1022760, 8758, "Scan failed");
    status.type = BoxType::Status;
    const Case cases[] = {
        {box(0x80040064, 10761, "The fax is busy"), IDCANCEL},  // code before text
        {box(0x80040000, 10761, "The fax is busy"), IDRETRY},
        {box(0x80040000, 8751, "Owned by another program"), IDNO},
        {box(0x80040000, 1, "nothing"), 0},
        {fromScanLibrary, IDIGNORE},
        {hint, IDOK},
        {status, 12},
        {box(0xB1022760, 8758, "Scan failed"), 0},  // a status rule is for status dialogs only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec.text.text);
        const Rule* r = findRule(script, c.spec);
        // findRule() leaves the turn counter alone, so the first answer is compared. For a status
        // rule that entry is the button number, 12.
        EXPECT_EQ(r ? r->answers.front() : 0, c.answer);
    }
}

TEST(Transcript, NamesTheBoxWithNumbersAndTexts) {
    BoxDescription s = box(0x80040064, 10761, "Line one\nsays \"busy\"", MB_RETRYCANCEL);
    s.owner = 4711;
    s.kind = 2;
    s.deviceId = 3;
    s.extras.push_back(Text{0, true, "pointer text"});
    s.source = "\\product\\pelstart\\main";
    s.line = 1116;
    // Line breaks, quotes and backslashes are escaped, so a box stays on one line. A text without
    // a number, like the extra one, is written without the "number:" prefix.
    EXPECT_EQ(transcriptLine("box", s, IDCANCEL),
              "box code=0x80040064 kind=2 owner=4711 device=3 buttons=0x00000005"
              " text=10761:\"Line one\\nsays \\\"busy\\\"\" caption=10762:\"Fax\""
              " extra=\"pointer text\" source=\"\\\\product\\\\pelstart\\\\main\" line=1116"
              " answer=2(Cancel)");
}

}  // namespace
}  // namespace pelx::msg
