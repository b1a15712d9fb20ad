// The floor of the viewer's cold start: a minimal Qt program that loads the
// same image and paints it fitted into a window, then ends at once.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>

namespace {
class Page : public QWidget {
public:
    explicit Page(QImage image) : image_(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), fitted), image_);
        std::_Exit(0);
    }

private:
    QImage image_;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull())
        return 1;
    Page page(std::move(image));
    page.resize(800, 1000);
    page.show();
    return app.exec();
}
