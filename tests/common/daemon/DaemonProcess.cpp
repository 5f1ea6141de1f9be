/*
 * Prepares a demonstration database with logins and certificate files, runs the service on it as a
 * child process, and opens client connections to that process. The database helpers open the
 * storage directly in the test's own process, while DaemonProcess hands the same location to its
 * child as command-line arguments. Start learns the port from the child's output, and Target then
 * gives the address for LogInAs or RawChannel. What the child writes gathers in FOutput, which
 * Start clears and each later read extends.
 */
#include "DaemonProcess.h"
#include "OpenStorage.h"

#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "LoginStore.h"
#include "PgTestCluster.h"
#include "Statement.h"
#include "Storage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

#include <signal.h>
#include <sys/prctl.h>

namespace vqtest {

// Throws when the script does not end within 30 seconds or exits with a code other than zero,
// carrying its standard error as the reason.
TlsFiles MakeTlsFiles(const QString& dir)
{
    QProcess make;
    make.start(QStringLiteral(VQ_SOURCE_DIR "/scripts/make-tls-cert"), {dir, QStringLiteral("2")});
    if (!make.waitForFinished(30000) || make.exitCode() != 0)
        throw std::runtime_error("make-tls-cert failed: " + make.readAllStandardError().toStdString());
    const QDir d(dir);
    return {d.filePath(QStringLiteral("ca.pem")), d.filePath(QStringLiteral("server.pem")),
            d.filePath(QStringLiteral("server.key"))};
}

QString DemoLogin(int userId)
{
    return QStringLiteral("user%1").arg(userId);
}

QByteArray DemoPassword(int userId)
{
    // The text holds Chinese characters and a space, so a login also covers bytes outside ASCII;
    // user 1 gets "口令-1-correct horse".
    return QStringLiteral("口令-%1-correct horse").arg(userId).toUtf8();
}

void GiveDemoUsersLogins(const vqserver::StorageLocation& database)
{
    vqserver::BusinessServer server(vqserver::OpenStorage(database));
    vqserver::LoginStore store(server);
    for (int user = 1; user <= 4; ++user)
        store.SetPassword(DemoLogin(user), DemoPassword(user), vqserver::PasswordHash::Minimum(), user);
    store.SetRole(DemoLogin(1), vqserver::Role::Admin);
}

// With firstId 1000 and count 3 the ids are 1000, 1007 and 1014, on the days 30000, 30001 and
// 30002. Another call for the same database needs a firstId whose steps do not meet ids already
// used.
void AddSwitchRecords(const vqserver::StorageLocation& database, int accountSet, int count, int64_t firstId)
{
    vqserver::BusinessServer server(vqserver::OpenStorage(database));
    server.InWriteTransaction([&] {
        for (int i = 0; i < count; ++i)
            server.Database()
                .Prepare("INSERT INTO switch_records(l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, "
                         "vc_maker, d_sjc) VALUES (?1, ?2, ?3, 1, 0, 0, 0, '李复核', ?4)")
                .Bind(1, firstId + int64_t(i) * 7)
                .Bind(2, accountSet)
                .Bind(3, 30000 + i)
                .Bind(4, 30000.5 + i)
                .Run();
    });
}

// All copies take the same three values. Statements that copy no row ids have no use for the
// offset, so they name it in "?3 > 0", which holds for a positive `to`; with zero or less they
// would copy nothing.
void CloneAccountSet(const vqserver::StorageLocation& database, int from, int to, const QString& suffix)
{
    // ?1 the new account set, ?2 the old one, ?3 the offset of copied row ids.
    static const char* const copies[] = {
        "INSERT INTO grants(l_user, l_ztbh, l_bits) SELECT l_user, ?1, l_bits FROM grants WHERE l_ztbh = ?2 AND ?3 > 0",
        "INSERT INTO account_params(l_ztbh, vc_csdm, vc_csz, l_keyuser) SELECT ?1, vc_csdm, vc_csz, l_keyuser "
        "FROM account_params WHERE l_ztbh = ?2 AND ?3 > 0",
        "INSERT INTO switch_records(l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc) "
        "SELECT l_id + ?3, ?1, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc FROM switch_records "
        "WHERE l_ztbh = ?2",
        "INSERT INTO holdings(l_ztbh, d_rq, l_zqid, n_sl) SELECT ?1, d_rq, l_zqid, n_sl FROM holdings "
        "WHERE l_ztbh = ?2 AND ?3 > 0",
        "INSERT INTO vouchers(l_id, l_ztbh, d_rq, vc_pzh, l_sh) SELECT l_id + ?3, ?1, d_rq, vc_pzh, l_sh FROM vouchers "
        "WHERE l_ztbh = ?2",
        "INSERT INTO valuation_tables(l_ztbh, d_rq, l_qr) SELECT ?1, d_rq, l_qr FROM valuation_tables "
        "WHERE l_ztbh = ?2 AND ?3 > 0",
        "INSERT INTO vat_ledger(l_id, l_ztbh, d_rq, l_zqid, n_je, l_xfl) SELECT l_id + ?3, ?1, d_rq, l_zqid, n_je, l_xfl "
        "FROM vat_ledger WHERE l_ztbh = ?2",
        "INSERT INTO subject_balances(l_ztbh, d_rq, vc_kmdm, vc_kmmc, l_xfl, l_kmlb, l_lccp, n_ye) "
        "SELECT ?1, d_rq, vc_kmdm, vc_kmmc, l_xfl, l_kmlb, l_lccp, n_ye FROM subject_balances WHERE l_ztbh = ?2 AND ?3 > 0",
        "INSERT INTO spv_income_subjects(l_ztbh, l_zqid, vc_kmdm, vc_kmmc) SELECT ?1, l_zqid, vc_kmdm, vc_kmmc "
        "FROM spv_income_subjects WHERE l_ztbh = ?2 AND ?3 > 0",
    };
    vqserver::BusinessServer server(vqserver::OpenStorage(database));
    server.InWriteTransaction([&] {
        vqserver::Storage& db = server.Database();
        // The third value here is the new name, not the offset: `to` 12 with suffix "A" gives
        // "12号A". A `from` that does not exist selects no row, so no account set is added.
        db.Prepare("INSERT INTO account_sets(l_ztbh, vc_name, l_kind) SELECT ?1, ?3, l_kind FROM account_sets "
                   "WHERE l_ztbh = ?2")
            .Bind(1, to)
            .Bind(2, from)
            .Bind(3, QStringLiteral("%1号%2").arg(to).arg(suffix))
            .Run();
        // The offset moves copied ids out of the range of the originals: for `to` 12 it is
        // 1200000, so row 35 becomes 1200035. Widening to 64 bits before the multiplication keeps
        // a large number from overflowing.
        for (const char* copy : copies)
            db.Prepare(copy).Bind(1, to).Bind(2, from).Bind(3, int64_t(to) * 100000).Run();
    });
}

// An unset variable or any other spelling, upper case included, selects SQLite.
bool OnPostgres()
{
    return qEnvironmentVariable("VQ_TEST_ENGINE") == QStringLiteral("postgresql");
}

DemoNetworkDatabase::DemoNetworkDatabase(const QString& folder, const QString& name)
{
    if (OnPostgres()) {
        pgtest::PgTestCluster& cluster = pgtest::PgTestCluster::Shared();
        // A name in FPgName marks the database as this object's own, to be dropped by the
        // destructor.
        FPgName = cluster.CreateDatabase();
        FLocation = vqserver::StorageLocation::Postgres(cluster.ConnectionString(FPgName));
    } else {
        FLocation = vqserver::StorageLocation::SqliteFile(QDir(folder).filePath(name));
    }
    vqserver::Demo::CreateDemoDatabase(FLocation);
    GiveDemoUsersLogins(FLocation);
}

// FPgName stays empty here, which is why the destructor leaves this database in place.
DemoNetworkDatabase::DemoNetworkDatabase(vqserver::StorageLocation location) : FLocation(std::move(location))
{
    vqserver::Demo::CreateDemoDatabase(FLocation);
    GiveDemoUsersLogins(FLocation);
}

DemoNetworkDatabase::~DemoNetworkDatabase()
{
    if (!FPgName.isEmpty()) {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // swallowed.
        try {
            pgtest::PgTestCluster::Shared().DropDatabase(FPgName);
        } catch (const std::exception&) {
            // A database a killed instance still held is dropped with the cluster.
        }
    }
}

QStringList DemoNetworkDatabase::DaemonArguments() const
{
    if (FLocation.engine == vqserver::StorageLocation::Engine::Postgres)
        return {QStringLiteral("--pg"), FLocation.target};
    return {QStringLiteral("--database"), FLocation.target};
}

QStringList DemoNetworkDatabase::AdminArguments() const
{
    if (FLocation.engine == vqserver::StorageLocation::Engine::Postgres)
        return {QStringLiteral("--pg"), FLocation.target};
    return {FLocation.target};
}

// Only the arguments are taken from `database`, yet it should outlive this object, because its
// destructor may drop the database the child is using.
DaemonProcess::DaemonProcess(const DemoNetworkDatabase& database, TlsFiles tls, QStringList extraArguments)
    : FDatabase(database.DaemonArguments()), FTls(std::move(tls)), FExtra(std::move(extraArguments))
{
    // Merging lets the one reading loop in Start see error lines as well as standard output, in a
    // single text.
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // An instance never outlives a test that was killed.
    FProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

DaemonProcess::~DaemonProcess()
{
    if (Running()) {
        FProcess.kill();
        FProcess.waitForFinished(ProcessTimeoutMs);
    }
}

bool DaemonProcess::Start(int port)
{
    QStringList arguments = FDatabase;
    arguments += QStringList{QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--cert"), FTls.cert,
                          QStringLiteral("--key"), FTls.key, QStringLiteral("--login-failure-delay-ms"),
                          QStringLiteral("50"), QStringLiteral("--shutdown-grace-seconds"), QStringLiteral("20")};
    arguments += FExtra;
    // Without this, starting the same object again would match the serving line of its previous
    // run and report the old port.
    FOutput.clear();
    // A fault drill needs the tests' build of the program.
    const bool drill = FExtra.contains(QStringLiteral("--pause-before-commit-ms")) || FExtra.contains(QStringLiteral("--hold-login-ms"));
    // The drill options are recognized only as list entries of their own, with the value in the
    // next entry.
    FProcess.start(QString::fromUtf8(drill ? VQSERVERD_DRILLS_PATH : VQSERVERD_PATH), arguments);
    static const QRegularExpression serving(QStringLiteral("serving .* on 127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(ProcessTimeoutMs);
    while (!deadline.hasExpired()) {
        // A wait of 200 ms without output is no failure by itself; the loop gives up early only
        // when the process has also ended.
        if (!FProcess.waitForReadyRead(200) && FProcess.state() == QProcess::NotRunning)
            break;
        FOutput += QString::fromUtf8(FProcess.readAll());
        const QRegularExpressionMatch match = serving.match(FOutput);
        if (match.hasMatch()) {
            FPort = match.captured(1).toInt();
            return true;
        }
    }
    // Collects the last words of a process that ended early, so that Output() holds the reason.
    // After a timeout the child may still be running.
    FOutput += QString::fromUtf8(FProcess.readAll());
    return false;
}

// The child must be running: processId() is 0 otherwise, and a signal to 0 goes to the caller's
// whole process group.
void DaemonProcess::Kill()
{
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGKILL);
    // Waiting lets QProcess notice the end, so that Running() turns false and Start can be called
    // again.
    FProcess.waitForFinished(ProcessTimeoutMs);
}

// On False the child has not been killed and may still be shutting down. Start gives it a grace of
// 20 seconds, so a shorter `waitMs` can run out during an orderly end.
bool DaemonProcess::Terminate(int waitMs)
{
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGTERM);
    return FProcess.waitForFinished(waitMs);
}

QString DaemonProcess::Output()
{
    FOutput += QString::fromUtf8(FProcess.readAll());
    return FOutput;
}

// Counts over all output since Start, including lines written before this call; to await a second
// occurrence, pass 2 for `times`.
bool DaemonProcess::WaitForOutput(const QString& text, int times)
{
    QDeadlineTimer deadline(ProcessTimeoutMs);
    while (Output().count(text) < times) {
        // The count is taken once more on giving up, since the awaited text may have arrived
        // together with the end of the process.
        if (deadline.hasExpired() || (!FProcess.waitForReadyRead(200) && FProcess.state() == QProcess::NotRunning))
            return Output().count(text) >= times;
    }
    return true;
}

ChannelSettings Channel(const TlsFiles& tls, const QStringList& targets)
{
    ChannelSettings settings;
    settings.targets = targets;
    settings.caFile = tls.ca;
    // Wide enough for a step of a sanitized build on two busy cores.
    settings.callDeadlineMs = 60000;
    return settings;
}

// No login takes place here, and gRPC connects lazily, so an unreachable target shows only at the
// first call.
std::shared_ptr<grpc::Channel> RawChannel(const TlsFiles& tls, const QString& target)
{
    QFile ca(tls.ca);
    if (!ca.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the test's certificate authority");
    grpc::SslCredentialsOptions options;
    // These roots take the place of gRPC's default ones, so the server's certificate must come
    // from the test's authority.
    options.pem_root_certs = ca.readAll().toStdString();
    return grpc::CreateChannel(target.toStdString(), grpc::SslCredentials(options));
}

std::unique_ptr<NetworkServerConnection> LogInAs(int userId, const TlsFiles& tls, const QStringList& targets,
                                                 QString* error)
{
    auto connection = std::make_unique<NetworkServerConnection>(Channel(tls, targets));
    const QString problem = connection->LogIn(DemoLogin(userId), DemoPassword(userId));
    // An empty text from LogIn means success; `error` is written only on failure and keeps its
    // former content otherwise.
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return nullptr;
    }
    return connection;
}

} // namespace vqtest
