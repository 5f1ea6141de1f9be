#pragma once
// Shared helpers of the server tests: a seeded demonstration database in a temporary folder
// (with its own mode-2 key file), connections per user, and short texts that state a whole
// result in one assertion. Every case runs on the engine VQ_TEST_ENGINE names: SQLite (a
// file, the default) or PostgreSQL ("postgresql": a new database in the test cluster).
#include "AuditRow.h"
#include "BusinessServer.h"
#include "EmbeddedServerConnection.h"
#include "StorageLocation.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

// Test failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace servertest {

// "<Param l_ztbh="12" d_rq="43800"/>".
QString SwitchRequest(int accountSetId, int day);
// "<Param FundID="12" Param="NAME" Default="DEFAULT" Desc=""/>".
QString ParamRequest(int accountSetId, const QString& name, const QString& defaultValue = QString());
// "<Params FundID="12" Verify="0"/>".
QString ListRequest(int accountSetId);

// The engine the cases run on.
vqserver::StorageLocation::Engine TestEngine();
bool OnPostgres();
// Skips the case on an engine where it cannot apply, saying why.
#define SKIP_ON_POSTGRES(why)                                                                                  \
    do {                                                                                                       \
        if (::servertest::OnPostgres())                                                                        \
            GTEST_SKIP() << why;                                                                               \
    } while (false)

// Runs statements of test set-up on their own connection to the database.
void ExecSql(const vqserver::StorageLocation& location, const QString& sql);
// What the database's owner may do to the audit trail by hand: its triggers lifted, the SQL run.
void TamperWithTrailAsOwner(const vqserver::StorageLocation& location, const QString& sql);
// Every row of every table but the audit trail (which every switch step appends to), as
// text: equal digests mean the step changed nothing.
QString DatabaseDigest(const vqserver::StorageLocation& location);
// One integer from a query of test set-up (the first column of the first row; -1 when none).
qint64 QueryInt(const vqserver::StorageLocation& location, const QString& sql);

// The audit trail's rows (of one account set), read on a connection of their own.
QList<vqserver::AuditRow> TrailRows(const vqserver::StorageLocation& location,
                                    std::optional<int64_t> accountSet = std::nullopt);

// A record-set XML answer flattened: rows separated by " | ", "field=value" separated by
// spaces, for the listed fields only.
QString FlattenRecords(const QByteArray& xml, const QStringList& fields);

// Points the mode-2 key setting at `keyFile` for the life of the object, then restores it.
class KeySettingScope {
public:
    explicit KeySettingScope(const QString& keyFile);
    ~KeySettingScope();

private:
    QByteArray FSavedKey;
    QByteArray FSavedKeyFile;
};

// A new empty database of the test engine: a file in a temporary folder, or a database of
// the test cluster, dropped when the object goes.
class TestDatabase {
public:
    explicit TestDatabase(const QString& folder);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const vqserver::StorageLocation& Location() const { return FLocation; }
    // The database as vqserver and the test tools take it: a file, or --pg CONNECTION.
    QStringList Arguments() const;

private:
    vqserver::StorageLocation FLocation;
    QString FPgName;
};

// A temporary folder with the seeded demonstration database and its key file.
class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const vqserver::StorageLocation& Location() const { return FDatabase->Location(); }
    QStringList DatabaseArguments() const { return FDatabase->Arguments(); }
    QString KeyFilePath() const { return FDir.filePath(QStringLiteral("param.key")); }
    QByteArray KeyText() const;
    QString TempPath(const QString& name) const { return FDir.filePath(name); }

    // The connection of a user (made on first use).
    EmbeddedServerConnection& As(int userId);
    BusinessResult Call(const QString& method, const QString& request, int userId = 1);
    // The switch record of the day, flattened (empty when there is none).
    QString SwitchRecordText(int accountSetId, int day);
    // The parameter's value as the user receives it (code must be 0).
    QString ParamValue(int accountSetId, const QString& name, int userId = 1);

private:
    QTemporaryDir FDir;
    std::unique_ptr<KeySettingScope> FKeySetting;
    std::unique_ptr<TestDatabase> FDatabase;
    std::map<int, std::unique_ptr<EmbeddedServerConnection>> FConnections;
};

// Runs start(0) … start(count - 1) on threads of their own that all begin together, so that
// they meet where a first start looks for what another is making; returns when all ended.
template <typename Start>
void RunAllAtOnce(int count, Start start)
{
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            start(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace servertest
