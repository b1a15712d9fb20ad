#pragma once
// The common dialogs: open and save, colour, font, print and print setup,
// and browse for a folder. Each prepares a Qt dialog and runs it through
// pelx::afx::RunModal, so tests answer it without a window.

#include <QColor>
#include <QFont>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pelx/afx/filterstring.h"
#include "pelx/afx/types.h"

class QFileDialog;
class QColorDialog;
class QFontDialog;
class QPrinter;
class QWidget;

// Flags of the open and save dialogs.
constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
                OFN_NOCHANGEDIR = 0x8, OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800,
                OFN_FILEMUSTEXIST = 0x1000;

class CFileDialog {
public:
    // filter: "Desc|*.a;*.b|...||"; defExt without dot; fileName proposed.
    CFileDialog(bool open, const char* defExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                QWidget* parent = nullptr);
    ~CFileDialog();

    int DoModal();
    std::string GetPathName() const { return path_; }
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::vector<std::string> GetPathNames() const { return paths_; }
    QFileDialog* GetDialog() const { return dialog_.get(); }

    // 1-based, as in the filter string; in and out.
    int m_nFilterIndex = 1;
    std::string m_strInitialDir;
    std::string m_strTitle;

private:
    std::unique_ptr<QFileDialog> dialog_;
    std::vector<FileFilter> filters_;
    std::string defExt_;
    std::string path_;
    std::vector<std::string> paths_;
    bool open_;
};

class CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, QWidget* parent = nullptr);
    ~CColorDialog();
    int DoModal();
    COLORREF GetColor() const { return colour_; }
    QColorDialog* GetDialog() const { return dialog_.get(); }
    // The sixteen custom colours, kept for the process as the original kept
    // them per program.
    static std::array<COLORREF, 16>& CustomColors();

private:
    std::unique_ptr<QColorDialog> dialog_;
    COLORREF colour_;
};

class CFontDialog {
public:
    explicit CFontDialog(const QFont& initial = QFont(), QWidget* parent = nullptr);
    ~CFontDialog();
    int DoModal();
    QFont GetFont() const { return font_; }
    std::string GetFaceName() const { return font_.family().toStdString(); }
    int GetSize() const { return font_.pointSize(); }  // points
    bool IsBold() const { return font_.bold(); }
    bool IsItalic() const { return font_.italic(); }
    QFontDialog* GetDialog() const { return dialog_.get(); }

private:
    std::unique_ptr<QFontDialog> dialog_;
    QFont font_;
};

class CPrintInfo;

// The print dialog (or print setup with setupOnly) over a printer.
class CPrintDialog {
public:
    CPrintDialog(bool setupOnly, QPrinter* printer, QWidget* parent = nullptr);
    // Fills from, to, copies from the info and reads them back.
    int DoModal(CPrintInfo* info = nullptr);
    std::string GetDeviceName() const;
    QWidget* GetDialog() const { return dialog_.get(); }

private:
    std::unique_ptr<QWidget> dialog_;
    QPrinter* printer_;
    bool setup_;
};

// A folder chosen by the user starting at `start`; empty when cancelled.
std::string AfxBrowseForFolder(QWidget* parent, const std::string& title, const std::string& start);
