// vqserverd: the business server as a network service (gRPC with TLS).
#include "BusinessService.h"
#include "DaemonSettings.h"
#include "LoginHashPool.h"
#include "LoginService.h"
#include "LoginStore.h"
#include "ParamKeyCreation.h"
#include "SecretFileChecks.h"
#include "ServerPool.h"
#include "StorageLocation.h"

#include "HostPort.h"

#include <absl/synchronization/mutex.h>
#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <functional>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>

namespace {

int Fail(const QString& text)
{
    std::fprintf(stderr, "vqserverd: %s\n", text.toUtf8().constData());
    return 1;
}

std::string ReadPem(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::string();
    }
    return file.readAll().toStdString();
}

// TLS from the certificate and key files, or plaintext where the development flag allows it.
std::shared_ptr<grpc::ServerCredentials> Credentials(const vqserverd::DaemonSettings& settings, QString& error)
{
    const std::optional<HostPort> address = ParseHostPort(settings.listen);
    if (!address) {
        error = QStringLiteral("listen must be HOST:PORT, not %1").arg(settings.listen);
        return nullptr;
    }
    if (settings.plaintextLoopbackDev) {
        if (!IsLoopbackHost(address->host)) {
            error = QStringLiteral("plaintext is for development on a loopback address only, not %1").arg(settings.listen);
            return nullptr;
        }
        std::fprintf(stderr, "vqserverd: WARNING: plaintext, for development on this machine only\n");
        return grpc::InsecureServerCredentials();
    }
    if (settings.certFile.isEmpty() || settings.keyFile.isEmpty()) {
        error = QStringLiteral("TLS needs cert and key (plaintext only with plaintext-loopback-dev on a loopback address)");
        return nullptr;
    }
    grpc::SslServerCredentialsOptions::PemKeyCertPair pair;
    pair.cert_chain = ReadPem(settings.certFile, error);
    if (!error.isEmpty())
        return nullptr;
    pair.private_key = vqserverd::ReadTlsKey(settings, error);
    if (!error.isEmpty())
        return nullptr;
    grpc::SslServerCredentialsOptions options;
    options.pem_key_cert_pairs.push_back(pair);
    return grpc::SslServerCredentials(options);
}

#ifdef VQSERVERD_FAULT_DRILLS
// A fault drill's hold of `what` for `ms` before `before`, said on the output so that a drill
// acts while it holds.
std::function<void()> DrillHold(const char* what, const char* before, int ms)
{
    return [what, before, ms] {
        std::fprintf(stderr, "vqserverd: fault drill: holding %s %d ms before %s\n", what, ms, before);
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
}
#endif

} // namespace

int main(int argc, char** argv)
{
    // SIGTERM and SIGINT are taken by sigwait below; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Passwords pass through this process on their way to their hash: no core dump, and no
    // other process of the same user, may read its memory.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // An answer's large buffers (its record set, its XML, the message and its encrypted
    // frames) are freed at the end of each call: kept in the process for the next call
    // instead of handed back to the system, they cost no fresh pages (and their faults) again.
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // The gRPC libraries of the distribution check every lock of theirs for a possible
    // deadlock (a debugging aid: a lock-order graph updated on each lock), a cost on every call.
    absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QString error;
    const std::optional<vqserverd::DaemonSettings> settings = vqserverd::ParseDaemonArguments(arguments, error);
    if (!settings) {
        if (error.isEmpty()) {
            std::fputs(vqserverd::DaemonUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "vqserverd: %s\n%s", error.toUtf8().constData(), vqserverd::DaemonUsage);
        return 1;
    }
    vqserver::UseServerParamKeyPlace();
    QString warning;
    const QString refusedSecret = vqserverd::RefusedSecretFile(*settings, warning);
    if (!refusedSecret.isEmpty())
        return Fail(refusedSecret);
    if (!warning.isEmpty())
        std::fprintf(stderr, "vqserverd: WARNING: %s\n", warning.toUtf8().constData());
    if (!settings->database.isEmpty() && !QFileInfo(settings->database).isFile())
        return Fail(QStringLiteral("the database %1 does not exist").arg(settings->database));
    const vqserver::StorageLocation location = settings->pg.isEmpty()
        ? vqserver::StorageLocation::SqliteFile(settings->database)
        : vqserver::StorageLocation::Postgres(settings->pg);
    // Names the database without the connection string, which may carry secrets.
    const QString databaseName = settings->pg.isEmpty() ? settings->database : QStringLiteral("PostgreSQL");
    const std::shared_ptr<grpc::ServerCredentials> credentials = Credentials(*settings, error);
    if (!credentials)
        return Fail(error);

    // Logins have connections of their own, one for each thread that hashes them, so that a
    // flood of logins never waits for (or holds) the connections of business calls.
    const int loginThreads = settings->loginThreads > 0 ? settings->loginThreads : vqserverd::LoginHashPool::DefaultThreads();
    const auto prepare = [&](vqserver::BusinessServer& server) {
#ifdef VQSERVERD_FAULT_DRILLS
        if (settings->pauseBeforeCommitMs > 0)
            server.SetBeforeCommitHook(DrillHold("a change", "its commit", settings->pauseBeforeCommitMs));
#else
        (void)server;
#endif
    };
    std::unique_ptr<vqserverd::ServerPool> pool;
    std::unique_ptr<vqserverd::ServerPool> loginPool;
    try {
        pool = std::make_unique<vqserverd::ServerPool>(location, settings->workers, prepare);
        loginPool = std::make_unique<vqserverd::ServerPool>(location, loginThreads, prepare);
    } catch (const std::exception& e) {
        return Fail(QStringLiteral("the database %1 cannot be used: %2").arg(databaseName, QString::fromUtf8(e.what())));
    }
    vqserverd::BusinessService service(*settings, *pool);

    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort(settings->listen.toStdString(), credentials, &port);
    builder.SetMaxReceiveMessageSize(settings->maxRequestBytes);
    builder.SetMaxSendMessageSize(settings->maxReplyBytes);
    // A peer that opens a connection and stalls its handshake is let go; the bound is far
    // beyond what a handshake takes on a loaded machine.
    builder.AddChannelArgument(GRPC_ARG_SERVER_HANDSHAKE_TIMEOUT_MS, settings->tlsHandshakeSeconds * 1000);
    // Handler threads of business calls: every connection busy, plus some for health checks.
    // Logins take none of them (LoginService).
    grpc::ResourceQuota quota("vqserverd");
    quota.SetMaxThreads(settings->workers * 2 + 8);
    builder.SetResourceQuota(quota);
    // Handler threads stay once made: with gRPC's defaults (at most two idle) a busy service
    // made and ended a thread for nearly every call.
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MIN_POLLERS, 2);
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MAX_POLLERS, settings->workers * 2 + 8);
    builder.RegisterService(&service);
    std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> interceptors;
    interceptors.push_back(service.Replies().ReleaseAtCallEnd());
    builder.experimental().SetInterceptorCreators(std::move(interceptors));
    vqserverd::LoginService logins(*settings, service, builder.AddCompletionQueue(), *loginPool);
#ifdef VQSERVERD_FAULT_DRILLS
    if (settings->holdLoginMs > 0)
        logins.SetBeforeHashHook(DrillHold("a login", "its hash", settings->holdLoginMs));
#endif
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || port == 0)
        return Fail(QStringLiteral("cannot listen on %1").arg(settings->listen));
    logins.Start();
    const std::optional<HostPort> address = ParseHostPort(settings->listen);
    std::printf("vqserverd: serving %s on %s:%d\n", databaseName.toUtf8().constData(),
                address->host.toUtf8().constData(), port);
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "vqserverd: stopping; running calls may take up to %d s to finish\n",
                 settings->shutdownGraceSeconds);
    // New calls are refused at once; running ones finish (or are cancelled at the deadline).
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(settings->shutdownGraceSeconds));
    logins.Stop();
    server->Wait();
    std::fprintf(stderr, "vqserverd: stopped\n");
    return 0;
}
