/*
 * Converts between calendar dates with a time of day and OLE day numbers, doubles that count days
 * from 1899-12-30 and carry the time as the fraction. EncodeOleDate and DecodeOleDate do the
 * checked conversion for years 100 to 9999 on top of two integer calendar routines. The Qt helpers
 * build on these and turn failure into an invalid date, 0 or an empty text.
 */
#include "OleDate.h"

#include <cmath>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, so January and February count to the year before and a leap day
    // falls last. For 1899-12-30: era 4, yoe 299, doy 304, doe 109511, result -25569.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes DaysFromCivil: finds the year within the 400-year era, the day within the March-based
// year, then the month, where mp 0 is March and mp 10 is January of the next calendar year.
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// Must stand before the two limits, which subtract it and are initialised in this order.
const int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);
const double kFirstDay = static_cast<double>(DaysFromCivil(100, 1, 1) - kOleEpoch);
const double kLastDay = static_cast<double>(DaysFromCivil(9999, 12, 31) - kOleEpoch);
constexpr int64_t kMsPerDay = 86400000;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

int64_t DaysFromOleEpoch(int year, int month, int day)
{
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpoch;
}

std::optional<double> EncodeOleDate(const DateTimeParts& p)
{
    // The month is checked first because DaysInMonth uses it as an array index.
    if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12) return std::nullopt;
    if (p.day < 1 || p.day > DaysInMonth(p.year, p.month)) return std::nullopt;
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59)
        return std::nullopt;
    if (p.millisecond < 0 || p.millisecond > 999) return std::nullopt;
    const double days = static_cast<double>(DaysFromOleEpoch(p.year, p.month, p.day));
    const int64_t ms = ((p.hour * 60 + p.minute) * 60 + p.second) * 1000LL + p.millisecond;
    // 6:00 on 1899-12-29 has days -1 and time 0.25 and becomes -1.25, not -0.75.
    const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    // Before the epoch the whole part counts days backwards but the fraction still runs forwards.
    return days >= 0 ? days + time : days - time;
}

std::optional<DateTimeParts> DecodeOleDate(double dayNumber)
{
    // Turns down NaN and infinities and bounds the cast below; the exact year limits are tested
    // after the conversion.
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3.0e6) return std::nullopt;
    // Within the range checked above the conversions are exact: truncation toward zero, and
    // rounding half up of a non-negative count (as llround, without the library call).
    int64_t days = static_cast<int64_t>(dayNumber);
    // The sign belongs to the day alone: -1.25 is day -1 and 0.25, again 6:00 on 1899-12-29.
    const double fraction = std::fabs(dayNumber - static_cast<double>(days));
    const double exactMs = fraction * static_cast<double>(kMsPerDay);
    int64_t ms = static_cast<int64_t>(exactMs);
    if (exactMs - static_cast<double>(ms) >= 0.5) ++ms;
    // A time that rounds up to 24:00 becomes midnight of the next day: 1.999999999 gives 86400000
    // ms, hence day 2. This carry can leave year 9999, so the year test must follow it.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++days;
    }
    DateTimeParts parts;
    CivilFromDays(days + kOleEpoch, parts.year, parts.month, parts.day);
    if (parts.year < 100 || parts.year > 9999) return std::nullopt;
    parts.millisecond = static_cast<int>(ms % 1000);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.minute = static_cast<int>(ms / 60000 % 60);
    parts.hour = static_cast<int>(ms / 3600000);
    return parts;
}

bool IsOleDateInRange(double dayNumber)
{
    // Inside these bounds neither the truncation of the day nor the rounding of the time can
    // carry a value over an edge of the range; only values near the edges need decoding.
    if (dayNumber > kFirstDay - 1 && dayNumber < kLastDay + 0.999) return true;
    // NaN fails both comparisons above and is turned down here.
    return DecodeOleDate(dayNumber).has_value();
}

// The time is dropped after rounding, so a value less than half a millisecond before midnight
// gives the next day.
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

// The 0 for an invalid date is also the number of 1899-12-30; a caller that must tell them apart
// checks the date first.
double QDateToOleDate(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return static_cast<double>(DaysFromOleEpoch(date.year(), date.month(), date.day()));
}

// Takes date and clock time as dateTime shows them, with no zone conversion. A year outside 100 to
// 9999 gives 0 as well.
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

QString OleDayText(double date)
{
    const QDate day = OleDateToQDate(date);
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}
