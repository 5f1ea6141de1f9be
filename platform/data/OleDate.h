// OLE Automation dates: day numbers (day 0 = 1899-12-30, fraction = time of day) and calendar parts.
#pragma once

#include "DataExport.h"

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
