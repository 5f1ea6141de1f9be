#pragma once
// Dates of the host library. Date-times are OLE Automation day numbers (day 0 is
// 1899-12-30, the fraction is the time of day).
#include "HostLibExport.h"
// OleDateToQDate, OleDateToQDateTime, QDateToOleDate and QDateTimeToOleDate: the conversions
// between day numbers and Qt's dates.
#include "OleDate.h"

#include <QString>

// The whole-day part of a date-time (the fraction cut off towards zero).
VQ_HOSTLIB_EXPORT qint64 Trunc(double dateTime);

// The one text form of dates the host and its server share: "yyyy-MM-dd" ("2019-12-01"),
// the time of day dropped. The server keeps date parameters (such as the switch date in
// force) in this form, so the text can be compared with them character for character.
// Empty for a day number outside the years 100 to 9999.
VQ_HOSTLIB_EXPORT QString vqDateToStr(double date);
