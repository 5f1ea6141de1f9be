// The key file the server makes for a fresh installation.
#include "ServerTestSupport.h"

#include "FileModeTestSupport.h"
#include "ParamKeyCreation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include <sys/stat.h>

namespace servertest {
namespace {

using namespace vqserver;

// Hands out paths inside a temporary directory made for each test, so no key survives from one
// test to the next. The two parameterised suites below derive from it and share its SetUp, which a
// derived SetUp would have to call.
class KeyCreationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir FDir;
};

TEST_F(KeyCreationTest, shouldWriteANewRandomKeyOnlyOwnerMayRead)
{
    // Neither config nor config/vq exists yet, so EnsureParamKey has to make the folders as well
    // as the file.
    KeySettingScope scope(Path("config/vq/param.key"));

    const EnsuredParamKey first = EnsureParamKey();

    ASSERT_TRUE(first.key.Ok()) << first.key.error.toStdString();
    EXPECT_EQ(first.createdFile, Path("config/vq/param.key"));
    EXPECT_EQ(first.key.key.size(), 16);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(first.createdFile).constData(), &status), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A second run keeps the key it finds.
    const EnsuredParamKey second = EnsureParamKey();
    EXPECT_EQ(second.key.key, first.key.key);
    // An empty createdFile is how a caller tells a key that was read from one that was just
    // written.
    EXPECT_TRUE(second.createdFile.isEmpty());
}

// First starts at once: one writes the key, every other reads that key back, none fails.
TEST_F(KeyCreationTest, shouldGiveEveryFirstStartAtOnceTheKeyOfTheOneThatWroteIt)
{
    constexpr int Starts = 8;
    for (int round = 0; round < 20; ++round) {
        // Each round needs a path of its own: once a key file exists, later starts would just read
        // it and there would be no race to test.
        const QString path = FDir.filePath(QStringLiteral("round%1/param.key").arg(round));
        KeySettingScope scope(path);
        // Sized before the starts run, so each one assigns its own element and the vector never
        // grows while they share it.
        std::vector<EnsuredParamKey> results(Starts);
        RunAllAtOnce(Starts, [&](int i) { results[static_cast<size_t>(i)] = EnsureParamKey(); });

        int writers = 0;
        for (const EnsuredParamKey& result : results) {
            ASSERT_TRUE(result.key.Ok()) << "round " << round << ": " << result.key.error.toStdString();
            EXPECT_EQ(result.key.key, results.front().key.key);
            // A start counts as the writer when it reports a created file. With 8 starts, one must
            // report the path and seven must leave it empty.
            writers += result.createdFile.isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(writers, 1);
        EXPECT_EQ(FileModeOf(path), 0600u);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file holds the key and one line feed, 17 bytes for a key of 16, while the key handed
        // back has no line feed.
        EXPECT_EQ(file.readAll(), results.front().key.key + '\n');
        // Hidden entries are listed too, so a temporary file left behind by a losing start would
        // show up even under a dot name.
        EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("param.key")});
    }
}

struct UmaskCase {
    const char* name;
    mode_t mask;
};

// Creating a file or folder clears the umask's bits from the requested mode. Under 022 a request
// for 0700 stays 0700, but under 0777 it becomes 0, so the expected modes can only be reached
// there by setting them explicitly.
class KeyFolderUmaskTest : public KeyCreationTest, public ::testing::WithParamInterface<UmaskCase> {};

TEST_P(KeyFolderUmaskTest, shouldMakeOwnerOnlyFoldersAndKeyWhateverTheUmask)
{
    ::chmod(QFile::encodeName(FDir.path()).constData(), 0755);
    KeySettingScope scope(Path("config/vq/param.key"));

    EnsuredParamKey created;
    {
        // The block confines the umask to the creation; the checks and the second EnsureParamKey
        // run outside it.
        ScopedUmask mask(GetParam().mask);
        created = EnsureParamKey();
    }

    ASSERT_TRUE(created.key.Ok()) << created.key.error.toStdString();
    EXPECT_EQ(FileModeOf(Path("config")), 0700u);
    EXPECT_EQ(FileModeOf(Path("config/vq")), 0700u);
    EXPECT_EQ(FileModeOf(Path("config/vq/param.key")), 0600u);
    // The test sets 0755 first because QTemporaryDir makes its folder 0700, which would look the
    // same as a folder wrongly narrowed to its owner.
    EXPECT_EQ(FileModeOf(FDir.path()), 0755u) << "a folder that was there is left as it was";
    EXPECT_EQ(EnsureParamKey().key.key, created.key.key);
}

INSTANTIATE_TEST_SUITE_P(
    Umasks, KeyFolderUmaskTest,
    ::testing::Values(UmaskCase{"none", 0}, UmaskCase{"usual", 022}, UmaskCase{"private", 077},
                      UmaskCase{"everything", 0777}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's key written by root into the server's configuration folder, which root gave to
// the service's group, is the service's to read: the folder's group and mode 0640. A folder of
// root's own group gives the key to nobody.
struct ServerKeyFolderCase {
    const char* name;
    gid_t folderGroup;
    mode_t expectedMode;
};

class ServerKeyFolderTest : public KeyCreationTest, public ::testing::WithParamInterface<ServerKeyFolderCase> {
protected:
    // The server key place outlives the test that chose it, so it is put back here. GoogleTest
    // runs TearDown even after a failed ASSERT or a skip in the body.
    void TearDown() override { UseUserParamKeyPlace(); }
};

TEST_P(ServerKeyFolderTest, shouldGiveANewServerKeyToTheGroupOfItsFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives files to a group";
    const QString folder = Path("etc/vqserverd");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, GetParam().folderGroup), 0);
    // With 0750 the group may enter and list the folder but not write to it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
    const QString path = folder + QStringLiteral("/param.key");
    KeySettingScope scope(path);
    UseServerParamKeyPlace(path);

    const EnsuredParamKey created = EnsureParamKey();

    ASSERT_TRUE(created.key.Ok()) << created.key.error.toStdString();
    EXPECT_EQ(created.createdFile, path);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // Group 65534 expects 0640, so its members can read the key. Group 0 expects 0600, as there is
    // no service group to share it with.
    EXPECT_EQ(status.st_mode & 0777, GetParam().expectedMode);
    EXPECT_EQ(status.st_uid, 0u);
    // Holds in both cases: the key takes the folder's group, and only the mode tells whether that
    // group may read it.
    EXPECT_EQ(status.st_gid, GetParam().folderGroup);
    EXPECT_EQ(EnsureParamKey().key.key, created.key.key) << "read back as the service group may";
}

// chown takes the bare number, so no group with id 65534 has to be set up on the machine.
INSTANTIATE_TEST_SUITE_P(
    Folders, ServerKeyFolderTest,
    ::testing::Values(ServerKeyFolderCase{"givenToAServiceGroup", 65534, 0640},
                      ServerKeyFolderCase{"ofRootsOwnGroup", 0, 0600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyCreationTest, shouldGenerateDifferentKeysOfLettersAndDigits)
{
    const QByteArray one = GenerateParamKey();
    const QByteArray two = GenerateParamKey();

    EXPECT_NE(one, two);
    // Checks both keys in one pass against plain ASCII ranges, so the result does not depend on
    // the locale.
    for (const char c : one + two)
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
}

} // namespace
} // namespace servertest
