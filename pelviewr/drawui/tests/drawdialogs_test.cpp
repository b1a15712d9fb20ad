// The property dialogs: values from the object going in, results applied on
// OK and repainted, nothing changed on Cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "fakes.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawhost.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/drawui/drawdialogs.h"
#include "pelvwr/drawui/drawediting.h"
#include "pelx/afx/prompts.h"
#include "pelx/afx/wnd.h"
#include "pelx/imaging/fileio.h"
#include "pelx/testing/isolatedtest.h"

namespace {

// A control of the dialog being shown, by number.
template <class W>
W* Item(QDialog& d, int id) {
    // Gives null when no control has the number, and also when the one found is not a W.
    for (QWidget* w : d.findChildren<QWidget*>())
        if (CWnd::GetDlgCtrlID(w) == id)
            return qobject_cast<W*>(w);
    return nullptr;
}

// A missing control counts as not checked.
bool Checked(QDialog& d, int id) {
    auto* b = Item<QAbstractButton>(d, id);
    return b && b->isChecked();
}

void Click(QDialog& d, int id) {
    auto* b = Item<QPushButton>(d, id);
    // ASSERT needs a void function and leaves just this one: the test goes on, with the failure
    // recorded.
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

// Answers the next dialogs in turn; each step sees the dialog and answers it.
class Script {
public:
    using Step = std::function<int(QDialog&)>;
    // Puts the steps in place of the modal loop, in the order the dialogs open. The hook holds
    // this object's address, so it must stay where it is. A later Script takes the hook over from
    // an earlier one still in scope, which must have used up its steps by then.
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
        pelx::afx::SetModalHook([this](QDialog& d) {
            EXPECT_LT(next_, steps_.size()) << "an unexpected dialog";
            // The index moves on before the step runs. A step that clicks a button opening a
            // second dialog therefore has that dialog answered by the next step while it is still
            // running itself. Past the last step the answer is 0, which the editors treat as a
            // cancel.
            return next_ < steps_.size() ? steps_[next_++](d) : 0;
        });
    }
    ~Script() {
        // Cleared first, because the hook points to this object.
        pelx::afx::SetModalHook({});
        EXPECT_EQ(next_, steps_.size()) << "a dialog did not open";
    }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

// Presses the button numbered 1 instead of accepting the dialog directly, so that the dialog's own
// OK handling reads the controls.
int Ok(QDialog& d) {
    Click(d, 1);
    return d.result();
}
int Cancel(QDialog& d) {
    d.reject();
    return d.result();
}

// Gives the tests objects tied to a fake document, which records what was marked modified and what
// was repainted.
class DrawDialogs : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        // Without this the objects have no editor to call, and EditProperties could not reach the
        // dialogs.
        InstallDrawDialogs();
    }
    template <class T>
    T* Own(T* obj) {
        // The object reports its changes to this document; the fixture deletes it, so tests can
        // create objects freely in loops.
        obj->m_pDocument = &doc;
        owned.emplace_back(obj);
        return obj;
    }
    FakeDocument doc;
    // Declared after the document, so the objects are destroyed first, while the document they
    // point to still exists.
    std::vector<std::unique_ptr<CDrawObj>> owned;
};

// Two dialogs are nested here: the colour button in the first step opens the colour dialog, which
// the second step answers before the first one goes on to OK.
TEST_F(DrawDialogs, RectangleFillBorderAndColour) {
    auto* rect = Own(new CDrawRect({10, 10, 90, 60}));
    rect->m_bBrush = 1;
    rect->m_logbrush.colour = 0;  // black: choice 2
    rect->m_borderKind = 1;
    Script script({[&](QDialog& d) {
                       EXPECT_EQ(d.windowTitle(), "Fill and Border");
                       EXPECT_TRUE(Checked(d, IDC_FILL_BLACK));
                       EXPECT_TRUE(Checked(d, IDC_BORDER_THIN));
                       Item<QRadioButton>(d, IDC_FILL_WHITE)->setChecked(true);
                       Item<QRadioButton>(d, IDC_BORDER_THICK)->setChecked(true);
                       Click(d, IDC_DRAW_PEN_COLOUR);
                       return Ok(d);
                   },
                   [](QDialog& d) {
                       static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x20, 0x40, 0x80));
                       return int(QDialog::Accepted);
                   }});
    EXPECT_TRUE(rect->EditProperties());
    EXPECT_EQ(rect->m_bBrush, 1);
    EXPECT_EQ(rect->m_logbrush.colour, 0xFFFFFFu);
    EXPECT_EQ(rect->m_borderKind, 2);
    // A thick border is choice 2 and makes the pen 4 wide in both directions.
    EXPECT_EQ(rect->m_logpen.width, CPoint(4, 4));
    // Red 0x20, green 0x40 and blue 0x80 come back with red in the lowest byte, so 0x804020.
    EXPECT_EQ(rect->m_logpen.colour, 0x804020u);
    EXPECT_GT(doc.modified, 0);
    EXPECT_FALSE(doc.updated.empty());
}

// Takes one object for each dialog the editor can choose, changes the controls and cancels. The
// object's values, the modified count and the list of repaints must all stay as they were.
TEST_F(DrawDialogs, CancelChangesNothingInAnyDialog) {
    auto* rect = Own(new CDrawRect({0, 0, 9, 9}));
    auto* line = Own(new CDrawRect({0, 0, 9, 9}));
    line->m_nShape = SHAPE_LINE;
    auto* highlight = Own(new CDrawRect({0, 0, 9, 9}));
    highlight->m_nShape = SHAPE_HIGHLIGHT;
    highlight->m_logbrush.colour = 0x00FF00;
    auto* text = Own(new CDrawText({0, 0, 9, 9}, 1.0f));
    text->SetText("keep", 1);
    auto* field = Own(new CDrawCVField({0, 0, 9, 9}, 1.0f));
    auto* picture = Own(new CDrawBitmap({0, 0, 9, 9}));
    // The file need not exist, but the path must not be empty: without one no dialog opens, and
    // the Script would report its step as unused.
    picture->m_path = "/nowhere/picture.bmp";
    for (CDrawObj* obj : std::vector<CDrawObj*>{rect, line, highlight, text, field, picture}) {
        const COLORREF fill = obj->m_logbrush.colour, pen = obj->m_logpen.colour;
        const int border = obj->m_borderKind, brush = obj->m_bBrush;
        const CPoint width = obj->m_logpen.width;
        // One Script per object, ended with the loop body, so each object must open exactly one
        // dialog.
        Script script({[](QDialog& d) {
            // Change everything there is, then cancel.
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
                if (b->isCheckable())
                    b->setChecked(!b->isChecked());
            for (QComboBox* c : d.findChildren<QComboBox*>())
                c->setCurrentIndex(c->count() - 1);
            for (QPlainTextEdit* e : d.findChildren<QPlainTextEdit*>())
                e->setPlainText("changed");
            return Cancel(d);
        }});
        EXPECT_FALSE(obj->EditProperties()) << obj->GetRuntimeClass()->name;
        EXPECT_EQ(obj->m_logbrush.colour, fill);
        EXPECT_EQ(obj->m_logpen.colour, pen);
        EXPECT_EQ(obj->m_logpen.width, width);
        EXPECT_EQ(obj->m_borderKind, border);
        EXPECT_EQ(obj->m_bBrush, brush);
    }
    EXPECT_EQ(text->m_text, "keep");
    EXPECT_EQ(text->m_face, "Arial");
    EXPECT_EQ(picture->m_path, "/nowhere/picture.bmp");
    // Checked after all six objects, so a single stray change from one of them fails here.
    EXPECT_EQ(doc.modified, 0);
    EXPECT_TRUE(doc.updated.empty());
}

// Widths outside the list open on its nearest end, and OK then stores that entry: 12 shows "10"
// and becomes 10, 0 shows "1" and becomes 1. So confirming without a choice can still change the
// line.
TEST_F(DrawDialogs, LineWidthOpensClampedAndTakesTheChosenEntry) {
    struct Row {
        int width;
        const char* shown;
        int choose;  // index to pick, -1 to keep
        int after;
    } rows[] = {{12, "10", -1, 10}, {0, "1", -1, 1}, {4, "4", -1, 4}, {4, "4", 6, 7}};
    for (const Row& row : rows) {
        auto* line = Own(new CDrawRect({0, 0, 50, 50}));
        line->m_nShape = SHAPE_LINE;
        line->m_logpen.width = {row.width, row.width};
        Script script({[&](QDialog& d) {
            auto* list = Item<QComboBox>(d, IDC_DRAW_WIDTH);
            // The ten entries are the widths 1 to 10, so an index is one less than its width:
            // picking index 6 gives 7.
            EXPECT_EQ(list->count(), 10);
            EXPECT_EQ(list->currentText().toStdString(), row.shown) << row.width;
            if (row.choose >= 0)
                list->setCurrentIndex(row.choose);
            return Ok(d);
        }});
        EXPECT_TRUE(line->EditProperties());
        EXPECT_EQ(line->m_logpen.width, CPoint(row.after, row.after)) << row.width;
    }
}

// The first four colours belong to one choice each. The last two match none and open on the
// fourth, so OK replaces them with that choice's colour: 0x123456 does not survive being
// confirmed.
TEST_F(DrawDialogs, HighlightChoicesGoBothWays) {
    struct Row {
        COLORREF colour;
        int opensOn;
    } rows[] = {{0xFFFF00, IDC_HIGHLIGHT_1}, {0x00FF00, IDC_HIGHLIGHT_2},
                {0xFF00FF, IDC_HIGHLIGHT_3}, {0x00FFFF, IDC_HIGHLIGHT_4},
                {0xC080FF, IDC_HIGHLIGHT_4}, {0x123456, IDC_HIGHLIGHT_4}};
    for (const Row& row : rows) {
        EXPECT_EQ(HighlightChoiceOfColour(row.colour), row.opensOn) << std::hex << row.colour;
        auto* h = Own(new CDrawRect({0, 0, 50, 50}));
        h->m_nShape = SHAPE_HIGHLIGHT;
        h->m_logbrush.colour = row.colour;
        Script script({[&](QDialog& d) {
            EXPECT_TRUE(Checked(d, row.opensOn)) << std::hex << row.colour;
            return Ok(d);
        }});
        EXPECT_TRUE(h->EditProperties());
        // Each choice keeps its own colour when opened and closed again.
        EXPECT_EQ(h->m_logbrush.colour, HighlightColourOfChoice(row.opensOn));
        EXPECT_EQ(HighlightChoiceOfColour(h->m_logbrush.colour), row.opensOn);
    }
    // Here a choice is picked by hand, on a highlight still in its starting colour.
    auto* h = Own(new CDrawRect({0, 0, 50, 50}));
    h->m_nShape = SHAPE_HIGHLIGHT;
    Script script({[](QDialog& d) {
        Item<QRadioButton>(d, IDC_HIGHLIGHT_3)->setChecked(true);
        return Ok(d);
    }});
    EXPECT_TRUE(h->EditProperties());
    EXPECT_EQ(h->m_logbrush.colour, 0xFF00FFu);
}

// The object stores its lines with "\r\n" while the edit control works with "\n", so the text is
// converted both ways: "a\nb\nc" from the control is stored as "a\r\nb\r\nc" with a line count of
// 3.
TEST_F(DrawDialogs, TextPropertiesInAndOut) {
    auto* text = Own(new CDrawText({0, 0, 200, 100}, 1.0f));
    text->SetText("one\r\ntwo", 2);
    text->m_bItalic = 1;
    text->m_size = "24";
    text->m_borderKind = 0;
    Script script({[](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Text Properties");
        EXPECT_EQ(Item<QPlainTextEdit>(d, IDC_DRAW_TEXT)->toPlainText(), "one\ntwo");
        auto* face = Item<QComboBox>(d, IDC_DRAW_FACE);
        EXPECT_EQ(face->currentText(), "Arial");  // kept even where no such face exists
        EXPECT_GE(face->findText("System"), 0);
        auto* size = Item<QComboBox>(d, IDC_DRAW_SIZE);
        EXPECT_EQ(size->count(), 16);
        EXPECT_EQ(size->currentText(), "24");
        EXPECT_TRUE(Checked(d, IDC_DRAW_ITALIC));
        EXPECT_FALSE(Checked(d, IDC_DRAW_BOLD));
        EXPECT_TRUE(Checked(d, IDC_BORDER_NONE));
        Item<QPlainTextEdit>(d, IDC_DRAW_TEXT)->setPlainText("a\nb\nc");
        // Which face comes first depends on the fonts installed, so the checks after OK ask merely
        // for a name that is neither empty nor Arial.
        face->setCurrentIndex(0);
        size->setCurrentText("36");
        Item<QCheckBox>(d, IDC_DRAW_BOLD)->setChecked(true);
        Item<QCheckBox>(d, IDC_DRAW_ITALIC)->setChecked(false);
        Item<QRadioButton>(d, IDC_BORDER_THICK)->setChecked(true);
        return Ok(d);
    }});
    EXPECT_TRUE(text->EditProperties());
    EXPECT_EQ(text->m_text, "a\r\nb\r\nc");
    EXPECT_EQ(text->m_nLines, 3);
    EXPECT_EQ(text->Lines(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_NE(text->m_face, "Arial");
    EXPECT_FALSE(text->m_face.empty());
    EXPECT_EQ(text->m_size, "36");
    EXPECT_EQ(text->m_bBold, 1);
    EXPECT_EQ(text->m_bItalic, 0);
    EXPECT_EQ(text->m_borderKind, 2);
}

// The button for more fonts opens Qt's font dialog from inside the first step. Its result must
// reach the sample at once, and the field after OK.
TEST_F(DrawDialogs, FieldFontThroughTheFrameworkFontDialog) {
    auto* field = Own(new CDrawCVField({0, 0, 200, 40}, 1.0f));
    field->m_nTextKind = 5;
    // A field's own text has no control in this dialog, so it must come through the edit
    // unchanged.
    field->SetText("stored, not shown", 1);
    QFont chosen;
    Script script({[&](QDialog& d) {
                       EXPECT_EQ(d.windowTitle(), "Field Properties");
                       EXPECT_EQ(Item<QPlainTextEdit>(d, IDC_DRAW_TEXT), nullptr);
                       // Held as a copy, so the new font on the label does not alter it before the
                       // comparison.
                       const QFont before = Item<QLabel>(d, IDC_DRAW_SAMPLE)->font();
                       Click(d, IDC_DRAW_MORE_FONTS);
                       const QFont after = Item<QLabel>(d, IDC_DRAW_SAMPLE)->font();
                       EXPECT_TRUE(after.bold());
                       EXPECT_TRUE(after.underline());
                       EXPECT_NE(after.pixelSize(), before.pixelSize());
                       return Ok(d);
                   },
                   [&](QDialog& d) {
                       auto& fd = static_cast<QFontDialog&>(d);
                       // The field starts at 18 points, and the font dialog has to receive that
                       // size in points although the sample is set in pixels.
                       EXPECT_EQ(fd.currentFont().pointSize(), 18);
                       chosen = QFont("DejaVu Sans", 28, QFont::Bold);
                       chosen.setUnderline(true);
                       fd.setCurrentFont(chosen);
                       return int(QDialog::Accepted);
                   }});
    EXPECT_TRUE(field->EditProperties());
    EXPECT_EQ(field->m_size, "28");
    EXPECT_EQ(field->m_face, chosen.family().toStdString());
    EXPECT_EQ(field->m_bBold, 1);
    EXPECT_EQ(field->m_bUnderline, 1);
    EXPECT_EQ(field->m_bItalic, 0);
    EXPECT_EQ(field->m_text, "stored, not shown");
}

// Needs no objects or modal loop: the dialog is built and initialised by hand, and its controls
// are set directly.
TEST(DrawFontSample, FollowsEveryChoice) {
    CCoverTextProp dlg;
    dlg.ensureBuilt();
    ASSERT_TRUE(dlg.OnInitDialog());
    auto* sample = dlg.GetDlgItem(IDC_DRAW_SAMPLE);
    const int dpi = sample->logicalDpiY();
    // Points to pixels, rounded to the nearest by adding half of 72: 18 points at 96 dpi give 1764
    // / 72, which is 24. At 100 dpi, 9 points are 12.5 pixels and become 13.
    EXPECT_EQ(sample->font().pixelSize(), (18 * dpi + 36) / 72);
    struct Row {
        const char* size;
        bool defaultHeight;
    } rows[] = {{"72", false}, {"", true}, {"big", true}, {"9", false}};
    for (const Row& row : rows) {
        // Setting the text has to refresh the sample by itself, as typing in the box would. Qt
        // reports a pixel size of -1 for a font whose size was not given in pixels.
        dlg.SetDlgItemText(IDC_DRAW_SIZE, row.size);
        // A size that is no number leaves the font's own height.
        EXPECT_EQ(sample->font().pixelSize(),
                  row.defaultHeight ? -1 : (std::atoi(row.size) * dpi + 36) / 72)
            << row.size;
    }
    dlg.CheckDlgButton(IDC_DRAW_ITALIC, 1);
    EXPECT_TRUE(sample->font().italic());
    dlg.CheckDlgButton(IDC_DRAW_UNDERLINE, 1);
    EXPECT_TRUE(sample->font().underline());
}

// The default text comes up selected, so that typing replaces it. Confirming it unchanged still
// counts as an entry.
TEST_F(DrawDialogs, TextEntryOffersTheDefaultTextSelected) {
    auto* text = Own(new CDrawText({0, 0, 200, 100}, 1.0f));
    Script script({[](QDialog& d) {
        auto* edit = Item<QPlainTextEdit>(d, IDC_DRAW_TEXT);
        EXPECT_EQ(edit->toPlainText(), "Type your text here.");
        EXPECT_EQ(edit->textCursor().selectedText(), edit->toPlainText());
        return Ok(d);
    }});
    EXPECT_TRUE(text->EditText(nullptr));
    EXPECT_EQ(text->m_text, "Type your text here.");
    EXPECT_EQ(text->m_nLines, 1);
    // The entry repaints but does not mark the document modified.
    EXPECT_EQ(doc.modified, 0);
    EXPECT_EQ(doc.updated.size(), 1u);

    // Mixed line ends on purpose: "\r\n" and a lone "\r" must each become one break in the
    // control.
    std::string typed = "first\r\nsecond\rthird";
    int lines = 0;
    // Takes the hook over from the first Script, whose only step has been used by now.
    Script again({[](QDialog& d) {
        auto* edit = Item<QPlainTextEdit>(d, IDC_DRAW_TEXT);
        EXPECT_EQ(edit->toPlainText(), "first\nsecond\nthird");
        edit->setPlainText("first\nsecond\nthird\n");
        return Ok(d);
    }});
    EXPECT_TRUE(EnterDrawText(typed, lines));
    EXPECT_EQ(typed, "first\r\nsecond\r\nthird\r\n");
    // Three breaks make four lines, the last one empty.
    EXPECT_EQ(lines, 4);
}

TEST_F(DrawDialogs, PictureFileAndProperties) {
    namespace img = pelx::imaging;
    img::ImageRecord image;
    // A small real picture, because the properties part below checks that the chosen file is
    // loaded.
    img::allocateImage(image, 8, 6, 24);
    img::SaveOptions options;
    options.format = img::kFormatBmp;
    const std::string file = (tempDir() / "logo.bmp").string();
    ASSERT_EQ(img::saveFile(file, image, options), 1);

    // A new frame asks for its file; Browse fills the edit.
    std::string path;
    Script script({[&](QDialog& d) {
                       EXPECT_EQ(d.windowTitle(), "Picture");
                       // The file dialog opens and closes within this click, answered by the
                       // second step, so the path is already in the edit on the next line.
                       Click(d, IDC_DRAW_BROWSE);
                       EXPECT_EQ(Item<QLineEdit>(d, IDC_DRAW_PATH)->text().toStdString(), file);
                       return Ok(d);
                   },
                   [&](QDialog& d) {
                       auto& fd = static_cast<QFileDialog&>(d);
                       EXPECT_EQ(fd.nameFilters().size(), 9);
                       // The folder must be set first, since the file is then selected by its bare
                       // name.
                       fd.setDirectory(QString::fromStdString(tempDir().string()));
                       fd.selectFile("logo.bmp");
                       return int(QDialog::Accepted);
                   }});
    EXPECT_TRUE(AskPictureFile(path));
    EXPECT_EQ(path, file);

    auto* picture = Own(new CDrawBitmap({0, 0, 40, 30}));
    picture->m_path = "/nowhere/old.bmp";
    Script props({[&](QDialog& d) {
        // The old path is shown although no such file exists; it is not checked on opening.
        EXPECT_EQ(Item<QLineEdit>(d, IDC_DRAW_PATH)->text(), "/nowhere/old.bmp");
        EXPECT_TRUE(Checked(d, IDC_BORDER_THIN));
        Item<QLineEdit>(d, IDC_DRAW_PATH)->setText(QString::fromStdString(file));
        Item<QRadioButton>(d, IDC_BORDER_NONE)->setChecked(true);
        return Ok(d);
    }});
    EXPECT_TRUE(picture->EditProperties());
    EXPECT_EQ(picture->m_path, file);
    EXPECT_FALSE(picture->m_dib.isNull());  // the new file was loaded
    EXPECT_EQ(picture->m_borderKind, 0);
    // Choosing no border also switches the pen off.
    EXPECT_EQ(picture->m_bPen, 0);

    // A pasted picture has no file and no dialog.
    auto* pasted = Own(new CDrawBitmap({0, 0, 4, 4}));
    pasted->SetDeviceBitmap(QImage(4, 4, QImage::Format_RGB32));
    // A Script without steps fails the test if a dialog opens. The empty path makes the editor
    // return false first, just as a cancel would.
    Script none({});
    EXPECT_FALSE(pasted->EditProperties());
}

}  // namespace
