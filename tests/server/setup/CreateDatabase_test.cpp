// vqserverd-create-database: a new database the server opens, readable by its owner and
// group only whatever the umask, and never a file that is already there.
#include "BusinessServer.h"
#include "OpenStorage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Generous: the child only has to start and make a small database.
constexpr int ChildTimeoutMs = 60000;

struct ChildRun {
    int exitCode = -1;
    QString output;
};

// Runs the program to its end with the umask given.
ChildRun CreateDatabase(const QStringList& arguments, mode_t umask = 022)
{
    QProcess child;
    const mode_t previous = ::umask(umask);
    child.start(QStringLiteral(CREATE_DATABASE_PATH), arguments);
    ::umask(previous);
    EXPECT_TRUE(child.waitForFinished(ChildTimeoutMs));
    ChildRun run;
    run.output = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
    if (child.exitStatus() == QProcess::NormalExit)
        run.exitCode = child.exitCode();
    return run;
}

mode_t ModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mode & 07777;
}

TEST(CreateDatabase, shouldMakeAnEmptyServerDatabaseOnlyItsOwnerAndGroupMayRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.sqlite"));
    const ChildRun run = CreateDatabase({path}, 0);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(ModeOf(path), mode_t(0640));
    vqserver::BusinessServer server(vqserver::OpenStorage(path));
    EXPECT_FALSE(server.DatabaseCreated());
}

struct RefusedCase {
    const char* name;
    const char* existing;   // content of a file already at the path, or nullptr for none
    const char* path;       // relative to a fresh folder; the empty string for no argument
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class CreateDatabaseRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CreateDatabaseRefusal, shouldChangeNothingAndSayWhy)
{
    const RefusedCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(c.path));
    if (c.existing) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.existing);
    }
    const ChildRun run = CreateDatabase(*c.path ? QStringList{path} : QStringList{});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.output.isEmpty());
    if (c.existing) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(c.existing));
    } else if (*c.path) {
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

const RefusedCase kRefusedCases[] = {
    {"aFileOfAnotherProgram", "not a database", "server.sqlite"},
    {"anEmptyFile", "", "server.sqlite"},
    {"aMissingFolder", nullptr, "missing/server.sqlite"},
    {"noDatabaseNamed", nullptr, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, CreateDatabaseRefusal, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
