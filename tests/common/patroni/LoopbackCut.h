#pragma once
// Cutting one node of a test cluster off the network on a single machine, where every node
// listens on the loopback address: the node's processes run in a cgroup of their own whose
// packets are dropped, and packets to the node's ports are dropped, so that it neither sends
// nor receives anything while its processes go on running. Needs root, the unified cgroup
// hierarchy and iptables; the rules live in a chain of this process's own, removed with the
// object (and, when a killed run left one, by the next run).
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace pgtest {

class LoopbackCut {
public:
    // nullptr, and the reason in `whyNot`, where the machine does not allow it.
    static std::unique_ptr<LoopbackCut> Make(QString* whyNot);
    ~LoopbackCut();
    LoopbackCut(const LoopbackCut&) = delete;
    LoopbackCut& operator=(const LoopbackCut&) = delete;

    // The cgroup of `node` made; answers the file its first process writes its id to.
    QString ProcsFile(const QString& node);
    // Drops what the node's processes send and what is sent to `ports`.
    void Cut(const QString& node, const QList<int>& ports);
    // Lets everything through again.
    void Restore();

private:
    LoopbackCut() = default;
    QString GroupName(const QString& node) const;
    static bool Run(const QStringList& arguments, QString* output = nullptr);
    static void RemoveLeftovers(const QString& cgroupRoot);

    QString FCgroupRoot;   // where the unified hierarchy is mounted
    QString FChain;
    QStringList FGroups;   // folders made under FCgroupRoot
};

} // namespace pgtest
