#pragma once
// The device toolbox: what the device is doing (connection, paper, scanner,
// faults, fax queue, objects) and the use counters the programs keep on it,
// read again every two seconds while the window is open.

#include <QDialog>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace pelx::toolbox {

// Which page the window opens on: "-s51" the device's state, "-s50" the
// counters (the maintenance page's two buttons).
enum class Page { State, Counters };
Page pageFromArguments(const std::vector<std::string>& args);

// What a counter counts, for people; empty for numbers no program uses.
std::string counterName(DWORD counter);

class ToolboxWindow : public QDialog {
public:
    explicit ToolboxWindow(DWORD deviceId = 0, QWidget* parent = nullptr);
    void showPage(Page page);
    Page currentPage() const;
    // Reads the device again; false (and the reason shown) when it cannot.
    bool refresh();

    QTableWidget* countersTable() const { return counters_; }
    QPlainTextEdit* stateText() const { return state_; }
    QLabel* statusLine() const { return status_; }

private:
    DWORD deviceId_;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* state_ = nullptr;
    QTableWidget* counters_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace pelx::toolbox
