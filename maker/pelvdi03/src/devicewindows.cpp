// The windows module: the about box, the status window and printing copies
// on the desktop's printer, behind the seam of uiseam.h.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "device.h"
#include "devicewindows.h"
#include "pelvdi03.h"
#include "uiseam.h"

namespace pelx::vdi {
namespace {

// Used by printCopies alone, to log which printer a copy went to or why none was found.
Q_LOGGING_CATEGORY(lcCopyPrinter, "pelx.vdi.print")

class StatusWindow : public QWidget {
public:
    // Builds the labels first, then the rows that show them, and calls refresh last, because
    // refresh writes through the label pointers.
    explicit StatusWindow(std::shared_ptr<Device> device) : device_(std::move(device)) {
        setWindowTitle(QString::fromStdString(productName() + " - device status"));
        auto* form = new QFormLayout;
        // Walks over the addresses of the label members, so one loop creates all five. The form
        // rows below take the pointers, so this has to come first.
        for (QLabel** l : {&state_, &feeder_, &scanned_, &printed_, &fax_}) {
            *l = new QLabel(this);
            (*l)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        form->addRow("Device:",
                     new QLabel(QString::fromStdString(deviceKind(*device_) + ", number " +
                                                       std::to_string(device_->id())),
                                this));
        form->addRow("State:", state_);
        form->addRow("Feeder:", feeder_);
        form->addRow("Pages scanned:", scanned_);
        form->addRow("Pages printed:", printed_);
        form->addRow("Fax jobs:", fax_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        // A Close button has the reject role in Qt, so it raises rejected rather than accepted.
        connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
        // The timer needs a running event loop and first fires after a second. The direct refresh
        // call below fills the labels before that.
        timer_.setInterval(1000);
        connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
        timer_.start();
        refresh();
    }

    // Reads the state file afresh and rewrites the labels. It changes nothing in the device, so it
    // can run as often as the timer likes.
    void refresh() {
        DeviceState s;
        // On a failed read only the state line changes. The other labels keep the values of the
        // last good read, and the next tick tries again.
        if (device_->store().read(&s) < 0) {
            state_->setText("The device's state cannot be read.");
            return;
        }
        state_->setText(QString::fromStdString(stateLine(s)));
        QString feeder =
            s.feeder.empty() ? QString("empty") : QString("%1 sheet(s)").arg(s.feeder.size());
        // front() is valid only for a feeder with sheets, hence the test. Two sheets with
        // letter.png on top give "2 sheet(s), next: letter.png".
        if (!s.feeder.empty())
            feeder += QString(", next: %1").arg(QString::fromStdString(s.feeder.front().label));
        feeder_->setText(feeder);
        scanned_->setText(QString::number(s.pagesScanned));
        printed_->setText(QString::number(s.pagesPrinted));
        int waiting = 0;
        // Each comparison adds 1 or 0. The total shown next to it is the whole queue, finished
        // jobs included, so three jobs with one scanning read "3 (1 under way)".
        for (const auto& j : s.faxQueue)
            waiting += j.state == "scanning";
        fax_->setText(QString("%1 (%2 under way)").arg(s.faxQueue.size()).arg(waiting));
    }

private:
    std::shared_ptr<Device> device_;
    QLabel* state_ = nullptr;
    QLabel* feeder_ = nullptr;
    QLabel* scanned_ = nullptr;
    QLabel* printed_ = nullptr;
    QLabel* fax_ = nullptr;
    QTimer timer_;
};

// A QPointer turns null by itself when its widget is destroyed. showStatusWindow relies on this to
// notice that the user closed the window.
QPointer<QWidget> g_statusWindow;

// exec() runs its own event loop and returns when the box is closed; the box is then destroyed
// with the local pointer.
LONG showAboutBox(Device& d) {
    auto box = makeAboutBox(d);
    box->exec();
    return VDI_OK;
}

LONG showStatusWindow(const std::shared_ptr<Device>& device) {
    if (!g_statusWindow) {
        // Ownership passes from the unique_ptr to Qt: with WA_DeleteOnClose the window deletes
        // itself on closing, so nothing else may delete it.
        g_statusWindow = makeStatusWindow(device).release();
        g_statusWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    g_statusWindow->show();
    // An open window may lie behind others, so it is raised and activated as well as shown.
    g_statusWindow->raise();
    g_statusWindow->activateWindow();
    return VDI_OK;
}

// Picks the output first, a PDF file or a printer, and only then starts painting. Both failures,
// no printer to choose and a painter that cannot begin, return the same status.
LONG printCopies(const std::vector<QImage>& pages, int count, const std::string& wanted) {
    QPrinter printer(QPrinter::HighResolution);
    // A set but empty variable counts as unset. When it names a file, no printer is looked up at
    // all.
    if (const char* pdf = std::getenv("PELX_COPY_PDF"); pdf && *pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromLocal8Bit(pdf));
    } else {
        std::vector<std::string> available;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            available.push_back(name.toStdString());
        const std::string chosen =
            copyPrinter(wanted, available, QPrinterInfo::defaultPrinterName().toStdString());
        if (chosen.empty()) {
            qCWarning(lcCopyPrinter).noquote()
                << "cannot print the copy:"
                << (wanted.empty() ? QStringLiteral("the device names no printer")
                                   : QStringLiteral("the device's printer \"%1\" is not set up")
                                         .arg(QString::fromStdString(wanted)))
                << "and the desktop has no default printer";
            return VDI_E_PRINTER_OFFLINE;
        }
        // Logged only when a printer was named and another took its place; a device that names
        // none uses the default silently.
        if (chosen != wanted && !wanted.empty())
            qCInfo(lcCopyPrinter).noquote()
                << "the device's printer" << QString::fromStdString(wanted)
                << "is not set up; the copy goes to" << QString::fromStdString(chosen);
        printer.setPrinterName(QString::fromStdString(chosen));
    }
    printer.setCopyCount(count);
    // Declared after the printer, so it is destroyed before the printer it paints on.
    QPainter painter;
    if (!painter.begin(&printer))
        return VDI_E_PRINTER_OFFLINE;
    for (int copy = 0; copy < count; ++copy)
        for (size_t p = 0; p < pages.size(); ++p) {
            // begin() has already opened the first page, so a new one is started only from the
            // second image on.
            if (copy || p)
                printer.newPage();
            const QImage& image = pages[p];
            const QRect area = painter.viewport();
            // Dots per metre times 0.0254 gives dots per inch; an image that reports none is taken
            // as 300. At 7874 dots per metre the image has about 200 dpi, so a 1200 dpi printer
            // scales it by 6 and it keeps its physical size.
            const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 300.0;
            const double scale = printer.resolution() / dpi;
            const QSize size = (image.size() * scale).boundedTo(area.size());
            painter.drawImage(QRect(area.topLeft(), size), image);
        }
    painter.end();
    return VDI_OK;
}

}  // namespace

// The name must match exactly, case included. With no match the fallback is returned as it is, so
// an empty fallback gives the empty result that printCopies treats as no printer.
std::string copyPrinter(const std::string& wanted, const std::vector<std::string>& available,
                        const std::string& fallback) {
    if (!wanted.empty() && std::find(available.begin(), available.end(), wanted) != available.end())
        return wanted;
    return fallback;
}

namespace {

// The entries are matched by position, so their order must follow the fields of UiFunctions.
const UiFunctions kFunctions{&showAboutBox, &showStatusWindow, &printCopies};

}  // namespace

// The label, buttons and layout are children of the box, so deleting the box frees them all. The
// Ok button calls accept, which ends the exec() in showAboutBox.
std::unique_ptr<QDialog> makeAboutBox(Device& d) {
    auto box = std::make_unique<QDialog>();
    box->setWindowTitle(QString::fromStdString("About " + productName()));
    auto* text = new QLabel(QString::fromStdString(aboutText(d)), box.get());
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
    auto* layout = new QVBoxLayout(box.get());
    layout->addWidget(text);
    layout->addWidget(buttons);
    return box;
}

std::unique_ptr<QWidget> makeStatusWindow(std::shared_ptr<Device> device) {
    return std::make_unique<StatusWindow>(std::move(device));
}

}  // namespace pelx::vdi

// C linkage keeps the name unmangled and default visibility exports it, so it can be found by its
// plain name. The table it returns is static and must not be freed.
extern "C" __attribute__((visibility("default"))) const pelx::vdi::UiFunctions*
pelvdi03UiFunctions() {
    return &pelx::vdi::kFunctions;
}
