#include "BusinessService.h"

#include "Directory.h"
#include "LoginStore.h"
#include "RequestChecks.h"

#include "RecordSetXml.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTextStream>

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace vqserverd {

namespace {

using grpc::Status;
using grpc::StatusCode;
using vqserver::LoginStore;
using vqserver::Session;

// How long a call waits for a database connection when all are busy.
constexpr std::chrono::milliseconds PoolWait(10000);

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

Status Refused(StatusCode code, const QString& message)
{
    return Status(code, Utf8(message));
}

// One line on stderr for the journal. Never given a password or a token.
void Log(const QString& line)
{
    static std::mutex mutex;
    const QByteArray text = (QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u' ' + line + u'\n').toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}

Status Busy()
{
    return Refused(StatusCode::UNAVAILABLE, QStringLiteral("服务器忙，请稍后再试"));
}

Status DatabaseFailed(const std::exception& error)
{
    Log(QStringLiteral("database failure: %1").arg(QString::fromUtf8(error.what())));
    return Refused(StatusCode::UNAVAILABLE, QStringLiteral("服务器的数据库暂时无法使用"));
}

// The caller's token, from its metadata; empty when it sent none.
std::string CallerToken(grpc::ServerContext* context)
{
    const auto& metadata = context->client_metadata();
    const auto found = metadata.find("authorization");
    return found == metadata.end() ? std::string() : BearerToken(std::string(found->second.data(), found->second.size()));
}

// The caller's session, from the token in its metadata; one unused for `idleSeconds` has ended.
// A session checked a moment ago is taken from `cache` without a look-up of its own.
Status Authorise(grpc::ServerContext* context, ServerPool& pool, SessionCache& cache, int64_t idleSeconds,
                 Session& session)
{
    const std::string token = CallerToken(context);
    if (token.empty())
        return Refused(StatusCode::UNAUTHENTICATED, QStringLiteral("请先登录"));
    if (const std::optional<Session> cached = cache.Find(token)) {
        session = *cached;
        return Status::OK;
    }
    std::optional<ServerPool::Lease> server = pool.Borrow(PoolWait);
    if (!server)
        return Busy();
    std::optional<Session> known;
    try {
        known = LoginStore(**server).Authenticate(token, idleSeconds);
    } catch (const std::exception& error) {
        return DatabaseFailed(error);
    }
    if (!known)
        return Refused(StatusCode::UNAUTHENTICATED, QStringLiteral("登录已失效（过期、被撤销或无效），请重新登录"));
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

// Runs `work` with a lent connection, answering failures of the database as statuses.
template <class Work>
Status WithServer(ServerPool& pool, Work&& work)
{
    std::optional<ServerPool::Lease> server = pool.Borrow(PoolWait);
    if (!server)
        return Busy();
    try {
        return work(**server);
    } catch (const std::exception& error) {
        return DatabaseFailed(error);
    }
}

} // namespace

BusinessService::BusinessService(const DaemonSettings& settings, ServerPool& pool)
    : FSettings(settings), FPool(pool),
      FStandInHash(vqserver::PasswordHash::Hash(QByteArrayLiteral("stand-in"), vqserver::PasswordHash::Interactive()))
{
}

Status BusinessService::Login(grpc::ServerContext*, const vqnet::LoginRequest* request, vqnet::LoginReply* reply)
{
    const QString problem = CheckLogin(*request);
    if (!problem.isEmpty())
        return Refused(StatusCode::INVALID_ARGUMENT, problem);
    const QString name = QString::fromStdString(request->user_name());
    QByteArray password(request->password().data(), static_cast<qsizetype>(request->password().size()));
    // Once hashed, the password is wiped wherever this process held it.
    const auto wipe = qScopeGuard([&] {
        sodium_memzero(password.data(), static_cast<size_t>(password.size()));
        std::string* sent = const_cast<vqnet::LoginRequest*>(request)->mutable_password();
        sodium_memzero(sent->data(), sent->size());
    });

    // A refusal answers at the same moment after the request came whatever was looked up or
    // written for it, so that its time tells nothing about the name.
    const auto arrived = std::chrono::steady_clock::now();
    std::optional<vqserver::LoginRecord> record;
    Status status = WithServer(FPool, [&](vqserver::BusinessServer& server) {
        record = LoginStore(server).Find(name);
        return Status::OK;
    });
    if (!status.ok())
        return status;
    // The slow hash runs without holding a connection.
    const bool matches = vqserver::PasswordHash::Verify(record ? record->passwordHash : FStandInHash, password);
    if (!record || !matches) {
        const int failures = FFailures.Fail(name);
        // The administrator's count of the user's failures in a row.
        if (record)
            WithServer(FPool, [&](vqserver::BusinessServer& server) {
                LoginStore(server).RecordFailure(record->userId);
                return Status::OK;
            });
        Log(QStringLiteral("login refused for \"%1\" (%2, %3 failed in a row)")
                .arg(name, record ? QStringLiteral("wrong password") : QStringLiteral("no such user"))
                .arg(failures));
        std::this_thread::sleep_until(arrived + std::chrono::milliseconds(FSettings.loginFailureDelayMs * std::min(failures, 8)));
        return Refused(StatusCode::UNAUTHENTICATED, QStringLiteral("用户名或密码错误"));
    }
    FFailures.Succeed(name);
    std::string token;
    status = WithServer(FPool, [&](vqserver::BusinessServer& server) {
        token = LoginStore(server).OpenSession(record->userId, int64_t(FSettings.sessionMinutes) * 60);
        return Status::OK;
    });
    if (!status.ok())
        return status;
    reply->set_token(token);
    reply->set_user_id(static_cast<int32_t>(record->userId));
    reply->set_admin(record->role == vqserver::Role::Admin);
    reply->set_expires_unix(LoginStore::NowUnix() + int64_t(FSettings.sessionMinutes) * 60);
    for (const QString& method : vqserver::BusinessServer::ReadOnlyMethodNames())
        reply->add_read_only_methods(Utf8(method));
    Log(QStringLiteral("login of \"%1\" (user %2)").arg(name).arg(record->userId));
    return Status::OK;
}

Status BusinessService::Logout(grpc::ServerContext* context, const vqnet::Empty*, vqnet::Empty*)
{
    Session session;
    const Status status = Authorise(context, FPool, FSessions, IdleSeconds(), session);
    if (!status.ok())
        return status;
    const std::string token = CallerToken(context);
    FSessions.Forget(token);
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        LoginStore(server).CloseSession(token);
        return Status::OK;
    });
}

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

Status BusinessService::Call(grpc::ServerContext* context, const vqnet::CallRequest* request, vqnet::CallReply* reply)
{
    Session session;
    if (const Status admitted = Admit(context, FPool, FSessions, IdleSeconds(), CheckCall(*request), session); !admitted.ok())
        return admitted;
    // A caller that gave up changes nothing by going away: do not start its step.
    if (context->IsCancelled())
        return Refused(StatusCode::CANCELLED, QStringLiteral("调用方已取消"));
    const QString method = QString::fromStdString(request->method());
    const QString text = QString::fromUtf8(request->request().data(), static_cast<qsizetype>(request->request().size()));
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        const vqserver::ServerReply answer = server.Call(method, text, session.userId);
        reply->set_code(answer.code);
        reply->set_message(Utf8(answer.message));
        if (answer.records)
            reply->set_data(WriteRecordSetXmlUtf8(*answer.records));
        return Status::OK;
    });
}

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
    if (session.role != vqserver::Role::Admin)
        return Refused(StatusCode::PERMISSION_DENIED, QStringLiteral("需要管理员权限"));
    const QString name = QString::fromStdString(request->user_name());
    return WithServer(FPool, [&](vqserver::BusinessServer& server) {
        LoginStore store(server);
        const std::optional<vqserver::LoginRecord> record = store.Find(name);
        if (!record)
            return Refused(StatusCode::NOT_FOUND, QStringLiteral("登录名 %1 不存在").arg(name));
        reply->set_revoked(store.RevokeSessions(record->userId));
        FSessions.ForgetUser(record->userId);
        Log(QStringLiteral("sessions of \"%1\" revoked by user %2").arg(name).arg(session.userId));
        return Status::OK;
    });
}

} // namespace vqserverd
