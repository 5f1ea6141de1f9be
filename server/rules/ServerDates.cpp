#include "ServerDates.h"

#include "OleDate.h"

namespace vqserver::OleDate {

QDate ToDate(int64_t day)
{
    if (day < FirstDay || day > LastDay)
        return QDate();
    return OleDateToQDate(static_cast<double>(day));
}

int64_t FromDate(const QDate& date)
{
    return static_cast<int64_t>(QDateToOleDate(date));
}

double FromDateTime(const QDateTime& dateTime)
{
    return QDateTimeToOleDate(dateTime);
}

QDateTime ToDateTime(double dayNumber)
{
    return OleDateToQDateTime(dayNumber);
}

double Now()
{
    return FromDateTime(QDateTime::currentDateTime());
}

// The host's own text form, so that the switch date in force compares equal to what the
// module makes of the chosen date.
QString DayText(int64_t day)
{
    return day < FirstDay || day > LastDay ? QString() : OleDayText(static_cast<double>(day));
}

namespace {

// A day number read from a text, when it lies within the days the server accepts.
std::optional<double> WithinAcceptedDays(double dayNumber)
{
    if (!(dayNumber >= static_cast<double>(FirstDay) && dayNumber < static_cast<double>(LastDay + 1)))
        return std::nullopt;
    return dayNumber;
}

} // namespace

std::optional<double> Parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    // QDate reads only the date part of a date-time text, so the length decides.
    if (trimmed.size() == 10) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        return date.isValid() ? WithinAcceptedDays(static_cast<double>(FromDate(date))) : std::nullopt;
    }
    const QDateTime dateTime = QDateTime::fromString(trimmed, Qt::ISODate);
    if (dateTime.isValid())
        return WithinAcceptedDays(FromDateTime(dateTime));
    return std::nullopt;
}

} // namespace vqserver::OleDate
