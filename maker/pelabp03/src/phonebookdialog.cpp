// The phone book's dialog: the entries in a list, a name and a number box,
// Add, Change and Remove, and OK / Cancel.

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "pelabp03.h"
#include "pelx/afx/prompts.h"

// Not in the header, so it is repeated here. With C linkage the linker does not compare
// parameters: change this and the definition together.
extern "C" bool abpKnownClient(DWORD client);

namespace {

using pelx::abp::Entry;

// Works on its own copy of the entries, which the caller fetches after OK, so cancelling needs no
// undo. Row r of the list is entries_[r]; every change goes through refill() to keep the two in
// step.
class PhoneBookDialog : public QDialog {
public:
    explicit PhoneBookDialog(std::vector<Entry> entries) : entries_(std::move(entries)) {
        setWindowTitle("Phone Book");
        auto* layout = new QVBoxLayout(this);
        list_ = new QListWidget(this);
        // The object names are how the tests find the controls with findChild.
        list_->setObjectName("entries");
        list_->setMinimumSize(320, 180);
        layout->addWidget(list_);
        auto* form = new QFormLayout;
        name_ = new QLineEdit(this);
        name_->setObjectName("name");
        fax_ = new QLineEdit(this);
        fax_->setObjectName("fax");
        form->addRow("&Name:", name_);
        form->addRow("&Fax number:", fax_);
        layout->addLayout(form);
        auto* row = new QHBoxLayout;
        auto* add = new QPushButton("&Add", this);
        add->setObjectName("add");
        change_ = new QPushButton("&Change", this);
        change_->setObjectName("change");
        remove_ = new QPushButton("&Remove", this);
        remove_->setObjectName("remove");
        row->addWidget(add);
        row->addWidget(change_);
        row->addWidget(remove_);
        row->addStretch(1);
        layout->addLayout(row);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // -1 is no row, which makes store() append instead of replace.
        connect(add, &QPushButton::clicked, this, [this] { store(-1); });
        connect(change_, &QPushButton::clicked, this, [this] { store(list_->currentRow()); });
        connect(remove_, &QPushButton::clicked, this, [this] {
            const int r = list_->currentRow();
            if (r >= 0 && r < int(entries_.size()))
                entries_.erase(entries_.begin() + r);
            // Nothing is selected after a removal, so a second click can't take out the next entry
            // unseen.
            refill(-1);
        });
        connect(list_, &QListWidget::currentRowChanged, this, [this](int r) {
            // The row is -1 when nothing is selected; the boxes then keep their text.
            if (r >= 0 && r < int(entries_.size())) {
                name_->setText(QString::fromStdString(entries_[size_t(r)].name));
                fax_->setText(QString::fromStdString(entries_[size_t(r)].fax));
            }
            enable();
        });
        connect(fax_, &QLineEdit::textChanged, this, [this] { enable(); });
        // Comes after the connections, because selecting the first row is what fills the name and
        // number boxes.
        refill(entries_.empty() ? -1 : 0);
    }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    void store(int row) {
        // Trimmed before the check, so a name of blanks counts as empty. A refused entry changes
        // neither the list nor the boxes.
        const Entry e{name_->text().trimmed().toStdString(), fax_->text().trimmed().toStdString()};
        if (e.name.empty() || !pelx::abp::isFaxNumber(e.fax))
            return;
        if (row >= 0 && row < int(entries_.size()))
            entries_[size_t(row)] = e;
        else
            entries_.push_back(e);
        // Selects the entry just stored: adding to two entries makes three, so row 2 is picked.
        refill(row >= 0 ? row : int(entries_.size()) - 1);
    }
    // Rebuilds the list from entries_ and selects a row, or none for -1. Clearing drops the
    // selection, so the row can only be set once the items are back.
    void refill(int select) {
        list_->clear();
        for (const Entry& e : entries_)
            list_->addItem(QString::fromStdString(e.name + "   " + e.fax));
        list_->setCurrentRow(select);
        // Called directly as well, since setCurrentRow() sends no signal when the row stays the
        // same, for instance -1 on an emptied list.
        enable();
    }
    void enable() {
        const bool picked = list_->currentRow() >= 0;
        change_->setEnabled(picked);
        remove_->setEnabled(picked);
    }
    std::vector<Entry> entries_;
    // These widgets are children of the dialog, which deletes them; the pointers own nothing.
    QListWidget* list_;
    QLineEdit* name_;
    QLineEdit* fax_;
    QPushButton* change_;
    QPushButton* remove_;
};

}  // namespace

extern "C" LONG abpPhonebookModalDialog(DWORD client, HWND /*owner*/, DWORD deviceId,
                                        DWORD /*flags*/) {
    // Tested before any file is read or window built.
    if (!abpKnownClient(client))
        return -1;
    try {
        const auto path = pelx::abp::bookPath(deviceId);
        PhoneBookDialog dialog(pelx::abp::loadBook(path));
        if (pelx::afx::RunModal(dialog) != QDialog::Accepted)
            return 0;
        // 1 is returned only once the book is written; a failed save gives 0, as cancelling does.
        return pelx::abp::saveBook(path, dialog.entries()) ? 1 : 0;
    } catch (...) {
        // Exceptions must not cross the C interface, so they end here as 0.
        return 0;
    }
}
