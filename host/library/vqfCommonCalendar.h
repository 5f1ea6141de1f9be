#pragma once
// Date pickers of the host library: a date edit with a drop-down calendar whose date is an
// OLE Automation day number.
#include "HostLibExport.h"

#include <QDateEdit>

// A date edit with a calendar popup, shown as "yyyy-MM-dd"; its date is a whole day number.
class VQ_HOSTLIB_EXPORT TvqfCommonCalendar : public QDateEdit {
    Q_OBJECT
public:
    explicit TvqfCommonCalendar(QWidget* parent = nullptr);

    // The chosen date as a whole day number (day 0 is 1899-12-30).
    double GetDate() const;
    // Chooses the day of DATE (its time of day is dropped); a day number outside the years
    // 100 to 9999 changes nothing.
    void SetDate(double date);
};

// The date picker of forms (the switch date of the workspace).
class VQ_HOSTLIB_EXPORT TvqfDateTimePicker : public TvqfCommonCalendar {
    Q_OBJECT
public:
    explicit TvqfDateTimePicker(QWidget* parent = nullptr);
};
