/*
 * Converts between OLE day numbers and Qt dates through the part-wise functions of OleDate.h. A
 * day number that cannot be decoded comes back as an invalid Qt value, an invalid Qt date as 0.
 */
#include "vqDateUtils.h"

#include "OleDate.h"

#include <cmath>

qint64 Trunc(double dateTime)
{
    // std::trunc cuts towards zero, so -1.25 gives -1 where a floor would give -2.
    return static_cast<qint64>(std::trunc(dateTime));
}

QString vqDateToStr(double date)
{
    const QDate day = OleDateToQDate(date);
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QDate OleDateToQDate(double date)
{
    const std::optional<DateTimeParts> parts = DecodeOleDate(date);
    return parts ? QDate(parts->year, parts->month, parts->day) : QDate();
}

QDateTime OleDateToQDateTime(double dateTime)
{
    const std::optional<DateTimeParts> parts = DecodeOleDate(dateTime);
    if (!parts)
        return {};
    return QDateTime(QDate(parts->year, parts->month, parts->day),
                     QTime(parts->hour, parts->minute, parts->second, parts->millisecond));
}

double QDateToOleDate(const QDate& date)
{
    // 0 is also the day number of 1899-12-30, so a caller that must tell the two apart checks the
    // date first.
    if (!date.isValid())
        return 0;
    return static_cast<double>(DaysFromOleEpoch(date.year(), date.month(), date.day()));
}

double QDateTimeToOleDate(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const QTime time = dateTime.time();
    const std::optional<double> encoded = EncodeOleDate({dateTime.date().year(), dateTime.date().month(),
                                                         dateTime.date().day(), time.hour(), time.minute(),
                                                         time.second(), time.msec()});
    return encoded.value_or(0);
}
