/*
 * Shows and applies the switches of the desktop software and the text recognition settings. The
 * three check boxes go through the model by their bindings; format and language are read from the
 * OCR functions into combo boxes, whose first selections are remembered. ApplyExtras later writes
 * the format and language only if they differ from those, and merges the switches into the
 * SoftwareEnable object. The language also governs the format list, as some languages have no web
 * page output.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "pagelayout.h"
#include "pelelo03.h"
#include "pelx/device/devicepages.h"
#include "pelx/ocr/ocrhandoff.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/utils/modulelaunch.h"
#include "pelx/utils/textmacros.h"

using namespace pelx::sheets;

namespace pelx::device {
namespace {

constexpr const char* kSection = "Software Settings";
// These index the model, so they must follow the order of the bindings in softwareTable.
constexpr size_t kPromptEntry = 0, kStatusEntry = 1, kErrorEntry = 2;
constexpr UINT IDS_FORMAT_RTF = 3073, IDS_FORMAT_TEXT = 3070, IDS_FORMAT_HTML = 3072;

std::vector<Binding> softwareTable() {
    auto sw = [](const char* key, int control, int def) {
        return Binding::iniKey(kSection, key, kTypeInteger, control)
            .withDefault(def)
            .checkValues(1, 0);
    };
    return {sw("PromptEnable", IDC_PROMPT_ENABLE, 1), sw("PopupStatusEnable", IDC_STATUS_POPUPS, 0),
            sw("PopupErrorEnable", IDC_ERROR_POPUPS, 1)};
}

QComboBox* list(CGraphicsPage& page, int id) {
    return qobject_cast<QComboBox*>(page.GetDlgItem(id));
}

// The item carrying `code`, or -1.
int itemOfCode(QComboBox* box, int code) {
    return box ? box->findData(code) : -1;
}

// A missing box and a box without a selection both give -1, so callers need only test for a
// negative code.
int selectedCode(QComboBox* box) {
    if (!box || box->currentIndex() < 0)
        return -1;
    return box->currentData().toInt();
}

}  // namespace

CSoftwarePage::CSoftwarePage() : CGraphicsPage(4316, softwareTable(), 2004) {
    m_strCaption = "Software";
}

void CSoftwarePage::OnCreateControls(QWidget* w) {
    QVBoxLayout* column = pageColumn(*this, w);
    auto* box = new QGroupBox("$ProdFullName$ desktop software", w);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(Add(new QCheckBox("Show the control panel when a document is placed", box),
                         IDC_PROMPT_ENABLE));
    inner->addWidget(Add(new QCheckBox("Show device status messages", box), IDC_STATUS_POPUPS));
    inner->addWidget(Add(new QCheckBox("Show device error messages", box), IDC_ERROR_POPUPS));
    column->addWidget(box);

    auto* ocr = new QGroupBox("Text recognition", w);
    auto* form = new QFormLayout(ocr);
    auto* format = Add(new QComboBox(ocr), IDC_OCR_FORMAT);
    auto* language = Add(new QComboBox(ocr), IDC_OCR_LANGUAGE);
    language->setMaxVisibleItems(12);
    form->addRow(Add(new QLabel("Output format:", ocr), IDC_OCR_FORMAT_LABEL), format);
    form->addRow(Add(new QLabel("Language:", ocr), IDC_OCR_LANGUAGE_LABEL), language);
    column->addWidget(ocr);

    auto* utility = Add(new QPushButton("Software utility...", w), IDC_SOFTWARE_UTILITY);
    QObject::connect(utility, &QPushButton::clicked, utility,
                     [] { RunModule("SPUTIL", "", SW_SHOW); });
    column->addWidget(utility, 0, Qt::AlignLeft);
    column->addStretch(1);
    // The activated signal comes only from a user's choice, so selecting the language in
    // OnInitDialog does not run onLanguageChosen; the format list is built to fit there.
    QObject::connect(language, &QComboBox::activated, language, [this] { onLanguageChosen(); });
}

bool CSoftwarePage::OnInitDialog() {
    const bool ok = CGraphicsPage::OnInitDialog();
    // The texts name the product by its macros.
    if (QWidget* page = GetWidget())
        ExpandWindowMacros(page, pelx::sheets::resourceModule());
    const DWORD client = GetDeviceClient();
    ocr_ = pelx::ocr::isOcrAvailable() != 0;
    // These values stand when OCR is not available. The format list has no item for kWpOther, so
    // it then shows plain text.
    readFormat_ = kWpOther;
    readLanguage_ = -1;
    if (ocr_) {
        readFormat_ = pelx::ocr::getOcrWordProcessor(client);
        // The language code arrives as text, so "12" is turned into 12. A result of 0 or less
        // leaves readLanguage_ at -1.
        char buffer[10] = {};
        if (pelx::ocr::getOcrLanguage(client, buffer, sizeof buffer) > 0)
            readLanguage_ = std::atoi(buffer);
    }
    QComboBox* format = list(*this, IDC_OCR_FORMAT);
    format->clear();
    format->addItem(text(IDS_FORMAT_RTF, "Rich text"), kWpRtf);
    format->addItem(text(IDS_FORMAT_TEXT, "Plain text"), kWpText);
    if (!languageWithoutHtml(readLanguage_))
        format->addItem(text(IDS_FORMAT_HTML, "Web page"), kWpHtml);
    // An output format this page does not offer shows as plain text.
    const int shown = itemOfCode(format, readFormat_);
    format->setCurrentIndex(shown >= 0 ? shown : itemOfCode(format, kWpText));

    QComboBox* language = list(*this, IDC_OCR_LANGUAGE);
    language->clear();
    for (const OcrLanguage& l : ocrLanguages())
        language->addItem(text(l.stringId, "?"), l.code);
    language->setCurrentIndex(itemOfCode(language, readLanguage_));
    // The codes are taken from the boxes, not from what was read. If the device has a format that
    // is not offered, the box shows plain text and that becomes the starting value, so leaving the
    // box alone does not overwrite the device's format.
    initialFormat_ = selectedCode(format);
    initialLanguage_ = selectedCode(language);
    for (int id : {IDC_OCR_FORMAT_LABEL, IDC_OCR_FORMAT, IDC_OCR_LANGUAGE_LABEL, IDC_OCR_LANGUAGE})
        EnableDlgItem(id, ocr_);
    return ok;
}

// Languages without HTML output lose that format; others get it back.
void CSoftwarePage::onLanguageChosen() {
    QComboBox* format = list(*this, IDC_OCR_FORMAT);
    const int html = itemOfCode(format, kWpHtml);
    if (languageWithoutHtml(selectedCode(list(*this, IDC_OCR_LANGUAGE)))) {
        if (html >= 0) {
            // The selection is noted before the removal, because removing the current item moves
            // the selection. If the web page was selected, plain text takes its place; a selected
            // rich text stays. When html is already -1 there is nothing to remove.
            const bool wasSelected = format->currentIndex() == html;
            format->removeItem(html);
            if (wasSelected)
                format->setCurrentIndex(itemOfCode(format, kWpText));
        }
    } else if (html < 0) {
        format->addItem(text(IDS_FORMAT_HTML, "Web page"), kWpHtml);
    }
}

int CSoftwarePage::ChosenFormat() const {
    // The cast is needed because list takes a page that is not const; the box is only read.
    return selectedCode(list(const_cast<CSoftwarePage&>(*this), IDC_OCR_FORMAT));
}

int CSoftwarePage::ChosenLanguage() const {
    return selectedCode(list(const_cast<CSoftwarePage&>(*this), IDC_OCR_LANGUAGE));
}

void CSoftwarePage::ApplyExtras(DWORD deviceId) {
    // Before initialisation the lists and their starting codes are not filled, so there is nothing
    // to compare.
    if (!IsInitialised())
        return;
    const auto on = [this](size_t i) { return Model().value(i).number != 0; };
    // The object is registered just for this update and released whether or not a value is
    // written. The old bits are read first, since softwareEnableBits works from them and the three
    // switches; if the read fails, nothing is written.
    if (HOBJECT enable = ObjRegisterObject("SoftwareEnable", deviceId)) {
        WORD type = 0;
        LONG old = 0;
        if (ObjGetValue(enable, &type, &old, sizeof old) > 0) {
            const LONG now =
                softwareEnableBits(old, on(kPromptEntry), on(kStatusEntry), on(kErrorEntry));
            if (now != old)
                ObjSetValueInt(enable, now, 0);
        }
        ObjUnregisterObject(enable);
    }
    const DWORD client = GetDeviceClient();
    const int format = ChosenFormat();
    // A format is written only if OCR was available at opening, something is selected and it
    // differs from the start. The language needs no test of ocr_.
    if (ocr_ && format != initialFormat_ && format >= 0 && format != kWpOther)
        pelx::ocr::setOcrWordProcessor(client, format);
    const int language = ChosenLanguage();
    if (language >= 0 && language != initialLanguage_)
        pelx::ocr::setOcrLanguage(client, language);
}

}  // namespace pelx::device
