#include "NetworkServerConnection.h"

#include "vqDateUtils.h"
#include "vqservice.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using Stub = vqnet::BusinessService::Stub;

// How long a repeated call waits for its channel to come back.
constexpr int RepeatWaitMs = 3000;

// The business answer's data type, whichever the host's connection interface uses.
template <class Text>
Text FromUtf8Bytes(const std::string& bytes)
{
    // Only the branch that fits Text is compiled, so the other may return a type that does not
    // convert. The length is passed along, so a zero byte does not end the data early.
    if constexpr (std::is_same_v<Text, QByteArray>)
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    else
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

QString ReadCertificateAuthority(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法读取证书文件 %1：%2").arg(path, file.errorString()).toStdString());
    const QByteArray pem = file.readAll();
    // gRPC takes the PEM text itself and would only fail later, when connecting. Checking for the
    // header here tells the user at once that the file is of the wrong kind.
    if (!pem.contains("-----BEGIN CERTIFICATE-----"))
        throw std::runtime_error(QStringLiteral("证书文件 %1 不是 PEM 格式的证书").arg(path).toStdString());
    return QString::fromLatin1(pem);
}

std::shared_ptr<grpc::ChannelCredentials> Credentials(const ChannelSettings& settings)
{
    if (settings.plaintextLoopbackDev)
        return grpc::InsecureChannelCredentials();
    grpc::SslCredentialsOptions options;
    // With no file named, the option stays empty and gRPC uses its default root certificates.
    if (!settings.caFile.isEmpty())
        options.pem_root_certs = ReadCertificateAuthority(settings.caFile).toStdString();
    return grpc::SslCredentials(options);
}

grpc::ChannelArguments ChannelArguments(const ChannelSettings& settings)
{
    grpc::ChannelArguments arguments;
    arguments.SetMaxReceiveMessageSize(settings.maxReplyBytes);
    arguments.SetMaxSendMessageSize(4 * 1024 * 1024);
    // Come back quickly after an instance restarts, without hammering one that is down.
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 200);
    arguments.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 200);
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 2000);
    // The connection repeats only what changes nothing, and decides that itself.
    arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
    // A list's answer (megabytes of XML) comes in without waiting for window updates every
    // 64 KiB, and is read from the socket in large pieces rather than 8 KiB ones.
    arguments.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 4 * 1024 * 1024);
    arguments.SetInt(GRPC_ARG_TCP_READ_CHUNK_SIZE, 512 * 1024);
    arguments.SetInt(GRPC_ARG_TCP_MIN_READ_CHUNK_SIZE, 64 * 1024);
    return arguments;
}

QString StatusText(const grpc::Status& status)
{
    const QString detail = QString::fromStdString(status.error_message());
    switch (status.error_code()) {
    case grpc::StatusCode::UNAVAILABLE:
        return QStringLiteral("无法连接服务器（%1）").arg(detail);
    case grpc::StatusCode::DEADLINE_EXCEEDED:
        return QStringLiteral("服务器没有在限定时间内答复");
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
        // gRPC's own size limits say so in English; the server's own refusals (too many
        // logins at once) are written for the user.
        return detail.contains(QLatin1String("larger than max")) ? QStringLiteral("消息超过了允许的大小（%1）").arg(detail)
                                                                 : detail;
    case grpc::StatusCode::UNAUTHENTICATED:
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::INVALID_ARGUMENT:
        return detail;
    default:
        return QStringLiteral("服务器错误（%1）").arg(detail);
    }
}

// The answer of a call that failed: the session ended, or the link failed.
BusinessResult FailedCall(const grpc::Status& status, bool changesNothing)
{
    BusinessResult result;
    if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED) {
        result.code = NetworkReply::SessionEnded;
        result.message = StatusText(status);
        return result;
    }
    result.code = NetworkReply::LinkFailed;
    result.message = StatusText(status);
    const bool linkBroke = status.error_code() == grpc::StatusCode::UNAVAILABLE
        || status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED
        || status.error_code() == grpc::StatusCode::CANCELLED
        || status.error_code() == grpc::StatusCode::INTERNAL;
    if (linkBroke && !changesNothing)
        result.message += QStringLiteral("；这一步是否已在服务器上完成无法确定，没有重试。请刷新列表查看结果，再决定是否重做");
    return result;
}

} // namespace

struct NetworkServerConnection::Impl {
    ChannelSettings settings;
    std::vector<std::unique_ptr<Stub>> stubs;
    std::atomic<size_t> current{0};
    // The instance that answered last (-1 before any answered).
    std::atomic<int> answered{-1};
    // The last call made with the session was refused as the session had ended.
    std::atomic<bool> sessionEnded{false};

    mutable std::mutex mutex;   // guards the session below and the last error
    std::string token;
    QString loginName;
    int userId = 0;
    int64_t sessionEndsUnix = 0;
    QSet<QString> readOnlyMethods;
    QString lastError;

    // Answers a copy, so the lock is released before the network call that uses the token begins.
    std::string Token() const
    {
        std::lock_guard lock(mutex);
        return token;
    }

    void SetLastError(const QString& text)
    {
        std::lock_guard lock(mutex);
        lastError = text;
    }

    // A server that answered CallInPieces as unknown: lists come whole from here on.
    std::atomic<bool> withoutPieces{false};

    // Runs one call, `rpc(context, stub, repeatable)`: on the current instance; when it
    // changes nothing and the instance cannot be reached, once more on the next one (or the
    // same one, reconnected), unless `rpc` said it may not be repeated.
    template <class Rpc>
    grpc::Status Attempt(bool changesNothing, int deadlineMs, bool withToken, Rpc&& rpc)
    {
        const std::string bearer = withToken ? "Bearer " + Token() : std::string();
        const int attempts = changesNothing ? 2 : 1;
        grpc::Status status;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            grpc::ClientContext context;
            // A repeat waits for the channel to reconnect, but not long: an instance that
            // stays unreachable (or a certificate that does not verify) is reported soon.
            const int wait = attempt == 0 ? deadlineMs : std::min(deadlineMs, RepeatWaitMs);
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(wait));
            context.set_wait_for_ready(attempt > 0);
            if (withToken)
                context.AddMetadata("authorization", bearer);
            const size_t index = current.load() % stubs.size();
            bool repeatable = true;
            status = rpc(context, *stubs[index], repeatable);
            if (status.error_code() != grpc::StatusCode::UNAVAILABLE || !repeatable) {
                answered = static_cast<int>(index);
                if (withToken)
                    sessionEnded = status.error_code() == grpc::StatusCode::UNAUTHENTICATED;
                return status;
            }
            // This instance is not answering: the next call goes to another one, if any.
            size_t expected = index;
            current.compare_exchange_strong(expected, (index + 1) % stubs.size());
        }
        return status;
    }

    // One unary call, as Attempt runs it.
    template <class Request, class Reply>
    grpc::Status Invoke(grpc::Status (Stub::*rpc)(grpc::ClientContext*, const Request&, Reply*),
                        const Request& request, Reply* reply, bool changesNothing, int deadlineMs,
                        bool withToken = true)
    {
        return Attempt(changesNothing, deadlineMs, withToken, [&](grpc::ClientContext& context, Stub& stub, bool&) {
            return (stub.*rpc)(&context, request, reply);
        });
    }

    // A business call whose answer's data comes in pieces, handed to `sink` as they arrive;
    // the code and message go to `result`. The data is answered whole in `result` when the
    // sink refuses a piece or its end; it is never ended when the call fails, even after the
    // last piece, so that no partial list passes for a whole one. A call is repeated only
    // before its first piece.
    grpc::Status CallInPieces(const vqnet::CallRequest& request, IAnswerDataSink& sink, bool changesNothing,
                              BusinessResult& result)
    {
        // Every piece is kept (moved, not copied) until the sink has taken the end: a sink
        // that refuses gets the data whole after all.
        std::vector<std::string> pieces;
        bool sinkTakes = true;
        const grpc::Status status = Attempt(changesNothing, settings.callDeadlineMs, true,
                                            [&](grpc::ClientContext& context, Stub& stub, bool& repeatable) {
            const std::unique_ptr<grpc::ClientReader<vqnet::CallPiece>> reader = stub.CallInPieces(&context, request);
            vqnet::CallPiece piece;
            while (reader->Read(&piece)) {
                if (pieces.empty()) {
                    repeatable = false;
                    result.code = piece.code();
                    result.message = QString::fromStdString(piece.message());
                    sink.Expect(static_cast<size_t>(std::max<int64_t>(0, piece.rows())), 0);
                }
                if (!piece.data().empty())
                    sinkTakes = sinkTakes && sink.Take(piece.data());
                pieces.push_back(std::move(*piece.mutable_data()));
            }
            return reader->Finish();
        });
        if (!status.ok())
            return status;
        if (pieces.empty())
            return grpc::Status(grpc::StatusCode::INTERNAL, "the answer ended before its first piece");
        const bool hasData = std::any_of(pieces.begin(), pieces.end(), [](const std::string& p) { return !p.empty(); });
        if (hasData && !(sinkTakes && sink.End())) {
            size_t bytes = 0;
            for (const std::string& p : pieces)
                bytes += p.size();
            result.data.reserve(static_cast<qsizetype>(bytes));
            for (const std::string& p : pieces)
                result.data.append(p.data(), static_cast<qsizetype>(p.size()));
        }
        return status;
    }
};

NetworkServerConnection::NetworkServerConnection(const ChannelSettings& settings)
    : FImpl(std::make_unique<Impl>())
{
    // The check has to come before any channel is built: it guarantees at least one target and
    // keeps plaintext to loopback addresses.
    const QString problem = CheckChannelSettings(settings);
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    FImpl->settings = settings;
    // All channels share these credentials, so the certificate file is read once, and an
    // unreadable one throws before any stub exists.
    const std::shared_ptr<grpc::ChannelCredentials> credentials = Credentials(settings);
    for (const QString& target : settings.targets) {
        auto channel = grpc::CreateCustomChannel(Utf8(target), credentials, ChannelArguments(settings));
        FImpl->stubs.push_back(vqnet::BusinessService::NewStub(channel));
    }
}

NetworkServerConnection::~NetworkServerConnection() = default;

QString NetworkServerConnection::LogIn(const QString& userName, const QByteArray& password)
{
    vqnet::LoginRequest request;
    request.set_user_name(Utf8(userName));
    request.set_password(password.constData(), static_cast<size_t>(password.size()));
    vqnet::LoginReply reply;
    // A login is safe to repeat: a second one only answers a second session.
    const grpc::Status status = FImpl->Invoke(&Stub::Login, request, &reply, true,
                                              FImpl->settings.loginDeadlineMs, false);
    if (!status.ok())
        return StatusText(status);
    QSet<QString> readOnly;
    for (const std::string& method : reply.read_only_methods())
        readOnly.insert(QString::fromStdString(method));
    std::lock_guard lock(FImpl->mutex);
    FImpl->sessionEnded = false;
    FImpl->token = reply.token();
    FImpl->loginName = userName;
    FImpl->userId = reply.user_id();
    FImpl->sessionEndsUnix = reply.expires_unix();
    FImpl->readOnlyMethods = std::move(readOnly);
    return QString();
}

void NetworkServerConnection::LogOut()
{
    if (!LoggedIn())
        return;
    vqnet::Empty request;
    vqnet::Empty reply;
    // The status is ignored on purpose: the token is forgotten below even when the server cannot
    // be reached.
    FImpl->Invoke(&Stub::Logout, request, &reply, true, FImpl->settings.callDeadlineMs);
    // The lock may be taken only after Invoke, which locks the same non-recursive mutex to read
    // the token.
    std::lock_guard lock(FImpl->mutex);
    FImpl->token.clear();
    FImpl->userId = 0;
}

bool NetworkServerConnection::SessionEnded() const
{
    return FImpl->sessionEnded;
}

// Looks only at the stored token and does not ask the server, so a session that has expired there
// still counts as logged in here.
bool NetworkServerConnection::LoggedIn() const
{
    return !FImpl->Token().empty();
}

int NetworkServerConnection::RevokeSessions(const QString& userName, QString* error)
{
    vqnet::RevokeSessionsRequest request;
    request.set_user_name(Utf8(userName));
    vqnet::RevokeSessionsReply reply;
    const grpc::Status status = FImpl->Invoke(&Stub::RevokeSessions, request, &reply, true,
                                              FImpl->settings.callDeadlineMs);
    // The error text is written only on failure; on success the caller's string is left untouched.
    if (!status.ok()) {
        if (error)
            *error = StatusText(status);
        return -1;
    }
    return reply.revoked();
}

// Sends no token, so it also works before a login. An instance that answers but is not serving is
// told apart from one that cannot be reached.
QString NetworkServerConnection::Health()
{
    vqnet::Empty request;
    vqnet::HealthReply reply;
    const grpc::Status status = FImpl->Invoke(&Stub::Health, request, &reply, true,
                                              FImpl->settings.callDeadlineMs, false);
    if (!status.ok())
        return StatusText(status);
    return reply.serving() ? QString() : QStringLiteral("服务器暂时无法使用数据库");
}

BusinessResult NetworkServerConnection::Call(const QString& method, const QString& request)
{
    return CallMethod(method, request, nullptr);
}

BusinessResult NetworkServerConnection::CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink)
{
    return CallMethod(method, request, &sink);
}

BusinessResult NetworkServerConnection::CallMethod(const QString& method, const QString& request, IAnswerDataSink* sink)
{
    vqnet::CallRequest message;
    message.set_method(Utf8(method));
    message.set_request(Utf8(request));
    bool changesNothing = false;
    {
        std::lock_guard lock(FImpl->mutex);
        changesNothing = FImpl->readOnlyMethods.contains(method);
    }
    BusinessResult result;
    if (sink && !FImpl->withoutPieces) {
        const grpc::Status status = FImpl->CallInPieces(message, *sink, changesNothing, result);
        // A server that predates answers in pieces ran nothing: the call goes whole instead.
        if (status.error_code() != grpc::StatusCode::UNIMPLEMENTED)
            return status.ok() ? result : FailedCall(status, changesNothing);
        FImpl->withoutPieces = true;
        result = BusinessResult();
    }
    vqnet::CallReply reply;
    const grpc::Status status = FImpl->Invoke(&Stub::Call, message, &reply, changesNothing,
                                              FImpl->settings.callDeadlineMs);
    if (status.ok()) {
        result.code = reply.code();
        // The reply's bytes go to the sink as they stand, not copied into a second whole text.
        if (!sink || reply.data().empty() || !HandDataInPieces(reply.data(), *sink))
            result.data = FromUtf8Bytes<decltype(result.data)>(reply.data());
        result.message = QString::fromStdString(reply.message());
        return result;
    }
    return FailedCall(status, changesNothing);
}

// Zero before a login and after LogOut.
int NetworkServerConnection::CurrentUserID() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->userId;
}

QList<DictionaryItem> NetworkServerConnection::Dictionary(const QString& name)
{
    vqnet::DictionaryRequest request;
    request.set_name(Utf8(name));
    vqnet::DictionaryReply reply;
    const grpc::Status status = FImpl->Invoke(&Stub::Dictionary, request, &reply, true,
                                              FImpl->settings.callDeadlineMs);
    // An empty list can mean an empty dictionary or a failed call; only a failure sets the last
    // error.
    QList<DictionaryItem> items;
    if (!status.ok()) {
        // The interface answers failures as values: no items.
        FImpl->SetLastError(StatusText(status));
        return items;
    }
    items.reserve(reply.items_size());
    for (const vqnet::DictionaryItem& item : reply.items())
        items.append({QString::fromStdString(item.code()), QString::fromStdString(item.caption())});
    return items;
}

int NetworkServerConnection::BookGrant(int accountSetId)
{
    // A failed read gives no rights: nothing is enabled that the server was not asked about.
    return ReadBookGrant(accountSetId).bits;
}

BookGrantAnswer NetworkServerConnection::ReadBookGrant(int accountSetId)
{
    vqnet::BookGrantRequest request;
    request.set_account_set_id(accountSetId);
    vqnet::BookGrantReply reply;
    const grpc::Status status = FImpl->Invoke(&Stub::BookGrant, request, &reply, true,
                                              FImpl->settings.callDeadlineMs);
    if (!status.ok()) {
        const QString failure = StatusText(status);
        FImpl->SetLastError(failure);
        return {0, failure};
    }
    return {reply.bits(), QString()};
}

double NetworkServerConnection::DatabaseDate()
{
    vqnet::Empty request;
    vqnet::DatabaseDateReply reply;
    const grpc::Status status = FImpl->Invoke(&Stub::DatabaseDate, request, &reply, true,
                                              FImpl->settings.callDeadlineMs);
    if (status.ok())
        return reply.day_number();
    // As the embedded server does when its database fails: the local clock.
    FImpl->SetLastError(StatusText(status));
    // An OLE date counts days from 30 December 1899 with the time as the fraction, so 2.5 is noon
    // on 1 January 1900.
    return QDateTimeToOleDate(QDateTime::currentDateTime());
}

// A later success does not clear this text, so it tells of the latest failure, not of the latest
// call.
QString NetworkServerConnection::LastError() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->lastError;
}

QString NetworkServerConnection::AnsweringTarget() const
{
    const int index = FImpl->answered.load();
    return index >= 0 && index < FImpl->settings.targets.size() ? FImpl->settings.targets[index] : QString();
}

int64_t NetworkServerConnection::SessionEndsUnix() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->token.empty() ? 0 : FImpl->sessionEndsUnix;
}

QString NetworkServerConnection::LoginName() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->loginName;
}
