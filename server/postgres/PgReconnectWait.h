#pragma once
// How long and how often a connection to PostgreSQL is tried again after it broke or landed
// on a standby: at once, then after 50 ms, doubling up to 250 ms between tries, for at most
// `BoundMs` in all. A failover manager takes a few seconds to promote a standby; a step
// that waits through it goes on at the new primary instead of failing.
#include <QDeadlineTimer>

namespace vqserver {

class PgReconnectWait {
public:
    // Well inside the host's call deadline (30 s), with room for a wait for a free connection.
    static constexpr int BoundMs = 15000;
    static constexpr int FirstDelayMs = 50;
    static constexpr int LongestDelayMs = 250;

    explicit PgReconnectWait(int boundMs = BoundMs) : FBoundMs(boundMs), FDeadline(boundMs) {}

    // Sleeps before the next try; false (without sleeping) once the bound is spent.
    bool Next();
    // Milliseconds since the first try.
    qint64 ElapsedMs() const { return FBoundMs - FDeadline.remainingTime(); }

private:
    qint64 FBoundMs;
    QDeadlineTimer FDeadline;
    int FTries = 0;
    int FDelayMs = 0;
};

} // namespace vqserver
