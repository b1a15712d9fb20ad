#pragma once
// The small modal dialogs that edit drawing objects. Each is reached by its
// control numbers; the public members are the values going in and coming
// out (filled before DoModal, read after OK).

#include <string>

#include "pelmfc03/vantledialog.h"
#include "pelx/afx/types.h"

class QWidget;

// Templates.
enum : UINT {
    IDD_PICTURE_FILE = 3423,
    IDD_TEXT_ENTRY = 3424,
    IDD_FILL_BORDER = 3432,
    IDD_PICTURE_PROPS = 3433,
    IDD_TEXT_PROPS = 3434,
    IDD_HIGHLIGHT_COLOUR = 3435,
    IDD_FIELD_PROPS = 3438,
    IDD_LINE_WIDTH = 3439,
};

// Controls.
enum : int {
    IDC_DRAW_ITALIC = 7013,
    IDC_DRAW_BOLD = 7017,
    IDC_DRAW_SIZE = 7022,
    IDC_DRAW_BROWSE = 7039,
    IDC_DRAW_PATH = 7040,
    IDC_DRAW_TEXT = 7041,
    IDC_BORDER_NONE = 7043,
    IDC_BORDER_THIN = 7044,
    IDC_BORDER_THICK = 7045,
    IDC_DRAW_UNDERLINE = 7051,
    IDC_DRAW_FACE = 7052,
    IDC_DRAW_SAMPLE = 7069,
    IDC_DRAW_MORE_FONTS = 7070,
    IDC_HIGHLIGHT_1 = 7071,
    IDC_HIGHLIGHT_2 = 7072,
    IDC_HIGHLIGHT_3 = 7073,
    IDC_HIGHLIGHT_4 = 7074,
    IDC_FILL_NONE = 7076,
    IDC_FILL_WHITE = 7077,
    IDC_FILL_BLACK = 7078,
    IDC_DRAW_WIDTH = 7079,
    IDC_DRAW_PEN_COLOUR = 7080,
    IDC_DRAW_PEN_SWATCH = 7081,
};

// Help context of every drawing dialog.
constexpr UINT kDrawDialogHelp = 7004;

// The highlight colours by choice (0x00BBGGRR), and the choice that opens
// for a colour: the four go both ways, any other colour opens on the last.
COLORREF HighlightColourOfChoice(int controlId);
int HighlightChoiceOfColour(COLORREF colour);

// A dialog text: the application's resource module, else the built-in English.
std::string DrawUiText(UINT id);

// The common base: title, help context, OK and Cancel, the border choice.
class CDrawDialog : public CVantleDialog {
public:
    CDrawDialog(UINT templateId, UINT titleId, QWidget* parent);

    int m_nBorder = 0;  // 0 none, 1 thin, 2 thick

protected:
    // A box with the three border buttons.
    QWidget* MakeBorderGroup(QWidget* parent);
    void ShowBorder();
    void ReadBorder();
    // OK and Cancel under the dialog's controls.
    QWidget* MakeButtons(QWidget* parent);
};

// The file of a new picture frame.
class CPictureFileDialog : public CDrawDialog {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CPictureFileDialog(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnBrowse();

    std::string m_strPath;

protected:
    CPictureFileDialog(UINT templateId, UINT titleId, QWidget* parent);
    QWidget* MakePathRow(QWidget* parent);
};

// A picture's file and border.
class CBitmapProperties : public CPictureFileDialog {
public:
    explicit CBitmapProperties(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
};

// The text of a text box or field, typed in place. Lines are separated by
// CR LF going in and coming out.
class CTextEntryDialog : public CDrawDialog {
public:
    explicit CTextEntryDialog(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;

    std::string m_strText;
    int m_nLines = 0;  // out
};

// Face, size and styles with a sample; the base of the text and field dialogs.
class CFontChoiceDialog : public CDrawDialog {
    PELX_DECLARE_MESSAGE_MAP()
public:
    bool OnInitDialog() override;
    void OnOK() override;
    // Rebuilds the sample from the current choices.
    void UpdateSample();
    // The framework's font dialog, starting from the current choices.
    void OnMoreFonts();
    // The sample's font as it is made now.
    QFont SampleFont() const;

    std::string m_strFace = "Arial";
    std::string m_strSize = "18";
    bool m_bBold = false, m_bUnderline = false, m_bItalic = false;

protected:
    CFontChoiceDialog(UINT templateId, UINT titleId, QWidget* parent);
    QWidget* MakeFontControls(QWidget* parent);
};

class CTextProperties : public CFontChoiceDialog {
public:
    explicit CTextProperties(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;

    std::string m_strText;
    int m_nLines = 0;  // out
};

class CCoverTextProp : public CFontChoiceDialog {
public:
    explicit CCoverTextProp(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
};

// Fill and border of a rectangle, and its outline colour.
class CFillBorderDialog : public CDrawDialog {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CFillBorderDialog(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnPenColour();

    int m_nFill = 0;  // 0 none, 1 white, 2 black
    COLORREF m_penColour = 0;
};

class CHighlightColorDialog : public CDrawDialog {
public:
    explicit CHighlightColorDialog(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;

    COLORREF m_colour = 0x00FFFF;
};

// A line's width ("1" to "10") and colour.
class CLineWidthDialog : public CDrawDialog {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CLineWidthDialog(QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnPenColour();

    int m_nWidth = 10;         // in: the line's width
    std::string m_strWidth;    // out: the chosen entry
    COLORREF m_penColour = 0;  // in and out
};
