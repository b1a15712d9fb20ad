/*
 * Builds the page of maintenance actions. Two buttons start the PELTBX module with different
 * switches, one opens the image quality dialog, and two act on the device directly. The page opens
 * a service connection while its controls are created and keeps it, so that startService can use
 * it later; testPort goes through the page's own device client instead.
 */
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "pagelayout.h"
#include "parametertabledialog.h"
#include "pelmsg03.h"
#include "pelvdi03.h"
#include "pelx/device/devicepages.h"
#include "pelx/utils/modulelaunch.h"
#include "serviceconnection.h"

using namespace pelx::sheets;

namespace pelx::device {
namespace {

constexpr DWORD kParmMode = 183;
constexpr int kServiceValue = 4;

QPushButton* button(CGraphicsPage& page, QWidget* parent, const char* label, int id) {
    auto* b = page.Add(new QPushButton(label, parent), id);
    b->setMinimumWidth(page.DuX(90));
    return b;
}

}  // namespace

CMaintenancePage::CMaintenancePage() : CGraphicsPage(4319, std::vector<Binding>{}, 2008) {
    m_strCaption = "Maintenance";
}

CMaintenancePage::~CMaintenancePage() = default;

void CMaintenancePage::OnCreateControls(QWidget* w) {
    // Connecting here reports a failure while the page is being built, not at the first click on
    // the clean button.
    service_ = std::make_unique<ServiceConnection>();
    QVBoxLayout* column = pageColumn(*this, w);
    auto* toolbox = new QGroupBox("Device toolbox", w);
    auto* tb = new QVBoxLayout(toolbox);
    auto* status = button(*this, toolbox, "Device state...", IDC_TOOLBOX_STATUS);
    auto* counters = button(*this, toolbox, "Counters...", IDC_TOOLBOX_COUNTERS);
    tb->addWidget(status, 0, Qt::AlignLeft);
    tb->addWidget(counters, 0, Qt::AlignLeft);
    column->addWidget(toolbox);
    QObject::connect(status, &QPushButton::clicked, status,
                     [] { RunModule("PELTBX", "-s51", SW_SHOW); });
    QObject::connect(counters, &QPushButton::clicked, counters,
                     [] { RunModule("PELTBX", "-s50", SW_SHOW); });

    auto* device = new QGroupBox("Device", w);
    auto* db = new QVBoxLayout(device);
    auto* clean = button(*this, device, "Clean the scanner", IDC_SERVICE);
    auto* port = button(*this, device, "Test the connection", IDC_PORT_TEST);
    db->addWidget(clean, 0, Qt::AlignLeft);
    db->addWidget(port, 0, Qt::AlignLeft);
    auto* table = button(*this, device, "Image quality...", IDC_PARAMETER_TABLE);
    db->addWidget(table, 0, Qt::AlignLeft);
    // The dialog lives on the handler's stack, so each click starts a new one, with a fresh
    // reading of the device's parameters.
    QObject::connect(table, &QPushButton::clicked, table, [w] {
        CParameterTableDialog dialog(w);
        dialog.DoModal();
    });
    column->addWidget(device);
    column->addStretch(1);
    QObject::connect(clean, &QPushButton::clicked, clean, [this] { startService(); });
    QObject::connect(port, &QPushButton::clicked, port, [this] { testPort(); });
}

void CMaintenancePage::startService() {
    // Without a connection the click does nothing, as the failure was already reported when the
    // connection was made.
    if (!service_ || !service_->connected())
        return;
    service_->setParameter(kParmMode, 0);
    // The object call takes an address and a size, so the constant needs a variable of its own,
    // and the size passed is that of this SHORT.
    const SHORT v = kServiceValue;
    vdiDOXSetObjectValue(GetDeviceClient(), kObjService, &v, kTypeEnum, sizeof v, nullptr, 0,
                         nullptr);
}

void CMaintenancePage::testPort() {
    // The button stays disabled until the last line, across both the test and the message, so it
    // cannot be clicked again in between.
    EnableDlgItem(IDC_PORT_TEST, false);
    // Only a negative result is a failure. The flag then picks texts and codes together: a failure
    // gives 3075, 3077 and 180, a success 3074, 3076 and 169.
    const bool failed = vdiDevTestPort(GetDeviceClient(), 0, 8, 0, 0) < 0;
    const std::string text = loadText(failed ? 3075 : 3074, "???");
    const std::string caption = loadText(failed ? 3077 : 3076, "???");
    VantleMessageBoxEx(GetSafeHwnd(), failed ? 0xA0080000u : 0x90080000u, deviceId(), 0, 0,
                       text.c_str(), caption.c_str(), MB_OK, "\\product\\pelprop\\mntpage",
                       failed ? 180 : 169);
    EnableDlgItem(IDC_PORT_TEST, true);
}

}  // namespace pelx::device
