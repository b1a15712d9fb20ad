#pragma once
// What one box, status dialog or hint is, whichever call made it: the plain
// description the dialogs, the script and the transcript all work from.

#include <string>
#include <string_view>
#include <vector>

#include "pelmsg03.h"

namespace pelx::msg {

enum class BoxType { Box, Plain, Status, Hint };
enum class Icon { None, Information, Question, Warning, Error };

// A resolved text: where it came from and what it says.
struct Text {
    DWORD id = 0;        // string number, 0 when given as text
    bool given = false;  // false: no text at all
    std::string text;
};

struct BoxDescription {
    BoxType type = BoxType::Box;
    HWND owner = 0;
    DWORD code = 0;  // message code or style word
    DWORD deviceId = 0;
    DWORD kind = 0;
    HINSTANCE module = 0;
    UINT buttons = MB_OK;  // button set, icon and default-button bits
    Text text;
    Text caption;
    std::vector<Text> extras;
    std::string source;
    int line = 0;
    std::string key;  // hints
    // Status dialogs.
    Text button1;
    Text button2;
    HWND notify = 0;
    UINT notifyMessage = 0;
};

// The answers of a button set, in the order the buttons stand.
std::vector<int> answersOf(UINT buttons);
// The button pressed first (MB_DEFBUTTON*).
int defaultAnswer(UINT buttons);
// The answer when the box is closed without a button, or cannot be shown:
// Cancel, else No, else Abort, else OK.
int safeAnswer(UINT buttons);
// Icon from an MB_ICON* value, else from the code's class.
Icon iconOf(DWORD code, UINT buttons);
// The help topic a code carries, 0 for none.
UINT helpTopicOf(DWORD code);
// Label of a standard answer ("OK", "&Retry" ...).
const char* answerLabel(int answer);
// "OK", "Cancel" ... or a number; 0 when unknown.
int parseAnswer(std::string_view word);
const char* answerName(int answer);

}  // namespace pelx::msg
