/*
 * Paces one series of tries against a shared deadline: successive calls sleep 0, 50, 100, 200,
 * then 250 ms, each cut to the time left.
 */
#include "PgReconnectWait.h"

#include <QThread>

#include <algorithm>

namespace vqserver {

bool PgReconnectWait::Next()
{
    if (FDeadline.hasExpired())
        return false;
    ++FTries;
    if (FTries > 1)
        FDelayMs = FDelayMs == 0 ? FirstDelayMs : std::min(FDelayMs * 2, LongestDelayMs);
    const qint64 sleep = std::min<qint64>(FDelayMs, FDeadline.remainingTime());
    if (sleep > 0)
        QThread::msleep(static_cast<unsigned long>(sleep));
    return true;
}

} // namespace vqserver
