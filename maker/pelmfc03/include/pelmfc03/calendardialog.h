#pragma once
// A dialog to pick a date (the fax pages' send-later date).

#include <QDate>

#include "pelmfc03/vantledialog.h"

class QCalendarWidget;

constexpr int IDC_CALENDAR = 1100;

class CCalendarDialog : public CVantleDialog {
public:
    explicit CCalendarDialog(QDate initial = QDate::currentDate(), QWidget* parent = nullptr);
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
    // Dates before this one cannot be picked (none by default).
    void SetMinimumDate(QDate d) { minimum_ = d; }
    QDate GetDate() const { return date_; }
    QCalendarWidget* GetCalendar() const;

private:
    QDate date_;
    QDate minimum_;
};
