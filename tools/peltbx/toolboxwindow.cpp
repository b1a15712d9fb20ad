/*
 * Shows a device's state report and its use counters in two tabs and keeps both up to date.
 * Everything displayed passes through refresh(), which the constructor, the Refresh button and a
 * timer all call. It opens the device anew each time, reads the report and the counters, and
 * replaces the contents of both tabs only when both reads succeed. The page chosen on the command
 * line affects only which tab is in front, as both are filled on every read.
 */
#include "toolboxwindow.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "pelx/vdi/devicecontrol.h"

namespace pelx::toolbox {

// The first switch that matches wins, so "-s51 -s50" opens the state page. Other arguments are
// passed over, and with no match the state page is the default.
Page pageFromArguments(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "-s50" || a == "/s50")
            return Page::Counters;
        if (a == "-s51" || a == "/s51")
            return Page::State;
    }
    return Page::State;
}

// An empty result is not an error: refresh() still lists such a counter, with its number and count
// but no description.
std::string counterName(DWORD counter) {
    switch (counter) {
        case 21:
            return "Scans with custom settings";
        case 35:
            return "Scans sent by e-mail";
        case 36:
            return "Documents sent by e-mail";
        case 37:
            return "Black-and-white attachments";
        case 38:
            return "Colour and grey attachments";
        case 39:
            return "E-mail hand-offs";
        default:
            return {};
    }
}

// The widgets are given parents, so Qt deletes them with the window, and the pointers handed out
// by the accessors last no longer than it does.
ToolboxWindow::ToolboxWindow(DWORD deviceId, QWidget* parent)
    : QDialog(parent), deviceId_(deviceId) {
    setWindowTitle("Device Toolbox");
    auto* column = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);

    state_ = new QPlainTextEdit(tabs_);
    state_->setReadOnly(true);
    state_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    state_->setLineWrapMode(QPlainTextEdit::NoWrap);
    tabs_->addTab(state_, "Device state");

    counters_ = new QTableWidget(0, 3, tabs_);
    counters_->setHorizontalHeaderLabels({"Counter", "What it counts", "Count"});
    counters_->verticalHeader()->hide();
    counters_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    counters_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The description takes the spare width, and the two number columns stay as narrow as their
    // contents.
    counters_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    counters_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    counters_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    tabs_->addTab(counters_, "Counters");
    column->addWidget(tabs_, 1);

    status_ = new QLabel(this);
    column->addWidget(status_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* again = buttons->addButton("&Refresh", QDialogButtonBox::ActionRole);
    connect(again, &QPushButton::clicked, this, [this] { refresh(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    timer_ = new QTimer(this);
    // In milliseconds. The timer fires only while an event loop runs, so without one the contents
    // change only through direct calls to refresh().
    timer_->setInterval(2000);
    connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
    timer_->start();
    resize(560, 420);
    // Fills the window before it is first shown instead of after the first interval. It must come
    // after all the widgets are made, as it writes to both tabs and the status line.
    refresh();
}

void ToolboxWindow::showPage(Page page) {
    // The indexes follow the order of the addTab calls in the constructor, state 0 and counters 1.
    // currentPage() relies on the same order.
    tabs_->setCurrentIndex(page == Page::Counters ? 1 : 0);
}

Page ToolboxWindow::currentPage() const {
    return tabs_->currentIndex() == 1 ? Page::Counters : Page::State;
}

bool ToolboxWindow::refresh() {
    vdi::DeviceControl device(deviceId_);
    std::string error;
    const std::string report = device.report(&error);
    const auto counts = device.counters(&error);
    // An empty report counts as a failure, but an empty set of counters does not and is dealt with
    // below. On failure the tabs keep what was last read, and a later tick of the timer can
    // recover by itself.
    if (report.empty() || !counts) {
        status_->setText(QString("The device cannot be read: %1")
                             .arg(QString::fromStdString(error.empty() ? "no device" : error)));
        return false;
    }
    // Keep the reader's place while the text is read again.
    const int scroll = state_->verticalScrollBar() ? state_->verticalScrollBar()->value() : 0;
    state_->setPlainText(QString::fromStdString(report));
    // Replacing the text sends the view back to the top, so the position is restored afterwards.
    // If the new text is shorter, the scroll bar limits the value to its own maximum.
    state_->verticalScrollBar()->setValue(scroll);

    // Dropping the rows also deletes their items, so a pointer to an item does not outlive a
    // refresh. The new items belong to the table once setItem has taken them.
    counters_->setRowCount(0);
    for (const auto& [counter, count] : *counts) {
        const int row = counters_->rowCount();
        counters_->insertRow(row);
        auto* number = new QTableWidgetItem(QString::number(counter));
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* what = new QTableWidgetItem(QString::fromStdString(counterName(counter)));
        auto* value = new QTableWidgetItem(QString::number(count));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counters_->setItem(row, 0, number);
        counters_->setItem(row, 1, what);
        counters_->setItem(row, 2, value);
    }
    // The notice takes a row of its own, so rowCount() is 1 with no counters. Only the middle cell
    // is filled, and item(0, 0) and item(0, 2) are null then.
    if (counts->empty()) {
        counters_->insertRow(0);
        auto* none = new QTableWidgetItem("No program has counted anything yet.");
        counters_->setItem(0, 1, none);
    }
    status_->setText(QString("Read at %1").arg(QDateTime::currentDateTime().toString("HH:mm:ss")));
    return true;
}

}  // namespace pelx::toolbox
