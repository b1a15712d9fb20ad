// A program that receives pictures the three ways the viewer delivers them
// and records the bytes it got: pasted (Ctrl+V, image/bmp from the
// clipboard), dropped (a file URI) or named on its command line. The record
// is the file named by PELX_TARGET_RECORD, written whole and renamed into
// place, with the way in PELX_TARGET_RECORD.how.
//
// PELX_TARGET_TITLE sets the window title; PELX_TARGET_MODE holds any of
// "nopaste" (ignores Ctrl+V), "nodrop" (takes no drops), "modal" (shows a
// modal dialog over its window; its closing is recorded as "dialog closed").

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace {

void record(const QByteArray& bytes, const char* how) {
    const QString path = qEnvironmentVariable("PELX_TARGET_RECORD");
    if (path.isEmpty())
        return;
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(bytes);
        out.commit();
    }
    QSaveFile kind(path + ".how");
    if (kind.open(QIODevice::WriteOnly)) {
        kind.write(how);
        kind.commit();
    }
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Target : public QWidget {
public:
    explicit Target(const QString& mode) : mode_(mode) {
        setAcceptDrops(!mode.contains("nodrop"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Recording target: paste, drop or open a picture", this));
        resize(360, 220);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Paste) && !mode_.contains("nopaste")) {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (data && data->hasFormat("image/bmp"))
                record(data->data("image/bmp"), "paste");
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override {
        const auto urls = e->mimeData()->urls();
        if (urls.isEmpty() || !urls.front().isLocalFile())
            return;
        record(readFile(urls.front().toLocalFile()), "drop");
        e->acceptProposedAction();
    }

private:
    QString mode_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = qEnvironmentVariable("PELX_TARGET_MODE");
    if (argc > 1)
        record(readFile(QString::fromLocal8Bit(argv[1])), "argument");
    Target w(mode);
    w.setWindowTitle(qEnvironmentVariable("PELX_TARGET_TITLE", "Recording target"));
    // An icon of its own (the window manager's _NET_WM_ICON): an orange
    // frame with a white page inside.
    QPixmap icon(32, 32);
    icon.fill(QColor(0xE0, 0x70, 0x10));
    {
        QPainter p(&icon);
        p.fillRect(9, 6, 14, 20, Qt::white);
    }
    w.setWindowIcon(QIcon(icon));
    w.show();
    if (mode.contains("modal")) {
        auto* dialog = new QDialog(&w);
        dialog->setWindowTitle("Busy");
        dialog->setModal(true);
        QObject::connect(dialog, &QDialog::rejected, [] { record({}, "dialog closed"); });
        QTimer::singleShot(200, dialog, [dialog] { dialog->show(); });
    }
    return app.exec();
}
