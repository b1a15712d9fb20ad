#pragma once
// Pieces every dialog of the library is made of: the icon, the texts, the
// message code and a row of buttons, laid out the same way each time.

#include <QString>
#include <vector>

#include "boxdescription.h"

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace pelx::msg {

QString qtext(const std::string& s);

struct DialogBody {
    QVBoxLayout* textColumn = nullptr;  // more widgets may be added under the texts
    QLabel* text = nullptr;
    QHBoxLayout* buttonRow = nullptr;
};

// Lays out icon, text, extra texts and (when `code` is nonzero) the message
// code in `dialog`, with an empty button row at the bottom.
DialogBody buildBody(QDialog* dialog, Icon icon, const Text& text, const std::vector<Text>& extras,
                     DWORD code);

// A push button with its answer in the "answer" property and an object name
// "answer<N>", so that tests and scripts can find it.
QPushButton* addButton(QHBoxLayout* row, const QString& label, int answer);

// The widget that stands for a window of the message layer, when it is one of
// this process; else the active window (a box stays in front of its program).
QWidget* ownerWidget(HWND owner);

}  // namespace pelx::msg
