/*
 * Runs a server program as a child process for a bench and learns which port it got. MakeBenchTls
 * has to come first, as the constructor takes the certificate and key from its folder and puts the
 * journal there. The constructor asks for port 0, so the system picks a free one, then reads the
 * journal until the serving line names it; the destructor ends the child.
 */
#include "BenchDaemon.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

#include <signal.h>

QString MakeBenchTls(const QTemporaryDir& dir)
{
    const QString tls = dir.filePath(QStringLiteral("tls"));
    QProcess make;
    make.start(QStringLiteral(VQ_SOURCE_DIR "/scripts/make-tls-cert"), {tls, QStringLiteral("2")});
    if (!make.waitForFinished(30000) || make.exitCode() != 0)
        throw std::runtime_error("make-tls-cert failed");
    return tls;
}

BenchDaemon::BenchDaemon(const QString& program, const QStringList& database, const QString& tls, const QStringList& extra,
                         const std::function<void()>& inChild)
{
    if (inChild)
        FProcess.setChildProcessModifier(inChild);
    // Its journal goes to a file: a pipe nobody reads would fill and stall it.
    static int started = 0;
    QFile journal(QStringLiteral("%1/vqserverd-%2.log").arg(tls).arg(++started));
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setStandardOutputFile(journal.fileName());
    FProcess.start(program, database + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                                   QStringLiteral("--cert"), tls + QStringLiteral("/server.pem"),
                                                   QStringLiteral("--key"), tls + QStringLiteral("/server.key")}
                                + extra);
    static const QRegularExpression serving(QStringLiteral("serving .* on 127\\.0\\.0\\.1:(\\d+)"));
    QString output;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && FPort == 0) {
        // Waiting for the end doubles as the pause between reads: up to 200 ms while the child
        // runs, less when it exits.
        FProcess.waitForFinished(200);
        // The file stays open once opened, so each readAll gives only what was added since the
        // last.
        if (journal.isOpen() || journal.open(QIODevice::ReadOnly))
            output += QString::fromUtf8(journal.readAll());
        const QRegularExpressionMatch match = serving.match(output);
        if (match.hasMatch())
            FPort = match.captured(1).toInt();
        // Checked after the read, so that the error carries what an exited child wrote last.
        if (FProcess.state() == QProcess::NotRunning)
            break;
    }
    if (FPort == 0)
        throw std::runtime_error("vqserverd did not start: " + output.toStdString());
}

BenchDaemon::~BenchDaemon()
{
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGTERM);
    // After SIGTERM the child has 30 seconds to finish by itself before it is killed.
    if (!FProcess.waitForFinished(30000))
        FProcess.kill();
}
