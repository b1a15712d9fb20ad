// The effect commands and the adjustment panels in the running viewer: each
// effect gives the page its kit operation's result with the dialog's
// values, takes an undo snapshot (none when a zero value does nothing), and
// undo brings the page back; each panel's preview equals its operations on
// the reduced copy, and OK applies them to the page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <filesystem>
#include <fstream>
#include <functional>

#include "adjustpanels.h"
#include "effectcommands.h"
#include "mainframe.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/firstrun.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/effects.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/transform.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "valuedialogs.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrview.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;
using namespace pelx::viewer::effects;

namespace {

// A small colour page: gradients and a few black marks.
ImageRecord samplePage(int w = 48, int h = 32) {
    ImageRecord image;
    allocateImage(image, w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.scanLine(y) + 3 * x;
            // At 48 by 32 no channel overflows: the largest values are 235, 217 and 200. Larger
            // pages wrap in the first two, for instance 119 * 5 = 595 becomes 83, which is
            // harmless because the pattern only has to be repeatable.
            p[0] = uint8_t(x * 5), p[1] = uint8_t(y * 7), p[2] = uint8_t(200 - x - y);
            // Puts a black pixel wherever x + y is 0, 11, 22 and so on. These diagonal lines give
            // the filters sharp edges to work on.
            if ((x + y) % 11 == 0)
                p[0] = p[1] = p[2] = 0;
        }
    image.xResolution = image.yResolution = 100;
    return image;
}

// Compares size, depth and the colour of each pixel, not raw bytes, so row padding does not count.
// Resolution is not compared.
bool samePixels(const ImageRecord& a, const ImageRecord& b) {
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (pixelRgb(a, x, y) != pixelRgb(b, x, y))
                return false;
    return true;
}

// Searches all descendants, since controls may sit inside nested widgets, and returns the first
// with the number or null.
QWidget* control(QWidget& dialog, int id) {
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (CWnd::GetDlgCtrlID(w) == id)
            return w;
    return nullptr;
}

// Acts as a user typing into an edit. A missing edit fails the test, but the assertion leaves only
// this helper and the caller goes on.
void type(QWidget& dialog, int id, const QString& text) {
    auto* e = qobject_cast<QLineEdit*>(control(dialog, id));
    ASSERT_NE(e, nullptr) << id;
    e->setText(text);
    // QLineEdit sends textEdited for user input only, not for setText, so it is emitted by hand to
    // reach code that listens for typing.
    emit e->textEdited(text);
}

// What the dialog of an effect is answered with.
struct Answer {
    std::vector<std::pair<int, QString>> typed;  // edit number, text
    // Runs after the typed texts and before OK, for combo boxes, lists and check boxes, or to read
    // what the dialog shows.
    std::function<void(QDialog&)> also;          // anything else before OK
    // The dialog then ends with 2 and OK is not pressed; the typed texts and the extra step are
    // still carried out.
    bool cancel = false;
};

// Starts a viewer on a page file for each test, in its own temporary directories, and drives it
// through commands. Modal dialogs are answered by a hook, so no test waits for a person.
class EffectsTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = pelx::executablePath()->parent_path();
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        // Message boxes read their answers from this script, and the default OK keeps an
        // unexpected box from blocking the run. The variables must be set before open() starts the
        // viewer.
        std::ofstream(tempDir() / "answers.txt") << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
    }
    // Undoes the set-up in reverse: the hook goes first, then the viewer is shut down and
    // destroyed, and only then is the session reset beneath it.
    void TearDown() override {
        pelx::afx::SetModalHook(nullptr);
        if (app_)
            app_->ExitInstance();
        app_.reset();
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // Saves the page and starts the viewer with its path, so the tests see an image that went
    // through a real file. Returns null when the viewer or its view does not come up, which
    // callers assert on.
    CViewrView* open(const ImageRecord& page) {
        const fs::path path = tempDir() / "page.tif";
        SaveOptions s;
        // Group 4 coding holds only 1-bit images, hence the choice by depth. Both formats are
        // lossless, so the loaded page can be compared with the one in memory pixel by pixel.
        s.format = page.bitsPerPixel == 1 ? kFormatTiffG4 : kFormatTiffLzw;
        EXPECT_EQ(saveFile(path, page, s), kSuccess);
        // The first argument stands for the program name and the page follows it, as on a command
        // line.
        app_ = std::make_unique<CViewrApp>(std::vector<std::string>{"pelvwr03", path.string()});
        if (!app_->InitInstance())
            return nullptr;
        // A fixed size keeps the layout, and with it the previews' dimensions, the same from run
        // to run.
        app_->m_pMainFrame->GetWidget()->resize(1000, 760);
        app_->m_pMainFrame->GetWidget()->show();
        settle();
        doc_ = dynamic_cast<CViewrDoc*>(app_->m_pMainFrame->GetActiveDocument());
        return doc_ ? doc_->FirstPageView() : nullptr;
    }
    // Handling one event may post others, so the queue is processed repeatedly. The fixed count
    // keeps this finite even if something posts events forever.
    void settle() {
        app_->DoIdle();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    // Runs a command whose dialog is answered as given; counts the dialogs.
    void run(CViewrView* view, UINT id, const Answer& a = {}) {
        dialogs_ = 0;
        // The hook stands in for the modal loop: it gets the dialog, fills it in and returns the
        // result that DoModal reports.
        pelx::afx::SetModalHook([&](QDialog& d) {
            ++dialogs_;
            for (const auto& [edit, text] : a.typed)
                type(d, edit, text);
            if (a.also)
                a.also(d);
            if (a.cancel)
                return 2;
            // Clicking the real button lets the dialog validate its values. If it refuses, it
            // stays open with result 0, and the command treats that as not confirmed.
            auto* ok = qobject_cast<QPushButton*>(control(d, 1));
            if (ok)
                ok->click();
            return d.result();
        });
        view->OnCmdMsg(id, nullptr);
        // The lambda refers to this call's arguments, so it must not stay installed after the
        // command.
        pelx::afx::SetModalHook(nullptr);
        settle();
    }
    // The main window at 100 % and 200 % into $PELX_SHOTS_DIR when set.
    void shot(const std::string& name) {
        const char* dir = std::getenv("PELX_SHOTS_DIR");
        if (!dir)
            return;
        settle();
        QWidget* w = app_->m_pMainFrame->GetWidget();
        for (int ratio : {1, 2}) {
            // The image is sized in device pixels while the ratio lets the widget draw in its
            // usual coordinates: a window of 1000 by 760 gives 2000 by 1520 at ratio 2.
            QImage image(w->size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            // A new QImage has undefined content, so anything the widget leaves unpainted would
            // show noise.
            image.fill(Qt::transparent);
            w->render(&image);
            image.save(QString::fromStdString(std::string(dir) + "/effects-" + name +
                                              (ratio == 1 ? "-100" : "-200") + ".png"));
        }
    }
    std::unique_ptr<CViewrApp> app_;
    // Belongs to the application and is valid only while app_ lives.
    CViewrDoc* doc_ = nullptr;
    int dialogs_ = 0;
};

TEST_F(EffectsTest, EachEffectGivesItsKitResultAndUndoesBack) {
    const ImageRecord original = samplePage();
    CViewrView* view = open(original);
    ASSERT_NE(view, nullptr);
    // Pairs the dialog's input with the direct kit call it must equal. The calls use the kit's
    // units, so they also check the scaling: contrast 30 must arrive as 300, halftone angle 45 as
    // 4500 and gamma 0.29 as 29.
    const struct {
        UINT id;
        Answer answer;
        std::function<int(ImageRecord&)> expected;
    } cases[] = {
        {ID_EFFECT_POSTERIZE,
         {{{IDC_VALUE_EDIT, "4"}}},
         [](ImageRecord& i) { return posterize(i, 4); }},
        {ID_EFFECT_CONTRAST,
         {{{IDC_VALUE_EDIT, "30"}}},
         [](ImageRecord& i) { return contrast(i, 300); }},
        {ID_EFFECT_HISTO_CONTRAST,
         {{{IDC_VALUE_EDIT, "-20"}}},
         [](ImageRecord& i) { return histogramContrast(i, -200); }},
        {ID_EFFECT_HUE, {{{IDC_VALUE_EDIT, "90"}}}, [](ImageRecord& i) { return hue(i, 90); }},
        {ID_EFFECT_ADD_NOISE,
         {{{IDC_VALUE_EDIT, "40"}},
          [](QDialog& d) {
              // Index 2 of Master, Red, Green and Blue is Green, passed on as channel 2.
              qobject_cast<QComboBox*>(control(d, IDC_CHOICE_COMBO))->setCurrentIndex(2);
          }},
         [](ImageRecord& i) { return addNoise(i, 400, 2); }},
        {ID_EFFECT_AVERAGE,
         {{{IDC_VALUE_EDIT, "5"}}},
         [](ImageRecord& i) { return averageFilter(i, 5); }},
        {ID_EFFECT_INVERT, {}, [](ImageRecord& i) { return invertColours(i); }},
        {ID_EFFECT_MEDIAN,
         {{{IDC_VALUE_EDIT, "3"}}},
         [](ImageRecord& i) { return medianFilter(i, 3); }},
        {ID_EFFECT_MOSAIC, {{{IDC_VALUE_EDIT, "6"}}}, [](ImageRecord& i) { return mosaic(i, 6); }},
        {ID_EFFECT_SHARPEN,
         {{{IDC_VALUE_EDIT, "50"}}},
         [](ImageRecord& i) { return sharpen(i, 500); }},
        {ID_EFFECT_EMBOSS,
         {{},
          [](QDialog& d) {
              // Index 3 is South-East. No level is typed, so the dialog's initial 50 is used and
              // must reach the kit as 500.
              qobject_cast<QComboBox*>(control(d, IDC_CHOICE_COMBO))->setCurrentIndex(3);
          }},
         [](ImageRecord& i) { return emboss(i, 3, 500); }},
        {ID_EFFECT_HALFTONE,
         {{{IDC_VALUE_EDIT, "45"}}},
         [](ImageRecord& i) { return halftone(i, 0, 4500); }},
        {ID_EFFECT_GAMMA,
         {{{IDC_VALUE_EDIT, "0.29"}}},
         [](ImageRecord& i) { return gammaCorrect(i, 29); }},
        {ID_EFFECT_SHEAR,
         {{{IDC_VALUE_EDIT, "-20.5"}},
          [](QDialog& d) { qobject_cast<QCheckBox*>(control(d, IDC_CHECK))->setChecked(false); }},
         [](ImageRecord& i) { return shear(i, -2050, false, 0xFFFFFF); }},
        {ID_EFFECT_INTENSITY,
         {{{IDC_VALUE_EDIT, "40"}, {IDC_HIGH_EDIT, "180"}}},
         [](ImageRecord& i) { return intensityDetect(i, 40, 180); }},
        {ID_EFFECT_COLOR_DEPTH,
         {{},
          [](QDialog& d) {
              // The two buttons together must yield the depth and the flag word written out in the
              // expected call.
              qobject_cast<QAbstractButton*>(control(d, IDC_DEPTH_4))->setChecked(true);
              qobject_cast<QAbstractButton*>(control(d, IDC_DITHER_ORDERED))->setChecked(true);
          }},
         [](ImageRecord& i) { return convertColors(i, 4, 0x70001); }},
        {ID_EFFECT_EDGE_ENHANCE,
         {},
         [](ImageRecord& i) {
             // Follows the same path as the command: outlines are found on a copy and then added
             // to the page.
             ImageRecord outlines = i;
             edgeDetect(outlines);
             return blendImages(i, outlines, BlendMode::Add);
         }},
    };
    // The cases share one page. Each undo must restore it fully, because the next case computes
    // its expectation from the untouched original.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ImageRecord expected = original;
        ASSERT_EQ(c.expected(expected), kSuccess);
        run(view, c.id, c.answer);
        ASSERT_NE(view->PageImage(), nullptr);
        // For Add Noise this also needs the kit to produce the same noise for the same input,
        // since it runs once here and once in the viewer.
        EXPECT_TRUE(samePixels(*view->PageImage(), expected));
        EXPECT_TRUE(doc_->IsModified());
        ASSERT_TRUE(view->CanUndo());
        view->OnEditUndo();
        settle();
        EXPECT_TRUE(samePixels(*view->PageImage(), original));
    }
}

TEST_F(EffectsTest, ZeroValuesDoNothingAndTakeNoSnapshot) {
    const ImageRecord original = samplePage();
    CViewrView* view = open(original);
    ASSERT_NE(view, nullptr);
    // These are the rows of the effect table that ignore zero. Emboss matters most, as its dialog
    // starts at 50 and the zero has to be typed.
    for (UINT id : {ID_EFFECT_CONTRAST, ID_EFFECT_SHARPEN, ID_EFFECT_HUE, ID_EFFECT_ADD_NOISE,
                    ID_EFFECT_EMBOSS, ID_EFFECT_HISTO_CONTRAST}) {
        SCOPED_TRACE(id);
        run(view, id, {{{IDC_VALUE_EDIT, "0"}}});
        // Shows that the zero was really asked for and answered, so the unchanged page is not the
        // effect of a command that never ran.
        EXPECT_EQ(dialogs_, 1);
        EXPECT_FALSE(view->CanUndo());
        EXPECT_TRUE(samePixels(*view->PageImage(), original));
    }
    // Cancel changes nothing either.
    run(view, ID_EFFECT_POSTERIZE, {{}, {}, true});
    // No snapshot exists because the dialog is asked before the operation bracket opens.
    EXPECT_FALSE(view->CanUndo());
    EXPECT_FALSE(doc_->IsModified());
}

TEST_F(EffectsTest, GammaStartsAtNoChangeAndShearKeepsItsRange) {
    CViewrView* view = open(samplePage());
    ASSERT_NE(view, nullptr);
    QString shown;
    // OK at once keeps gamma 1.00: the page does not change.
    const ImageRecord before = *view->PageImage();
    // Gamma is not skipped at its neutral value: the start of 100 hundredths goes through the kit,
    // which has to return identical pixels.
    run(view, ID_EFFECT_GAMMA,
        {{}, [&](QDialog& d) {
             shown = qobject_cast<QLineEdit*>(control(d, IDC_VALUE_EDIT))->text();
         }});
    EXPECT_EQ(shown, "1.00");
    EXPECT_TRUE(samePixels(*view->PageImage(), before));
    // A shear of 90 degrees is refused at OK (the dialog stays), so the
    // command ends without touching the page.
    run(view, ID_EFFECT_SHEAR, {{{IDC_VALUE_EDIT, "90"}}});
    EXPECT_TRUE(samePixels(*view->PageImage(), before));
}

TEST_F(EffectsTest, OneBitEffectsServeOnlyBlackAndWhitePages) {
    ImageRecord fax = samplePage();
    ASSERT_EQ(convertToBlackWhite(fax), kSuccess);
    CViewrView* view = open(fax);
    ASSERT_NE(view, nullptr);
    // Makes sure the page came back from the file as 1-bit; otherwise the despeckle command would
    // return early.
    ASSERT_EQ(view->PageImage()->bitsPerPixel, 1);
    ImageRecord expected = fax;
    ASSERT_EQ(despeckle(expected), kSuccess);
    // Routes an update request through the view as a menu would, which ends in OnUpdateEffect.
    CCmdUI ui(ID_EFFECT_DESPECKLE_BLACK);
    ui.DoUpdate(view);
    EXPECT_TRUE(ui.m_bEnabled);
    CCmdUI edge(ID_EFFECT_EDGE_ENHANCE);
    edge.DoUpdate(view);
    EXPECT_FALSE(edge.m_bEnabled);
    run(view, ID_EFFECT_DESPECKLE_BLACK);
    EXPECT_EQ(dialogs_, 0);
    // No region is set, so the command takes the whole-page branch, and the expectation is a plain
    // despeckle.
    EXPECT_TRUE(samePixels(*view->PageImage(), expected));
}

TEST_F(EffectsTest, SeparationOpensEachPlaneAsANewDocument) {
    CViewrView* view = open(samplePage());
    ASSERT_NE(view, nullptr);
    const ImageRecord before = *view->PageImage();
    run(view, ID_EFFECT_SEPARATION,
        {{}, [](QDialog& d) {
             // Row 1 of the colour spaces is CMYK, the only one offered with four planes.
             qobject_cast<QListWidget*>(control(d, IDC_CHOICE_LIST))->setCurrentRow(1);
         }});
    std::size_t docs = 0;
    // Counts over all templates, so it does not matter which of them owns the new documents.
    for (const auto& t : app_->GetTemplates())
        docs += t->GetDocuments().size();
    EXPECT_EQ(docs, 5u);  // the page and its four CMYK planes
    EXPECT_TRUE(samePixels(*view->PageImage(), before));
}

// --- panels ----------------------------------------------------------------

TEST_F(EffectsTest, BrightnessPanelPreviewMatchesAndOkAppliesOnlyTheContrast) {
    const ImageRecord original = samplePage(120, 80);
    CViewrView* view = open(original);
    ASSERT_NE(view, nullptr);
    view->OnCmdMsg(36340, nullptr);
    settle();
    CAdjustPanel* panel = CAdjustPanel::Current(*view);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(view->PanelOpen());
    ASSERT_TRUE(panel->PreviewBase().allocated());
    EXPECT_LE(panel->PreviewBase().width, 200);
    panel->GetDlgItem(IDC_CONTRAST_EDIT);
    type(*panel->GetDialog(), IDC_CONTRAST_EDIT, "25");
    // The preview is always rebuilt from its base, so the expected image starts there and not from
    // the preview shown before.
    ImageRecord expected = panel->PreviewBase();
    ASSERT_EQ(contrast(expected, 250), kSuccess);
    EXPECT_TRUE(samePixels(panel->Preview(), expected));
    // A typed value beyond the range is cut and written back.
    type(*panel->GetDialog(), IDC_BRIGHTNESS_EDIT, "250x");
    // The leading integer of the text is 250, which is cut to the limit of 100; the trailing
    // letter is dropped.
    EXPECT_EQ(panel->GetDlgItemText(IDC_BRIGHTNESS_EDIT), "100");
    // Back to zero, so that OK applies the contrast alone and the result equals a single kit call.
    type(*panel->GetDialog(), IDC_BRIGHTNESS_EDIT, "0");
    EXPECT_TRUE(samePixels(*view->PageImage(), original));  // nothing before OK
    panel->OnOK();
    settle();
    EXPECT_FALSE(view->PanelOpen());
    EXPECT_EQ(CAdjustPanel::Current(*view), nullptr);
    ImageRecord applied = original;
    // Computed on the full page: OK repeats the operation there and does not enlarge the preview.
    ASSERT_EQ(contrast(applied, 250), kSuccess);
    EXPECT_TRUE(samePixels(*view->PageImage(), applied));
    view->OnEditUndo();
    EXPECT_TRUE(samePixels(*view->PageImage(), original));
}

TEST_F(EffectsTest, HueAndSharpenPanelsPreviewAndApply) {
    const ImageRecord original = samplePage(60, 90);
    CViewrView* view = open(original);
    ASSERT_NE(view, nullptr);
    for (UINT id : {36335u, 36341u}) {
        SCOPED_TRACE(id);
        view->OnCmdMsg(id, nullptr);
        settle();
        CAdjustPanel* panel = CAdjustPanel::Current(*view);
        ASSERT_NE(panel, nullptr);
        std::function<int(ImageRecord&)> ops;
        if (id == 36335) {
            type(*panel->GetDialog(), IDC_HUE_EDIT, "-60");
            type(*panel->GetDialog(), IDC_SATURATION_EDIT, "40");
            ops = [](ImageRecord& i) {
                // Hue comes before saturation, and the order matters because the second works on
                // the first one's rounded result. Hue takes whole degrees, saturation tenths of a
                // percent, so 40 is 400.
                const int r = hue(i, -60);
                return r == kSuccess ? saturation(i, 400) : r;
            };
        } else {
            type(*panel->GetDialog(), IDC_SHARPEN_EDIT, "70");
            ops = [](ImageRecord& i) { return sharpen(i, 700); };
        }
        // Taller than wide: the preview's height fills the control.
        ImageRecord expected = panel->PreviewBase();
        ASSERT_EQ(ops(expected), kSuccess);
        EXPECT_TRUE(samePixels(panel->Preview(), expected));
        panel->OnOK();
        settle();
        ImageRecord applied = original;
        ASSERT_EQ(ops(applied), kSuccess);
        EXPECT_TRUE(samePixels(*view->PageImage(), applied));
        // Restores the page for the second panel, whose expectation also starts from the original.
        view->OnEditUndo();
        EXPECT_TRUE(samePixels(*view->PageImage(), original));
    }
}

TEST_F(EffectsTest, RotatePanelTurnsAndFlips) {
    const ImageRecord original = samplePage(40, 30);
    CViewrView* view = open(original);
    ASSERT_NE(view, nullptr);
    view->OnCmdMsg(36337, nullptr);
    settle();
    auto* panel = dynamic_cast<CRotatePanel*>(CAdjustPanel::Current(*view));
    ASSERT_NE(panel, nullptr);
    // The preview fits by the diagonal (40 x 30 has one of 50) into the
    // largest square of the preview's place, so that every turn fits.
    auto* preview = dynamic_cast<CPreviewCtrl*>(panel->GetDlgItem(IDC_PREVIEW));
    ASSERT_NE(preview, nullptr);
    // With a square of 200, for example, the width is 200 * 40 / 50 = 160 and the height 30 * 160
    // / 40 = 120, which gives a diagonal of exactly 200.
    const int square = std::min(preview->Area().width(), preview->Area().height());
    EXPECT_EQ(panel->PreviewBase().width, MulDiv(square, 40, 50));
    EXPECT_EQ(panel->PreviewBase().height, MulDiv(30, panel->PreviewBase().width, 40));
    panel->OnPlus90();
    panel->OnPlus90();
    EXPECT_EQ(panel->Angle(), 180);
    panel->OnPlus90();
    // 180 + 90 is 270, which wraps to -90.
    EXPECT_EQ(panel->Angle(), -90);
    ImageRecord expected = panel->PreviewBase();
    // The kit takes hundredths of a degree, so -90 is -9000. The turn is made from the base in one
    // step, not as three turns in a row.
    ASSERT_EQ(rotateImage(expected, -9000, true, 0xFFFFFF), kSuccess);
    EXPECT_TRUE(samePixels(panel->Preview(), expected));
    panel->OnReset();
    EXPECT_EQ(panel->Angle(), 0);
    EXPECT_FALSE(panel->Mirror());
    panel->OnFlip();
    // A half turn followed by a left-right mirror leaves columns in place and reverses the rows,
    // which is a top-to-bottom flip. That is why the result below is compared with flipImage.
    EXPECT_EQ(panel->Angle(), 180);
    EXPECT_TRUE(panel->Mirror());
    panel->OnOK();
    settle();
    ImageRecord flipped = original;
    ASSERT_EQ(flipImage(flipped), kSuccess);
    EXPECT_TRUE(samePixels(*view->PageImage(), flipped));
    view->OnEditUndo();
    EXPECT_TRUE(samePixels(*view->PageImage(), original));

    // Any other angle goes through the engine, enlarging with white corners.
    view->OnCmdMsg(36337, nullptr);
    settle();
    // The first panel closed at OK, so its pointer is no longer usable and the new one must be
    // fetched.
    panel = dynamic_cast<CRotatePanel*>(CAdjustPanel::Current(*view));
    ASSERT_NE(panel, nullptr);
    type(*panel->GetDialog(), IDC_ANGLE_EDIT, "30");
    panel->OnOK();
    settle();
    EXPECT_EQ(view->PageImage()->width, 50);   // 40 cos 30 + 30 sin 30 = 49.6
    EXPECT_EQ(view->PageImage()->height, 46);  // 40 sin 30 + 30 cos 30 = 46.0
    // The corner of the enlarged page lies outside the turned image and shows the fill colour.
    EXPECT_EQ(pixelRgb(*view->PageImage(), 0, 0), 0xFFFFFFu);
}

TEST_F(EffectsTest, PanelsWorkOnTheRegion) {
    const ImageRecord original = samplePage(60, 40);
    CViewrView* view = open(original);
    ASSERT_NE(view, nullptr);
    // The right and bottom edges are exclusive: columns 10 to 29 and rows 5 to 24, which makes 20
    // by 20 pixels.
    view->SetRegion(CRect(10, 5, 30, 25));
    ASSERT_TRUE(view->HasRegion());
    view->OnCmdMsg(36341, nullptr);
    settle();
    CAdjustPanel* panel = CAdjustPanel::Current(*view);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->OnRegion());
    EXPECT_EQ(panel->WorkImage().width, 20);
    EXPECT_EQ(panel->WorkImage().height, 20);
    type(*panel->GetDialog(), IDC_SHARPEN_EDIT, "90");
    panel->OnOK();
    settle();
    const ImageRecord& page = *view->PageImage();
    ImageRecord part;
    // The expected part is cut out before it is sharpened, so pixels at its border see no
    // neighbours from outside the region, just as in the panel's work image.
    ASSERT_EQ(copyImageRect(part, original, 10, 5, 20, 20), kSuccess);
    ASSERT_EQ(sharpen(part, 900), kSuccess);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
            ASSERT_EQ(pixelRgb(page, x, y),
                      inside ? pixelRgb(part, x - 10, y - 5) : pixelRgb(original, x, y))
                << x << "," << y;
        }
    // On a region the rotate panel keeps only the right-angle turns.
    view->OnCmdMsg(36337, nullptr);
    settle();
    panel = CAdjustPanel::Current(*view);
    ASSERT_NE(panel, nullptr);
    // isHidden reports whether the control itself was hidden, whatever the state of the windows
    // around it.
    EXPECT_TRUE(panel->GetDlgItem(IDC_ANGLE_SLIDER)->isHidden());
    EXPECT_FALSE(panel->GetDlgItem(IDC_ROTATE_PLUS90)->isHidden());
    // Closes the panel, so the test does not end with one still open.
    panel->OnCancel();
    settle();
}

TEST_F(EffectsTest, CancelLeavesThePage) {
    const ImageRecord original = samplePage();
    CViewrView* view = open(original);
    ASSERT_NE(view, nullptr);
    view->OnCmdMsg(36340, nullptr);
    settle();
    CAdjustPanel* panel = CAdjustPanel::Current(*view);
    ASSERT_NE(panel, nullptr);
    // Changes the preview only. Without it, Cancel would have nothing to discard and the test
    // would prove little.
    type(*panel->GetDialog(), IDC_BRIGHTNESS_EDIT, "60");
    panel->OnCancel();
    settle();
    EXPECT_FALSE(view->PanelOpen());
    EXPECT_FALSE(view->CanUndo());
    EXPECT_TRUE(samePixels(*view->PageImage(), original));
}

TEST_F(EffectsTest, ResizePanelResizesThePage) {
    CViewrView* view = open(samplePage(100, 50));
    ASSERT_NE(view, nullptr);
    view->OnCmdMsg(36171, nullptr);
    settle();
    auto* panel = dynamic_cast<CResizePanel*>(CAdjustPanel::Current(*view));
    ASSERT_NE(panel, nullptr);
    // Control 1 is OK. It stays disabled while the size is the starting one and becomes available
    // after the edit below.
    EXPECT_FALSE(panel->GetDlgItem(1)->isEnabled());
    type(*panel->GetDialog(), IDC_WIDTH_PIXELS, "30");
    // Keep aspect is on at the start, so the height follows: 30 * 50 / 100 = 15.
    EXPECT_EQ(panel->GetDlgItemText(IDC_HEIGHT_PIXELS), "15");
    EXPECT_TRUE(panel->GetDlgItem(1)->isEnabled());
    panel->OnOK();
    settle();
    EXPECT_EQ(view->PageImage()->width, 30);
    EXPECT_EQ(view->PageImage()->height, 15);
    view->OnEditUndo();
    EXPECT_EQ(view->PageImage()->width, 100);
}

// Each panel beside a photograph, and the page after OK.
TEST_F(EffectsTest, PanelScreenshots) {
    // Produces pictures for viewing and compares none, so it runs only when a directory is given.
    if (!std::getenv("PELX_SHOTS_DIR"))
        GTEST_SKIP() << "PELX_SHOTS_DIR not set";
    ImageRecord photo;
    ASSERT_EQ(loadFile(pelx::executablePath()->parent_path() / "samples" / "photo.png", photo),
              kSuccess);
    CViewrView* view = open(photo);
    ASSERT_NE(view, nullptr);
    shot("page-before");
    const struct {
        UINT id;
        const char* name;
        std::vector<std::pair<int, QString>> typed;
    } panels[] = {
        {36340, "brightness", {{IDC_BRIGHTNESS_EDIT, "30"}, {IDC_CONTRAST_EDIT, "40"}}},
        {36335, "hue", {{IDC_HUE_EDIT, "120"}, {IDC_SATURATION_EDIT, "50"}}},
        {36341, "sharpen", {{IDC_SHARPEN_EDIT, "80"}}},
        {36337, "rotate", {{IDC_ANGLE_EDIT, "25"}}},
        {36171, "resize", {{IDC_WIDTH_PIXELS, "400"}}},
    };
    for (const auto& p : panels) {
        view->OnCmdMsg(p.id, nullptr);
        settle();
        CAdjustPanel* panel = CAdjustPanel::Current(*view);
        ASSERT_NE(panel, nullptr) << p.name;
        for (const auto& [id, text] : p.typed)
            type(*panel->GetDialog(), id, text);
        shot(std::string("panel-") + p.name);
        panel->OnOK();
        settle();
        shot(std::string("page-after-") + p.name);
        // Takes the page back to the photograph, so each panel is shown on the same image and
        // changes do not add up.
        view->OnEditUndo();
        settle();
    }
}

TEST(ResizeValues, KeepAspectUnitsAndLimits) {
    ResizeValues v;
    v.startWidth = v.width = 1000;
    v.startHeight = v.height = 500;
    // The other side follows the starting proportions: 300 * 500 / 1000 = 150.
    v.SetWidth(300);
    EXPECT_EQ(v.height, 150);
    v.SetWidth(1);
    EXPECT_EQ(v.height, 1);  // never 0
    // The height is cut to 16384 first, and the width that follows from it, 16384 * 1000 / 500 =
    // 32768, is then cut as well. At the limit the proportions are therefore lost.
    v.SetHeight(20000);
    EXPECT_EQ(v.height, 16384);
    EXPECT_EQ(v.width, 16384);  // 32768 cut
    // Switching keep aspect off and on again brings back the starting size and with it the
    // proportions lost above.
    v.SetKeepAspect(false);
    v.SetKeepAspect(true);
    EXPECT_EQ(v.width, 1000);
    EXPECT_EQ(v.height, 500);

    ResizeValues r;
    r.startWidth = r.width = 1600;
    r.startHeight = r.height = 800;
    r.xResolution = r.yResolution = 200;
    // 1600 pixels at 200 per inch are 8 inches, or 20.32 cm. The format pads to seven places on
    // the right, hence the trimming.
    EXPECT_EQ(QString::asprintf("%-7.3f", r.WidthInches()).trimmed(), "8.000");
    EXPECT_EQ(QString::asprintf("%-7.3f", r.WidthCm()).trimmed(), "20.320");
    // 2.54 cm is one inch, so the width becomes the resolution, 200.
    r.SetWidthCm(2.54);
    EXPECT_EQ(r.width, 200);
    // 0.001 inch would be 0.2 pixel, which is raised to the minimum of 1.
    r.SetWidthInches(0.001);
    EXPECT_EQ(r.width, 1);
}

TEST(PanelArithmetic, LeadingIntegerWrapAndMulDiv) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"42", 42}, {"-7x", -7}, {"", 0}, {"-", 0}, {"abc", 0}, {"12.9", 12}, {" 5", 0}};
    // Text without digits at its start gives 0, and so does a leading space, which is not skipped.
    // A fraction is cut off, not rounded: 12.9 gives 12.
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
    EXPECT_EQ(WrapAngle(270), -90);
    EXPECT_EQ(WrapAngle(-270), 90);
    // 180 already lies within the range and must not turn into -180.
    EXPECT_EQ(WrapAngle(180), 180);
    // 15 / 2 is 7.5 and rounds to 8. The negative case below rounds away from zero too, to -8 and
    // not -7.
    EXPECT_EQ(MulDiv(5, 3, 2), 8);
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
}

}  // namespace
