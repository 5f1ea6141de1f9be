#pragma once
// A throwaway PostgreSQL cluster of several nodes under Patroni, on the loopback address, for
// the failover tests: one private folder, free ports found at run time, Patroni's built-in
// Raft as its configuration store (no other daemon), streaming replication with one
// synchronous standby that every commit waits for (synchronous_mode_strict), and a primary
// whose postmaster dies failing over instead of restarting in place (primary_start_timeout
// 0). As root the nodes run as the postgres system account.
//
// Every node runs in a process namespace of its own whose first process dies with this test
// process, so nothing it started outlives a test that failed or was killed; the destructor
// stops the nodes and removes the folder. Where the machine allows it, a node can be cut off
// the network (LoopbackCut).
#include "LoopbackCut.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pgtest {

class PatroniTestCluster {
public:
    struct Options {
        int nodes = 3;
        bool fsync = false;   // true: durable as shipped
    };
    // A bound for a start, a promotion or a rejoin far beyond what two busy cores need: only
    // a cluster gone wrong reaches it.
    static constexpr int WaitBoundMs = 180000;

    // Starts the nodes and waits until the cluster is healthy; throws std::runtime_error with
    // the nodes' logs when it does not get there.
    static std::unique_ptr<PatroniTestCluster> Start(const Options& options);
    static std::unique_ptr<PatroniTestCluster> Start() { return Start(Options{}); }
    ~PatroniTestCluster();
    PatroniTestCluster(const PatroniTestCluster&) = delete;
    PatroniTestCluster& operator=(const PatroniTestCluster&) = delete;

    int NodeCount() const { return static_cast<int>(FNodes.size()); }
    QString NodeName(int node) const;
    // The libpq connection string naming every node, for the one that takes writes.
    QString ConnectionString(const QString& database, const QString& user = QStringLiteral("postgres")) const;
    int PgPort(int node) const { return FNodes.at(static_cast<size_t>(node)).pgPort; }
    // A libpq connection string to that one node.
    QString NodeConnectionString(int node, const QString& database) const;
    // Runs SQL as the superuser on the primary; throws std::runtime_error.
    void Exec(const QString& sql, const QString& database = QStringLiteral("postgres")) const;
    // A new empty database (UTF8, "C" collation) on the primary; answers its name.
    QString CreateDatabase() const;

    // What Patroni says of the members: each node's role, and whether it runs.
    struct Member {
        QString name;
        QString role;    // "Leader", "Sync Standby", "Replica"
        QString state;   // "running" (a replica: "streaming" in later versions), ...
        int timeline = 0;
    };
    std::vector<Member> Members() const;
    // Waits until every node runs on one timeline, one leads and one is its synchronous
    // standby; answers the leader's index, -1 when the bound ran out.
    int WaitUntilHealthy(int boundMs = WaitBoundMs) const;
    // Waits until Patroni names a leader other than `formerLeader` (its REST API answers
    // /primary); answers its index, -1 when the bound ran out.
    int WaitForNewLeader(int formerLeader, int boundMs = WaitBoundMs) const;
    // The index of the member in `role`, -1 when there is none.
    int IndexInRole(const QString& role) const;

    // The node's postmaster killed with SIGKILL; throws when it has none running.
    void KillPostmaster(int node) const;
    // Whether a node can be cut off the network here; the reason when not.
    bool CanCutOff(QString* whyNot) const;
    // The node cut off: it neither sends nor receives, its processes go on.
    void CutOff(int node) const;
    // Every node reachable again.
    void Reconnect() const;
    // A switch-over to `candidate` by Patroni; false with patronictl's words in `output`.
    bool Switchover(int leader, int candidate, QString* output) const;

    // The end of the node's Patroni log, for a failure's message.
    QString LogTail(int node) const;

private:
    struct Node {
        QString name;
        QString config;
        QString dataDir;
        int pgPort = 0;
        int restPort = 0;
        int raftPort = 0;
        std::unique_ptr<QProcess> process;
    };
    PatroniTestCluster() = default;
    void WriteConfig(const Node& node, bool fsync) const;
    void StartNode(Node& node) const;
    void StopNode(Node& node) const;
    // The node's postmaster's process id as this process sees it; 0 when none runs.
    long PostmasterPid(const Node& node) const;
    void WriteControlConfig() const;
    QString ControlConfig() const;
    QString RunPatronictl(const QStringList& arguments, int timeoutMs, bool* ok) const;
    bool AnswersPrimary(int node) const;
    bool HasDatabase(int node, const QString& database) const;
    QString AllLogs() const;

    QString FBaseDir;
    std::unique_ptr<LoopbackCut> FCut;   // none where the machine does not allow it
    QString FWhyNoCut;
    std::vector<Node> FNodes;
};

} // namespace pgtest
