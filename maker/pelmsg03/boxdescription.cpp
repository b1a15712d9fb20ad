/*
 * Turns the bit fields of a button style and a message code into the facts a box needs: its
 * answers, the default, the answer on closing, the icon and the help topic. answersOf is the base
 * for both defaultAnswer and safeAnswer, so a new button set belongs there. One table links answer
 * numbers with script names and button labels.
 */
#include "boxdescription.h"

#include <strings.h>
#include <charconv>

namespace pelx::msg {

std::vector<int> answersOf(UINT buttons) {
    switch (buttons & 0xF) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        case MB_CANCELTRYCONTINUE:
            return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        default:
            return {IDOK};
    }
}

int defaultAnswer(UINT buttons) {
    const auto answers = answersOf(buttons);
    // The second hex digit group counts from zero: MB_DEFBUTTON2 is 0x100 and gives index 1. An
    // index beyond the set falls back to the first button.
    const size_t index = (buttons >> 8) & 0xF;
    return index < answers.size() ? answers[index] : answers.front();
}

int safeAnswer(UINT buttons) {
    const auto answers = answersOf(buttons);
    // The order of this list decides, not the order of the buttons: Yes/No gives No,
    // Abort/Retry/Ignore gives Abort.
    for (int preferred : {IDCANCEL, IDNO, IDABORT})
        for (int a : answers)
            if (a == preferred)
                return a;
    return IDOK;
}

Icon iconOf(DWORD code, UINT buttons) {
    // An icon given in the style wins; the code's class is used only without one.
    switch (buttons & 0xF0) {
        case MB_ICONERROR:
            return Icon::Error;
        case MB_ICONQUESTION:
            return Icon::Question;
        case MB_ICONWARNING:
            return Icon::Warning;
        case MB_ICONINFORMATION:
            return Icon::Information;
        default:
            break;
    }
    // The mask drops the top bit: 0xA0300001 gives 0xA, then 2, a warning, and 0xB0300002 gives 3,
    // an error.
    switch ((code >> 28) & 0x7) {
        case 0:
            return Icon::None;
        case 1:
            return Icon::Information;
        case 2: {
            // A warning that asks a question shows the question mark.
            const UINT set = buttons & 0xF;
            return set == MB_YESNO || set == MB_YESNOCANCEL ? Icon::Question : Icon::Warning;
        }
        default:
            return Icon::Error;
    }
}

UINT helpTopicOf(DWORD code) {
    // The low 16 bits are a topic only when this flag is set: 0x01000012 gives 18.
    return (code & 0x01000000) ? (code & 0xFFFF) : 0;
}

namespace {

struct AnswerName {
    int answer;
    const char* name;
    const char* label;
};
constexpr AnswerName kAnswers[] = {
    {IDOK, "OK", "OK"},
    {IDCANCEL, "Cancel", "Cancel"},
    {IDABORT, "Abort", "&Abort"},
    {IDRETRY, "Retry", "&Retry"},
    {IDIGNORE, "Ignore", "&Ignore"},
    {IDYES, "Yes", "&Yes"},
    {IDNO, "No", "&No"},
    {IDTRYAGAIN, "TryAgain", "&Try Again"},
    {IDCONTINUE, "Continue", "&Continue"},
};

}  // namespace

const char* answerLabel(int answer) {
    for (const auto& a : kAnswers)
        if (a.answer == answer)
            return a.label;
    return "?";
}

const char* answerName(int answer) {
    for (const auto& a : kAnswers)
        if (a.answer == answer)
            return a.name;
    return nullptr;
}

int parseAnswer(std::string_view word) {
    // Lengths are compared first because a string_view need not end in a null.
    for (const auto& a : kAnswers)
        if (word.size() == std::char_traits<char>::length(a.name) &&
            ::strncasecmp(word.data(), a.name, word.size()) == 0)
            return a.answer;
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The number must fill the whole word, so "12x" gives 0, as do zero and negative numbers.
    if (ec == std::errc() && end == word.data() + word.size() && value > 0)
        return value;
    return 0;
}

}  // namespace pelx::msg
