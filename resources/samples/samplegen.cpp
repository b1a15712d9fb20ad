// Makes the sample pages of the simulated device's feeder:
//   letter.png  a typed letter, A4 at 300 dpi, 8-bit grey; its words, line by
//               line, in letter.txt beside it
//   form.png    a form with ruled lines and boxes, A4 at 300 dpi, 1 bit
//   photo.png   a photo-like picture with gradients, 6 x 4 in at 300 dpi, colour
// Usage: pelsamplegen OUTPUT_DIR

#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kDpi = 300;
constexpr int kA4Width = 2480;   // 210 mm
constexpr int kA4Height = 3508;  // 297 mm

// Qt keeps the resolution in dots per metre: 300 / 0.0254 = 11811.02, rounded to 11811. The pixels
// are not changed.
void setResolution(QImage& image) {
    const int perMetre = static_cast<int>(std::lround(kDpi / 0.0254));
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
}

// The letter's text. Plain words in a clear typeface, so that text
// recognition can be checked against letter.txt.
const QStringList& letterLines() {
    // Built once, on the first call. The picture and letter.txt both come from this list, so they
    // cannot drift apart. An empty string is a blank line on the page.
    static const QStringList lines = {
        "Harbour Street Trading Company",
        "12 Harbour Street, Northfield",
        "",
        "Dear Mrs Walker,",
        "",
        "Thank you for your order of the fourth of March.",
        "We are pleased to confirm that the twelve boxes of",
        "printing paper and the four ink cartridges will be",
        "delivered to your office on Tuesday morning.",
        "",
        "The invoice is enclosed with this letter. Please pay",
        "the amount within thirty days by bank transfer.",
        "If anything is missing or damaged, call our office",
        "and we will send a replacement at once.",
        "",
        "We look forward to working with you again.",
        "",
        "Yours sincerely,",
        "",
        "Thomas Green",
        "Sales Manager",
    };
    return lines;
}

// Draws the letter and writes its words beside it. False means that one of the two files could not
// be written.
bool makeLetter(const QString& dir) {
    QImage page(kA4Width, kA4Height, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    setResolution(page);
    QPainter p(&page);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font("DejaVu Serif");
    // Set in pixels, since a point size would depend on the resolution Qt assumes: 12 / 72 * 300 =
    // 50.
    font.setPixelSize(50);  // 12 points at 300 dpi
    p.setFont(font);
    p.setPen(Qt::black);
    const int left = 300;
    int y = 420;
    const int step = 84;
    for (const QString& line : letterLines()) {
        if (!line.isEmpty())
            p.drawText(left, y, line);
        // Blank lines are not drawn but still take up their height.
        y += step;
    }
    // Finishes the painting before the image is saved.
    p.end();
    if (!page.save(dir + "/letter.png", "PNG"))
        return false;
    QFile text(dir + "/letter.txt");
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&text);
    // Blank lines are left out here, so letter.txt has 15 lines for the 21 on the page.
    for (const QString& line : letterLines())
        if (!line.isEmpty())
            out << line << "\n";
    return true;
}

// Paints in 8-bit grey and reduces the result to 1 bit at the end. From top to bottom come the
// frame, six fields, the table and the tick boxes, each placed by where the one before ended.
bool makeForm(const QString& dir) {
    QImage page(kA4Width, kA4Height, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter p(&page);
    // Keeps the ruled lines hard-edged, with no grey borders for the later threshold to decide on.
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font("DejaVu Sans");
    font.setPixelSize(46);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 6));
    p.drawRect(200, 200, kA4Width - 400, kA4Height - 400);
    p.drawText(260, 330, "Delivery Form");
    p.setPen(QPen(Qt::black, 3));
    const QStringList fields = {"Name", "Address", "City", "Telephone", "Date", "Signature"};
    // Six fields 170 apart take `y` from 520 to 1540, so the table starts at 1600.
    int y = 520;
    for (const QString& f : fields) {
        p.drawText(260, y, f);
        // The line to write on lies 10 pixels below the label's baseline.
        p.drawLine(700, y + 10, kA4Width - 260, y + 10);
        y += 170;
    }
    // A table of ten rows and four columns.
    const int top = y + 60;
    const int rowH = 140;
    // The x positions of the five vertical lines that bound the four columns; the last is 2480 -
    // 260 = 2220.
    const int cols[] = {260, 900, 1500, 1900, kA4Width - 260};
    // Ten rows need eleven lines, hence <=. The last is at 1600 + 10 * 140 = 3000.
    for (int r = 0; r <= 10; ++r)
        p.drawLine(cols[0], top + r * rowH, cols[4], top + r * rowH);
    for (int c : cols)
        p.drawLine(c, top, c, top + 10 * rowH);
    // The headings stand in the first of the ten rows; the other nine stay empty.
    const QStringList heads = {"Item", "Description", "Count", "Price"};
    for (int c = 0; c < 4; ++c)
        p.drawText(cols[c] + 20, top + 95, heads[c]);
    // Tick boxes.
    const int boxY = top + 10 * rowH + 150;
    // Boxes at x = 260, 960 and 1660. They reach from y = 3150 to 3220 and so stay above the
    // frame's bottom edge at 3308.
    for (int i = 0; i < 3; ++i)
        p.drawRect(260 + i * 700, boxY, 70, 70);
    p.end();
    // A plain threshold turns each pixel black or white without a dither pattern, so the letters'
    // grey edges become clean strokes.
    QImage mono = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // The grey page was never given a resolution, so it is set on the image that gets saved.
    setResolution(mono);
    return mono.save(dir + "/form.png", "PNG");
}

// Paints 1800 x 1200 pixels from back to front: sky, ground, sun, then the hill. Later shapes
// cover earlier ones, so the order matters.
bool makePhoto(const QString& dir) {
    const int w = 6 * kDpi;
    const int h = 4 * kDpi;
    QImage photo(w, h, QImage::Format_RGB32);
    setResolution(photo);
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(40, 90, 180));
    sky.setColorAt(1, QColor(200, 225, 245));
    // Sky and ground meet at y = 720 and together cover the whole picture. This is needed because
    // the new image's pixels are not initialised.
    p.fillRect(0, 0, w, static_cast<int>(h * 0.6), sky);
    QLinearGradient ground(0, h * 0.6, 0, h);
    ground.setColorAt(0, QColor(90, 150, 60));
    ground.setColorAt(1, QColor(40, 80, 30));
    p.fillRect(0, static_cast<int>(h * 0.6), w, h - static_cast<int>(h * 0.6), ground);
    QRadialGradient sun(w * 0.75, h * 0.2, h * 0.12);
    sun.setColorAt(0, QColor(255, 250, 210));
    // Alpha 0 at the rim lets the sun fade into the sky. The gradient has the same centre and
    // radius as the ellipse below: (1350, 240) and 144.
    sun.setColorAt(1, QColor(255, 200, 80, 0));
    p.setBrush(sun);
    // Also holds for the hill, which gets no outline either.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.75, h * 0.2), h * 0.12, h * 0.12);
    p.setBrush(QColor(110, 110, 130));
    // The corners are (0, 744), (540, 420) and (990, 720), so the hill's foot lies at or just
    // below the horizon.
    const QPointF hill[] = {{0, h * 0.62}, {w * 0.3, h * 0.35}, {w * 0.55, h * 0.6}};
    p.drawPolygon(hill, 3);
    p.end();
    return photo.save(dir + "/photo.png", "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelsamplegen OUTPUT_DIR\n");
        return 2;
    }
    // Has to come before the QGuiApplication, which picks its platform when it is constructed.
    // Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Stops at the first page that fails; files written before it stay. The output folder must
    // already exist, as nothing here creates it.
    if (!makeLetter(dir) || !makeForm(dir) || !makePhoto(dir)) {
        std::fprintf(stderr, "pelsamplegen: cannot write the sample pages to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
