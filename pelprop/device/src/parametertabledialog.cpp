/*
 * Runs the choice of an image quality level as one session on the device. DoModal opens a
 * connection and a parameter session before the dialog is shown, and the buttons end that session:
 * OK writes the row of the chosen level, Cancel puts back the values read at the start. Both
 * objects are dropped when DoModal returns, so the button handlers test for the session first.
 */
#include "parametertabledialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "pelx/utils/helplink.h"
#include "serviceconnection.h"

namespace pelx::device {
namespace {

constexpr int IDC_LEVEL_FIRST = 3281;  // one button per level
constexpr UINT kParameterTableHelp = 9995;
constexpr int IDC_TABLE_HELP = 9;  // the dialog's Help button

}  // namespace

CParameterTableDialog::CParameterTableDialog(QWidget* parent) : CDialog(4337, parent) {
    m_strCaption = "Image Quality";
}

CParameterTableDialog::~CParameterTableDialog() = default;

int CParameterTableDialog::DoModal() {
    service_ = std::make_unique<ServiceConnection>();
    ServiceConnection& s = *service_;
    session_ = std::make_unique<ParameterTableSession>(ParameterAccess{
        [&s](DWORD n) { return s.readParameter(n); },
        [&s](DWORD n, LONG v) { s.setParameter(n, v); },
    });
    const int result = CDialog::DoModal();
    // The session goes first, because its access functions hold a reference to the connection.
    session_.reset();
    service_.reset();
    return result;
}

void CParameterTableDialog::OnCreateControls(QWidget* w) {
    auto* column = new QVBoxLayout(w);
    column->addWidget(new QLabel("Choose how light the scanner's images are (standard: 6).", w));
    auto* grid = new QGridLayout;
    // The buttons fill rows of seven: level 6 sits in row 0, column 6, and level 7 starts row 1.
    // None is checked here, so chosenLevel can come back empty.
    for (int level = 0; level < kLevelCount; ++level) {
        auto* b = Add(new QRadioButton(QString::number(level), w), IDC_LEVEL_FIRST + level);
        b->setAutoExclusive(true);
        grid->addWidget(b, level / 7, level % 7);
    }
    column->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    // The levels are explained in help topic 9995; it opens when asked for
    // rather than with every showing of the dialog.
    auto* help = Add(new QPushButton("&Help", w), IDC_TABLE_HELP);
    QObject::connect(help, &QPushButton::clicked, help,
                     [this] { QuirlHelpTopic(GetSafeHwnd(), 0, kParameterTableHelp); });
    buttons->addWidget(help);
    buttons->addStretch(1);
    // 1 and 2 are the Windows values of IDOK and IDCANCEL.
    buttons->addWidget(Add(new QPushButton("OK", w), 1));
    buttons->addWidget(Add(new QPushButton("Cancel", w), 2));
    column->addLayout(buttons);
}

std::optional<int> CParameterTableDialog::chosenLevel() const {
    for (int level = 0; level < kLevelCount; ++level)
        if (IsDlgButtonChecked(IDC_LEVEL_FIRST + level))
            return level;
    return std::nullopt;
}

void CParameterTableDialog::OnOK() {
    // The row is written before the base class handler runs, while the session and its connection
    // still exist.
    if (session_)
        session_->accept(chosenLevel());
    CDialog::OnOK();
}

void CParameterTableDialog::OnCancel() {
    if (session_)
        session_->cancel();
    CDialog::OnCancel();
}

}  // namespace pelx::device
