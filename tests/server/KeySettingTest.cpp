// The server's reader of the mode-2 key setting, and the key file the demonstration makes.
#include "ServerTestSupport.h"

#include "ParamKeySetting.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace servertest {
namespace {

using namespace vqserver;

// Gives each test a temporary folder of its own, deleted along with the fixture, so key files
// never meet between tests.
class KeySettingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
    // Permissions are set after writing because the mode of a newly created file depends on the
    // process's umask. The ASSERT checks need a function returning void, and a failure in them
    // leaves this helper but not the calling test.
    void Write(const QString& path, const QByteArray& text, QFile::Permissions permissions)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
    }

    QTemporaryDir FDir;
};

// Mode 600, the base to which the refusal cases add one bit each.
constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

TEST_F(KeySettingTest, shouldPreferTheEnvironmentVariableOverTheFile)
{
    Write(Path("param.key"), "fromthefile00000\n", OwnerOnly);
    KeySettingScope scope(Path("param.key"));
    // File and variable both hold a key of 16 characters, so the result differs by source alone
    // and not by validity.
    qputenv("VQ_PARAM_KEY", "fromtheenvironme");

    EXPECT_EQ(ReadParamKey().key, "fromtheenvironme");
}

TEST_F(KeySettingTest, shouldReadTheFileWithoutItsLineBreak)
{
    // Both characters of the Windows line ending have to go; a leftover carriage return would make
    // the key 17 bytes long.
    Write(Path("param.key"), "abcdefghijklmnop\r\n", OwnerOnly);
    KeySettingScope scope(Path("param.key"));

    const ParamKey key = ReadParamKey();

    EXPECT_EQ(key.key, "abcdefghijklmnop");
    EXPECT_TRUE(key.error.isEmpty());
}

TEST_F(KeySettingTest, shouldUseTheConfigFolderWhenNoFileIsNamed)
{
    KeySettingScope scope(Path("unused"));
    // The file variable takes precedence over the config folder, so it must be unset for the
    // fallback path to be reached.
    qunsetenv("VQ_PARAM_KEY_FILE");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.path()));

    EXPECT_EQ(ParamKeyFilePath(), FDir.path() + "/vqQuorvantelix/param.key");

    qputenv("XDG_CONFIG_HOME", savedConfig);
}

// One file mode that the reader must refuse, with a piece of the message expected for it. Read for
// the group on top of 600 gives 640, and read for others gives 604.
struct RefusedFile {
    const char* name;
    QFile::Permissions permissions;
    const char* fragment;
};

// Found by argument-dependent lookup, so a failing case prints its name instead of the raw bytes
// of the struct.
void PrintTo(const RefusedFile& c, std::ostream* os)
{
    *os << c.name;
}

class KeyFileRefusalTest : public KeySettingTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(KeyFileRefusalTest, shouldRefuseTheFileWithAClearReason)
{
    Write(Path("param.key"), "abcdefghijklmnop", GetParam().permissions);

    const ParamKey key = ReadParamKeyFile(Path("param.key"));

    EXPECT_TRUE(key.key.isEmpty());
    EXPECT_TRUE(key.error.contains(QString::fromUtf8(GetParam().fragment))) << key.error.toStdString();
    // The message may end up in logs or on a screen, so it must not repeat the file's content.
    EXPECT_FALSE(key.error.contains(QStringLiteral("abcdefghijklmnop")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeyFileRefusalTest,
    ::testing::Values(RefusedFile{"GroupReadable", OwnerOnly | QFile::ReadGroup, "权限为 640"},
                      RefusedFile{"WorldReadable", OwnerOnly | QFile::ReadOther, "权限为 604"},
                      RefusedFile{"GroupWritable", OwnerOnly | QFile::WriteGroup, "只允许文件所有者读写"}),
    [](const ::testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

TEST_F(KeySettingTest, shouldRefuseAMissingOrEmptyFile)
{
    EXPECT_TRUE(ReadParamKeyFile(Path("absent.key")).error.contains(QStringLiteral("不存在")));
    // A lone line break counts as empty, because the ending is removed before the length is
    // judged.
    Write(Path("empty.key"), "\n", OwnerOnly);
    EXPECT_TRUE(ReadParamKeyFile(Path("empty.key")).error.contains(QStringLiteral("为空")));
}

TEST_F(KeySettingTest, shouldWriteANewRandomKeyOnlyOwnerMayRead)
{
    // The test never makes the folders config/vq itself.
    KeySettingScope scope(Path("config/vq/param.key"));

    const EnsuredParamKey first = EnsureParamKey();

    ASSERT_TRUE(first.key.Ok()) << first.key.error.toStdString();
    EXPECT_EQ(first.createdFile, Path("config/vq/param.key"));
    EXPECT_EQ(first.key.key.size(), 16);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(first.createdFile).constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions, compared exactly: 0640 would
    // fail, and so would 0400.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A second run keeps the key it finds.
    const EnsuredParamKey second = EnsureParamKey();
    EXPECT_EQ(second.key.key, first.key.key);
    // An empty path tells the caller that nothing was written this time.
    EXPECT_TRUE(second.createdFile.isEmpty());
}

TEST_F(KeySettingTest, shouldGenerateDifferentKeysOfLettersAndDigits)
{
    const QByteArray one = GenerateParamKey();
    const QByteArray two = GenerateParamKey();

    EXPECT_NE(one, two);
    // Walks both keys joined together, byte by byte, so one stray character in either fails and is
    // printed.
    for (const char c : one + two)
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
}

} // namespace
} // namespace servertest
