// The dialog as it looks: names that fit their tiles, the custom page's
// layout, and pictures of both pages for $PELX_SCREENSHOT_DIR (run once more
// with QT_SCALE_FACTOR=2 for the 200 % pictures).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "sifwindow.h"

namespace pelx::sif::testing {
namespace {

// Adds just the file-name suffix to DialogTest, so the runs at both scales can write into one
// folder without overwriting each other's pictures.
class Looks : public DialogTest {
protected:
    // The ratio is split at 1.5: a device pixel ratio of 2 gives "-200", a ratio of 1 gives
    // "-100".
    QString suffix(QWidget* d) const {
        return d->devicePixelRatioF() > 1.5 ? QStringLiteral("-200") : QStringLiteral("-100");
    }
};

TEST_F(Looks, TileNamesFitInTwoLinesAndEveryLabelFitsItsWidth) {
    const HWND hwnd = DisplayModelessScanUI(0, scanWindow(), kClosed, &initial, 1, 0, 7);
    QWidget* d = dialogOf(hwnd);
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(child<QAbstractButton>(d, "custom"), Qt::LeftButton);
    for (const char* name : {"preset0", "preset1", "preset2", "custom"}) {
        auto* tile = child<QAbstractButton>(d, name);
        // Measured in bold whatever weight the tile has now, as bold text usually runs wider.
        QFont bold = tile->font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        // 13 pixels of the tile's width are not counted as room for text. The height of 1000
        // leaves space for as many lines as the wrapping makes, and TextShowMnemonic keeps the '&'
        // from taking width.
        const QRect need = fm.boundingRect(QRect(0, 0, tile->width() - 13, 1000),
                                           Qt::TextWordWrap | Qt::TextShowMnemonic, tile->text());
        // With a line spacing of 16 the limit is 32, which a third line would exceed.
        EXPECT_LE(need.height(), 2 * fm.lineSpacing()) << name;
        // Word wrap does not break inside a word, so one that is too long would stick out sideways
        // while the height check still passed. The '&' is removed because horizontalAdvance would
        // count it.
        for (const QString& word : QString(tile->text()).remove('&').split(' '))
            EXPECT_LE(fm.horizontalAdvance(word), tile->width() - 13) << name;
    }
    for (QLabel* l : d->findChildren<QLabel*>()) {
        // A wrapping label may rightly be narrower than its size hint, and labels hidden within
        // the dialog are not judged.
        if (!l->isVisibleTo(d) || l->wordWrap())
            continue;
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    }
    for (QComboBox* c : d->findChildren<QComboBox*>())
        EXPECT_GE(c->width(), c->sizeHint().width()) << c->objectName().toStdString();
}

TEST_F(Looks, PicturesOfThePresetAndCustomPages) {
    initial.nResolution = 6;
    const HWND hwnd = DisplayModelessScanUI(0, scanWindow(), kClosed, &initial, 1, 0, 7);
    QWidget* d = dialogOf(hwnd);
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(child<QAbstractButton>(d, "preset1"), Qt::LeftButton);
    keepPicture(d, "scan-presets" + suffix(d));
    QTest::mouseClick(child<QAbstractButton>(d, "custom"), Qt::LeftButton);
    // QTest clicks the centre of a widget by default; in a wide check box that can miss the part
    // that reacts, so a point near the top left corner is given.
    QTest::mouseClick(child<QAbstractButton>(d, "ocr"), Qt::LeftButton, {}, QPoint(8, 8));
    keepPicture(d, "scan-custom" + suffix(d));
    EXPECT_GE(d->height(), d->sizeHint().height()) << "the dialog grew for its hints";

    // The scan dialog is still there when this one opens; TearDown deletes the top-level dialogs
    // that remain.
    const HWND twain = DisplayModelessTwainUI(0, scanWindow(), kClosed, &initial, 1, 7);
    QWidget* t = dialogOf(twain);
    ASSERT_NE(t, nullptr);
    QTest::mouseClick(child<QAbstractButton>(t, "custom"), Qt::LeftButton);
    keepPicture(t, "twain-custom" + suffix(t));
}

}  // namespace
}  // namespace pelx::sif::testing
