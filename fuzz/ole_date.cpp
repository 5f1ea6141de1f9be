// Fuzz target: the server's reading of date texts (vqserver set-date). Any text either gives
// no date, or a day number within the days the server accepts whose date, written as the
// host's "yyyy-MM-dd", reads back as that day.
#include "FuzzSupport.h"

#include "ServerDates.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vqserver;
    const QString text = fuzz::Utf8Text(data, size);
    const std::optional<double> date = OleDate::Parse(text);
    if (!date)
        return 0;
    FUZZ_CHECK(std::isfinite(*date), "a date is a finite day number");
    FUZZ_CHECK(*date >= OleDate::FirstDay && *date < OleDate::LastDay + 1, "a date lies within the days the server accepts");
    const int64_t day = static_cast<int64_t>(std::floor(*date));
    const QString dayText = OleDate::DayText(day);
    FUZZ_CHECK(!dayText.isEmpty(), "the day has a text");
    FUZZ_CHECK(OleDate::Parse(dayText) == static_cast<double>(day), "the day's text reads back as the day");
    return 0;
}
