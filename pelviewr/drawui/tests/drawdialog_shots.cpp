// Grabs every drawing dialog, filled from an object, as PNG files:
// drawdialog_shots OUTDIR PREFIX (run with QT_SCALE_FACTOR=2 for 200 %).
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "pelvwr/drawui/drawdialogs.h"

namespace {

// Shows a dialog without its modal loop. The caller sets the members first; ensureBuilt makes the
// controls, and OnInitDialog, called by hand here, fills them from those members.
void Grab(CDrawDialog& dlg, const QString& dir, const QString& name) {
    dlg.ensureBuilt();
    dlg.OnInitDialog();
    QWidget* w = dlg.GetWidget();
    w->adjustSize();
    w->show();
    // Lets the pending show and layout events run, so that the picture has the final layout.
    QApplication::processEvents();
    w->grab().save(dir + "/" + name + ".png");
    w->hide();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Both arguments are needed; without them it ends with 2 before writing anything.
    if (argc < 3)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    // Saving does not create folders, so the output folder must exist first.
    QDir().mkpath(dir);

    CPictureFileDialog file;
    file.m_strPath = "/home/user/Pictures/logo.tif";
    Grab(file, dir, prefix + "-picturefile");

    CBitmapProperties picture;
    picture.m_strPath = "/home/user/Pictures/signature.bmp";
    picture.m_nBorder = 1;
    Grab(picture, dir, prefix + "-pictureprops");

    CTextEntryDialog entry;
    Grab(entry, dir, prefix + "-textentry");

    CTextProperties text;
    text.m_strText = "Please call me\r\nbefore noon.";
    text.m_strFace = "DejaVu Sans";
    text.m_strSize = "24";
    text.m_bBold = true;
    text.m_nBorder = 1;
    Grab(text, dir, prefix + "-textprops");

    CCoverTextProp field;
    field.m_strFace = "DejaVu Serif";
    field.m_strSize = "14";
    field.m_bItalic = true;
    field.m_nBorder = 0;
    Grab(field, dir, prefix + "-fieldprops");

    CFillBorderDialog fill;
    fill.m_nFill = 1;
    fill.m_nBorder = 2;
    // Colours hold blue in the high byte and red in the low one: 0x800000 is a dark blue.
    fill.m_penColour = 0x800000;
    Grab(fill, dir, prefix + "-fillborder");

    CHighlightColorDialog highlight;
    // Full red and green, which is yellow.
    highlight.m_colour = 0x00FFFF;
    Grab(highlight, dir, prefix + "-highlight");

    CLineWidthDialog line;
    line.m_nWidth = 3;
    // A dark red, by the same byte order.
    line.m_penColour = 0x0000C0;
    Grab(line, dir, prefix + "-linewidth");
    return 0;
}
