// Renders skin drawings (SVG) into PNG images for the auto-prompt: each
// drawing at its own size as NAME.png and at twice the size as NAME@2x.png.
// Usage: pelskinrender OUTDIR drawing.svg...

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <filesystem>

namespace {

// Writes both sizes of one drawing. After a failure at the second size, the first is already in
// place.
bool render(const std::filesystem::path& svg, const std::filesystem::path& outDir) {
    QSvgRenderer renderer(QString::fromStdString(svg.string()));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "pelskinrender: %s is not a drawing\n", svg.c_str());
        return false;
    }
    const QSize size = renderer.defaultSize();
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the drawing need not cover them all.
        image.fill(Qt::transparent);
        {
            // The inner block destroys the painter, which ends the painting before the image is
            // saved.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // Without a target rectangle the drawing fills the whole image, so the 2x picture is
            // drawn afresh from the vectors, not enlarged.
            renderer.render(&p);
        }
        const std::string name = svg.stem().string() + (scale == 2 ? "@2x.png" : ".png");
        const std::filesystem::path out = outDir / name;
        const std::filesystem::path temp = outDir / (name + ".part");
        // The format is named because Qt cannot tell it from ".part".
        if (!image.save(QString::fromStdString(temp.string()), "PNG")) {
            std::fprintf(stderr, "pelskinrender: cannot write %s\n", temp.c_str());
            return false;
        }
        std::error_code ec;
        // The finished file takes its final name in one step, so a failed save never leaves a
        // partial image under that name.
        std::filesystem::rename(temp, out, ec);
        if (ec) {
            std::fprintf(stderr, "pelskinrender: cannot write %s\n", out.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for the drawings' texts
    if (argc < 3) {
        std::fprintf(stderr, "usage: pelskinrender OUTDIR drawing.svg...\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    // The first drawing that fails ends the run with status 1.
    for (int i = 2; i < argc; ++i)
        if (!render(argv[i], argv[1]))
            return 1;
    return 0;
}
