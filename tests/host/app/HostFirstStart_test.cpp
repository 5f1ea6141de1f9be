// Two first starts of vqhost at once on a new machine: both come up on the one demonstration
// database that one of them made.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Far beyond a start of the host in a sanitized build on two busy cores.
constexpr int HostTimeoutMs = 120000;

std::unique_ptr<QProcess> StartHost(const QString& home, const QString& screenshot)
{
    auto host = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.remove(QStringLiteral("VQ_PARAM_KEY"));
    environment.remove(QStringLiteral("VQ_PARAM_KEY_FILE"));
    host->setProcessEnvironment(environment);
    host->start(QStringLiteral(VQHOST_PATH), {QStringLiteral("--account-set"), QStringLiteral("12"),
                                              QStringLiteral("--screenshot"), screenshot});
    return host;
}

QString DatabaseNamed(const QString& output)
{
    static const QRegularExpression database(QStringLiteral("vqhost: (?:demo database created at|database) (\\S+)"));
    return database.match(output).captured(1);
}

TEST(HostFirstStart, shouldBringBothStartsAtOnceUpOnTheOneDemoDatabase)
{
    for (int round = 0; round < 6; ++round) {
        QTemporaryDir home;
        auto first = StartHost(home.path(), home.filePath(QStringLiteral("first.png")));
        auto second = StartHost(home.path(), home.filePath(QStringLiteral("second.png")));
        ASSERT_TRUE(first->waitForFinished(HostTimeoutMs));
        ASSERT_TRUE(second->waitForFinished(HostTimeoutMs));
        const QString firstOutput = QString::fromUtf8(first->readAllStandardOutput() + first->readAllStandardError());
        const QString secondOutput = QString::fromUtf8(second->readAllStandardOutput() + second->readAllStandardError());

        EXPECT_EQ(first->exitCode(), 0) << "round " << round << ":\n" << firstOutput.toStdString();
        EXPECT_EQ(second->exitCode(), 0) << "round " << round << ":\n" << secondOutput.toStdString();
        const int made = int(firstOutput.contains(QStringLiteral("demo database created")))
            + int(secondOutput.contains(QStringLiteral("demo database created")));
        EXPECT_EQ(made, 1) << firstOutput.toStdString() << secondOutput.toStdString();
        EXPECT_FALSE(DatabaseNamed(firstOutput).isEmpty()) << firstOutput.toStdString();
        EXPECT_EQ(DatabaseNamed(firstOutput), DatabaseNamed(secondOutput));
        // The file each start built beside the database is gone (a log that two closes at once
        // leave is SQLite's to take back at the next open).
        const QDir data(QFileInfo(DatabaseNamed(firstOutput)).absolutePath());
        EXPECT_TRUE(data.exists(QStringLiteral("demo.sqlite")));
        EXPECT_EQ(data.entryList({QStringLiteral("demo.sqlite.new*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

} // namespace
