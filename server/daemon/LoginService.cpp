#include "LoginService.h"

#include "LoginStore.h"
#include "RequestChecks.h"
#include "ServiceReplies.h"

#include <QScopeGuard>

#include <grpcpp/alarm.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace vqserverd {

namespace {

using grpc::Status;
using grpc::StatusCode;
using Clock = std::chrono::steady_clock;

// An address's failures count for its delay until it has been quiet this long.
constexpr std::chrono::minutes AddressQuiet(15);
// The delay grows with the failures in a row up to this many times the setting.
constexpr int MostDelaySteps = 8;

// The caller's address without its port ("ipv4:127.0.0.1", "ipv6:[::1]"): a client's
// connections all count as one.
QString PeerAddress(const std::string& peer)
{
    const QString text = QString::fromStdString(peer);
    const qsizetype colon = text.lastIndexOf(u':');
    return colon > text.indexOf(u':') ? text.left(colon) : text;
}

std::chrono::system_clock::time_point WallTime(Clock::time_point when)
{
    return std::chrono::system_clock::now()
        + std::chrono::duration_cast<std::chrono::system_clock::duration>(when - Clock::now());
}

} // namespace

// One login on its way: awaited, then answered (hashed, and held back by the alarm while a
// refusal waits for its moment), then finished.
class LoginService::Call {
public:
    enum class Stage { Awaited, Answering, Finishing };

    Call() : responder(&context) {}

    grpc::ServerContext context;
    vqnet::LoginRequest request;
    vqnet::LoginReply reply;
    grpc::ServerAsyncResponseWriter<vqnet::LoginReply> responder;
    grpc::Status status;
    grpc::Alarm alarm;
    Stage stage = Stage::Awaited;
    Clock::time_point arrived;
};

LoginService::LoginService(const DaemonSettings& settings, AsyncLoginBase& service,
                           std::unique_ptr<grpc::ServerCompletionQueue> queue, ServerPool& logins)
    : FSettings(settings), FService(service), FQueue(std::move(queue)), FLogins(logins),
      FStandInHash(vqserver::PasswordHash::Hash(QByteArrayLiteral("stand-in"), vqserver::PasswordHash::Interactive())),
      FByAddress(std::chrono::duration_cast<std::chrono::seconds>(AddressQuiet)),
      FHashes(settings.loginThreads, settings.loginQueue)
{
}

LoginService::~LoginService()
{
    Stop();
}

void LoginService::Start()
{
    Await();
    FServing = std::thread([this] { Serve(); });
}

void LoginService::Stop()
{
    {
        const std::lock_guard lock(FMutex);
        if (FStopped)
            return;
        FStopped = true;
    }
    if (!FServing.joinable()) {   // never started: only the queue to close
        FQueue->Shutdown();
        void* tag = nullptr;
        bool ok = false;
        while (FQueue->Next(&tag, &ok)) {
        }
        return;
    }
    // The logins still queued are answered; then every call, the one awaited included (the
    // server's shutdown hands it back), is finished before the queue closes.
    FHashes.Stop();
    {
        std::unique_lock lock(FMutex);
        FAllDone.wait(lock, [this] { return FCalls == 0; });
    }
    FQueue->Shutdown();
    FServing.join();
}

void LoginService::Await()
{
    auto* call = new Call;
    {
        const std::lock_guard lock(FMutex);
        ++FCalls;
    }
    FService.RequestLogin(&call->context, &call->request, &call->responder, FQueue.get(), FQueue.get(), call);
}

void LoginService::Serve()
{
    void* tag = nullptr;
    bool ok = false;
    while (FQueue->Next(&tag, &ok)) {
        Call* call = static_cast<Call*>(tag);
        switch (call->stage) {
        case Call::Stage::Awaited:
            if (!ok) {   // the server is shutting down
                Finished(call);
                break;
            }
            Await();
            call->arrived = Clock::now();
            call->stage = Call::Stage::Answering;
            if (!FHashes.TrySubmit([this, call] { Answer(*call); })) {
                Log(QStringLiteral("login turned away: %1 logins wait already").arg(FSettings.loginQueue));
                call->stage = Call::Stage::Finishing;
                call->responder.FinishWithError(
                    Refused(StatusCode::RESOURCE_EXHAUSTED, QStringLiteral("登录的人太多，请稍后再试")), call);
            }
            break;
        case Call::Stage::Answering:   // its moment has come
            call->stage = Call::Stage::Finishing;
            if (call->status.ok())
                call->responder.Finish(call->reply, Status::OK, call);
            else
                call->responder.FinishWithError(call->status, call);
            break;
        case Call::Stage::Finishing:
            Finished(call);
            break;
        }
    }
}

void LoginService::Finished(Call* call)
{
    delete call;
    {
        const std::lock_guard lock(FMutex);
        --FCalls;
    }
    FAllDone.notify_all();
}

void LoginService::Answer(Call& call)
{
    if (FBeforeHash)
        FBeforeHash();
    Clock::time_point answerAt = Clock::now();
    call.status = Verify(call, answerAt);
    call.alarm.Set(FQueue.get(), WallTime(answerAt), &call);
}

Status LoginService::Verify(Call& call, Clock::time_point& answerAt)
{
    const QString problem = CheckLogin(call.request);
    if (!problem.isEmpty())
        return Refused(StatusCode::INVALID_ARGUMENT, problem);
    const QString name = QString::fromStdString(call.request.user_name());
    QByteArray password(call.request.password().data(), static_cast<qsizetype>(call.request.password().size()));
    // Once hashed, the password is wiped wherever this process held it.
    const auto wipe = qScopeGuard([&] {
        sodium_memzero(password.data(), static_cast<size_t>(password.size()));
        std::string* sent = call.request.mutable_password();
        sodium_memzero(sent->data(), sent->size());
    });

    std::optional<vqserver::LoginRecord> record;
    Status status = WithServer(FLogins, [&](vqserver::BusinessServer& server) {
        record = vqserver::LoginStore(server).Find(name);
        return Status::OK;
    });
    if (!status.ok())
        return status;
    // The slow hash runs without holding a connection.
    const bool matches = vqserver::PasswordHash::Verify(record ? record->passwordHash : FStandInHash, password);
    if (!record || !matches) {
        // A refusal answers at the same moment after the request came whatever was looked up
        // or written for it, so that its time tells nothing about the name.
        const QString address = PeerAddress(call.context.peer());
        const int ofName = FByName.Fail(name);
        const int fromAddress = FByAddress.Fail(address);
        // The administrator's count of the user's failures in a row.
        if (record)
            WithServer(FLogins, [&](vqserver::BusinessServer& server) {
                vqserver::LoginStore(server).RecordFailure(record->userId);
                return Status::OK;
            });
        Log(QStringLiteral("login refused for \"%1\" (%2; failed in a row: %3 of the name, %4 from %5)")
                .arg(name, record ? QStringLiteral("wrong password") : QStringLiteral("no such user"))
                .arg(ofName)
                .arg(fromAddress)
                .arg(address));
        const int failures = std::max(ofName, fromAddress);
        answerAt = call.arrived + std::chrono::milliseconds(FSettings.loginFailureDelayMs) * std::min(failures, MostDelaySteps);
        return Refused(StatusCode::UNAUTHENTICATED, QStringLiteral("用户名或密码错误"));
    }
    FByName.Succeed(name);
    std::string token;
    status = WithServer(FLogins, [&](vqserver::BusinessServer& server) {
        token = vqserver::LoginStore(server).OpenSession(record->userId, int64_t(FSettings.sessionMinutes) * 60);
        return Status::OK;
    });
    if (!status.ok())
        return status;
    call.reply.set_token(token);
    call.reply.set_user_id(static_cast<int32_t>(record->userId));
    call.reply.set_admin(record->role == vqserver::Role::Admin);
    call.reply.set_expires_unix(vqserver::LoginStore::NowUnix() + int64_t(FSettings.sessionMinutes) * 60);
    for (const QString& method : vqserver::BusinessServer::ReadOnlyMethodNames())
        call.reply.add_read_only_methods(Utf8(method));
    Log(QStringLiteral("login of \"%1\" (user %2)").arg(name).arg(record->userId));
    return Status::OK;
}

} // namespace vqserverd
