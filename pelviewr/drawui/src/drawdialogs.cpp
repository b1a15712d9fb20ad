/*
 * Builds the drawing dialogs from Qt widgets in code and moves values between public members and
 * controls. A dialog goes through three steps: OnCreateControls lays out widgets and registers
 * them under control numbers, OnInitDialog copies the members into them, and OnOK copies the
 * choices back before handing on to the base OnOK. Those numbers are the only link between the
 * steps, so a control has to be registered with the type that later casts expect. Radio choices
 * are stored as offsets from the first button's number, and the anonymous helpers convert colours
 * and line ends between the objects' form and Qt's.
 */
#include "pelvwr/drawui/drawdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "pelvwr/draw/geometry.h"
#include "pelx/afx/commondialogs.h"
#include "pelx/resid/pelvwr03.h"

namespace ids = pelx::resid::pelvwr03;

namespace {

// Goes through DrawUiText, so labels get the same resource lookup and English fallback as
// captions; the string is taken as UTF-8.
QString Text(UINT id) {
    return QString::fromStdString(DrawUiText(id));
}

// Red is the lowest byte of a COLORREF, the reverse of the usual RRGGBB order. 0xFFFF00 therefore
// gives red 0, green 255, blue 255, which is cyan and not yellow.
QColor QtColour(COLORREF c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A small filled square showing a colour, sharp at any scale.
QPixmap Swatch(QWidget* w, COLORREF colour, int side) {
    // The pixmap is sized in device pixels but drawn in logical ones: side 20 at a ratio of 1.5
    // makes 30 by 30 pixels. The ratio has to be set before the painter starts, or the frame below
    // would cover only part of the square.
    const qreal dpr = w->devicePixelRatioF();
    QPixmap pm(int(side * dpr), int(side * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(QtColour(colour));
    QPainter p(&pm);
    p.setPen(QColor(96, 96, 96));
    // One less than the side, because the outline is drawn on the right and bottom coordinates
    // themselves; with the full side those two edges would fall outside the pixmap.
    p.drawRect(QRectF(0, 0, side - 1, side - 1));
    return pm;
}

// Text as the drawing objects keep it (CR LF) and as the edit shows it (LF).
QString ToEdit(const std::string& text) {
    QString t = QString::fromStdString(text);
    // The pairs have to go first. Replacing single CRs first would turn each CR LF into two line
    // feeds and show an empty line after every line. A lone CR also becomes a line break here, and
    // so comes back from FromEdit as CR LF.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

// Expects text with bare line feeds, as toPlainText gives it. Text that already holds CR LF would
// come out with a doubled CR.
std::string FromEdit(const QString& shown) {
    QString t = shown;
    t.replace('\n', "\r\n");
    return t.toStdString();
}

QPlainTextEdit* MakeTextEdit(QWidget* parent, int wide, int high) {
    auto* edit = new QPlainTextEdit(parent);
    // One line of the edit is one line of the object, as the object breaks
    // lines only where the text does.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control instead of being typed; otherwise the keyboard could not
    // leave the edit with it.
    edit->setTabChangesFocus(true);
    edit->setMinimumSize(wide, high);
    return edit;
}

// Kept as text because the size box is editable and m_strSize is a string. OnInitDialog looks for
// an exact match, so an entry written as "08" would not be found for "8".
constexpr std::array<const char*, 16> kFontSizes = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                                    "20", "22", "24", "26", "28", "36", "48", "72"};

// One row ties a button, its colour and its label together, so that the dialog and both lookup
// functions agree.
struct HighlightChoice {
    int id;
    COLORREF colour;
    UINT label;
};
// The order is the order of the rows in the dialog. The fallbacks below name the last entry by
// index 3 and by IDC_HIGHLIGHT_4, so reordering or extending the table means changing them too.
constexpr HighlightChoice kHighlights[] = {
    {IDC_HIGHLIGHT_1, 0xFFFF00, ids::DrawTxtHighlightBlue},
    {IDC_HIGHLIGHT_2, 0x00FF00, ids::DrawTxtHighlightGreen},
    {IDC_HIGHLIGHT_3, 0xFF00FF, ids::DrawTxtHighlightPink},
    {IDC_HIGHLIGHT_4, 0x00FFFF, ids::DrawTxtHighlightYellow},
};

}  // namespace

// A number that is not a highlight button gives the last entry's colour, so the caller gets a
// usable colour for any input.
COLORREF HighlightColourOfChoice(int controlId) {
    for (const HighlightChoice& h : kHighlights)
        if (h.id == controlId)
            return h.colour;
    return kHighlights[3].colour;
}

// The top byte is masked off before comparing: 0xFF00FF00 still finds the 0x00FF00 entry and
// returns IDC_HIGHLIGHT_2.
int HighlightChoiceOfColour(COLORREF colour) {
    for (const HighlightChoice& h : kHighlights)
        if (h.colour == (colour & 0xFFFFFF))
            return h.id;
    return IDC_HIGHLIGHT_4;
}

// ---- CDrawDialog

CDrawDialog::CDrawDialog(UINT templateId, UINT titleId, QWidget* parent)
    : CVantleDialog(templateId, parent, kDrawDialogHelp) {
    m_strCaption = DrawUiText(titleId);
}

QWidget* CDrawDialog::MakeBorderGroup(QWidget* parent) {
    // The radio buttons are children of this box, and Qt makes buttons with the same parent
    // exclude each other. That keeps the border choice independent of other radio groups in the
    // same dialog.
    auto* box = new QGroupBox(Text(ids::DrawTxtBorder), parent);
    auto* row = new QVBoxLayout(box);
    row->addWidget(Add(new QRadioButton(Text(ids::DrawTxtBorderNone), box), IDC_BORDER_NONE));
    row->addWidget(Add(new QRadioButton(Text(ids::DrawTxtBorderThin), box), IDC_BORDER_THIN));
    row->addWidget(Add(new QRadioButton(Text(ids::DrawTxtBorderThick), box), IDC_BORDER_THICK));
    return box;
}

// Relies on the three button numbers being consecutive: border 2 checks 7043 + 2 = 7045, the thick
// one. A value outside 0 to 2 checks nothing.
void CDrawDialog::ShowBorder() {
    if (m_nBorder >= 0 && m_nBorder <= 2)
        CheckDlgButton(IDC_BORDER_NONE + m_nBorder, 1);
}

// With no button checked m_nBorder keeps its value, so an out-of-range border that ShowBorder
// could not show passes through unchanged unless the user picks one.
void CDrawDialog::ReadBorder() {
    for (int k = 0; k <= 2; ++k)
        if (IsDlgButtonChecked(IDC_BORDER_NONE + k))
            m_nBorder = k;
}

QWidget* CDrawDialog::MakeButtons(QWidget* parent) {
    auto* buttons = new QDialogButtonBox(parent);
    // 1 and 2 are the Windows numbers IDOK and IDCANCEL; callers in this code test DoModal against
    // 1 for the same reason.
    Add(buttons->addButton(QDialogButtonBox::Ok), 1);
    Add(buttons->addButton(QDialogButtonBox::Cancel), 2);
    return buttons;
}

// ---- CPictureFileDialog

const CMessageMap* CPictureFileDialog::ThisMap() {
    // The map is static because callers keep only a pointer to it; it is built on the first call.
    // CBitmapProperties has no map of its own and gets the browse button's handler from here.
    static const CMessageMap map = MessageMapOf<CPictureFileDialog>(CDialog::ThisMap())
                                       .Command(IDC_DRAW_BROWSE, &CPictureFileDialog::OnBrowse);
    return &map;
}

CPictureFileDialog::CPictureFileDialog(QWidget* parent)
    : CDrawDialog(IDD_PICTURE_FILE, ids::DrawDlgPictureFile, parent) {}

CPictureFileDialog::CPictureFileDialog(UINT templateId, UINT titleId, QWidget* parent)
    : CDrawDialog(templateId, titleId, parent) {}

// Shared by both picture dialogs. Whoever places this row also needs OnBrowse in its message map
// and the path handling of OnInitDialog and OnOK.
QWidget* CPictureFileDialog::MakePathRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(Text(ids::DrawTxtPath), row);
    auto* edit = Add(new QLineEdit(row), IDC_DRAW_PATH);
    edit->setMinimumWidth(DuX(180));
    label->setBuddy(edit);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(edit, 1, 0);
    grid->addWidget(Add(new QPushButton(Text(ids::DrawTxtBrowse), row), IDC_DRAW_BROWSE), 1, 1);
    return row;
}

void CPictureFileDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(MakePathRow(dialog));
    layout->addStretch(1);
    layout->addWidget(MakeButtons(dialog));
}

bool CPictureFileDialog::OnInitDialog() {
    SetDlgItemText(IDC_DRAW_PATH, m_strPath);
    return true;
}

// The path is taken as typed, with no check that it is filled in or that the file exists.
void CPictureFileDialog::OnOK() {
    m_strPath = GetDlgItemText(IDC_DRAW_PATH);
    CDialog::OnOK();
}

// The chosen file goes only into the edit; m_strPath changes in OnOK, so cancelling the outer
// dialog drops it.
void CPictureFileDialog::OnBrowse() {
    std::string filter = DrawUiText(ids::DrawTxtPictureFilter);
    // The filter is a list of parts divided by bars and closed by two of them. A text ending in
    // one bar gets the second here, and one already ending in two is left alone.
    if (!filter.ends_with("||"))
        filter += '|';  // the end marker
    CFileDialog files(true, "bmp", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(),
                      GetWidget());
    files.m_strTitle = DrawUiText(ids::DrawTxtBrowseTitle);
    // Cancelling, or coming back without a name, leaves whatever was typed in the edit.
    if (files.DoModal() == 1 && !files.GetPathName().empty())
        SetDlgItemText(IDC_DRAW_PATH, files.GetPathName());
}

// ---- CBitmapProperties

CBitmapProperties::CBitmapProperties(QWidget* parent)
    : CPictureFileDialog(IDD_PICTURE_PROPS, ids::DrawDlgPictureProps, parent) {}

// Does not call the base version, which would put its own layout and a second pair of buttons on
// the same dialog; only the path row is shared.
void CBitmapProperties::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(MakePathRow(dialog));
    auto* row = new QHBoxLayout;
    row->addWidget(MakeBorderGroup(dialog));
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(MakeButtons(dialog));
}

bool CBitmapProperties::OnInitDialog() {
    CPictureFileDialog::OnInitDialog();
    ShowBorder();
    return true;
}

// The border is read first, while the controls are still there, since the base call goes on to
// close the dialog.
void CBitmapProperties::OnOK() {
    ReadBorder();
    CPictureFileDialog::OnOK();
}

// ---- CTextEntryDialog

CTextEntryDialog::CTextEntryDialog(QWidget* parent)
    : CDrawDialog(IDD_TEXT_ENTRY, ids::DrawDlgTextEntry, parent) {}

void CTextEntryDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(Add(MakeTextEdit(dialog, DuX(200), DuY(70)), IDC_DRAW_TEXT), 1);
    layout->addWidget(MakeButtons(dialog));
}

bool CTextEntryDialog::OnInitDialog() {
    auto* edit = static_cast<QPlainTextEdit*>(GetDlgItem(IDC_DRAW_TEXT));
    // An empty text means a new object. If the user accepts without typing, the default itself is
    // what OnOK returns.
    if (m_strText.empty()) {
        // A default the first keystroke replaces.
        edit->setPlainText(Text(7462));
        edit->selectAll();
    } else {
        edit->setPlainText(ToEdit(m_strText));
    }
    edit->setFocus();
    return true;
}

void CTextEntryDialog::OnOK() {
    auto* edit = static_cast<QPlainTextEdit*>(GetDlgItem(IDC_DRAW_TEXT));
    m_strText = FromEdit(edit->toPlainText());
    // A block is one paragraph of the edit, so this counts line breaks plus one: "a", break, "b"
    // gives 2, a trailing break adds a line, and an empty edit still counts as 1.
    m_nLines = edit->document()->blockCount();
    CDialog::OnOK();
}

// ---- CFontChoiceDialog

const CMessageMap* CFontChoiceDialog::ThisMap() {
    // The text and field dialogs declare no maps, so the button made in MakeFontControls reaches
    // OnMoreFonts through this one in both.
    static const CMessageMap map =
        MessageMapOf<CFontChoiceDialog>(CDialog::ThisMap())
            .Command(IDC_DRAW_MORE_FONTS, &CFontChoiceDialog::OnMoreFonts);
    return &map;
}

CFontChoiceDialog::CFontChoiceDialog(UINT templateId, UINT titleId, QWidget* parent)
    : CDrawDialog(templateId, titleId, parent) {}

// Also places the border group, which is why this class's OnInitDialog and OnOK show and read the
// border. A derived dialog adds this area and the buttons, and needs no border code.
QWidget* CFontChoiceDialog::MakeFontControls(QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* face = Add(new QComboBox(area), IDC_DRAW_FACE);
    face->setMinimumWidth(DuX(110));
    face->setMaxVisibleItems(16);
    auto* size = Add(new QComboBox(area), IDC_DRAW_SIZE);
    // Sizes outside the list can be typed, so readers of this box have to cope with empty or
    // non-numeric text.
    size->setEditable(true);
    size->setMinimumWidth(DuX(36));
    auto* faceLabel = new QLabel(Text(ids::DrawTxtFace), area);
    faceLabel->setBuddy(face);
    auto* sizeLabel = new QLabel(Text(ids::DrawTxtSize), area);
    sizeLabel->setBuddy(size);
    auto* names = new QGridLayout;
    names->addWidget(faceLabel, 0, 0);
    names->addWidget(sizeLabel, 0, 1);
    names->addWidget(face, 1, 0);
    names->addWidget(size, 1, 1);
    names->setColumnStretch(0, 1);
    // The empty third row takes the spare height and keeps the two boxes right under their labels.
    names->setRowStretch(2, 1);
    grid->addLayout(names, 0, 0, 2, 2);

    auto* styles = new QGroupBox(Text(ids::DrawTxtStyle), area);
    auto* styleRows = new QVBoxLayout(styles);
    styleRows->addWidget(Add(new QCheckBox(Text(ids::DrawTxtBold), styles), IDC_DRAW_BOLD));
    styleRows->addWidget(Add(new QCheckBox(Text(ids::DrawTxtItalic), styles), IDC_DRAW_ITALIC));
    styleRows->addWidget(
        Add(new QCheckBox(Text(ids::DrawTxtUnderline), styles), IDC_DRAW_UNDERLINE));
    grid->addWidget(styles, 2, 0, 1, 2);
    grid->addWidget(MakeBorderGroup(area), 2, 2);

    auto* sampleBox = new QGroupBox(Text(ids::DrawTxtSample), area);
    auto* sampleRow = new QVBoxLayout(sampleBox);
    auto* sample = Add(new QLabel(Text(ids::DrawTxtSampleText), sampleBox), IDC_DRAW_SAMPLE);
    sample->setAlignment(Qt::AlignCenter);
    sample->setMinimumSize(DuX(80), DuY(30));
    // A label does not paint its own background by default; without this the white set in the
    // palette would not show and the sample would sit on the dialog's colour.
    sample->setAutoFillBackground(true);
    QPalette pal = sample->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    sample->setPalette(pal);
    sampleRow->addWidget(sample);
    grid->addWidget(sampleBox, 0, 2, 2, 1);
    grid->addWidget(Add(new QPushButton(Text(ids::DrawTxtMoreFonts), area), IDC_DRAW_MORE_FONTS), 3,
                    0, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    return area;
}

bool CFontChoiceDialog::OnInitDialog() {
    auto* face = static_cast<QComboBox*>(GetDlgItem(IDC_DRAW_FACE));
    auto* size = static_cast<QComboBox*>(GetDlgItem(IDC_DRAW_SIZE));
    // Silences both boxes until this function returns, so filling them sends no change signals.
    // Connections made further down do not see these changes either, hence the explicit
    // UpdateSample at the end.
    const QSignalBlocker quietFace(face), quietSize(size);
    // The scalable families of the screen, then "System".
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::isPrivateFamily(family))
            face->addItem(family);
    face->addItem("System");
    const QString current = QString::fromStdString(m_strFace);
    // MatchFixedString ignores case, so a stored "arial" selects "Arial" and goes out in the
    // list's spelling after OK.
    int at = face->findText(current, Qt::MatchFixedString);
    if (at < 0 && !current.isEmpty()) {
        // A face this system lacks stays the object's face unless changed.
        face->addItem(current);
        at = face->count() - 1;
    }
    // An empty face is not found and is not added, so the index is -1 and nothing is selected.
    face->setCurrentIndex(at);
    for (const char* s : kFontSizes)
        size->addItem(s);
    // "18" is in the list and is selected as an entry; "17" is not, and is put in the edit part as
    // typed text so that the object's size survives OK.
    const int sizeAt = size->findText(QString::fromStdString(m_strSize));
    if (sizeAt >= 0)
        size->setCurrentIndex(sizeAt);
    else
        size->setEditText(QString::fromStdString(m_strSize));
    CheckDlgButton(IDC_DRAW_BOLD, m_bBold);
    CheckDlgButton(IDC_DRAW_UNDERLINE, m_bUnderline);
    CheckDlgButton(IDC_DRAW_ITALIC, m_bItalic);
    ShowBorder();

    // The lambda holds this, so the dialog object has to outlive its widgets. Each connection uses
    // the sending widget as its context and ends with it.
    auto rebuild = [this] { UpdateSample(); };
    QObject::connect(face, &QComboBox::currentIndexChanged, face, rebuild);
    QObject::connect(size, &QComboBox::currentTextChanged, size, rebuild);
    for (int id : {IDC_DRAW_BOLD, IDC_DRAW_UNDERLINE, IDC_DRAW_ITALIC}) {
        auto* box = static_cast<QCheckBox*>(GetDlgItem(id));
        QObject::connect(box, &QCheckBox::toggled, box, rebuild);
    }
    UpdateSample();
    return true;
}

QFont CFontChoiceDialog::SampleFont() const {
    QWidget* sample = GetDlgItem(IDC_DRAW_SAMPLE);
    // Starts from the surrounding box's font and not from the sample's own, which still carries
    // the last choice. Otherwise clearing the size after 72 would leave the sample at 72 instead
    // of the default.
    QFont font = sample ? sample->parentWidget()->font() : QFont();
    font.setFamily(QString::fromStdString(GetDlgItemText(IDC_DRAW_FACE)));
    bool ok = false;
    const int points = QString::fromStdString(GetDlgItemText(IDC_DRAW_SIZE)).trimmed().toInt(&ok);
    // An empty or non-numeric size leaves the default height.
    const int dpi = sample ? sample->logicalDpiY() : 96;
    // Points become pixels at the screen's resolution: 18 points at 96 dpi is 18 * 96 / 72 = 24
    // pixels. Zero, negative and fractional entries such as "12.5" are treated like an empty size.
    if (ok && points > 0)
        font.setPixelSize(std::max(1, pelvwr::draw::MulDiv(points, dpi, 72)));
    font.setBold(IsDlgButtonChecked(IDC_DRAW_BOLD) != 0);
    font.setItalic(IsDlgButtonChecked(IDC_DRAW_ITALIC) != 0);
    font.setUnderline(IsDlgButtonChecked(IDC_DRAW_UNDERLINE) != 0);
    return font;
}

// Reads the controls and not the members, which keep the opening values until OK.
void CFontChoiceDialog::UpdateSample() {
    if (QWidget* sample = GetDlgItem(IDC_DRAW_SAMPLE))
        sample->setFont(SampleFont());
}

void CFontChoiceDialog::OnMoreFonts() {
    QFont start = SampleFont();
    bool ok = false;
    const int points = QString::fromStdString(GetDlgItemText(IDC_DRAW_SIZE)).toInt(&ok);
    // SampleFont sets its height in pixels, and such a font has no point size. Setting the points
    // here lets the font dialog open on the number shown in the size box.
    if (ok && points > 0)
        start.setPointSize(points);
    CFontDialog fonts(start, GetWidget());
    if (fonts.DoModal() != 1)
        return;
    const QFont chosen = fonts.GetFont();
    auto* face = static_cast<QComboBox*>(GetDlgItem(IDC_DRAW_FACE));
    int at = face->findText(chosen.family(), Qt::MatchFixedString);
    // A family left out of the list when it was filled, for example one that is not scalable, is
    // added so that it can be selected.
    if (at < 0) {
        face->addItem(chosen.family());
        at = face->count() - 1;
    }
    face->setCurrentIndex(at);
    // pointSize is -1 for a font whose height was set in pixels; the size box then keeps its text.
    if (chosen.pointSize() > 0)
        SetDlgItemText(IDC_DRAW_SIZE, std::to_string(chosen.pointSize()));
    CheckDlgButton(IDC_DRAW_BOLD, chosen.bold());
    CheckDlgButton(IDC_DRAW_ITALIC, chosen.italic());
    CheckDlgButton(IDC_DRAW_UNDERLINE, chosen.underline());
    // The changes above can each rebuild the sample from a half-updated set of choices; this last
    // call sees all of them.
    UpdateSample();
}

void CFontChoiceDialog::OnOK() {
    m_strFace = GetDlgItemText(IDC_DRAW_FACE);
    // Only the spaces around the size are removed: " 18 " goes out as "18", while other text goes
    // out as typed and is left to the reader of m_strSize to convert.
    m_strSize = QString::fromStdString(GetDlgItemText(IDC_DRAW_SIZE)).trimmed().toStdString();
    m_bBold = IsDlgButtonChecked(IDC_DRAW_BOLD) != 0;
    m_bUnderline = IsDlgButtonChecked(IDC_DRAW_UNDERLINE) != 0;
    m_bItalic = IsDlgButtonChecked(IDC_DRAW_ITALIC) != 0;
    ReadBorder();
    CDialog::OnOK();
}

// ---- CTextProperties

CTextProperties::CTextProperties(QWidget* parent)
    : CFontChoiceDialog(IDD_TEXT_PROPS, ids::DrawDlgTextProps, parent) {}

void CTextProperties::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(Text(ids::DrawTxtText), dialog);
    auto* edit = Add(MakeTextEdit(dialog, DuX(220), DuY(36)), IDC_DRAW_TEXT);
    edit->setMaximumHeight(DuY(56));  // a few lines; the font choices stay in view
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    layout->addWidget(MakeFontControls(dialog));
    layout->addWidget(MakeButtons(dialog));
}

// Fills only the text; face, size, styles, border and the first sample come from the base call,
// which this dialog cannot do without.
bool CTextProperties::OnInitDialog() {
    static_cast<QPlainTextEdit*>(GetDlgItem(IDC_DRAW_TEXT))->setPlainText(ToEdit(m_strText));
    return CFontChoiceDialog::OnInitDialog();
}

// Text and line count are taken from the same edit contents before the base call reads the font
// choices and closes the dialog.
void CTextProperties::OnOK() {
    auto* edit = static_cast<QPlainTextEdit*>(GetDlgItem(IDC_DRAW_TEXT));
    m_strText = FromEdit(edit->toPlainText());
    m_nLines = edit->document()->blockCount();
    CFontChoiceDialog::OnOK();
}

// ---- CCoverTextProp

CCoverTextProp::CCoverTextProp(QWidget* parent)
    : CFontChoiceDialog(IDD_FIELD_PROPS, ids::DrawDlgFieldProps, parent) {}

void CCoverTextProp::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(MakeFontControls(dialog));
    layout->addWidget(MakeButtons(dialog));
}

// ---- the pen colour row shared by the fill and line dialogs

namespace {

// The swatch label starts out empty, because the colour is not shown until ShowPenColour runs from
// OnInitDialog. A dialog using this row also has to map IDC_DRAW_PEN_COLOUR to a handler.
QWidget* PenColourRow(CDialog& d, QWidget* parent, UINT labelId) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(Text(labelId), row));
    h->addWidget(d.Add(new QLabel(row), IDC_DRAW_PEN_SWATCH));
    h->addWidget(d.Add(new QPushButton(Text(ids::DrawTxtPenColour), row), IDC_DRAW_PEN_COLOUR));
    h->addStretch(1);
    return row;
}

// Does nothing if the dialog has no swatch label. The label is also passed on so that the square
// is made for the scale of the screen it is on.
void ShowPenColour(CDialog& d, COLORREF colour) {
    if (auto* swatch = qobject_cast<QLabel*>(d.GetDlgItem(IDC_DRAW_PEN_SWATCH)))
        swatch->setPixmap(Swatch(swatch, colour, d.DuY(10)));
}

// The colour is a reference to the dialog's member and changes as soon as the colour dialog is
// accepted, before the outer OK. The member is therefore a result only when the outer dialog
// returned OK. Cancelling here leaves both colour and swatch as they were.
void AskPenColour(CDialog& d, COLORREF& colour) {
    CColorDialog colours(colour, d.GetWidget());
    if (colours.DoModal() != 1)
        return;
    colour = colours.GetColor();
    ShowPenColour(d, colour);
}

}  // namespace

// ---- CFillBorderDialog

const CMessageMap* CFillBorderDialog::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CFillBorderDialog>(CDialog::ThisMap())
            .Command(IDC_DRAW_PEN_COLOUR, &CFillBorderDialog::OnPenColour);
    return &map;
}

CFillBorderDialog::CFillBorderDialog(QWidget* parent)
    : CDrawDialog(IDD_FILL_BORDER, ids::DrawDlgFillBorder, parent) {}

void CFillBorderDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* groups = new QHBoxLayout;
    // Fill buttons get their own box as parent, so choosing a fill does not uncheck the border
    // choice beside it.
    auto* fill = new QGroupBox(Text(ids::DrawTxtFill), dialog);
    auto* rows = new QVBoxLayout(fill);
    rows->addWidget(Add(new QRadioButton(Text(ids::DrawTxtFillNone), fill), IDC_FILL_NONE));
    rows->addWidget(Add(new QRadioButton(Text(ids::DrawTxtFillWhite), fill), IDC_FILL_WHITE));
    rows->addWidget(Add(new QRadioButton(Text(ids::DrawTxtFillBlack), fill), IDC_FILL_BLACK));
    groups->addWidget(fill);
    groups->addWidget(MakeBorderGroup(dialog));
    layout->addLayout(groups);
    layout->addWidget(PenColourRow(*this, dialog, ids::DrawTxtBorderColour));
    layout->addWidget(MakeButtons(dialog));
}

bool CFillBorderDialog::OnInitDialog() {
    // Same scheme as the border: fill 2 checks 7076 + 2 = 7078, black, and a value outside 0 to 2
    // leaves all three unchecked.
    if (m_nFill >= 0 && m_nFill <= 2)
        CheckDlgButton(IDC_FILL_NONE + m_nFill, 1);
    ShowBorder();
    ShowPenColour(*this, m_penColour);
    return true;
}

void CFillBorderDialog::OnPenColour() {
    AskPenColour(*this, m_penColour);
}

void CFillBorderDialog::OnOK() {
    // Without a checked button m_nFill stays as it came in. The pen colour is not read here, as
    // AskPenColour has already stored it.
    for (int k = 0; k <= 2; ++k)
        if (IsDlgButtonChecked(IDC_FILL_NONE + k))
            m_nFill = k;
    ReadBorder();
    CDialog::OnOK();
}

// ---- CHighlightColorDialog

CHighlightColorDialog::CHighlightColorDialog(QWidget* parent)
    : CDrawDialog(IDD_HIGHLIGHT_COLOUR, ids::DrawDlgHighlight, parent) {}

void CHighlightColorDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* box = new QGroupBox(Text(ids::DrawTxtColour), dialog);
    auto* grid = new QGridLayout(box);
    int row = 0;
    // The rows come straight from the table, so the numbers registered here are the ones OnOK and
    // the lookup functions use.
    for (const HighlightChoice& h : kHighlights) {
        auto* swatch = new QLabel(box);
        swatch->setPixmap(Swatch(swatch, h.colour, DuY(10)));
        grid->addWidget(swatch, row, 0);
        grid->addWidget(Add(new QRadioButton(Text(h.label), box), h.id), row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    box->setMinimumWidth(DuX(110));
    layout->addWidget(box);
    layout->addWidget(MakeButtons(dialog));
}

bool CHighlightColorDialog::OnInitDialog() {
    CheckDlgButton(HighlightChoiceOfColour(m_colour), 1);
    return true;
}

// A colour outside the table does not survive OK: 0x0000FF opens on IDC_HIGHLIGHT_4, and accepting
// that unchanged stores 0x00FFFF.
void CHighlightColorDialog::OnOK() {
    for (const HighlightChoice& h : kHighlights)
        if (IsDlgButtonChecked(h.id))
            m_colour = h.colour;
    CDialog::OnOK();
}

// ---- CLineWidthDialog

const CMessageMap* CLineWidthDialog::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CLineWidthDialog>(CDialog::ThisMap())
            .Command(IDC_DRAW_PEN_COLOUR, &CLineWidthDialog::OnPenColour);
    return &map;
}

CLineWidthDialog::CLineWidthDialog(QWidget* parent)
    : CDrawDialog(IDD_LINE_WIDTH, ids::DrawDlgLineWidth, parent) {}

void CLineWidthDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(Text(ids::DrawTxtWidth), dialog);
    // Left non-editable, so the width that comes out is one of the list's entries.
    auto* width = Add(new QComboBox(dialog), IDC_DRAW_WIDTH);
    width->setMinimumWidth(DuX(40));
    label->setBuddy(width);
    row->addWidget(label);
    row->addWidget(width);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(PenColourRow(*this, dialog, ids::DrawTxtLineColour));
    layout->addWidget(MakeButtons(dialog));
}

bool CLineWidthDialog::OnInitDialog() {
    for (int w = 1; w <= 10; ++w)
        AddString(IDC_DRAW_WIDTH, std::to_string(w));
    // Entry w sits at index w - 1. Width 3 selects index 2; 0 is clamped to index 0, shown as "1",
    // and 15 to index 9, shown as "10".
    SetCurSel(IDC_DRAW_WIDTH, std::clamp(m_nWidth - 1, 0, 9));
    ShowPenColour(*this, m_penColour);
    return true;
}

void CLineWidthDialog::OnPenColour() {
    AskPenColour(*this, m_penColour);
}

// The choice comes out as text in m_strWidth; m_nWidth keeps the width that was passed in, so
// callers should not read it as the result.
void CLineWidthDialog::OnOK() {
    m_strWidth = GetDlgItemText(IDC_DRAW_WIDTH);
    CDialog::OnOK();
}
