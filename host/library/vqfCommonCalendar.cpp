/*
 * Puts day numbers in front of QDateEdit, converting through vqDateUtils.
 */
#include "vqfCommonCalendar.h"

#include "vqDateUtils.h"

#include <cmath>

TvqfCommonCalendar::TvqfCommonCalendar(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    setDate(QDate::currentDate());
}

double TvqfCommonCalendar::GetDate() const
{
    return QDateToOleDate(date());
}

void TvqfCommonCalendar::SetDate(double date)
{
    // Cut to the whole day before decoding, so 43800.75 chooses 2019-12-01; an invalid day leaves
    // the current date standing.
    const QDate day = OleDateToQDate(std::trunc(date));
    if (day.isValid())
        setDate(day);
}

TvqfDateTimePicker::TvqfDateTimePicker(QWidget* parent) : TvqfCommonCalendar(parent) {}
