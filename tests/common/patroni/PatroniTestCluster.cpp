#include "PatroniTestCluster.h"

#include "PgTestCluster.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <utility>
#include <sys/prctl.h>
#include <unistd.h>

namespace pgtest {

namespace {

constexpr int ToolTimeoutMs = 120000;
// A look at the members that takes longer is given up and made again.
constexpr int ListTimeoutMs = 20000;
// Between two looks at the cluster while waiting for it: Patroni acts once a second.
constexpr unsigned long PollPauseMs = 100;

// Process ids of the processes whose arguments hold `argument` as one of them, other than
// the ones that start a node (unshare, its shell, runuser): the node's own Patroni or
// postmaster, found by its private configuration file or data folder.
std::vector<long> ProcessesWithArgument(const QString& argument)
{
    std::vector<long> found;
    const QByteArray wanted = QFile::encodeName(argument);
    for (const long pid : ProcessIds()) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        if (arguments.isEmpty() || arguments[0].endsWith("unshare") || arguments[0] == "sh"
            || arguments[0].endsWith("runuser"))
            continue;
        if (arguments.contains(wanted))
            found.push_back(pid);
    }
    return found;
}

// The postmaster's process id as its data folder's postmaster.pid gives it, in the node's
// own process namespace; 0 when it has none.
long PostmasterPidInNode(const QString& dataDir)
{
    QFile file(dataDir + QStringLiteral("/postmaster.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(file.readLine()).trimmed().toLong();
}

// A process's id in its own namespace: the last number of NSpid in /proc/PID/status.
long InnermostPid(long pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("NSpid:"))
            return line.mid(6).simplified().split(' ').last().toLong();
    return 0;
}

// True when the server answers `query` with true; false when it cannot be reached.
bool Answers(const QString& connectionString, const char* query)
{
    PGconn* connection = PQconnectdb(connectionString.toUtf8().constData());
    bool yes = false;
    if (PQstatus(connection) == CONNECTION_OK) {
        PGresult* result = PQexec(connection, query);
        yes = PQresultStatus(result) == PGRES_TUPLES_OK && std::string(PQgetvalue(result, 0, 0)) == "t";
        PQclear(result);
    }
    PQfinish(connection);
    return yes;
}

// In a child between fork and exec: writes its own process id to the cgroup's procs file,
// with nothing but system calls.
void JoinCgroup(const char* procsFile)
{
    char digits[24];
    int length = 0;
    for (long pid = ::getpid(); pid > 0; pid /= 10)
        digits[length++] = static_cast<char>('0' + pid % 10);
    for (int i = 0; i < length / 2; ++i)
        std::swap(digits[i], digits[length - 1 - i]);
    const int fd = ::open(procsFile, O_WRONLY);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, digits, static_cast<size_t>(length));
        ::close(fd);
    }
}

} // namespace

std::unique_ptr<PatroniTestCluster> PatroniTestCluster::Start(const Options& options)
{
    std::unique_ptr<PatroniTestCluster> cluster(new PatroniTestCluster);
    QByteArray base = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vqpatroni-XXXXXX"));
    if (!::mkdtemp(base.data()))
        throw std::runtime_error("cannot make a folder for the Patroni test cluster");
    cluster->FBaseDir = QFile::decodeName(base);
    HandOver(cluster->FBaseDir);
    for (int i = 0; i < options.nodes; ++i) {
        Node node;
        node.name = QStringLiteral("node%1").arg(i);
        node.config = cluster->FBaseDir + QStringLiteral("/%1.yml").arg(node.name);
        node.dataDir = cluster->FBaseDir + QStringLiteral("/%1-data").arg(node.name);
        node.pgPort = FreeLoopbackPort();
        node.restPort = FreeLoopbackPort();
        node.raftPort = FreeLoopbackPort();
        // Made here so that it is the node's own, whoever looks at the cluster first.
        const QString raftDir = cluster->FBaseDir + QStringLiteral("/%1-raft").arg(node.name);
        QDir().mkdir(raftDir);
        HandOver(raftDir);
        cluster->FNodes.push_back(std::move(node));
    }
    for (const Node& node : cluster->FNodes)
        cluster->WriteConfig(node, options.fsync);
    cluster->WriteControlConfig();
    cluster->FCut = LoopbackCut::Make(&cluster->FWhyNoCut);
    for (Node& node : cluster->FNodes)
        cluster->StartNode(node);
    if (cluster->WaitUntilHealthy() < 0)
        throw std::runtime_error("the Patroni test cluster did not become healthy:\n" + cluster->AllLogs().toStdString());
    return cluster;
}

PatroniTestCluster::~PatroniTestCluster()
{
    for (Node& node : FNodes)
        StopNode(node);
    QDir(FBaseDir).removeRecursively();
}

QString PatroniTestCluster::NodeName(int node) const
{
    return FNodes.at(static_cast<size_t>(node)).name;
}

void PatroniTestCluster::WriteConfig(const Node& node, bool fsync) const
{
    QStringList partners;
    for (const Node& other : FNodes)
        if (other.name != node.name)
            partners << QStringLiteral("127.0.0.1:%1").arg(other.raftPort);
    QFile file(node.config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + node.config.toStdString());
    // Tuned for a quick failover on one machine: the leader's key lives 6 s, Patroni looks
    // every second, a standby whose primary went away tries the new one after 0.5 s (not 5 s:
    // until one streams from it, the new primary's commits wait). Trust on the loopback
    // address only: a throwaway cluster of one test.
    QTextStream(&file) << QStringLiteral(R"(scope: vqfailover
name: %1
log: {level: WARNING}
restapi: {listen: '127.0.0.1:%2', connect_address: '127.0.0.1:%2'}
raft: {data_dir: '%3/%1-raft', self_addr: '127.0.0.1:%4', partner_addrs: ['%5']}
bootstrap:
  dcs:
    ttl: 6
    loop_wait: 1
    retry_timeout: 2
    primary_start_timeout: 0
    synchronous_mode: true
    synchronous_mode_strict: true
    postgresql:
      use_pg_rewind: true
      parameters:
        synchronous_commit: 'on'
        wal_log_hints: 'on'
        wal_retrieve_retry_interval: 500ms
        max_connections: 300
        fsync: '%6'
  initdb: [{encoding: UTF8}, {locale: C}]
postgresql:
  listen: '127.0.0.1:%7'
  connect_address: '127.0.0.1:%7'
  data_dir: '%8'
  bin_dir: '%9'
  pgpass: '%3/%1.pgpass'
  use_unix_socket: true
  authentication:
    superuser: {username: postgres}
    replication: {username: postgres}
  parameters: {unix_socket_directories: '%3'}
  pg_hba:
    - local all all trust
    - host all all 127.0.0.1/32 trust
    - host replication all 127.0.0.1/32 trust
)")
                                .arg(node.name)
                                .arg(node.restPort)
                                .arg(FBaseDir)
                                .arg(node.raftPort)
                                .arg(partners.join(QStringLiteral("', '")))
                                .arg(fsync ? QStringLiteral("on") : QStringLiteral("off"))
                                .arg(node.pgPort)
                                .arg(node.dataDir)
                                .arg(QStringLiteral(PG_BINDIR));
    file.close();
    HandOver(node.config);
}

void PatroniTestCluster::WriteControlConfig() const
{
    // patronictl is a client of the Raft store only: every node's address, no folder.
    QStringList members;
    for (const Node& node : FNodes)
        members << QStringLiteral("127.0.0.1:%1").arg(node.raftPort);
    QFile file(ControlConfig());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + ControlConfig().toStdString());
    QTextStream(&file) << QStringLiteral("scope: vqfailover\nraft: {partner_addrs: ['%1']}\n")
                              .arg(members.join(QStringLiteral("', '")));
}

QString PatroniTestCluster::ControlConfig() const
{
    return FBaseDir + QStringLiteral("/patronictl.yml");
}

void PatroniTestCluster::StartNode(Node& node) const
{
    node.process = std::make_unique<QProcess>();
    node.process->setProcessChannelMode(QProcess::MergedChannels);
    node.process->setStandardOutputFile(FBaseDir + QStringLiteral("/%1.log").arg(node.name));
    node.process->setWorkingDirectory(FBaseDir);
    // Dies with this process. As root, the first process of a namespace of its own (with its
    // own /proc, where Patroni looks its postmaster up by the number in postmaster.pid),
    // whose end ends every process the node started: a shell that reaps the orphans (a
    // killed postmaster must not linger as a zombie that Patroni takes for a running one).
    // In the node's own cgroup from the start, so that every socket it opens can be cut.
    const QByteArray procs = FCut ? QFile::encodeName(FCut->ProcsFile(node.name)) : QByteArray();
    node.process->setChildProcessModifier([procs] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!procs.isEmpty())
            JoinCgroup(procs.constData());
    });
    if (RunningAsRoot())
        node.process->start(QStringLiteral("unshare"),
                            {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                             QStringLiteral("--kill-child"),
                             QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("runuser -u postgres -- \"$0\" \"$1\" & wait"), QStringLiteral(PATRONI_PATH),
                             node.config});
    else
        node.process->start(QStringLiteral(PATRONI_PATH), {node.config});
    if (!node.process->waitForStarted(ToolTimeoutMs))
        throw std::runtime_error("cannot start Patroni: " + node.process->errorString().toStdString());
}

void PatroniTestCluster::StopNode(Node& node) const
{
    if (!node.process || node.process->state() == QProcess::NotRunning)
        return;
    // Patroni held still, so that it neither restarts its PostgreSQL nor waits for the
    // others; the postmaster's immediate shutdown removes its shared memory; then the
    // node's namespace ends, and all in it.
    for (const long pid : ProcessesWithArgument(node.config))
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
    const long postmaster = PostmasterPid(node);
    if (postmaster > 0) {
        ::kill(static_cast<pid_t>(postmaster), SIGQUIT);
        for (QDeadlineTimer deadline(ToolTimeoutMs); !deadline.hasExpired() && ::kill(static_cast<pid_t>(postmaster), 0) == 0
             && InnermostPid(postmaster) != 0;)
            QThread::msleep(PollPauseMs);
    }
    node.process->kill();
    node.process->waitForFinished(ToolTimeoutMs);
    for (const long pid : ProcessesWithArgument(node.config))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

QString PatroniTestCluster::ConnectionString(const QString& database, const QString& user) const
{
    QStringList hosts;
    QStringList ports;
    for (const Node& node : FNodes) {
        hosts << QStringLiteral("127.0.0.1");
        ports << QString::number(node.pgPort);
    }
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 target_session_attrs=read-write")
        .arg(hosts.join(u','), ports.join(u','), database, user);
}

void PatroniTestCluster::Exec(const QString& sql, const QString& database) const
{
    ExecSql(ConnectionString(database), sql);
}

QString PatroniTestCluster::CreateDatabase() const
{
    static int counter = 0;
    const QString name = QStringLiteral("vqfo_%1_%2").arg(::getpid()).arg(++counter);
    Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'").arg(name));
    // libpq tries the next server named only when one cannot take connections at all, not
    // when it lacks the database: every standby must have replayed it.
    for (int node = 0; node < NodeCount(); ++node)
        for (QDeadlineTimer deadline(WaitBoundMs); !HasDatabase(node, name); QThread::msleep(PollPauseMs))
            if (deadline.hasExpired())
                throw std::runtime_error("the new database did not reach " + NodeName(node).toStdString());
    return name;
}

QString PatroniTestCluster::RunPatronictl(const QStringList& arguments, int timeoutMs, bool* ok) const
{
    QProcess process;
    process.setWorkingDirectory(FBaseDir);
    process.start(QStringLiteral(PATRONICTL_PATH), QStringList{QStringLiteral("-c"), ControlConfig()} + arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(ToolTimeoutMs);
    }
    *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
}

std::vector<PatroniTestCluster::Member> PatroniTestCluster::Members() const
{
    bool ok = false;
    const QString output = RunPatronictl({QStringLiteral("list"), QStringLiteral("-f"), QStringLiteral("json")},
                                         ListTimeoutMs, &ok);
    std::vector<Member> members;
    if (!ok)
        return members;
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        members.push_back({object.value(QStringLiteral("Member")).toString(), object.value(QStringLiteral("Role")).toString(),
                           object.value(QStringLiteral("State")).toString(), object.value(QStringLiteral("TL")).toInt()});
    }
    return members;
}

int PatroniTestCluster::IndexInRole(const QString& role) const
{
    for (const Member& member : Members())
        if (member.role == role)
            for (size_t i = 0; i < FNodes.size(); ++i)
                if (FNodes[i].name == member.name)
                    return static_cast<int>(i);
    return -1;
}

int PatroniTestCluster::WaitUntilHealthy(int boundMs) const
{
    for (QDeadlineTimer deadline(boundMs); !deadline.hasExpired(); QThread::msleep(PollPauseMs)) {
        const std::vector<Member> members = Members();
        if (members.size() != FNodes.size())
            continue;
        int leader = -1;
        int syncStandbys = 0;
        bool healthy = true;
        for (const Member& member : members) {
            // A replica's state reads "streaming" in later Patroni versions.
            const bool runs = member.state == QLatin1String("running") || member.state == QLatin1String("streaming");
            healthy = healthy && runs && member.timeline == members.front().timeline;
            syncStandbys += member.role == QLatin1String("Sync Standby") ? 1 : 0;
            if (member.role == QLatin1String("Leader"))
                for (size_t i = 0; i < FNodes.size(); ++i)
                    if (FNodes[i].name == member.name)
                        leader = static_cast<int>(i);
        }
        if (healthy && leader >= 0 && syncStandbys == 1 && AnswersPrimary(leader))
            return leader;
    }
    return -1;
}

QString PatroniTestCluster::NodeConnectionString(int node, const QString& database) const
{
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=postgres connect_timeout=5")
        .arg(FNodes.at(static_cast<size_t>(node)).pgPort)
        .arg(database);
}

bool PatroniTestCluster::AnswersPrimary(int node) const
{
    return Answers(NodeConnectionString(node, QStringLiteral("postgres")), "SELECT NOT pg_is_in_recovery()");
}

bool PatroniTestCluster::HasDatabase(int node, const QString& database) const
{
    return Answers(NodeConnectionString(node, database), "SELECT true");
}

int PatroniTestCluster::WaitForNewLeader(int formerLeader, int boundMs) const
{
    for (QDeadlineTimer deadline(boundMs); !deadline.hasExpired(); QThread::msleep(PollPauseMs))
        for (int i = 0; i < NodeCount(); ++i)
            if (i != formerLeader && AnswersPrimary(i))
                return i;
    return -1;
}

long PatroniTestCluster::PostmasterPid(const Node& node) const
{
    const long inNode = PostmasterPidInNode(node.dataDir);
    for (const long pid : ProcessesWithArgument(node.dataDir))
        if (inNode > 0 && InnermostPid(pid) == inNode)
            return pid;
    return 0;
}

void PatroniTestCluster::KillPostmaster(int node) const
{
    const Node& which = FNodes.at(static_cast<size_t>(node));
    const long pid = PostmasterPid(which);
    if (pid <= 0)
        throw std::runtime_error(which.name.toStdString() + " has no running postmaster");
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

bool PatroniTestCluster::CanCutOff(QString* whyNot) const
{
    *whyNot = FWhyNoCut;
    return FCut != nullptr;
}

void PatroniTestCluster::CutOff(int node) const
{
    const Node& which = FNodes.at(static_cast<size_t>(node));
    FCut->Cut(which.name, {which.pgPort, which.restPort, which.raftPort});
}

void PatroniTestCluster::Reconnect() const
{
    FCut->Restore();
}

bool PatroniTestCluster::Switchover(int leader, int candidate, QString* output) const
{
    bool ok = false;
    *output = RunPatronictl({QStringLiteral("switchover"), QStringLiteral("--leader"), NodeName(leader),
                             QStringLiteral("--candidate"), NodeName(candidate), QStringLiteral("--force")},
                            ToolTimeoutMs, &ok);
    return ok;
}

QString PatroniTestCluster::LogTail(int node) const
{
    QFile log(FBaseDir + QStringLiteral("/%1.log").arg(NodeName(node)));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(3000)) : QString();
}

QString PatroniTestCluster::AllLogs() const
{
    QString logs;
    for (int i = 0; i < NodeCount(); ++i)
        logs += QStringLiteral("--- %1\n%2\n").arg(NodeName(i), LogTail(i));
    return logs;
}

} // namespace pgtest
