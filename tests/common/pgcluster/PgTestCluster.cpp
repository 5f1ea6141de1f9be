/*
 * Builds, runs and tears down a private PostgreSQL server by running initdb and pg_ctl as child
 * processes, and sends it SQL over libpq. Start makes the folders, initialises the data folder and
 * starts the server; the destructor undoes this only while FOwned is set. Detach and Attach hand a
 * running cluster from one process to another through a small text file and clear that flag. The
 * tool runs go through RunTool, which picks the account, and a failed step is reported as
 * std::runtime_error.
 */
#include "PgTestCluster.h"

#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pgtest {

namespace {

// Two minutes, twice the 60 seconds StartServer allows pg_ctl, so pg_ctl gives up first and its
// own message gets into the exception.
constexpr int ToolTimeoutMs = 120000;

} // namespace

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

void HandOver(const QString& path)
{
    if (!RunningAsRoot())
        return;
    // getpwnam answers a pointer to static storage: it is not ours to free, and a later lookup may
    // overwrite it.
    const passwd* account = ::getpwnam("postgres");
    if (!account)
        throw std::runtime_error("running as root, but there is no postgres system account");
    // Changes the owner of this one path and not of what lies inside it, so a folder made earlier
    // within it needs a call of its own.
    if (::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) != 0)
        throw std::runtime_error("cannot give " + path.toStdString() + " to postgres");
}

// Binds a socket to port 0, which lets the kernel pick a free port, and reads the choice back with
// getsockname. The socket is closed before returning so that the server can bind the port; from
// then on nothing reserves it, which is why Start tries several times.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    // A failure at any of the three steps leaves port at 0, so the single check after the close
    // covers them all and the socket is not leaked on the way.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    if (port == 0)
        throw std::runtime_error("no free port on the loopback address");
    return port;
}

std::vector<long> ProcessIds()
{
    std::vector<long> pids;
    // Process folders are the ones with a purely numeric name; others, such as "self", fail the
    // conversion. The list is a snapshot, so a process in it may be gone by the time a caller
    // looks at it.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const long pid = entry.toLong(&isPid);
        if (isPid)
            pids.push_back(pid);
    }
    return pids;
}

namespace {

// Process ids whose parent is `parent`, read from /proc.
std::vector<long> ChildrenOf(long parent)
{
    std::vector<long> children;
    for (const long pid : ProcessIds()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // The process may have ended since the listing; it is then no child to report.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces, so read after the last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // For "12 (a b) S 7 ..." the text after the last ')' and the blank splits into "S", "7"
        // and so on, so field 1 is the parent, here 7.
        if (fields.size() > 1 && fields[1].toLong() == parent)
            children.push_back(pid);
    }
    return children;
}

// True while the process exists and is not a zombie.
bool Alive(long pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    // The state letter stands two characters after the last ')'. An empty read, as when the
    // process ends between open and read, gives close = -1 and counts as not alive.
    return close >= 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

// Holds one libpq connection for as long as the object lives, so that it is closed also when Exec
// throws.
class Connection {
public:
    explicit Connection(const QString& connectionString)
        : FConn(PQconnectdb(connectionString.toUtf8().constData()))
    {
        if (PQstatus(FConn) != CONNECTION_OK) {
            // The message is copied first because its buffer belongs to the connection. PQfinish
            // has to be called here: a constructor that throws gets no destructor call.
            const std::string message = PQerrorMessage(FConn);
            PQfinish(FConn);
            throw std::runtime_error("test cluster: " + message);
        }
        // Without a processor of our own libpq prints notices to stderr, for example when DROP
        // DATABASE IF EXISTS finds no such database.
        PQsetNoticeProcessor(FConn, [](void*, const char*) {}, nullptr);
    }
    ~Connection() { PQfinish(FConn); }
    void Exec(const QString& sql) const
    {
        // Status and message are taken before PQclear frees the result. Statements that return
        // rows are accepted too, but their rows are dropped. Several statements in one string run
        // as one transaction, so CREATE DATABASE and DROP DATABASE must be sent alone.
        PGresult* result = PQexec(FConn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error("test cluster: " + message + " in " + sql.toStdString());
    }

private:
    PGconn* FConn;
};

} // namespace

void ExecSql(const QString& connectionString, const QString& sql)
{
    // The temporary connection closes at the end of this statement, so no session setting carries
    // over to the next call and no session stays open in the database.
    Connection(connectionString).Exec(sql);
}

std::unique_ptr<PgTestCluster> PgTestCluster::Start(const Options& options)
{
    // The server's processes, orphaned when pg_ctl exits, become ours to reap: a killed server
    // must not linger as a zombie, which its next start would take for a running one.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::unique_ptr<PgTestCluster> cluster(new PgTestCluster);
    cluster->FFsync = options.fsync;
    // mkdtemp replaces the X characters in this buffer, so base holds the real path afterwards.
    // The folder is open to its owner alone, which is why it must be handed over before the
    // postgres account can enter it.
    QByteArray base = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vqpg-XXXXXX"));
    if (!::mkdtemp(base.data()))
        throw std::runtime_error("cannot make a folder for the test cluster");
    // Once this is set, an exception further down destroys the cluster object, and its destructor
    // removes the folder again.
    cluster->FBaseDir = QFile::decodeName(base);
    cluster->FDataDir = cluster->FBaseDir + QStringLiteral("/data");
    cluster->FSocketDir = cluster->FBaseDir + QStringLiteral("/socket");
    QDir().mkdir(cluster->FSocketDir);
    // The data folder is missing here on purpose: initdb creates it, already running as the
    // server's account.
    HandOver(cluster->FBaseDir);
    HandOver(cluster->FSocketDir);
    cluster->InitDb();
    // Another process may take the port between our look and the server's start: try again.
    for (int attempt = 0;; ++attempt) {
        // Each attempt takes a new port but keeps the initialised data folder. Attempts count from
        // 0 to 4, so the fifth failure is the one passed on to the caller, whatever its cause.
        cluster->FPort = FreeLoopbackPort();
        try {
            cluster->StartServer();
            break;
        } catch (const std::exception&) {
            if (attempt == 4)
                throw;
        }
    }
    return cluster;
}

std::unique_ptr<PgTestCluster> PgTestCluster::Attach(const QString& stateFile)
{
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no test cluster state in " + stateFile.toStdString());
    // Detach ends each of its four lines with a newline, so a complete file splits into five
    // parts, the last one empty. The order of the lines must stay the same in both methods.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.size() < 4)
        throw std::runtime_error("unreadable test cluster state in " + stateFile.toStdString());
    std::unique_ptr<PgTestCluster> cluster(new PgTestCluster);
    cluster->FBaseDir = lines[0];
    cluster->FDataDir = lines[1];
    cluster->FSocketDir = lines[2];
    cluster->FPort = lines[3].toInt();
    cluster->FOwned = false;
    return cluster;
}

PgTestCluster& PgTestCluster::Shared()
{
    // Initialised once, even when several threads come first together; if starting or attaching
    // throws, the next call tries again. It is destroyed at normal process exit, which stops a
    // cluster started here and leaves an attached one running.
    static const std::unique_ptr<PgTestCluster> shared = [] {
        const QString state = qEnvironmentVariable("VQ_TEST_PG_STATE");
        return state.isEmpty() ? Start() : Attach(state);
    }();
    return *shared;
}

PgTestCluster::~PgTestCluster()
{
    if (!FOwned)
        return;
    // The server is stopped before its folders go. No exception may leave a destructor, as that
    // would end the process.
    try {
        StopServer();
    } catch (const std::exception&) {
        // Removing the folders below makes the server stop by itself soon.
    }
    QDir(FBaseDir).removeRecursively();
}

// Runs one PostgreSQL program to its end and answers its output and error text together, ready for
// an exception message. It does not throw on failure itself: callers must look at *ok.
QString PgTestCluster::RunTool(const QString& tool, const QStringList& arguments, bool* ok) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = QStringLiteral(PG_BINDIR "/") + tool;
    // Tools run from a folder the server's account may enter.
    process.setWorkingDirectory(FBaseDir);
    // The "--" ends runuser's own options, so that those after the path, such as -D, reach the
    // tool. Arguments go as a list without a shell here, so they need no quoting.
    if (RunningAsRoot())
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), path}
                                                     + arguments);
    else
        process.start(path, arguments);
    // False when the tool could not be started or ran past the bound; a tool still running is then
    // killed as the QProcess is destroyed. A crash or a non-zero exit code counts as failure too.
    const bool finished = process.waitForFinished(ToolTimeoutMs);
    *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAll());
}

void PgTestCluster::InitDb()
{
    bool ok = false;
    // Trust authentication goes together with ConnectionString, which gives no password, and -U
    // creates the superuser it names by default. -N skips waiting for the files to reach the disk.
    const QString output = RunTool(QStringLiteral("initdb"),
                                   {QStringLiteral("-D"), FDataDir, QStringLiteral("-A"), QStringLiteral("trust"),
                                    QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-N"),
                                    QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")},
                                   &ok);
    if (!ok)
        throw std::runtime_error("initdb failed: " + output.toStdString());
}

void PgTestCluster::StartServer()
{
    // One cluster serves the whole suite run in parallel: load tests alone hold two service
    // instances with sixteen connections each, so the default of 100 connections runs out.
    QString serverOptions = QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c max_connections=500")
                                .arg(FSocketDir)
                                .arg(FPort);
    // With fsync off, committed data still reaches the operating system, so it survives
    // KillAndRestart; only a crash of the machine itself can lose it.
    if (!FFsync)
        serverOptions += QStringLiteral(" -c fsync=off");
    bool ok = false;
    // -w makes pg_ctl return only when the server accepts connections, so callers can connect
    // straight away.
    const QString output =
        RunTool(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), FDataDir, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                 QStringLiteral("-s"), QStringLiteral("-l"), FBaseDir + QStringLiteral("/server.log"),
                 QStringLiteral("-o"), serverOptions, QStringLiteral("start")},
                &ok);
    if (!ok) {
        // The server writes to this log and not to pg_ctl's output, so the reason for a failed
        // start is usually found here. pg_ctl appends to the file on each start, hence the last
        // 2000 bytes.
        QFile log(FBaseDir + QStringLiteral("/server.log"));
        const QString logText = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString();
        throw std::runtime_error("pg_ctl start failed: " + output.toStdString() + "\n" + logText.toStdString());
    }
}

void PgTestCluster::StopServer()
{
    bool ok = false;
    // Fast mode breaks off open sessions and rolls back their transactions instead of waiting for
    // clients to leave. -w holds the call until the shutdown is done, which Restart and the
    // destructor rely on.
    const QString output = RunTool(QStringLiteral("pg_ctl"),
                                   {QStringLiteral("-D"), FDataDir, QStringLiteral("-w"), QStringLiteral("-s"),
                                    QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")},
                                   &ok);
    if (!ok)
        throw std::runtime_error("pg_ctl stop failed: " + output.toStdString());
}

QString PgTestCluster::ConnectionString(const QString& database, const QString& user) const
{
    // libpq takes a host that begins with a slash as a socket folder; the port is still needed
    // because it is part of the socket's file name. Both names are filled in by one arg call, so a
    // percent marker inside the first is not replaced by the second.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(FSocketDir).arg(FPort).arg(database, user);
}

void PgTestCluster::Exec(const QString& sql, const QString& database) const
{
    ExecSql(ConnectionString(database), sql);
}

QString PgTestCluster::CreateDatabase() const
{
    // The process id keeps test processes on one cluster apart, the counter keeps calls and
    // threads within a process apart, and the random part covers a process id used again. Process
    // 4711 might get vqt_4711_1_52 first. Such names are valid in SQL without quotes.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("vqt_%1_%2_%3")
                             .arg(::getpid())
                             .arg(++counter)
                             .arg(QRandomGenerator::global()->bounded(1000000));
    // FILE_COPY copies the small template's files at once instead of logging every page.
    Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' "
                        "STRATEGY FILE_COPY")
             .arg(name));
    return name;
}

void PgTestCluster::DropDatabase(const QString& name) const
{
    // FORCE ends sessions still open in the database, which would otherwise make the server
    // refuse. The name goes in unquoted, so it should have the form CreateDatabase gives.
    Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

void PgTestCluster::Detach(const QString& stateFile)
{
    QFile file(stateFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + stateFile.toStdString());
    // The temporary stream flushes into the file when it is destroyed at the end of this
    // statement. Ownership is given up only afterwards, so if the file cannot be opened the
    // cluster is still stopped with this object.
    QTextStream(&file) << FBaseDir << '\n' << FDataDir << '\n' << FSocketDir << '\n' << FPort << '\n';
    FOwned = false;
}

void PgTestCluster::Restart()
{
    // Folder and port stay the same, so connection strings handed out earlier work again
    // afterwards, but open connections are lost.
    StopServer();
    StartServer();
}

long PgTestCluster::ServerPid() const
{
    QFile file(FDataDir + QStringLiteral("/postmaster.pid"));
    // The data folder belongs to postgres; root reads it anyway.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The first line of postmaster.pid is the postmaster's process id. Text that is no number
    // gives 0, the same answer as a missing file.
    return QString::fromLatin1(file.readLine()).trimmed().toLong();
}

void PgTestCluster::KillAndRestart()
{
    const long server = ServerPid();
    // Zero or a negative number must not get through: kill would take it as a process group and
    // not as one process.
    if (server <= 0)
        throw std::runtime_error("the test cluster has no running server");
    // Stopped first, the postmaster can start no new process while its children are looked
    // up by parent (which is lost once it is gone); then all of them die at once.
    ::kill(static_cast<pid_t>(server), SIGSTOP);
    std::vector<long> processes = ChildrenOf(server);
    processes.push_back(server);
    // SIGKILL works on a stopped process too, so the postmaster needs no SIGCONT first.
    for (const long pid : processes)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    // SIGKILL ends them at once; the bound only stops a test on a machine gone wrong.
    for (QDeadlineTimer deadline(ToolTimeoutMs); !deadline.hasExpired();) {
        bool any = false;
        for (const long pid : processes) {
            // Reaped here when the process is ours (see Start); else gone once not alive.
            const pid_t reaped = ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
            // waitpid answers 0 while a child of ours still runs, which calls for another round.
            // ECHILD means the process is not our child, or was reaped in an earlier round, and
            // then /proc decides.
            if (reaped == pid || (reaped < 0 && errno == ECHILD && !Alive(pid)))
                continue;
            any = true;
        }
        if (!any)
            break;
        QThread::usleep(1000);
    }
    StartServer();
}

} // namespace pgtest
