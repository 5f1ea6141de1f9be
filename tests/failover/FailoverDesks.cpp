/*
 * Puts load on the server from one thread per desk and keeps each answer with its time, then
 * judges those records against the audit trail. Each thread writes only its own entry of FCalls,
 * without a lock, so the calls may be read only after Stop has joined the threads. The atomic
 * counters in FSuccesses are what WaitForSuccesses can watch while the desks run. The free
 * functions at the end work on finished records and answer an empty string when all is well.
 */
#include "FailoverDesks.h"

#include "DemoDatabase.h"
#include "ReplyCodes.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace failovertest {

namespace {

// What the server says of a step lost while its commit was on its way.
const QString OutcomeUnknownText = QStringLiteral("无法确定本次操作是否已生效");

bool Succeeded(const DeskCall& call)
{
    return call.code >= 0;
}

} // namespace

// Both vectors get their full size before the first thread starts and are not resized later, so
// the references the threads take stay valid. The clock must run first as well, since the threads
// read it.
FailoverDesks::FailoverDesks(const vqtest::TlsFiles& tls, const QStringList& targets)
    : FSuccesses(Desks), FCalls(Desks)
{
    FClock.start();
    for (int desk = 0; desk < Desks; ++desk) {
        QStringList mine = targets;
        // With targets A and B, desk 0 gets A, B and desk 1 gets B, A, and so on in turn. The list
        // must not be empty, or the modulo divides by zero.
        std::rotate(mine.begin(), mine.begin() + desk % mine.size(), mine.end());
        FThreads.emplace_back([this, desk, tls, mine] { Run(desk, tls, mine); });
    }
}

FailoverDesks::~FailoverDesks()
{
    // The threads use this object's members, and destroying a std::thread that is still joinable
    // would terminate the process.
    Stop();
}

void FailoverDesks::Run(int desk, const vqtest::TlsFiles& tls, const QStringList& targets)
{
    QString error;
    const auto connection = vqtest::LogInAs(vqserver::Demo::AdminUser, tls, targets, &error);
    std::vector<DeskCall>& calls = FCalls[static_cast<size_t>(desk)];
    // A failed login is kept as a call, so its reason shows up in the desk's record. The desk's
    // counter then never rises, and WaitForSuccesses runs to its bound.
    if (!connection) {
        DeskCall login;
        login.method = QStringLiteral("login");
        login.code = vqserver::ReplyCode::ServerFault;
        login.message = error;
        calls.push_back(login);
        return;
    }
    vqtest::RunSwitchSteps(*connection, AccountSet(desk), [&](const vqtest::StepCall& call) {
        DeskCall kept;
        // Fills the part shared with StepCall; the time is added separately, at the moment the
        // answer came.
        static_cast<vqtest::StepCall&>(kept) = call;
        kept.atMs = NowMs();
        calls.push_back(kept);
        if (Succeeded(kept))
            ++FSuccesses[static_cast<size_t>(desk)];
        return !FStop;
    });
}

bool FailoverDesks::WaitForSuccesses(int count) const
{
    std::vector<int> targets;
    // Each desk gets its own goal: one that stands at 7 must reach 10 for a count of 3, and a
    // faster desk cannot make up for it.
    for (const std::atomic<int>& successes : FSuccesses)
        targets.push_back(successes + count);
    for (QDeadlineTimer deadline(WaitBoundMs); !deadline.hasExpired(); QThread::msleep(5)) {
        bool all = true;
        for (size_t desk = 0; desk < FSuccesses.size(); ++desk)
            all = all && FSuccesses[desk] >= targets[desk];
        if (all)
            return true;
    }
    return false;
}

void FailoverDesks::Stop()
{
    // The flag is looked at after each answer, so a step under way is finished and recorded before
    // its thread ends. The joinable check lets the destructor call this again after an explicit
    // Stop.
    FStop = true;
    for (std::thread& thread : FThreads)
        if (thread.joinable())
            thread.join();
}

qint64 FailoverDesks::LongestTimeWithoutSuccess(qint64 fromMs, qint64 toMs) const
{
    // The two ends count as marks. From 0 to 100 with successes at 30 and 90 the gaps are 30, 60
    // and 10, so the answer is 60; with no success it is the whole span.
    std::vector<qint64> successes{fromMs, toMs};
    for (int desk = 0; desk < Desks; ++desk)
        for (const DeskCall& call : Calls(desk))
            if (Succeeded(call) && call.atMs > fromMs && call.atMs < toMs)
                successes.push_back(call.atMs);
    std::sort(successes.begin(), successes.end());
    qint64 longest = 0;
    for (size_t i = 1; i < successes.size(); ++i)
        longest = std::max(longest, successes[i] - successes[i - 1]);
    return longest;
}

QString TrailMismatch(const std::vector<DeskCall>& calls, const QList<vqserver::AuditRow>& rows)
{
    qsizetype next = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const DeskCall& call = calls[i];
        const bool rowMatches = next < rows.size() && rows[next].method == call.method;
        // An unknown outcome uses up the next row only if the method fits; the code is not
        // compared. With calls A, B (lost), C and rows A, C, the lost B is passed over and C still
        // meets its row.
        if (call.code == vqserver::ReplyCode::ConnectionLost) {
            if (rowMatches)
                ++next;
            continue;
        }
        if (!rowMatches || rows[next].code != call.code)
            return QStringLiteral("call %1 (%2 answered %3) against trail row %4 of %5 (%6 %7)")
                .arg(i)
                .arg(call.method)
                .arg(call.code)
                .arg(next)
                .arg(rows.size())
                .arg(next < rows.size() ? rows[next].method : QStringLiteral("none"))
                .arg(next < rows.size() ? rows[next].code : 0);
        ++next;
    }
    // Rows left over mean that the database recorded something this desk's calls do not account
    // for, such as a step applied twice.
    if (next != rows.size())
        return QStringLiteral("%1 trail rows after the desk's last call").arg(rows.size() - next);
    return QString();
}

QString UnexpectedAnswer(const std::vector<DeskCall>& calls)
{
    for (const DeskCall& call : calls) {
        // A lost connection passes only with the text for an unknown outcome; with any other
        // message it is reported.
        const bool expected = call.code >= 0 || call.code == vqserver::ReplyCode::WrongState
            || (call.code == vqserver::ReplyCode::ConnectionLost && call.message.contains(OutcomeUnknownText));
        if (!expected)
            return QStringLiteral("%1 answered %2: %3").arg(call.method).arg(call.code).arg(call.message);
    }
    return QString();
}

int OutcomeUnknownCount(const std::vector<DeskCall>& calls)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const DeskCall& call) {
        // Counts by code alone, whatever the message says; UnexpectedAnswer judges the message.
        return call.code == vqserver::ReplyCode::ConnectionLost;
    }));
}

} // namespace failovertest
