#pragma once
// Dates as the host sends and reads them: OLE Automation day numbers (day 0 is 1899-12-30,
// the fraction is the time of day), and the "yyyy-MM-dd" text of the host's vqDateToStr;
// the conversions are the data layer's, within the day range the server accepts.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver::OleDate {

// The range of whole day numbers the server accepts: 1899-12-31 to 9999-12-31.
constexpr int64_t FirstDay = 1;
constexpr int64_t LastDay = 2958465;

// The calendar date of a whole day number (invalid outside the accepted range).
QDate ToDate(int64_t day);
int64_t FromDate(const QDate& date);
// Local date and time as a day number with its fraction.
double FromDateTime(const QDateTime& dateTime);
QDateTime ToDateTime(double dayNumber);
double Now();
// "yyyy-MM-dd", the form in which the switch date in force is kept.
QString DayText(int64_t day);
// A day number from "yyyy-MM-dd" or "yyyy-MM-ddTHH:mm[:ss]" text; nullopt when it is none,
// or when it lies outside the days the server accepts (before 1899-12-31, after 9999-12-31).
std::optional<double> Parse(const QString& text);

} // namespace vqserver::OleDate
