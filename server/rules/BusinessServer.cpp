#include "BusinessServer.h"

#include "AuditTrail.h"
#include "BusinessMethods_p.h"
#include "RecordChunkSink.h"
#include "ServerDates.h"
#include "RequestText.h"
#include "ReplyCodes.h"
#include "Schema.h"
#include "Transaction.h"

#include "DataErrors.h"
#include "Recordset.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

namespace vqserver {

namespace {

struct MethodEntry {
    const char16_t* name;
    // A switch step: a write transaction that locks the account set, and one row of the audit
    // trail whatever the answer.
    bool step;
    void (*run)(MethodContext&);
};

constexpr MethodEntry Methods[] = {
    {u"Quorvantelix_list", false, ListSwitchRecords},
    {u"Quorvantelix_history", false, ListTrail},
    {u"LCCP_DRZWWC_JY", true, CheckDayComplete},
    {u"LCCP_DRZWWC_ZX", true, ExecuteDayComplete},
    {u"LCCP_QRQH_JY", true, CheckConfirmSwitch},
    {u"LCCP_QRQH_ZX", true, ExecuteConfirmSwitch},
    {u"LCCP_CXQH_JY", true, CheckUndoSwitch},
    {u"LCCP_CXQH_ZX", true, ExecuteUndoSwitch},
    {u"Get_Account_SysParam", false, GetAccountSysParam},
    {u"Get_SysParam_Encrypt", false, GetSysParamEncrypt},
};

const MethodEntry* FindMethod(const QString& name)
{
    for (const MethodEntry& entry : Methods)
        if (name == QStringView(entry.name))
            return &entry;
    return nullptr;
}

ServerReply Failure(int code, const QString& message)
{
    return {code, message, nullptr};
}

ServerReply ServerFaultReply(const std::exception& error)
{
    return Failure(ReplyCode::ServerFault, QStringLiteral("服务器错误：%1").arg(QString::fromUtf8(error.what())));
}

// A transaction that met a serialization failure or a deadlock was rolled back whole and is
// run again, at most this many times in all.
constexpr int ConflictAttempts = 3;
// A transaction whose connection broke before its commit was sent did nothing and is run
// again (the engine connects anew, waiting through a failover), at most this many times.
constexpr int LostConnectionAttempts = 3;

// Where an attempt got to when it failed: a connection lost after the transaction began and
// before its commit was sent leaves nothing done; one lost while the commit was on its way
// leaves the outcome unknown.
struct AttemptProgress {
    bool begun = false;
    bool committing = false;
};

bool MayRunAgain(const DatabaseError& error, const AttemptProgress& progress, int attempt)
{
    switch (error.ErrorKind()) {
    case DatabaseError::Kind::Conflict:
        return attempt < ConflictAttempts;
    case DatabaseError::Kind::ConnectionLost:
        return progress.begun && !progress.committing && attempt < LostConnectionAttempts;
    default:
        return false;
    }
}

ServerReply DatabaseFailure(const DatabaseError& error, bool committing)
{
    const QString reason = QString::fromUtf8(error.what());
    switch (error.ErrorKind()) {
    case DatabaseError::Kind::Busy:
        return Failure(ReplyCode::DatabaseBusy, QStringLiteral("数据库正被其他连接占用，请稍后再试；本次操作未作任何修改"));
    case DatabaseError::Kind::Conflict:
        return Failure(ReplyCode::DatabaseBusy,
                       QStringLiteral("与其他连接的修改冲突，重试 %1 次仍未成功，请稍后再试；本次操作未作任何修改")
                           .arg(ConflictAttempts));
    case DatabaseError::Kind::ConnectionLost:
        // Lost while the commit was on its way, the outcome is the server's to tell.
        if (committing)
            return Failure(ReplyCode::ConnectionLost,
                           QStringLiteral("提交时与数据库的连接断开（%1）：无法确定本次操作是否已生效，"
                                          "它要么全部生效、要么完全没有生效，请刷新后查看")
                               .arg(reason));
        return Failure(ReplyCode::ConnectionLost,
                       QStringLiteral("与数据库的连接断开（%1）；本次操作未作任何修改，请稍后重试").arg(reason));
    case DatabaseError::Kind::Failed:
        break;
    }
    return Failure(ReplyCode::ServerFault, QStringLiteral("数据库错误：%1；本次操作未作任何修改").arg(reason));
}

void RunHandler(const MethodEntry& entry, MethodContext& context)
{
    if (!context.directory.UserName(context.userId))
        Refuse(ReplyCode::NotFound, QStringLiteral("用户 %1 不存在").arg(context.userId));
    entry.run(context);
}

// The account set and day a switch step's request names, locked before anything is read;
// nothing when the request cannot be read (the handler refuses it as a bad request).
void LockStepAccountSet(MethodContext& context, Storage& db)
{
    std::optional<int64_t> accountSet;
    std::optional<int64_t> day;
    try {
        const RequestText request(context.request, "Param");
        accountSet = request.Integer("l_ztbh", 1, std::numeric_limits<int32_t>::max());
        day = request.Integer("d_rq", OleDate::FirstDay, OleDate::LastDay);
    } catch (const Refusal&) {
        return;
    }
    // Before any check: a step on the same account set waits here until this one ends.
    db.LockAccountSet(*accountSet);
    context.stepAccountSet = accountSet;
    context.stepDay = day;
    context.recordBefore = AuditTrail(db).RecordText(*accountSet, *day);
}

// Runs a switch step under a savepoint, so that a refusal undoes the step's work but keeps the
// transaction for the trail's row. The account set is locked before the savepoint: rolling
// back to it would give up a lock taken after it, and another step could slip in before this
// step's trail row.
void RunStep(const MethodEntry& entry, MethodContext& context, Storage& db)
{
    LockStepAccountSet(context, db);
    db.Exec("SAVEPOINT step");
    try {
        RunHandler(entry, context);
    } catch (const Refusal& refusal) {
        db.Exec("ROLLBACK TO SAVEPOINT step");
        context.reply = Failure(refusal.Code(), refusal.Message());
    }
    db.Exec("RELEASE SAVEPOINT step");
    AuditTrail trail(db);
    AuditRow row;
    row.userId = context.userId;
    row.accountSetId = context.stepAccountSet;
    row.day = context.stepDay;
    row.method = QString::fromUtf16(entry.name);
    row.code = context.reply.code;
    row.message = context.reply.message;
    row.before = context.recordBefore;
    if (row.accountSetId && row.day)
        row.after = trail.RecordText(*row.accountSetId, *row.day);
    trail.Append(row);
}

// One attempt at a method; throws DatabaseError, and notes in `progress` how far it got.
ServerReply RunOnce(Storage& db, const std::function<void()>& beforeCommit, const MethodEntry& entry,
                    const QString& request, int64_t userId, RecordChunkSink* chunks, AttemptProgress& progress)
{
    ServerReply reply;
    try {
        Transaction transaction(db, entry.step ? TransactionKind::Write : TransactionKind::Read);
        progress.begun = true;
        MethodContext context{db, request, userId, reply};
        context.chunks = chunks;
        if (entry.step)
            RunStep(entry, context, db);
        else
            RunHandler(entry, context);
        if (entry.step && beforeCommit)
            beforeCommit();
        progress.committing = true;
        transaction.Commit();
    } catch (const Refusal& refusal) {
        return Failure(refusal.Code(), refusal.Message());
    } catch (const DatabaseError&) {
        throw;
    } catch (const EDataLayerError& error) {
        return Failure(ReplyCode::ServerFault, QStringLiteral("记录集错误：%1").arg(error.Message()));
    } catch (const std::exception& error) {
        return ServerFaultReply(error);
    }
    return reply;
}

// Runs a method, attempt after attempt while a failed one may run again; with `chunks`, each
// attempt after the first restarts them.
ServerReply RunAttempts(Storage& db, const std::function<void()>& beforeCommit, const QString& method,
                        const QString& request, int64_t userId, RecordChunkSink* chunks)
{
    const MethodEntry* entry = FindMethod(method);
    if (!entry)
        return Failure(ReplyCode::UnknownMethod, QStringLiteral("未知的业务方法：%1").arg(method));
    for (int attempt = 1;; ++attempt) {
        AttemptProgress progress;
        try {
            if (chunks && attempt > 1)
                chunks->Restart();
            return RunOnce(db, beforeCommit, *entry, request, userId, chunks, progress);
        } catch (const DatabaseError& error) {
            if (MayRunAgain(error, progress, attempt))
                continue;
            return DatabaseFailure(error, progress.committing);
        }
    }
}

// Hands a record set answered whole to `chunks` as its one chunk.
ServerReply HandWhole(ServerReply reply, RecordChunkSink& chunks)
{
    std::shared_ptr<Recordset> records = std::move(reply.records);
    if (!records || reply.code < 0)
        return reply;
    chunks.ExpectRows(static_cast<size_t>(std::max(0, records->RecordCount())));
    chunks.Take(std::move(records));
    return reply;
}

} // namespace

BusinessServer::BusinessServer(OpenedStorage opened) : FDb(std::move(opened.storage)), FCreated(opened.created)
{
    Schema::Migrate(*FDb);
}

BusinessServer::BusinessServer(std::unique_ptr<Storage> database) : FDb(std::move(database))
{
    Schema::Migrate(*FDb);
}

BusinessServer::~BusinessServer() = default;

QStringList BusinessServer::MethodNames()
{
    QStringList names;
    for (const MethodEntry& entry : Methods)
        names.append(QString::fromUtf16(entry.name));
    return names;
}

QStringList BusinessServer::ReadOnlyMethodNames()
{
    QStringList names;
    for (const MethodEntry& entry : Methods)
        if (!entry.step)
            names.append(QString::fromUtf16(entry.name));
    return names;
}

ServerReply BusinessServer::Call(const QString& method, const QString& request, int64_t userId)
{
    return RunAttempts(*FDb, FBeforeCommit, method, request, userId, nullptr);
}

ServerReply BusinessServer::CallInChunks(const QString& method, const QString& request, int64_t userId,
                                         RecordChunkSink& chunks)
{
    // What the sink throws (it is the caller's) is answered as any fault of the server.
    try {
        return HandWhole(RunAttempts(*FDb, FBeforeCommit, method, request, userId, &chunks), chunks);
    } catch (const std::exception& error) {
        return ServerFaultReply(error);
    }
}

void BusinessServer::InWriteTransaction(const std::function<void()>& work)
{
    Transaction transaction(*FDb, TransactionKind::Write);
    work();
    transaction.Commit();
}

void BusinessServer::InReadTransaction(const std::function<void()>& work)
{
    Transaction transaction(*FDb, TransactionKind::Read);
    work();
    transaction.Commit();
}

void BusinessServer::InTransactionRunAgainIfCut(TransactionKind kind, const std::function<void()>& work)
{
    for (int attempt = 1;; ++attempt) {
        AttemptProgress progress;
        try {
            Transaction transaction(*FDb, kind);
            progress.begun = true;
            work();
            progress.committing = true;
            transaction.Commit();
            return;
        } catch (const DatabaseError& error) {
            if (error.ErrorKind() != DatabaseError::Kind::ConnectionLost || !MayRunAgain(error, progress, attempt))
                throw;
        }
    }
}

} // namespace vqserver
