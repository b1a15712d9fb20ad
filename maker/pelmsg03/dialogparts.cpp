/*
 * Supplies the shared pieces of the message dialogs: the body with icon, texts and code line, and
 * the buttons. buildBody creates the layouts and hands back the text column and button row, which
 * the caller goes on filling through addButton. Widgets belong to the dialog through Qt's parent
 * links, so callers delete none of them. The dialog must not have a layout yet when buildBody
 * runs.
 */
#include "dialogparts.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

namespace pelx::msg {

QString qtext(const std::string& s) {
    // The length is passed along, so a null byte inside the text does not cut it short.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

namespace {

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Message texts may contain file names or angle brackets; plain text keeps Qt from reading
    // them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(280);
    // The upper limit makes long texts wrap instead of widening the box.
    label->setMaximumWidth(520);
    return label;
}

QStyle::StandardPixmap pixmapOf(Icon icon) {
    switch (icon) {
        case Icon::Question:
            return QStyle::SP_MessageBoxQuestion;
        case Icon::Warning:
            return QStyle::SP_MessageBoxWarning;
        case Icon::Error:
            return QStyle::SP_MessageBoxCritical;
        // None also lands here, but buildBody asks for no pixmap in that case.
        default:
            return QStyle::SP_MessageBoxInformation;
    }
}

}  // namespace

DialogBody buildBody(QDialog* dialog, Icon icon, const Text& text, const std::vector<Text>& extras,
                     DWORD code) {
    DialogBody body;
    auto* outer = new QVBoxLayout(dialog);
    // The dialog keeps to the size its contents ask for and cannot be resized by the user.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    outer->addLayout(top);
    if (icon != Icon::None) {
        auto* iconLabel = new QLabel(dialog);
        iconLabel->setObjectName("icon");
        const int size =
            dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog);
        iconLabel->setPixmap(
            dialog->style()->standardIcon(pixmapOf(icon), nullptr, dialog).pixmap(size, size));
        iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        top->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    body.textColumn = new QVBoxLayout;
    body.textColumn->setSpacing(8);
    // The stretch of 1 gives spare width to the texts, while the icon keeps its own.
    top->addLayout(body.textColumn, 1);
    body.text = wrappedLabel(qtext(text.text), dialog);
    body.text->setObjectName("text");
    body.textColumn->addWidget(body.text);
    for (const Text& extra : extras) {
        auto* label = wrappedLabel(qtext(extra.text), dialog);
        label->setObjectName("extra");
        body.textColumn->addWidget(label);
    }
    if (code) {
        // Eight digits with leading zeros, so 0x12 reads 0x00000012. A code of zero shows no line
        // at all.
        auto* codeLabel = new QLabel(QString::asprintf("Message code 0x%08X", code), dialog);
        codeLabel->setObjectName("code");
        QFont small = codeLabel->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        codeLabel->setFont(small);
        QPalette pal = codeLabel->palette();
        // Quieter than the message, still readable: between text and background.
        const QColor fg = pal.color(QPalette::WindowText), bg = pal.color(QPalette::Window);
        // Three parts text colour to two parts background: black on white gives (0 * 3 + 255 * 2)
        // / 5 = 102, a dark grey. Mixing the palette's own colours works for dark themes too.
        pal.setColor(QPalette::WindowText, QColor((fg.red() * 3 + bg.red() * 2) / 5,
                                                  (fg.green() * 3 + bg.green() * 2) / 5,
                                                  (fg.blue() * 3 + bg.blue() * 2) / 5));
        codeLabel->setPalette(pal);
        codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body.textColumn->addWidget(codeLabel);
    }
    body.textColumn->addStretch(1);
    body.buttonRow = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right.
    body.buttonRow->addStretch(1);
    outer->addSpacing(8);
    outer->addLayout(body.buttonRow);
    return body;
}

QPushButton* addButton(QHBoxLayout* row, const QString& label, int answer) {
    auto* button = new QPushButton(label);
    // Name and property both carry the answer number, so a button can be found without its label;
    // Cancel, number 2, is "answer2".
    button->setObjectName(QStringLiteral("answer%1").arg(answer));
    button->setProperty("answer", answer);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the default would then
    // move with the focus. Turned off, it stays with the button the caller chose.
    button->setAutoDefault(false);
    button->setMinimumWidth(88);
    // The button is made without a parent; the row's layout gives it to the dialog.
    row->addWidget(button);
    return button;
}

QWidget* ownerWidget(HWND owner) {
    (void)owner;
    return QApplication::activeWindow();
}

}  // namespace pelx::msg
