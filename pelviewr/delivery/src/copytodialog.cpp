/*
 * Lets the user pick a program and hand it a picture file. The list control mirrors a model of
 * programs, which the window-created and window-destroyed messages keep current, so a row number
 * is also an index into the model's items. OK takes the selected row, Browse takes a program file;
 * either way a window is found or launched and passed to DeliverTo, which ends the dialog only
 * once delivery has worked. The controls must exist before OnInitDialog swaps the real list in for
 * its placeholder and fills it.
 */
#include "pelx/delivery/copytodialog.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdio>
#include <map>

#include "pelx/afx/app.h"
#include "pelx/delivery/desktopentries.h"
#include "pelx/delivery/launcher.h"
#include "pelxsm03.h"

namespace pelx::delivery {

// Looks in the application's own string resources first and falls back to the built-in English
// text. An empty resource string counts as missing. An id known to neither gives an empty string,
// so callers need no null check.
std::string CopyToString(UINT id) {
    if (CWinApp* app = AfxGetApp()) {
        std::string s = app->LoadString(id);
        if (!s.empty())
            return s;
    }
    static const std::map<UINT, const char*> builtIn = {
        {IDS_COPYTO_FILE, "copyto.bmp"},
        {IDS_COPYTO_BROWSE_TITLE, "Choose a Program"},
        {IDS_COPYTO_BROWSE_FILTER,
         "Programs and applications (*)\nApplications (*.desktop)\nAll files (*)"},
        {IDS_COPYTO_COLUMN, "Programs"},
        {IDS_COPYTO_EXCLUDED, "This program cannot be used to receive pictures."},
        {IDS_COPYTO_DISABLED, "\"%s\" is busy with a dialog box. Close it, then try again."},
        {IDS_COPYTO_NOT_DELIVERED, "The picture could not be handed to \"%s\"."},
        {IDD_COPYTO, "Copy To"},
    };
    auto it = builtIn.find(id);
    return it == builtIn.end() ? std::string() : it->second;
}

namespace {
// Replaces only the first %s, by plain text insertion rather than printf, so a percent sign in a
// program name is harmless. With arg "imgedit", IDS_COPYTO_NOT_DELIVERED becomes: The picture
// could not be handed to "imgedit". A text without %s is returned as it is.
std::string formatWith(UINT id, const std::string& arg) {
    const std::string fmt = CopyToString(id);
    const auto at = fmt.find("%s");
    return at == std::string::npos ? fmt : fmt.substr(0, at) + arg + fmt.substr(at + 2);
}
}  // namespace

// --- the list ---

const CMessageMap* CAppListCtrl::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CAppListCtrl>(CWnd::ThisMap())
            .Message(SYSMON_WINDOW_CREATED, &CAppListCtrl::OnNewWindow)
            .Message(SYSMON_WINDOW_DESTROYED, &CAppListCtrl::OnWindowGone);
    return &map;
}

CAppListCtrl::CAppListCtrl(DesktopSide& desktop, const CopyToSettings& settings, Clock& clock)
    : model_(desktop, settings, clock) {
    // Whichever row the model reports, the whole tree is built again. That keeps rows and model
    // items in the same order, which GetSelected and OnOK rely on. The callbacks hold this, so the
    // control must stay at its address while the model can fire.
    model_.inserted = model_.removed = model_.updated = [this](int) { Rebuild(); };
}

CAppListCtrl::~CAppListCtrl() {
    if (hooked_)
        UninstallSysMonHook(GetSafeHwnd());
}

QTreeWidget* CAppListCtrl::Tree() const {
    return static_cast<QTreeWidget*>(GetWidget());
}

// Puts the tree where the placeholder was, taking over its layout cell or geometry, font, tab
// position and control id. The placeholder needs a parent widget, and it is deleted here, so the
// caller must not use its pointer afterwards.
bool CAppListCtrl::Replace(QWidget* placeholder, const std::string& columnTitle) {
    auto* tree = new QTreeWidget(placeholder->parentWidget());
    tree->setColumnCount(1);
    tree->setHeaderLabels({QString::fromStdString(columnTitle)});
    tree->header()->setStretchLastSection(true);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setIconSize(QSize(16, 16));
    tree->setFont(placeholder->font());
    tree->setFocusPolicy(Qt::StrongFocus);
    if (auto* layout = placeholder->parentWidget()->layout()) {
        layout->replaceWidget(placeholder, tree);
    } else {
        tree->setGeometry(placeholder->geometry());
    }
    // Tab order and id are both taken from the placeholder, so these two lines have to come before
    // the delete.
    QWidget::setTabOrder(placeholder, tree);
    const int id = GetDlgCtrlID(placeholder);
    delete placeholder;
    Attach(tree);
    SetDlgCtrlID(tree, id);
    CreateHost("PelxAppList", "");
    return true;
}

// Needs the tree from Replace. The return value of the hook is kept in hooked_, so that the
// destructor uninstalls only what was really installed.
void CAppListCtrl::Fill() {
    model_.fill();
    Rebuild();
    hooked_ = InstallSysMonHook(GetSafeHwnd()) != 0;
}

void CAppListCtrl::Rebuild() {
    QTreeWidget* tree = Tree();
    if (!tree)
        return;
    const int selected = GetSelected();
    // Without the blocker, clearing and refilling would fire itemSelectionChanged, and the
    // dialog's handler would wipe the status text each time some window opens or closes.
    const QSignalBlocker block(tree);
    tree->clear();
    for (const AppItem& item : model_.items()) {
        auto* row = new QTreeWidgetItem(tree, {QString::fromStdString(item.text)});
        const QImage& image = model_.images()[size_t(item.image)];
        // An item whose image is null gets a row with text only.
        if (!image.isNull())
            row->setIcon(0, QIcon(QPixmap::fromImage(image)));
    }
    if (selected >= 0 && selected < tree->topLevelItemCount())
        tree->setCurrentItem(tree->topLevelItem(selected));
}

// Returns -1 when there is no tree or nothing is selected; otherwise the row number, which serves
// directly as an index into the model's items.
int CAppListCtrl::GetSelected() const {
    QTreeWidget* tree = Tree();
    if (!tree)
        return -1;
    const auto sel = tree->selectedItems();
    return sel.isEmpty() ? -1 : tree->indexOfTopLevelItem(sel.front());
}

// An index outside the list yields a null item and changes nothing. Signals are not blocked here,
// so selecting a row also runs the dialog's selection handler, which enables OK.
void CAppListCtrl::Select(int index) {
    if (QTreeWidgetItem* item = Tree()->topLevelItem(index)) {
        Tree()->setCurrentItem(item);
        item->setSelected(true);
    }
}

LRESULT CAppListCtrl::OnNewWindow(WPARAM window, LPARAM) {
    model_.windowCreated(Window(window));
    return 0;
}

LRESULT CAppListCtrl::OnWindowGone(WPARAM window, LPARAM) {
    model_.windowDestroyed(Window(window));
    return 0;
}

// --- the dialog ---

const CMessageMap* CCopyToDialog::ThisMap() {
    static const CMessageMap map = MessageMapOf<CCopyToDialog>(CVantleDialog::ThisMap())
                                       .Command(IDC_COPYTO_BROWSE, &CCopyToDialog::OnBrowse)
                                       .Command(IDC_HELP_BUTTON, &CCopyToDialog::OnHelp);
    return &map;
}

// delivery_ receives settings_ while it is being constructed, so settings_ must be declared before
// it in the class: members are initialised in declaration order, whatever the order of this list.
CCopyToDialog::CCopyToDialog(std::string file, std::string iniPath, DesktopSide& desktop,
                             Clock& clock, QWidget* parent)
    : CVantleDialog(IDD_COPYTO, parent, kCopyToHelpContext),
      file_(std::move(file)),
      settings_(std::move(iniPath)),
      desktop_(desktop),
      clock_(clock),
      delivery_(desktop, settings_) {
    m_strCaption = CopyToString(IDD_COPYTO);
}

CCopyToDialog::~CCopyToDialog() = default;

void CCopyToDialog::OnCreateControls(QWidget* d) {
    auto* outer = new QVBoxLayout(d);
    outer->addWidget(new QLabel(
        QString::fromStdString("Choose the program that is to receive the picture:"), d));
    auto* middle = new QHBoxLayout;
    // An empty widget that only reserves the space and the id of the list until OnInitDialog
    // replaces it.
    auto* placeholder = Add(new QWidget(d), IDC_COPYTO_LIST);
    placeholder->setMinimumSize(DuX(170), DuY(110));
    middle->addWidget(placeholder, 1);
    auto* buttons = new QVBoxLayout;
    auto* ok = Add(new QPushButton("OK", d), 1);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(Add(new QPushButton("Cancel", d), 2));
    buttons->addWidget(Add(new QPushButton("&Browse...", d), IDC_COPYTO_BROWSE));
    buttons->addWidget(Add(new QPushButton("&Help", d), IDC_HELP_BUTTON));
    buttons->addStretch(1);
    middle->addLayout(buttons);
    outer->addLayout(middle, 1);
    auto* status = Add(new QLabel(d), IDC_COPYTO_STATUS);
    status->setWordWrap(true);
    status->setMinimumHeight(DuY(16));
    outer->addWidget(status);
}

// OK starts disabled. The handlers are connected before Fill and Select, so selecting the first
// row is what enables it. With an empty list OK stays disabled and Browse remains the way to name
// a program.
bool CCopyToDialog::OnInitDialog() {
    EnableDlgItem(1, false);
    list_ = std::make_unique<CAppListCtrl>(desktop_, settings_, clock_);
    list_->Replace(GetDlgItem(IDC_COPYTO_LIST), CopyToString(IDS_COPYTO_COLUMN));
    QTreeWidget* tree = list_->Tree();
    // A new selection also clears the status line, since its message was about the program chosen
    // before. The tree is the context object, so the connection ends with it.
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] {
        EnableDlgItem(1, list_->GetSelected() >= 0);
        SetDlgItemText(IDC_COPYTO_STATUS, "");
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] {
        if (list_->GetSelected() >= 0)
            OnOK();
    });
    list_->Fill();
    if (!list_->Model().items().empty()) {
        list_->Select(0);
        tree->setFocus();
    }
    return true;
}

std::string CCopyToDialog::StatusText() const {
    return GetDlgItemText(IDC_COPYTO_STATUS);
}

// On failure the dialog stays open for another try, and a message appears only if the delivery
// gives a failure text. The program enters the recently used list only after a successful
// delivery. path is what gets recorded; name is used just for the message.
bool CCopyToDialog::DeliverTo(Window w, const std::string& path, const std::string& name) {
    if (!delivery_.Deliver(w, file_)) {
        if (!delivery_.failure().empty())
            SetDlgItemText(IDC_COPYTO_STATUS, formatWith(IDS_COPYTO_NOT_DELIVERED, name));
        return false;
    }
    settings_.recordUsedProgram(path);
    EndDialog(1);
    return true;
}

void CCopyToDialog::OnOK() {
    const int at = list_ ? list_->GetSelected() : -1;
    if (at < 0)
        return;
    // A copy, not a reference: launching and delivering can pump messages, and a window message
    // arriving meanwhile may change the model's items.
    const AppItem item = list_->Model().items()[size_t(at)];
    Window w = item.entry.window;
    // A running program that is blocked by its own dialog box is reported instead of being started
    // a second time.
    if (w && desktop_.isWindow(w) && desktop_.isDisabled(w)) {
        SetDlgItemText(IDC_COPYTO_STATUS, formatWith(IDS_COPYTO_DISABLED, item.text));
        return;
    }
    // Either the item had no window, or its window has closed since the list was built. Both cases
    // start the program from its path.
    if (!w || !desktop_.isWindow(w)) {
        w = launchProgram(item.entry.path, settings_, desktop_, clock_);
        if (!w)
            return;
    }
    DeliverTo(w, item.entry.path, item.text);
}

// Starts the program even if an instance is already running. The exclusion is tested here as well
// as in the file dialog, because a path from chooseProgramFile has not passed through that dialog.
bool CCopyToDialog::UseProgram(const std::string& programPath) {
    if (programPath.empty() || settings_.isExcluded(programPath))
        return false;
    const Window w = launchProgram(programPath, settings_, desktop_, clock_);
    if (!w)
        return false;
    return DeliverTo(w, programPath, programDisplayName(programPath));
}

// chooseProgramFile, when set, takes the place of the file dialog. An empty result means nothing
// was chosen, and the Copy To dialog simply stays open.
void CCopyToDialog::OnBrowse() {
    const std::string chosen =
        chooseProgramFile ? chooseProgramFile() : BrowseForProgram(GetWidget(), settings_);
    if (!chosen.empty())
        UseProgram(chosen);
}

void CCopyToDialog::OnHelp() {
    if (showHelp)
        showHelp(kCopyToHelpContext);
}

// --- Browse ---

namespace {

// A file dialog that refuses to close on an unusable program. Qt's own dialog is forced, because
// the added status label and the check in accept depend on its widgets, which a native dialog does
// not offer.
class ProgramFileDialog : public QFileDialog {
public:
    ProgramFileDialog(QWidget* parent, const CopyToSettings& settings)
        : QFileDialog(parent), settings_(settings) {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setWindowTitle(QString::fromStdString(CopyToString(IDS_COPYTO_BROWSE_TITLE)));
        // The filter text holds one filter per line, so the built-in string gives three entries.
        setNameFilters(QString::fromStdString(CopyToString(IDS_COPYTO_BROWSE_FILTER)).split('\n'));
        const QString apps = "/usr/share/applications";
        setDirectory(QFileInfo(apps).isDir() ? apps : "/usr/bin");
        status_ = new QLabel(this);
        status_->setObjectName("status");
        CWnd::SetDlgCtrlID(status_, IDC_COPYTO_BROWSE_STATUS);
        if (layout())
            layout()->addWidget(status_);
        connect(this, &QFileDialog::currentChanged, status_, [this] { status_->clear(); });
    }
    void accept() override {
        const QStringList files = selectedFiles();
        if (files.isEmpty())
            return;
        // A chosen .desktop file is turned into the program it starts, so the exclusion test sees
        // the program's name and not that of the launcher file.
        const std::string path = resolveProgram(files.front().toStdString());
        if (path.empty())
            return;
        if (settings_.isExcluded(path)) {
            status_->setText(QString::fromStdString(CopyToString(IDS_COPYTO_EXCLUDED)));
            return;
        }
        // Set before the base class ends exec, since BrowseForProgram reads it right after that.
        chosen = path;
        QFileDialog::accept();
    }
    std::string chosen;

private:
    const CopyToSettings& settings_;
    QLabel* status_;
};

}  // namespace

std::string BrowseForProgram(QWidget* parent, const CopyToSettings& settings) {
    ProgramFileDialog dialog(parent, settings);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen;
}

}  // namespace pelx::delivery
