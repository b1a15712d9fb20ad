// The effects' dialogs and panels as a user sees them: `effects_shots DIR
// [SUFFIX]` grabs each into DIR/effects-<name>SUFFIX.png (run with
// QT_SCALE_FACTOR=2 for 200 %).

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <string>

#include "adjustpanels.h"
#include "valuedialogs.h"

using namespace pelx::viewer::effects;

namespace {
// Both are set by main before the first grab and only read afterwards.
std::string g_dir, g_suffix;

// Runs the dialog's set-up steps directly instead of entering a modal loop, so nobody has to close
// it. The caller fills the dialog's members first. With DIR "out" and SUFFIX "-200", the name
// "value" ends up in out/effects-value-200.png.
void grab(CDialog& d, const char* name) {
    d.ensureBuilt();
    d.OnInitDialog();
    QDialog* w = d.GetDialog();
    // Sized only after OnInitDialog, so the size fits the texts and controls as they will be
    // shown.
    w->adjustSize();
    w->show();
    // Lets the pending show, layout and paint events run before the picture is taken.
    QApplication::processEvents();
    w->grab().save(QString::fromStdString(g_dir + "/effects-" + name + g_suffix + ".png"));
    w->hide();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    // Taken before QApplication is constructed, because that constructor may remove options it
    // knows from argv.
    g_dir = argv[1];
    g_suffix = argc >= 3 ? argv[2] : "";
    QApplication qt(argc, argv);
    {
        // Each dialog has its own block, so its widgets are gone before the next one opens and
        // before qt is destroyed.
        CValueDialog d;
        d.m_strTitle = "Add Noise";
        d.m_strLabel = "&Level";
        d.m_nValue = 25;
        d.m_strItems = "Master|Red|Green|Blue|";
        d.m_strListLabel = "&Channel";
        d.m_bShowList = true;
        grab(d, "value");
    }
    {
        CFloatValueDialog d;
        d.m_strTitle = "Shear";
        d.m_strLabel = "&Angle";
        d.m_fMin = -45;
        d.m_fMax = 45;
        d.m_fValue = 12.5f;
        d.m_strCheckLabel = "&Horizontal";
        d.m_bShowCheck = d.m_bCheck = true;
        grab(d, "floatvalue");
    }
    {
        CRangeDialog d;
        d.m_strTitle = "Intensity Detect";
        d.m_strLowLabel = "&Min";
        d.m_strHighLabel = "&Max";
        d.m_nMax = 255;
        d.m_nLow = 40;
        d.m_nHigh = 200;
        grab(d, "range");
    }
    {
        CListChoiceDialog d;
        d.m_strTitle = "Separation";
        d.m_strLabel = "&Color Space";
        d.m_strItems = "RGB|CMYK|HSV|HLS|CMY|";
        grab(d, "listchoice");
    }
    {
        CColorDepthDialog d;
        d.m_nBitsPerPixel = 8;
        grab(d, "colordepth");
    }
    {
        CImageChoiceDialog d;
        d.m_titles = {"Letter.tif", "Photo.jpg", "Untitled 1"};
        grab(d, "imagechoice");
    }
    {
        CResolutionDialog d;
        d.m_nXResolution = 300;
        d.m_nYResolution = 300;
        grab(d, "resolution");
    }
    return 0;
}
