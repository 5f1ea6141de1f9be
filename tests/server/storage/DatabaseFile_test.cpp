// The database file holds password hashes and session digests: a new one, and its log and
// shared-memory companions, is its owner's alone whatever the umask. The host's own database
// is made whole or not at all, so that first starts at once all open the one demonstration.
#include "ServerTestSupport.h"
#include "OpenStorage.h"

#include "DemoDatabase.h"
#include "FileModeTestSupport.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace servertest {
namespace {

using namespace vqserver;

class DatabaseFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_ON_POSTGRES("the SQLite file's own mode");
        ASSERT_TRUE(FDir.isValid());
    }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

class DatabaseFileUmaskTest : public DatabaseFileTest, public ::testing::WithParamInterface<mode_t> {};

TEST_P(DatabaseFileUmaskTest, shouldMakeANewDatabaseAndItsCompanionsOwnerOnly)
{
    ScopedUmask mask(GetParam());
    const QString path = Path(QStringLiteral("new.sqlite"));
    KeySettingScope key(Path(QStringLiteral("param.key")));

    // Open while the log and the shared memory exist: the schema was just written.
    BusinessServer server(OpenStorage(path, SqliteOpen::CreateIfMissing));
    Demo::SeedIfEmpty(server);

    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(FileModeOf(path + QString::fromLatin1(suffix)), 0600u) << suffix;
}

INSTANTIATE_TEST_SUITE_P(Umasks, DatabaseFileUmaskTest, ::testing::Values(mode_t(0), mode_t(022)),
                         [](const auto& info) { return "umask" + std::to_string(info.param); });

// Eight first starts at once, round after round: every one opens the demonstration, exactly one
// made it, and nothing of what the others built is left in its folder.
TEST_F(DatabaseFileTest, shouldGiveEveryFirstStartAtOnceTheOneWholeDemonstration)
{
    constexpr int Starts = 8;
    KeySettingScope key(Path(QStringLiteral("param.key")));
    for (int round = 0; round < 6; ++round) {
        const QString folder = Path(QStringLiteral("round%1").arg(round));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/demo.sqlite");
        std::vector<Demo::SeedResult> results(Starts);
        std::vector<std::string> errors(Starts);
        RunAllAtOnce(Starts, [&](int i) {
            try {
                results[static_cast<size_t>(i)] = Demo::CreateDemoDatabaseIfNew(path);
                // What the host does next: a call as user 1.
                BusinessServer server(OpenStorage(path));
                const ServerReply reply = server.Call(QStringLiteral("Quorvantelix_list"),
                                                      QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>"), 1);
                if (reply.code < 0)
                    errors[static_cast<size_t>(i)] = reply.message.toStdString();
            } catch (const std::exception& e) {
                errors[static_cast<size_t>(i)] = e.what();
            }
        });

        int seeded = 0;
        for (int i = 0; i < Starts; ++i) {
            EXPECT_EQ(errors[static_cast<size_t>(i)], "") << "round " << round << ", start " << i;
            seeded += results[static_cast<size_t>(i)].seeded ? 1 : 0;
        }
        EXPECT_EQ(seeded, 1) << "round " << round;
        EXPECT_EQ(QueryInt(StorageLocation::SqliteFile(path), QStringLiteral("SELECT COUNT(*) FROM account_sets")), 3);
        EXPECT_EQ(FileModeOf(path), 0600u);
        // The files the starts built beside it are gone (a log that closes at once leave is
        // SQLite's to take back at the next open).
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("demo.sqlite.new*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

} // namespace
} // namespace servertest
