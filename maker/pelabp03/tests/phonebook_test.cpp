// The phone book: its file, and its dialog driven through the framework's
// modal hook.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "pelabp03.h"
#include "pelx/afx/prompts.h"
#include "pelx/testing/isolatedtest.h"

namespace {

namespace fs = std::filesystem;
using namespace pelx::abp;

// Does nothing unless PELX_SHOTS_DIR is set. Otherwise it saves the window at scale 1 and 2: a
// width of 320 gives 320 and 640 pixels, and the device pixel ratio keeps the layout the same in
// both.
void shoot(QWidget& w, const std::string& name) {
    const char* dir = std::getenv("PELX_SHOTS_DIR");
    if (!dir)
        return;
    w.adjustSize();
    for (int ratio : {1, 2}) {
        QImage image(w.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        w.render(&image);
        image.save(QString::fromStdString(std::string(dir) + "/mailprop-" + name +
                                          (ratio == 1 ? "-100" : "-200") + ".png"));
    }
}

class PhoneBook : public pelx::testing::IsolatedTest {
protected:
    void TearDown() override {
        // The hook outlives a single test, so it is removed here lest the next one run it.
        pelx::afx::SetModalHook({});
        IsolatedTest::TearDown();
    }
};

TEST_F(PhoneBook, TheFileKeepsEntriesAndSkipsWhatIsNone) {
    const fs::path f = tempDir() / "book.txt";
    // Two of the five lines count. The others lack a tab, have no name, or have letters for a
    // number; the last ends in CR LF.
    std::ofstream(f) << "Office\t+49 (30) 1234-5\nno tab here\n\t123\nBad\tcall me\nHome\t555\r\n";
    const auto book = loadBook(f);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].name, "Office");
    EXPECT_EQ(book[1].fax, "555");
    // "1\n2" is saved as "1 2", still a valid number, so the entry survives loading and front()
    // has something to return.
    ASSERT_TRUE(saveBook(f, {{"A\tB", "1\n2"}}));
    EXPECT_EQ(loadBook(f).front().name, "A B");
    EXPECT_EQ(bookPath(7), rootPath() / "phonebook-7.txt");
}

TEST_F(PhoneBook, EntriesAreAddedInTheDialogAndKeptOnOk) {
    const DWORD client = abpRegisterClient("PROP_PHONEBOOK");
    ASSERT_NE(client, 0u);
    ASSERT_TRUE(saveBook(bookPath(3), {{"Office", "030 1234"}}));
    // Plays the user: it gets the dialog, works its controls, and its return value becomes the
    // dialog's result.
    pelx::afx::SetModalHook([](QDialog& d) {
        d.findChild<QLineEdit*>("name")->setText("Warehouse");
        d.findChild<QLineEdit*>("fax")->setText("+1 555 0100");
        d.findChild<QPushButton*>("add")->click();
        // Adding selected the new row and so put "Warehouse" back in the name box; only the number
        // can be the cause of the refusal.
        d.findChild<QLineEdit*>("fax")->setText("not a number");
        d.findChild<QPushButton*>("add")->click();  // refused
        shoot(d, "phonebook");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(abpPhonebookModalDialog(client, 0, 3, 0), 1);
    const auto book = loadBook(bookPath(3));
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[1].name, "Warehouse");
    EXPECT_EQ(book[1].fax, "+1 555 0100");

    // The removal reaches only the dialog's copy, so after Rejected the file still holds both
    // entries.
    pelx::afx::SetModalHook([](QDialog& d) {
        d.findChild<QListWidget*>("entries")->setCurrentRow(0);
        d.findChild<QPushButton*>("remove")->click();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(abpPhonebookModalDialog(client, 0, 3, 0), 0);
    EXPECT_EQ(loadBook(bookPath(3)).size(), 2u) << "cancel keeps the book";
    EXPECT_EQ(abpUnregisterClient(client), 1);
    // The hook is still set, but an unregistered client is turned away before a dialog exists.
    EXPECT_EQ(abpPhonebookModalDialog(client, 0, 3, 0), -1);
}

}  // namespace
