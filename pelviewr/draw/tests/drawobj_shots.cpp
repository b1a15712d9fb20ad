// Renders a page with one object of every kind burnt in and one more drawn
// on the screen with its handles, at device pixel ratio 1 and 2, for looking
// at: drawobj_shots OUTDIR PREFIX.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fakes.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/draw/pagedc.h"
#include "pelx/afx/dc.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/paint.h"

namespace img = pelx::imaging;

namespace {

// A page as scanned: a letterhead and some lines of print.
img::ImageRecord ScannedPage() {
    // At 100 dpi, 850 by 1100 pixels make a page of 8.5 by 11 inches.
    img::ImageRecord page;
    page.xResolution = page.yResolution = 100;
    img::allocateImage(page, 850, 1100, 24);
    img::fillImage(page, 0xFFFFFF);
    img::ImageCanvas canvas(page);
    {
        // The inner block destroys the painter before commit() runs, so no painter is still active
        // on the canvas at that point.
        QPainter p(&canvas.canvas());
        QFont f("DejaVu Serif");
        f.setPixelSize(34);
        p.setFont(f);
        p.drawText(60, 90, "Quarterly report");
        f.setPixelSize(16);
        p.setFont(f);
        // The baselines run from 160 to 446 in steps of 26. The highlight in AddObjects() lies
        // over the third line (baseline 212) and the red frame around the fifth and sixth (264 and
        // 290), so moving the print means moving those objects too.
        for (int i = 0; i < 12; ++i)
            p.drawText(60, 160 + i * 26,
                       "The figures of the third quarter were above the plan in every region.");
    }
    canvas.commit();
    return page;
}

// Fills a list with new objects placed in page pixels at 100 %. The order matters: main() picks
// the text box by its index, 4, so a new kind belongs after it or that index must change. The
// callers delete nothing; the list keeps the objects.
void AddObjects(CDrawObjList& list) {
    auto* line = new CDrawRect({60, 110, 790, 110});
    line->m_nShape = SHAPE_LINE;
    line->m_logpen.width = {3, 3};
    list.AddTail(line);
    auto* highlight = new CDrawRect({56, 190, 520, 218});
    highlight->m_nShape = SHAPE_HIGHLIGHT;
    highlight->m_bBrush = 1;
    highlight->m_bPen = 0;
    // A COLORREF holds red in its lowest byte, so 0x00FFFF is yellow, not cyan. With the brush on
    // and the pen off, the highlight is a plain filled area without a border.
    highlight->m_logbrush.colour = 0x00FFFF;
    list.AddTail(highlight);
    auto* rect = new CDrawRect({50, 242, 800, 300});
    rect->m_logpen.colour = RGB(200, 0, 0);
    list.AddTail(rect);
    auto* bmp = new CDrawBitmap({60, 520, 300, 700});
    // The box is 240 by 180, so the 120 by 90 picture is enlarged exactly twice. The gradient
    // stays within a byte: red ends at 159, green at 179 and blue at 81.
    QImage picture(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            picture.setPixel(x, y, qRgb(40 + x, 90 + y, 200 - x));
    img::fromQImage(picture, bmp->m_picture, 24);
    bmp->SetDeviceBitmap(picture);  // what a loaded picture shows on the screen
    list.AddTail(bmp);
    auto* text = new CDrawText({340, 520, 800, 620}, 1.0f);
    text->m_face = "DejaVu Sans";
    text->m_size = "14";
    // The second argument is the number of lines to split into. It has to match the breaks in the
    // text, since with 1 the text would stay in one piece, breaks included.
    text->SetText("Checked against the ledger.\r\nSee the note below.", 2);
    list.AddTail(text);
    auto* note = new CDrawText({340, 650, 640, 760}, 1.0f);
    note->m_nTextKind = TEXT_NOTE;
    note->m_face = "DejaVu Sans";
    note->m_size = "12";
    note->m_logbrush.colour = RGB(255, 255, 200);
    note->SetText("Call Ms Brandt\r\nbefore Friday", 2);
    list.AddTail(note);
    int y = 800;
    // Four fields of different kinds, 34 pixels high and 50 apart: the tops are at 800, 850, 900
    // and 950.
    for (int kind : {5, 1, 10, 12}) {
        auto* field = new CDrawCVField({60, y, 400, y + 34}, 1.0f);
        field->m_nTextKind = kind;
        field->m_face = "DejaVu Sans";
        field->m_size = "12";
        list.AddTail(field);
        y += 50;
    }
}

}  // namespace

// Writes five PNGs and prints the name of each after saving it. The first failure ends the run
// with 1 and leaves the pictures already written.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform when this object is built, so the variable must be set before. The 0
    // passed to setenv keeps a platform the caller has chosen.
    QGuiApplication app(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : ".";
    const std::string prefix = argc > 2 ? argv[2] : "drawobj";
    img::ImageRecord page = ScannedPage();
    CDrawObjList list;
    AddObjects(list);
    // Burning in changes the page itself. The later pictures therefore start from a new
    // ScannedPage(), otherwise the objects would show twice.
    if (BurnIn(list, page, nullptr, true) != 1)
        return 1;
    const QImage burnt = img::toQImage(page);
    for (int ratio : {1, 2}) {
        // The page as the view shows it at 100 %, with a text box selected.
        QImage screen(burnt.size() * ratio, QImage::Format_RGB32);
        // At ratio 2 the image has 1700 by 2200 pixels but is still painted in 850 by 1100 units,
        // so the coordinates below serve both ratios.
        screen.setDevicePixelRatio(ratio);
        screen.fill(Qt::white);
        {
            CImageDC dc(&screen);
            dc.GetPainter()->drawImage(QPoint(0, 0), burnt);
            FakeDocument doc;
            // The fake document answers 200 dpi by default, while this page has 100.
            doc.xres = doc.yres = page.yResolution;
            CDrawText selected({520, 860, 790, 960}, 1.0f);
            selected.m_pDocument = &doc;
            selected.m_face = "DejaVu Sans";
            selected.m_size = "12";
            selected.m_logbrush.colour = RGB(220, 235, 255);
            selected.SetText("Drawn on the screen,\r\nnot yet in the page", 2);
            selected.Draw(&dc, nullptr, false);
            selected.DrawHandles(&dc, DRAW_SELECTED);
        }
        const std::string name = dir + "/" + prefix + "-page-" + std::to_string(ratio) + "x.png";
        if (!screen.save(QString::fromStdString(name)))
            return 1;
        std::printf("%s\n", name.c_str());
    }
    // The objects drawn on the screen over the page at 100 % and 200 %, the
    // text box selected (the upper left quarter of the page at 200 %).
    const QImage shown = img::toQImage(ScannedPage());
    for (int zoom : {100, 200}) {
        FakeDocument doc;
        doc.xres = doc.yres = 100;
        CDrawObjList screenList;
        AddObjects(screenList);
        for (CDrawObj* obj : screenList)
            obj->m_pDocument = &doc;
        // The scale is 100 / zoom, so 200 % gives 0.5 and doubles the coordinates. The text box
        // moves from (340, 520)-(800, 620) to (680, 1040)-(1600, 1240), and only its upper left
        // corner falls on the 850 by 1100 image.
        screenList.Rescale(100.0f / float(zoom), 1.0f);
        QImage screen(shown.size(), QImage::Format_RGB32);
        {
            CImageDC dc(&screen);
            dc.GetPainter()->drawImage(QRect(QPoint(0, 0), shown.size() * zoom / 100), shown);
            screenList.Draw(&dc, nullptr, false);
            screenList.GetAt(4)->DrawHandles(&dc, DRAW_SELECTED);
        }
        const std::string name =
            dir + "/" + prefix + "-screen-zoom" + std::to_string(zoom) + ".png";
        if (!screen.save(QString::fromStdString(name)))
            return 1;
        std::printf("%s\n", name.c_str());
    }
    // The same objects burnt into a fax page: the highlighted print stays.
    img::ImageRecord fax = ScannedPage();
    // The page is reduced before the objects are burnt in, so BurnIn() has to work on the
    // converted page itself.
    img::convertColors(fax, 1, 0);
    CDrawObjList faxList;
    AddObjects(faxList);
    if (BurnIn(faxList, fax, nullptr, true) != 1)
        return 1;
    const std::string name = dir + "/" + prefix + "-fax-1x.png";
    if (!img::toQImage(fax).save(QString::fromStdString(name)))
        return 1;
    std::printf("%s\n", name.c_str());
    return 0;
}
