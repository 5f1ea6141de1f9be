/*
 * Cuts day numbers to whole days and formats them through OleDayText.
 */
#include "vqDateUtils.h"

#include "OleDate.h"

#include <cmath>

qint64 Trunc(double dateTime)
{
    return static_cast<qint64>(std::trunc(dateTime));
}

QString vqDateToStr(double date)
{
    return OleDayText(date);
}
