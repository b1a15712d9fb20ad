#include "devicewindows.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <sstream>

#include "clients.h"
#include "device.h"
#include "internal.h"
#include "pelvdi03.h"
#include "pelx/config/prodconfig.h"

namespace pelx::vdi {
namespace {

std::string productName() {
    LoadGlobalStrings(GetConfigModule());
    char buf[128] = {};
    if (GetGlobalString("ProdFullName", buf, sizeof buf) > 0)
        return buf;
    return "Multifunction device";
}

std::string deviceKind(const Device& d) {
    return d.simulated() ? "simulated device" : "SANE scanner \"" + d.record().saneName + "\"";
}

std::string stateLine(const DeviceState& s) {
    std::string line = s.connected ? (s.online ? "Ready" : "Off-line") : "Not connected";
    if (busyState(s) & VDI_BUSY_DEVICE)
        line += ", busy";
    if (s.scanner)
        line += ", scanning";
    return line;
}

class StatusWindow : public QWidget {
public:
    explicit StatusWindow(std::shared_ptr<Device> device) : device_(std::move(device)) {
        setWindowTitle(QString::fromStdString(productName() + " - device status"));
        auto* form = new QFormLayout;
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
        connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
        timer_.setInterval(1000);
        connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
        timer_.start();
        refresh();
    }

    void refresh() {
        DeviceState s;
        if (device_->store().read(&s) < 0) {
            state_->setText("The device's state cannot be read.");
            return;
        }
        state_->setText(QString::fromStdString(stateLine(s)));
        QString feeder =
            s.feeder.empty() ? QString("empty") : QString("%1 sheet(s)").arg(s.feeder.size());
        if (!s.feeder.empty())
            feeder += QString(", next: %1").arg(QString::fromStdString(s.feeder.front().label));
        feeder_->setText(feeder);
        scanned_->setText(QString::number(s.pagesScanned));
        printed_->setText(QString::number(s.pagesPrinted));
        int waiting = 0;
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

QPointer<QWidget> g_statusWindow;

}  // namespace

bool windowsMayOpen() {
    const char* script = std::getenv("PELX_MSGBOX_SCRIPT");
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && !(script && *script);
}

std::string aboutText(Device& d) {
    std::ostringstream o;
    o << productName() << "\n\n";
    o << "Device " << d.id() << ": " << deviceKind(d) << "\n";
    if (const LONG port = d.record().portId; port >= 0)
        o << "Port " << port << "\n";
    DeviceState s;
    if (d.store().read(&s) == VDI_OK)
        o << "State: " << stateLine(s) << "\n";
    o << "Native resolution " << d.info(VDI_INFO_NATIVE_RES) << " dpi, up to "
      << d.info(VDI_INFO_MAX_RES) << " dpi\n";
    o << "Device interface 3.0";
    return o.str();
}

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

using namespace pelx::vdi;

extern "C" {

LONG vdiUIMAboutBox(HWND, HVDICLIENT handle) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    if (!windowsMayOpen()) {
        qCInfo(lcVdi) << "about box not shown:" << aboutText(*c->device).c_str();
        return VDI_OK;
    }
    auto box = makeAboutBox(*c->device);
    box->exec();
    return VDI_OK;
}

LONG vdiStatDisplayStatus(HVDICLIENT handle) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    if (!windowsMayOpen())
        return VDI_OK;
    if (!g_statusWindow) {
        g_statusWindow = makeStatusWindow(c->device).release();
        g_statusWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    g_statusWindow->show();
    g_statusWindow->raise();
    g_statusWindow->activateWindow();
    return VDI_OK;
}

}  // extern "C"
