#pragma once
// Sixteen desks stepping through the switch at once, each on an account set of its own,
// through two vqserverd instances, every answer kept with the moment it came; and what the
// failover tests check of them against the database afterwards.
#include "DaemonProcess.h"
#include "SwitchStepLoop.h"

#include "AuditTrail.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace failovertest {

// A call of a desk, its answer and when it came (milliseconds on the desks' clock).
struct DeskCall : vqtest::StepCall {
    qint64 atMs = 0;
};

class FailoverDesks {
public:
    static constexpr int Desks = 16;
    static constexpr int FirstAccountSet = 301;
    // A bound for a desk's next success far beyond a failover on two busy cores: only a
    // cluster or an instance gone wrong reaches it.
    static constexpr int WaitBoundMs = 180000;

    // Starts the desks, half of them at each instance first; they log in and step until
    // Stop().
    FailoverDesks(const vqtest::TlsFiles& tls, const QStringList& targets);
    ~FailoverDesks();
    FailoverDesks(const FailoverDesks&) = delete;
    FailoverDesks& operator=(const FailoverDesks&) = delete;

    // Milliseconds on the desks' clock.
    qint64 NowMs() const { return FClock.elapsed(); }
    // Waits until every desk has had `count` more successful answers than when called;
    // false at the bound.
    bool WaitForSuccesses(int count) const;
    void Stop();

    // After Stop(): the desk's calls in order.
    const std::vector<DeskCall>& Calls(int desk) const { return FCalls[static_cast<size_t>(desk)]; }
    static int AccountSet(int desk) { return FirstAccountSet + desk; }
    // After Stop(): the longest time between `fromMs` and `toMs` in which no desk had a
    // success (a step the failing primary still finished counts: its commit reached the
    // standby).
    qint64 LongestTimeWithoutSuccess(qint64 fromMs, qint64 toMs) const;

private:
    void Run(int desk, const vqtest::TlsFiles& tls, const QStringList& targets);

    QElapsedTimer FClock;
    std::atomic<bool> FStop{false};
    std::vector<std::atomic<int>> FSuccesses;
    std::vector<std::vector<DeskCall>> FCalls;
    std::vector<std::thread> FThreads;
};

// The desk's calls against the audit trail's rows of its account set, in order: a call
// answered for sure (success or a business refusal) has its row with that method and code; a
// call whose outcome is unknown (-12) may have one; no row is left over. Empty when they
// agree, else where they part.
QString TrailMismatch(const std::vector<DeskCall>& calls, const QList<vqserver::AuditRow>& rows);

// The answers a desk may get during a failover: success, a refusal because the state had
// moved on, and -12 only for a step whose commit was on its way (its message says the
// outcome is unknown). Empty when every answer is one of them, else the first that is not.
QString UnexpectedAnswer(const std::vector<DeskCall>& calls);

// How many answers were -12.
int OutcomeUnknownCount(const std::vector<DeskCall>& calls);

} // namespace failovertest
