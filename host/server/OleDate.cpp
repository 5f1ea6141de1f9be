/*
 * Converts between Qt dates and day numbers counted from 1899-12-30, with the time of day as the
 * fraction.
 */
#include "OleDate.h"

#include <cmath>

namespace vqserver::OleDate {

QDate Epoch()
{
    return QDate(1899, 12, 30);
}

// A day outside FirstDay to LastDay gives an invalid date, for which DayText answers an empty
// text.
QDate ToDate(int64_t day)
{
    if (day < FirstDay || day > LastDay)
        return QDate();
    return Epoch().addDays(day);
}

int64_t FromDate(const QDate& date)
{
    return Epoch().daysTo(date);
}

double FromDateTime(const QDateTime& dateTime)
{
    const QTime time = dateTime.time();
    return static_cast<double>(FromDate(dateTime.date())) + time.msecsSinceStartOfDay() / 86400000.0;
}

// Rounding down keeps the fraction positive before day 0 as well: -1.25 is day -2 at 18:00,
// matching FromDateTime.
QDateTime ToDateTime(double dayNumber)
{
    const double whole = std::floor(dayNumber);
    const auto msecs = static_cast<int>(std::lround((dayNumber - whole) * 86400000.0));
    return QDateTime(Epoch().addDays(static_cast<int64_t>(whole)), QTime(0, 0)).addMSecs(msecs);
}

double Now()
{
    return FromDateTime(QDateTime::currentDateTime());
}

QString DayText(int64_t day)
{
    return ToDate(day).toString(QStringLiteral("yyyy-MM-dd"));
}

// "2024-01-01" gives 45292 and "2024-01-01T18:00:00" gives 45292.75; a text that cannot be read
// gives nullopt.
std::optional<double> Parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    // QDate reads only the date part of a date-time text, so the length decides.
    if (trimmed.size() == 10) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        return date.isValid() ? std::optional<double>(static_cast<double>(FromDate(date))) : std::nullopt;
    }
    const QDateTime dateTime = QDateTime::fromString(trimmed, Qt::ISODate);
    if (dateTime.isValid())
        return FromDateTime(dateTime);
    return std::nullopt;
}

} // namespace vqserver::OleDate
