// The copy options dialog, worked as a user would, and the record it hands
// back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <cstring>

#include "copychoice.h"
#include "sifwindow.h"

namespace pelx::sif::testing {
namespace {

class CopyUITest : public DialogTest {};

TEST_F(CopyUITest, OkHandsBackWhatTheUserChoseAndKeepsTheExtraValue) {
    // Set up before the call, because DisplayCopyUI does not return until the dialog is closed;
    // these steps run while it is open.
    whenModal([](QWidget* d) {
        keepPicture(d, "copy-dialog");
        auto* copies = child<QSpinBox>(d, "copies");
        ASSERT_NE(copies, nullptr);
        EXPECT_EQ(copies->value(), 3);
        copies->setValue(4);
        auto* preset = child<QComboBox>(d, "sizePreset");
        auto* size = child<QSpinBox>(d, "size");
        EXPECT_EQ(preset->currentIndex(), 0) << "100 % is the first preset";
        // The size box and the preset list follow each other: 94 is the size of preset 2, and 120
        // belongs to none, which selects the entry after the last preset.
        size->setValue(94);
        EXPECT_EQ(preset->currentIndex(), 2) << "typing a preset's size selects it";
        size->setValue(120);
        EXPECT_EQ(preset->currentIndex(), kCopyPresetCount) << "another size";
        QTest::mouseClick(child<QAbstractButton>(d, "quality2"), Qt::LeftButton);
        child<QSlider>(d, "contrast")->setValue(4);
        child<QComboBox>(d, "layout")->setCurrentIndex(1);
        child<QComboBox>(d, "paper")->setCurrentIndex(2);
        QTest::mouseClick(child<QAbstractButton>(d, "copy"), Qt::LeftButton);
    });
    // Contrast 2, 100 % and 3 copies go in. The last value, 77, has no control in the dialog and
    // must come back as it was.
    CopyOptions o{2, 100, 3, 1, 0, 0, 77};
    ASSERT_EQ(DisplayCopyUI(0, &o, 7), SIF_COPY_OK);
    EXPECT_EQ(o.nCopies, 4);
    EXPECT_EQ(o.nSize, 120);
    EXPECT_EQ(o.nQuality, 2);
    EXPECT_EQ(o.nContrast, 4);
    EXPECT_EQ(o.nLayout, 1);
    EXPECT_EQ(o.nPaper, 2);
    EXPECT_EQ(o.nExtra, 77);
}

TEST_F(CopyUITest, APresetSetsTheSizeAndCancelLeavesTheRecordAlone) {
    whenModal([](QWidget* d) {
        auto* preset = child<QComboBox>(d, "sizePreset");
        preset->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // it is sent by hand.
        emit preset->activated(1);
        EXPECT_EQ(child<QSpinBox>(d, "size")->value(), 78);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    const CopyOptions initial{-5, 900, 0, 9, 9, 9, 1};  // nonsense comes in
    CopyOptions o = initial;
    EXPECT_EQ(DisplayCopyUI(0, &o, 7), SIF_COPY_CANCEL);
    // The dialog starts from corrected values, so comparing all bytes shows that not even those
    // are written back on Cancel.
    EXPECT_EQ(std::memcmp(&o, &initial, sizeof o), 0);
    // No steps are set up for this call: it must fail without opening a dialog.
    EXPECT_EQ(DisplayCopyUI(0, nullptr, 7), SIF_COPY_FAILED);
}

TEST_F(CopyUITest, ValuesOutOfRangeStartAtTheirDefaults) {
    // Enter alone accepts the dialog, so the values that come back are those it started with.
    whenModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); });
    CopyOptions o{-5, 900, 0, 9, -1, 7, 1};
    ASSERT_EQ(DisplayCopyUI(0, &o, 7), SIF_COPY_OK);
    EXPECT_EQ(o.nContrast, 2);
    EXPECT_EQ(o.nSize, 100);
    EXPECT_EQ(o.nCopies, 1);
    EXPECT_EQ(o.nQuality, 1);
    EXPECT_EQ(o.nLayout, 0);
    EXPECT_EQ(o.nPaper, 0);
}

}  // namespace
}  // namespace pelx::sif::testing
