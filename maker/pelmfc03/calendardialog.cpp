/*
 * Builds a dialog with a calendar and OK and Cancel buttons, and carries the chosen date in date_.
 * The date goes into the calendar on initialisation and is read back only in OnOK, so cancelling
 * leaves the initial date.
 */
#include "pelmfc03/calendardialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

CCalendarDialog::CCalendarDialog(QDate initial, QWidget* parent)
    : CVantleDialog(0, parent), date_(initial) {}

void CCalendarDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* cal = Add(new QCalendarWidget(dialog), IDC_CALENDAR);
    cal->setGridVisible(true);
    layout->addWidget(cal);
    auto* buttons = new QDialogButtonBox(dialog);
    Add(buttons->addButton(QDialogButtonBox::Ok), 1);
    Add(buttons->addButton(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
    // Activating a day in the calendar accepts the dialog just as OK does.
    QObject::connect(cal, &QCalendarWidget::activated, cal, [this] { OnOK(); });
}

QCalendarWidget* CCalendarDialog::GetCalendar() const {
    return static_cast<QCalendarWidget*>(GetDlgItem(IDC_CALENDAR));
}

bool CCalendarDialog::OnInitDialog() {
    // The range is set first, so the selection is made against the final minimum.
    if (minimum_.isValid())
        GetCalendar()->setMinimumDate(minimum_);
    GetCalendar()->setSelectedDate(date_);
    return true;
}

void CCalendarDialog::OnOK() {
    date_ = GetCalendar()->selectedDate();
    CVantleDialog::OnOK();
}
