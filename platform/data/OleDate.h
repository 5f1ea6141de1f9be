// OLE Automation dates: day numbers (day 0 = 1899-12-30, fraction = time of day) and calendar parts.
#pragma once

#include "DataExport.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The calendar parts of a date-time.
struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The day number of `parts`; nullopt when a part is out of range (years 100..9999).
VQ_DATA_EXPORT std::optional<double> EncodeOleDate(const DateTimeParts& parts);
// The parts of `dayNumber`, rounded to the millisecond; nullopt outside years 100..9999.
VQ_DATA_EXPORT std::optional<DateTimeParts> DecodeOleDate(double dayNumber);
// True when DecodeOleDate gives parts for `dayNumber`; cheaper than decoding.
VQ_DATA_EXPORT bool IsOleDateInRange(double dayNumber);
// Days from 1899-12-30 to the given civil date (negative before it).
VQ_DATA_EXPORT int64_t DaysFromOleEpoch(int year, int month, int day);

// Conversions between day numbers and Qt's dates; an invalid QDate/QDateTime for a day
// number outside the years 100 to 9999, and 0 for an invalid date.
VQ_DATA_EXPORT QDate OleDateToQDate(double date);
VQ_DATA_EXPORT QDateTime OleDateToQDateTime(double dateTime);
VQ_DATA_EXPORT double QDateToOleDate(const QDate& date);
VQ_DATA_EXPORT double QDateTimeToOleDate(const QDateTime& dateTime);
// "yyyy-MM-dd" ("2019-12-01"), the time of day dropped; empty outside the years 100 to 9999.
VQ_DATA_EXPORT QString OleDayText(double date);
