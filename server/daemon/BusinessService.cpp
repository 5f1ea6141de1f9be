/*
 * Answers the clients' gRPC calls: each one but Health must first show a bearer token that leads
 * to a session, and the user id then comes from that session. Authorise and Admit are the gate,
 * and WithServer lends the database connection for the work behind it. Valid sessions are kept in
 * a cache shared by all calls, so Logout and RevokeSessions have to clear it as well as the
 * database. Business answers with records are also counted against one shared byte budget,
 * FReplies, and may be refused when it is full.
 */
#include "BusinessService.h"

#include "Directory.h"
#include "LoginStore.h"
#include "PieceSender.h"
#include "RequestChecks.h"
#include "ServiceReplies.h"

#include "ServerConnection.h"

#include "RecordSetXml.h"

#include <algorithm>
#include <memory>

namespace vqserverd {

namespace {

using grpc::Status;
using grpc::StatusCode;
using vqserver::LoginStore;
using vqserver::Session;

// The caller's token, from its metadata; empty when it sent none.
std::string CallerToken(grpc::ServerContext* context)
{
    const auto& metadata = context->client_metadata();
    // gRPC hands over metadata keys in lower case, so this one spelling is enough. The value is
    // not zero-terminated, hence the string built from data and size.
    const auto found = metadata.find("authorization");
    return found == metadata.end() ? std::string() : BearerToken(std::string(found->second.data(), found->second.size()));
}

// The caller's session, from the token in its metadata; one unused for `idleSeconds` has ended.
// A session checked a moment ago is taken from `cache` without a look-up of its own.
Status Authorise(grpc::ServerContext* context, ServerPool& pool, SessionCache& cache, int64_t idleSeconds,
                 Session& session)
{
    // The steps run from cheap to costly: a missing token is refused without touching the cache,
    // and a cache hit returns without borrowing a connection.
    const std::string token = CallerToken(context);
    if (token.empty())
        return Refused(StatusCode::UNAUTHENTICATED, QStringLiteral("请先登录"));
    // A hit skips Authenticate, so idle time and revocations made through another instance go
    // unnoticed until the entry lapses.
    if (const std::optional<Session> cached = cache.Find(token)) {
        session = *cached;
        return Status::OK;
    }
    // The wait for a connection is bounded by PoolWait; when none comes free the caller is told
    // the server is busy instead of queueing on.
    std::optional<ServerPool::Lease> server = pool.Borrow(PoolWait);
    if (!server)
        return Busy();
    std::optional<Session> known;
    try {
        // A database error becomes a status here, which keeps it distinct from an invalid token:
        // the caller is not told to log in again because a look-up failed.
        known = LoginStore(**server).Authenticate(token, idleSeconds);
    } catch (const std::exception& error) {
        return DatabaseFailed(error);
    }
    if (!known)
        return Refused(StatusCode::UNAUTHENTICATED, QStringLiteral("登录已失效（过期、被撤销或无效），请重新登录"));
    // Only sessions that were found are remembered; an unknown token is looked up afresh each
    // time.
    cache.Remember(token, *known);
    session = *known;
    return Status::OK;
}

// A request whose fields passed their check (`problem` empty), from a caller with a valid
// session; the request is refused before the session is looked up.
Status Admit(grpc::ServerContext* context, ServerPool& pool, SessionCache& cache, int64_t idleSeconds,
             const QString& problem, Session& session)
{
    if (!problem.isEmpty())
        return Refused(StatusCode::INVALID_ARGUMENT, problem);
    return Authorise(context, pool, cache, idleSeconds, session);
}

} // namespace

// The pool is held by reference and must outlive the service, while the settings are copied. The
// byte budget is fixed here; the option table's minimum of 1024 keeps the cast from meeting a
// negative number.
BusinessService::BusinessService(const DaemonSettings& settings, ServerPool& pool)
    : FSettings(settings), FPool(pool), FReplies(static_cast<size_t>(settings.maxReplyBytesInFlight))
{
}

Status BusinessService::Logout(grpc::ServerContext* context, const vqnet::Empty*, vqnet::Empty*)
{
    Session session;
    const Status status = Authorise(context, FPool, FSessions, IdleSeconds(), session);
    if (!status.ok())
        return status;
    const std::string token = CallerToken(context);
    // Without this the cache could go on admitting the token after its session was closed. The
    // entry goes even if the database step below then fails, in which case the next call looks the
    // token up again.
    FSessions.Forget(token);
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        LoginStore(server).CloseSession(token);
        return Status::OK;
    });
}

// Needs no session, and the gRPC call itself succeeds even when the database does not: the outcome
// is told in the serving field. The engine name is set before the probe, so it may be filled in
// while serving is false.
Status BusinessService::Health(grpc::ServerContext*, const vqnet::Empty*, vqnet::HealthReply* reply)
{
    const Status status = WithServer(FPool, [&](vqserver::BusinessServer& server) {
        reply->set_engine(server.Database().EngineName());
        server.InReadTransaction([&] { server.Database().Exec("SELECT 1"); });
        return Status::OK;
    });
    reply->set_serving(status.ok());
    return Status::OK;
}

// The common part of Call and CallInPieces. An OK status says only that the call was run; its
// business result is in answer.code and answer.message. On another status the callers return at
// once and do not use the answer.
Status BusinessService::RunCall(grpc::ServerContext* context, const vqnet::CallRequest& request,
                                vqserver::ServerReply& answer)
{
    Session session;
    if (const Status admitted = Admit(context, FPool, FSessions, IdleSeconds(), CheckCall(request), session); !admitted.ok())
        return admitted;
    // A caller that gave up changes nothing by going away: do not start its step.
    if (context->IsCancelled())
        return Refused(StatusCode::CANCELLED, QStringLiteral("调用方已取消"));
    const QString method = QString::fromStdString(request.method());
    // The request is UTF-8 bytes with an explicit length. Both conversions are done before a
    // connection is borrowed, to hold it no longer than the call needs.
    const QString text = QString::fromUtf8(request.request().data(), static_cast<qsizetype>(request.request().size()));
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        answer = server.Call(method, text, session.userId);
        return Status::OK;
    });
}

Status BusinessService::Call(grpc::ServerContext* context, const vqnet::CallRequest* request, vqnet::CallReply* reply)
{
    // An answer without records leaves the data empty, and HoldAnswer then lets it through
    // uncounted.
    vqserver::ServerReply answer;
    if (const Status status = RunCall(context, *request, answer); !status.ok())
        return status;
    reply->set_code(answer.code);
    reply->set_message(Utf8(answer.message));
    if (answer.records)
        reply->set_data(WriteRecordSetXmlUtf8(*answer.records));
    // The records are freed as soon as their XML exists, so the two forms of a large answer are
    // not both held while it waits to go out.
    answer.records.reset();
    return HoldAnswer(context, QString::fromStdString(request->method()), reply);
}

Status BusinessService::CallInPieces(grpc::ServerContext* context, const vqnet::CallRequest* request,
                                     grpc::ServerWriter<vqnet::CallPiece>* writer)
{
    vqserver::ServerReply answer;
    if (const Status status = RunCall(context, *request, answer); !status.ok())
        return status;
    // The database connection is back in the pool: a slow reader holds none while its
    // answer goes out. The first piece carries the code and the message.
    vqnet::CallPiece piece;
    piece.set_code(answer.code);
    piece.set_message(Utf8(answer.message));
    if (!answer.records)
        return writer->Write(piece) ? Status::OK : Refused(StatusCode::CANCELLED, QStringLiteral("调用方已断开"));
    // A negative record count is sent as 0 rows.
    piece.set_rows(std::max(0, answer.records->RecordCount()));
    static const QStringList readOnly = vqserver::BusinessServer::ReadOnlyMethodNames();
    const QString method = QString::fromStdString(request->method());
    // An answer whose call changed something always goes, lest the caller take a done step
    // for undone.
    const bool always = !readOnly.contains(method);
    // The writer's callback can only say stop or go on, so the reason for stopping for lack of
    // budget is kept here and looked at after Finish.
    Status refused = Status::OK;
    // A piece is held twice while it goes out, as written and as framed for the wire: it
    // counts from when it is written until it is out.
    PieceSender sender(*writer, [&](size_t bytes) { FReplies.Return(context, 2 * bytes); });
    // Each chunk is reserved before it is queued: 1,000 bytes take 2,000 from the budget, and the
    // sender's callback returns twice the bytes it is told of. The two factors must stay equal or
    // the budget drifts. A refusal may come after earlier pieces were queued, so a caller may take
    // the answer as complete only on an OK status.
    WriteRecordSetXmlPieces(*answer.records, AnswerPieceBytes, [&](std::string_view bytes) {
        if (!FReplies.Reserve(context, 2 * bytes.size(), always)) {
            refused = RefuseAnswer(method, bytes.size());
            return false;
        }
        // The first chunk travels in the piece that already holds code, message and row count;
        // later pieces carry data alone.
        piece.set_data(bytes.data(), bytes.size());
        const bool queued = sender.Send(std::move(piece));
        // A moved-from message has no dependable content, so the next chunk starts from a fresh
        // one.
        piece = vqnet::CallPiece();
        return queued;
    });
    // Called after a refusal too, so that pieces already queued are settled before the method
    // returns. The refusal then takes precedence over the result of sending.
    const bool sent = sender.Finish();
    if (!refused.ok())
        return refused;
    return sent ? Status::OK : Refused(StatusCode::CANCELLED, QStringLiteral("调用方已断开"));
}

// Only reserves; the bytes stay counted after this method returns. With the default bound of
// 1,073,741,824, two read-only answers of 200,000,000 bytes count as 800,000,000 together, and a
// third would reach 1,200,000,000 and be refused.
Status BusinessService::HoldAnswer(grpc::ServerContext* context, const QString& method, vqnet::CallReply* reply)
{
    static const QStringList readOnly = vqserver::BusinessServer::ReadOnlyMethodNames();
    // An answer is held twice while it goes out: as built, and as written for the wire. One
    // whose call changed something always goes, lest the caller take a done step for undone.
    if (reply->data().empty() || FReplies.Reserve(context, 2 * reply->data().size(), !readOnly.contains(method)))
        return Status::OK;
    // Built before the data is released, because it still reads the size from the reply.
    const Status refused = RefuseAnswer(method, reply->data().size());
    std::unique_ptr<std::string> dropped(reply->release_data());   // its memory goes at once
    return refused;
}

// The caller learns only that the server is busy; the method, the size and the bytes in flight go
// to the log. The size logged is the plain one, not doubled.
Status BusinessService::RefuseAnswer(const QString& method, size_t bytes) const
{
    Log(QStringLiteral("answer of %1 (%2 bytes) refused: answers of %3 bytes are on their way out")
            .arg(method)
            .arg(bytes)
            .arg(FReplies.InFlight()));
    return Refused(StatusCode::RESOURCE_EXHAUSTED, QStringLiteral("服务器正在发送其他大的答复，请稍后再试"));
}

// Answers from the session alone, so with a cached token it needs no database connection.
Status BusinessService::CurrentUser(grpc::ServerContext* context, const vqnet::Empty*, vqnet::UserReply* reply)
{
    Session session;
    const Status status = Authorise(context, FPool, FSessions, IdleSeconds(), session);
    if (status.ok())
        reply->set_user_id(static_cast<int32_t>(session.userId));
    return status;
}

Status BusinessService::Dictionary(grpc::ServerContext* context, const vqnet::DictionaryRequest* request,
                                   vqnet::DictionaryReply* reply)
{
    Session session;
    if (const Status admitted = Admit(context, FPool, FSessions, IdleSeconds(), CheckDictionary(*request), session); !admitted.ok())
        return admitted;
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        // Assigned inside the transaction and copied to the reply only after it, so that a body
        // run a second time cannot leave items in the reply twice.
        QList<vqserver::DirectoryItem> items;
        server.InTransactionRunAgainIfCut(vqserver::TransactionKind::Read, [&] {
            items = vqserver::Directory(server.Database()).Dictionary(QString::fromStdString(request->name()), session.userId);
        });
        for (const vqserver::DirectoryItem& item : items) {
            vqnet::DictionaryItem* added = reply->add_items();
            added->set_code(Utf8(item.code));
            added->set_caption(Utf8(item.caption));
        }
        return Status::OK;
    });
}

Status BusinessService::BookGrant(grpc::ServerContext* context, const vqnet::BookGrantRequest* request,
                                  vqnet::BookGrantReply* reply)
{
    Session session;
    if (const Status admitted = Admit(context, FPool, FSessions, IdleSeconds(), CheckBookGrant(*request), session); !admitted.ok())
        return admitted;
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        // A user without a grant on the account set gets 0 bits and an OK status, the same answer
        // as a grant with no bits set.
        int bits = 0;
        server.InTransactionRunAgainIfCut(vqserver::TransactionKind::Read, [&] {
            bits = vqserver::Directory(server.Database()).Grant(session.userId, request->account_set_id()).value_or(0);
        });
        reply->set_bits(bits);
        return Status::OK;
    });
}

Status BusinessService::DatabaseDate(grpc::ServerContext* context, const vqnet::Empty*, vqnet::DatabaseDateReply* reply)
{
    // There are no request fields to check, so this goes straight to Authorise instead of through
    // Admit.
    Session session;
    const Status status = Authorise(context, FPool, FSessions, IdleSeconds(), session);
    if (!status.ok())
        return status;
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        double date = 0;
        server.InTransactionRunAgainIfCut(vqserver::TransactionKind::Read, [&] { date = vqserver::Directory(server.Database()).DatabaseDate(); });
        reply->set_day_number(date);
        return Status::OK;
    });
}

Status BusinessService::RevokeSessions(grpc::ServerContext* context, const vqnet::RevokeSessionsRequest* request,
                                       vqnet::RevokeSessionsReply* reply)
{
    Session session;
    if (const Status admitted = Admit(context, FPool, FSessions, IdleSeconds(), CheckRevokeSessions(*request), session); !admitted.ok())
        return admitted;
    // The role is tested before the name is looked up, so a caller who is not an administrator
    // cannot learn from the answer which login names exist.
    if (session.role != vqserver::Role::Admin)
        return Refused(StatusCode::PERMISSION_DENIED, QStringLiteral("需要管理员权限"));
    const QString name = QString::fromStdString(request->user_name());
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        LoginStore store(server);
        const std::optional<vqserver::LoginRecord> record = store.Find(name);
        if (!record)
            return Refused(StatusCode::NOT_FOUND, QStringLiteral("登录名 %1 不存在").arg(name));
        // The database goes first: were the cache cleared before it, a call arriving in between
        // could find the session still open and put it back. The cache is cleared by user id,
        // since one user may hold several tokens.
        reply->set_revoked(store.RevokeSessions(record->userId));
        FSessions.ForgetUser(record->userId);
        Log(QStringLiteral("sessions of \"%1\" revoked by user %2").arg(name).arg(session.userId));
        return Status::OK;
    });
}

} // namespace vqserverd
