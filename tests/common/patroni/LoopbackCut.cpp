/*
 * Puts a node off the loopback network with iptables rules that drop packets on their way out.
 * Make checks what the machine offers, clears what ended runs left and hooks an empty chain into
 * OUTPUT. ProcsFile then makes the node's cgroup, which Cut names in its first rule, so it has to
 * come before Cut. Restore empties the chain but keeps it hooked, so that Cut can be used again;
 * the destructor takes down chain and cgroups.
 */
#include "LoopbackCut.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

namespace pgtest {

namespace {

constexpr int ToolTimeoutMs = 60000;
// RemoveLeftovers recognises remains by these prefixes followed by a process id, so the names
// built in Make and GroupName must keep that shape.
const QString ChainPrefix = QStringLiteral("VQCUT_");
const QString GroupPrefix = QStringLiteral("vqcut-");

// The mount point of the unified cgroup hierarchy; empty when there is none.
QString UnifiedCgroupRoot()
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        // A line reads device, mount point, type: "cgroup2 /sys/fs/cgroup cgroup2 rw" gives
        // /sys/fs/cgroup. The size check passes over the empty piece after the last newline.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 2 && fields[2] == "cgroup2")
            return QFile::decodeName(fields[1]);
    }
    return QString();
}

// A number since reused by another process counts as existing, so leftovers bearing it are kept.
bool ProcessExists(long pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

std::unique_ptr<LoopbackCut> LoopbackCut::Make(QString* whyNot)
{
    if (::geteuid() != 0) {
        *whyNot = QStringLiteral("cutting a node off needs root");
        return nullptr;
    }
    if (!QFile::exists(QStringLiteral(IPTABLES_PATH))) {
        *whyNot = QStringLiteral("iptables is not installed");
        return nullptr;
    }
    const QString root = UnifiedCgroupRoot();
    if (root.isEmpty()) {
        *whyNot = QStringLiteral("no unified (v2) cgroup hierarchy is mounted");
        return nullptr;
    }
    RemoveLeftovers(root);
    std::unique_ptr<LoopbackCut> cut(new LoopbackCut);
    cut->FCgroupRoot = root;
    cut->FChain = ChainPrefix + QString::number(::getpid());
    QString output;
    // The jump goes in only once its target chain exists, and at the head of OUTPUT, before any
    // rule there that might accept the packet.
    if (!Run({QStringLiteral("-N"), cut->FChain}, &output)
        || !Run({QStringLiteral("-I"), QStringLiteral("OUTPUT"), QStringLiteral("-j"), cut->FChain}, &output)) {
        *whyNot = QStringLiteral("iptables refused a chain of its own: ") + output.trimmed();
        Run({QStringLiteral("-X"), cut->FChain});
        return nullptr;
    }
    return cut;
}

LoopbackCut::~LoopbackCut()
{
    // iptables refuses to delete a chain that is still jumped to or still holds rules: first the
    // jump goes, then the rules, then the chain.
    Run({QStringLiteral("-D"), QStringLiteral("OUTPUT"), QStringLiteral("-j"), FChain});
    Run({QStringLiteral("-F"), FChain});
    Run({QStringLiteral("-X"), FChain});
    // The kernel removes a cgroup only when no process is left in it; PatroniTestCluster stops its
    // nodes before its FCut is destroyed.
    for (const QString& group : FGroups)
        QDir(FCgroupRoot).rmdir(group);
}

QString LoopbackCut::GroupName(const QString& node) const
{
    return GroupPrefix + QString::number(::getpid()) + u'-' + node;
}

// Asking again for the same node answers the same path; a folder is recorded for removal only when
// made here.
QString LoopbackCut::ProcsFile(const QString& node)
{
    const QString group = GroupName(node);
    if (!QDir(FCgroupRoot).exists(group)) {
        if (!QDir(FCgroupRoot).mkdir(group))
            throw std::runtime_error("cannot make the cgroup " + group.toStdString());
        FGroups << group;
    }
    return FCgroupRoot + u'/' + group + QStringLiteral("/cgroup.procs");
}

// On the loopback address both directions pass OUTPUT, so one chain suffices: the first rule
// matches the sender's cgroup, the second the destination port. Rules are appended, so cuts of
// several nodes add up, and Restore lifts them all.
void LoopbackCut::Cut(const QString& node, const QList<int>& ports)
{
    QStringList portList;
    for (const int port : ports)
        portList << QString::number(port);
    QString output;
    // The cgroup's path as the match takes it: from the hierarchy's root.
    if (!Run({QStringLiteral("-A"), FChain, QStringLiteral("-m"), QStringLiteral("cgroup"), QStringLiteral("--path"),
              GroupName(node), QStringLiteral("-j"), QStringLiteral("DROP")},
             &output)
        || !Run({QStringLiteral("-A"), FChain, QStringLiteral("-p"), QStringLiteral("tcp"), QStringLiteral("-m"),
                 QStringLiteral("multiport"), QStringLiteral("--dports"), portList.join(u','), QStringLiteral("-j"),
                 QStringLiteral("DROP")},
                &output))
        throw std::runtime_error("iptables refused the cut: " + output.toStdString());
}

void LoopbackCut::Restore()
{
    QString output;
    if (!Run({QStringLiteral("-F"), FChain}, &output))
        throw std::runtime_error("iptables refused to lift the cut: " + output.toStdString());
}

bool LoopbackCut::Run(const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With -w iptables waits for its lock instead of failing while another process changes the
    // rules.
    process.start(QStringLiteral(IPTABLES_PATH), QStringList{QStringLiteral("-w")} + arguments);
    const bool finished = process.waitForFinished(ToolTimeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void LoopbackCut::RemoveLeftovers(const QString& cgroupRoot)
{
    // Chains and cgroups of runs whose process is gone.
    QString rules;
    Run({QStringLiteral("-S")}, &rules);
    // "-N VQCUT_4711" gives the chain VQCUT_4711 and the process id 4711.
    static const QRegularExpression chain(QStringLiteral("^-N (%1(\\d+))$").arg(ChainPrefix),
                                          QRegularExpression::MultilineOption);
    for (auto match = chain.globalMatch(rules); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // Chains of test processes still running, this one included, stay untouched.
        if (ProcessExists(found.captured(2).toLong()))
            continue;
        Run({QStringLiteral("-D"), QStringLiteral("OUTPUT"), QStringLiteral("-j"), found.captured(1)});
        Run({QStringLiteral("-F"), found.captured(1)});
        Run({QStringLiteral("-X"), found.captured(1)});
    }
    static const QRegularExpression group(QStringLiteral("^%1(\\d+)-").arg(GroupPrefix));
    for (const QString& entry : QDir(cgroupRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch found = group.match(entry);
        if (found.hasMatch() && !ProcessExists(found.captured(1).toLong()))
            QDir(cgroupRoot).rmdir(entry);
    }
}

} // namespace pgtest
