/*
 * Wraps Qt's file, colour, font, print and folder dialogs behind classes that are set up first,
 * run with DoModal and then asked for the result. DoModal returns AFX_IDOK or AFX_IDCANCEL, and
 * the chosen value is taken over only on acceptance. Qt's own versions of the file, colour, font
 * and folder dialogs are used rather than the desktop's. Caller settings such as the title, start
 * folder and filter number are read when DoModal starts.
 */
#include "pelx/afx/commondialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <filesystem>

#include "pelx/afx/ids.h"
#include "pelx/afx/printinfo.h"
#include "pelx/afx/prompts.h"

// Null is accepted for the extension, file name and filter.
CFileDialog::CFileDialog(bool open, const char* defExt, const char* fileName, DWORD flags,
                         const char* filter, QWidget* parent)
    : dialog_(std::make_unique<QFileDialog>(parent)),
      filters_(ParseFilterString(filter ? filter : "")),
      defExt_(defExt ? defExt : ""),
      open_(open) {
    QFileDialog& d = *dialog_;
    // The desktop's own dialog cannot be driven by tests and may lack the
    // filter index; Qt's own looks native under the desktop style.
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Saving may name a file that does not exist yet. For opening, multiple selection is tested
    // first, so with both flags set the user may pick several existing files.
    d.setFileMode(!open                            ? QFileDialog::AnyFile
                  : (flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                  : (flags & OFN_FILEMUSTEXIST)    ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so the flag is passed on inverted.
    d.setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    QStringList names;
    for (const auto& f : filters_)
        names << QString::fromStdString(QtNameFilter(f));
    if (!names.isEmpty())
        d.setNameFilters(names);
    // The default extension is added after the choice (it depends on the
    // chosen filter), not by Qt.
    if (fileName && *fileName) {
        // A full path is split: "/data/a.txt" opens the dialog in /data with a.txt selected. A
        // bare name leaves the folder alone.
        const std::filesystem::path p(fileName);
        if (p.has_parent_path())
            d.setDirectory(QString::fromStdString(p.parent_path().string()));
        d.selectFile(QString::fromStdString(p.filename().string()));
    }
}

CFileDialog::~CFileDialog() = default;

int CFileDialog::DoModal() {
    QFileDialog& d = *dialog_;
    if (!m_strInitialDir.empty())
        d.setDirectory(QString::fromStdString(m_strInitialDir));
    if (!m_strTitle.empty())
        d.setWindowTitle(QString::fromStdString(m_strTitle));
    // Filter numbers start at 1 while Qt's list starts at 0. A 0 or a number past the end leaves
    // the dialog's own choice in place.
    if (m_nFilterIndex >= 1 && m_nFilterIndex <= static_cast<int>(filters_.size()))
        d.selectNameFilter(d.nameFilters().at(m_nFilterIndex - 1));
    const int r = pelx::afx::RunModal(d);
    if (r != QDialog::Accepted || d.selectedFiles().isEmpty())
        return AFX_IDCANCEL;
    const int chosen = static_cast<int>(d.nameFilters().indexOf(d.selectedNameFilter()));
    // Written back so the caller can see, or reuse, the filter the user ended on.
    if (chosen >= 0)
        m_nFilterIndex = chosen + 1;
    // The position comes from Qt's list, so it is checked against filters_ before use; null stands
    // for no known filter.
    const FileFilter* f = chosen >= 0 && chosen < static_cast<int>(filters_.size())
                              ? &filters_[static_cast<size_t>(chosen)]
                              : nullptr;
    // Cleared only after acceptance, so a cancelled second run keeps the earlier paths.
    paths_.clear();
    for (const QString& s : d.selectedFiles())
        paths_.push_back(open_ ? s.toStdString()
                               : ApplyDefaultExtension(s.toStdString(), defExt_, f));
    // The selection was checked above, so there is a first path; with several files, GetFileName
    // and GetFileExt refer to this one.
    path_ = paths_.front();
    return AFX_IDOK;
}

std::string CFileDialog::GetFileName() const {
    return std::filesystem::path(path_).filename().string();
}

std::string CFileDialog::GetFileExt() const {
    const std::string e = std::filesystem::path(path_).extension().string();
    // Drops the leading dot: "a.tar.gz" gives "gz", and a name without an extension gives an empty
    // string.
    return e.empty() ? e : e.substr(1);
}

// Colour.

std::array<COLORREF, 16>& CColorDialog::CustomColors() {
    static std::array<COLORREF, 16> colours = [] {
        std::array<COLORREF, 16> c{};
        c.fill(0xFFFFFF);
        return c;
    }();
    return colours;
}

CColorDialog::CColorDialog(COLORREF initial, QWidget* parent)
    : dialog_(std::make_unique<QColorDialog>(parent)), colour_(initial) {
    dialog_->setOption(QColorDialog::DontUseNativeDialog, true);
    dialog_->setCurrentColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)));
}

CColorDialog::~CColorDialog() = default;

int CColorDialog::DoModal() {
    auto& custom = CustomColors();
    // Qt keeps its own custom colours, so the shared set is copied in before the run and back out
    // after it.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(
            i, QColor(GetRValue(custom[i]), GetGValue(custom[i]), GetBValue(custom[i])));
    const int r = pelx::afx::RunModal(*dialog_);
    // Done before the result is looked at: custom colours the user defined are kept even when the
    // dialog is cancelled.
    for (int i = 0; i < 16; ++i) {
        const QColor c = QColorDialog::customColor(i);
        custom[static_cast<size_t>(i)] = RGB(c.red(), c.green(), c.blue());
    }
    if (r != QDialog::Accepted)
        return AFX_IDCANCEL;
    const QColor c = dialog_->currentColor();
    colour_ = RGB(c.red(), c.green(), c.blue());
    return AFX_IDOK;
}

// Font.

CFontDialog::CFontDialog(const QFont& initial, QWidget* parent)
    : dialog_(std::make_unique<QFontDialog>(initial, parent)), font_(initial) {
    dialog_->setOption(QFontDialog::DontUseNativeDialog, true);
}

CFontDialog::~CFontDialog() = default;

int CFontDialog::DoModal() {
    const int r = pelx::afx::RunModal(*dialog_);
    if (r != QDialog::Accepted)
        return AFX_IDCANCEL;
    // On cancel font_ keeps the initial font or the one from an earlier accepted run.
    font_ = dialog_->currentFont();
    return AFX_IDOK;
}

// Print and print setup.

CPrintDialog::CPrintDialog(bool setupOnly, QPrinter* printer, QWidget* parent)
    : printer_(printer), setup_(setupOnly) {
    // Both dialogs work directly on the caller's printer, which is not owned here and must outlive
    // this object.
    if (setupOnly)
        dialog_ = std::make_unique<QPageSetupDialog>(printer, parent);
    else
        dialog_ = std::make_unique<QPrintDialog>(printer, parent);
}

int CPrintDialog::DoModal(CPrintInfo* info) {
    auto* d = static_cast<QDialog*>(dialog_.get());
    // The cast fails for the page setup dialog, which has no page range to fill in; info may also
    // be null.
    if (auto* pd = dynamic_cast<QPrintDialog*>(d); pd && info) {
        pd->setMinMax(static_cast<int>(info->GetMinPage()), static_cast<int>(info->GetMaxPage()));
        pd->setFromTo(static_cast<int>(info->GetFromPage()), static_cast<int>(info->GetToPage()));
        pd->setOption(QAbstractPrintDialog::PrintPageRange, true);
        pd->setOption(QAbstractPrintDialog::PrintToFile, true);
    }
    const int r = pelx::afx::RunModal(*d);
    if (r != QDialog::Accepted)
        return AFX_IDCANCEL;
    if (info && !setup_) {
        // Only a range picked by the user is copied. When all pages are chosen, info keeps the
        // range it came with.
        if (printer_->printRange() == QPrinter::PageRange)
            info->SetPageRange(static_cast<UINT>(printer_->fromPage()),
                               static_cast<UINT>(printer_->toPage()));
        // Copied for either choice, unlike the range.
        info->m_nCopies = printer_->copyCount();
    }
    return AFX_IDOK;
}

std::string CPrintDialog::GetDeviceName() const {
    // Asks the printer itself, so it reflects the user's choice after DoModal and the preset
    // printer before it.
    return printer_->printerName().toStdString();
}

std::string AfxBrowseForFolder(QWidget* parent, const std::string& title,
                               const std::string& start) {
    QFileDialog d(parent, QString::fromStdString(title), QString::fromStdString(start));
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly, true);
    // Cancelling and an empty selection both give an empty string, which callers must test for
    // before using the path.
    if (pelx::afx::RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().front().toStdString();
}
