// The parameter key setting: environment variable, named key file, default key file, and
// the rules a key file must keep (regular, the user's own, owner-only).
#include "ParamKeySetting.h"
#include "FileModeTestSupport.h"
#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks where the parameter key is looked for and which key files are accepted. The fixture
// points the configuration home at a temporary directory and clears both key variables, so a
// result depends on what the test itself writes or sets. The order under test is VQ_PARAM_KEY,
// then the file named by VQ_PARAM_KEY_FILE, then the default file; a refused file ends the search
// with an error. ServerKeyPlaceTest moves the default place with SetParamKeyPlace, a setting
// shared by later tests, which therefore has to be put back.
const char* const SecretKey = "1234567890abcdef";

// A fresh configuration home with no key setting in the environment.
class KeySettingTest : public ::testing::Test {
protected:
    QString WriteKeyFile(const QString& relativePath, const QByteArray& content, mode_t mode)
    {
        const QString path = m_home.filePath(relativePath);
        // Paths such as vqQuorvantelix/param.key lie in folders that a new temporary home does not
        // have yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        return WriteFileWithMode(path, content, mode);
    }
    QString DefaultPathInHome() const { return m_home.filePath("vqQuorvantelix/param.key"); }

    QTemporaryDir m_home;
    // Members are initialized in the order of declaration, which matters here: this one reads
    // m_home, and m_configHome takes the address of this one.
    QByteArray m_homePath = QFile::encodeName(m_home.path());
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", &m_homePath};
    // A null value means unset, so a key configured on the machine that runs the tests cannot
    // decide the outcome.
    ScopedEnvironment m_key{"VQ_PARAM_KEY", nullptr};
    ScopedEnvironment m_keyFile{"VQ_PARAM_KEY_FILE", nullptr};
};

// A refusal leaves the key empty and gives an error that names both the reason and the path, so
// the user can find the file, without quoting the key. The fragment is decoded as UTF-8 because
// part of the messages are Chinese.
void ExpectRefusal(const ParamKey& result, const char* fragment, const QString& path)
{
    EXPECT_TRUE(result.key.isEmpty());
    EXPECT_TRUE(result.error.contains(QString::fromUtf8(fragment))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(path)) << result.error.toStdString();
    EXPECT_FALSE(result.error.contains(SecretKey)) << "the key must never appear in a message";
}

struct KeyFileCase {
    const char* name;
    QByteArray content;
    mode_t mode;
    QByteArray expectedKey;       // empty: refused
    const char* expectedMessage;  // a part of the error text, or nullptr when read
};

class KeyFileRule : public KeySettingTest, public ::testing::WithParamInterface<KeyFileCase> {};

TEST_P(KeyFileRule, shouldReadOnlyOwnerOnlyFiles)
{
    const KeyFileCase& c = GetParam();
    const QString path = WriteKeyFile("param.key", c.content, c.mode);
    const ParamKey result = ReadParamKeyFile(path);
    // The message field picks the branch: null means the file must be read, anything else that it
    // must be refused.
    if (c.expectedMessage) {
        ExpectRefusal(result, c.expectedMessage, path);
    } else {
        EXPECT_EQ(result.key, c.expectedKey);
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    }
}

// Modes 0600 and 0400 pass, while one extra bit for group or others is enough to refuse, as in
// 0640, 0620 or 0602. Line breaks are stripped before the test for emptiness:
// "1234567890abcdef\r\n" gives the 16-character key, but "\n" leaves nothing and is refused as
// empty.
INSTANTIATE_TEST_SUITE_P(
    Files, KeyFileRule,
    ::testing::Values(
        KeyFileCase{"ownerReadWrite", SecretKey, 0600, SecretKey, nullptr},
        KeyFileCase{"ownerReadOnly", SecretKey, 0400, SecretKey, nullptr},
        KeyFileCase{"trailingLineBreakStripped", "1234567890abcdef\n", 0600, SecretKey, nullptr},
        KeyFileCase{"trailingWindowsLineBreakStripped", "1234567890abcdef\r\n", 0600, SecretKey, nullptr},
        KeyFileCase{"readableByAll", SecretKey, 0644, "", "chmod 600"},
        KeyFileCase{"readableByGroup", SecretKey, 0640, "", "权限为 640"},
        KeyFileCase{"writableByGroup", SecretKey, 0620, "", "只允许文件所有者读写"},
        KeyFileCase{"writableByOthers", SecretKey, 0602, "", "chmod 600"},
        KeyFileCase{"emptyCountsAsMissing", "", 0600, "", "为空"},
        KeyFileCase{"onlyALineBreakCountsAsMissing", "\n", 0600, "", "为空"},
        KeyFileCase{"tooLargeForAKey", QByteArray(10000, 'k'), 0600, "", "过大"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeySettingTest, shouldRefuseAKeyFileOfAnotherUser)
{
    // Given an owner-only key file that belongs to somebody else (nobody; root's own files are
    // root's to give).
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand a file to another user";
    const QString path = WriteKeyFile("param.key", SecretKey, 0600);
    // Root can read the file whoever owns it and the mode 0600 is acceptable, so the refusal has
    // to come from the check of the owner.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    ExpectRefusal(ReadParamKeyFile(path), "不属于运行本程序的用户", path);
}

TEST_F(KeySettingTest, shouldReportAMissingKeyFile)
{
    const QString path = m_home.filePath("absent.key");
    ExpectRefusal(ReadParamKeyFile(path), "不存在", path);
}

TEST_F(KeySettingTest, shouldRefuseADirectory)
{
    // The folder gets mode 0700, which is closed to group and others, so that it is refused for
    // its type and not for its mode.
    QDir(m_home.path()).mkdir("keydir");
    ::chmod(QFile::encodeName(m_home.filePath("keydir")).constData(), 0700);
    ExpectRefusal(ReadParamKeyFile(m_home.filePath("keydir")), "不是普通文件", m_home.filePath("keydir"));
}

TEST_F(KeySettingTest, shouldReadTheDefaultFileUnderTheConfigurationHome)
{
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key\n", 0600);
    EXPECT_EQ(ParamKeyFilePath(), DefaultPathInHome());
    // No variable is set, so the key comes from the default file, with the line break at its end
    // removed.
    const ParamKey result = ReadParamKey();
    EXPECT_EQ(result.key, "default-file-key");
    EXPECT_TRUE(result.error.isEmpty());
}

TEST_F(KeySettingTest, shouldFallBackToTheHomeConfigurationWhenTheConfigurationHomeIsUnset)
{
    // Overrides the fixture's value for this test. Just the path is compared and no file is read,
    // since it lies in the real home directory.
    ScopedEnvironment noConfigHome("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(ParamKeyFilePath(), QDir::homePath() + "/.config/vqQuorvantelix/param.key");
}

TEST_F(KeySettingTest, shouldIgnoreARelativeConfigurationHome)
{
    // A relative value counts as unset, as the XDG rules ask; otherwise the key file would depend
    // on the working directory.
    const QByteArray relative = "relative/config";
    ScopedEnvironment relativeConfigHome("XDG_CONFIG_HOME", &relative);
    EXPECT_EQ(ParamKeyFilePath(), QDir::homePath() + "/.config/vqQuorvantelix/param.key");
}

TEST_F(KeySettingTest, shouldPreferTheEnvironmentVariableToAnyFile)
{
    // The three sources hold different texts, so the returned key tells which of them won.
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    const QByteArray named = QFile::encodeName(WriteKeyFile("named.key", "named-file-key", 0600));
    ScopedEnvironment keyFile("VQ_PARAM_KEY_FILE", &named);
    const QByteArray key = "environment-key!";
    ScopedEnvironment keyVariable("VQ_PARAM_KEY", &key);
    EXPECT_EQ(ReadParamKey().key, "environment-key!");
}

struct VariableCase {
    const char* name;
    QByteArray value;
    // The variable's own text without line breaks at the end, or the default file's text where the
    // variable counts as unset.
    QByteArray expectedKey;
};

class KeyVariableRule : public KeySettingTest, public ::testing::WithParamInterface<VariableCase> {};

TEST_P(KeyVariableRule, shouldTrimTheVariableAsTheKeyFile)
{
    // A valid default file is in place, so a variable that counts as unset shows up as this key
    // and not as an error.
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    ScopedEnvironment keyVariable("VQ_PARAM_KEY", &GetParam().value);
    EXPECT_EQ(ReadParamKey().key, GetParam().expectedKey);
}

// Line breaks at the end go however many there are: "environment-key!\r\n\r\n" loses both pairs. A
// lone "\n" trims to nothing and the search goes on to the default file, whereas a key file with
// the same content is refused.
INSTANTIATE_TEST_SUITE_P(
    Variable, KeyVariableRule,
    ::testing::Values(VariableCase{"asItIs", "environment-key!", "environment-key!"},
                      VariableCase{"trailingLineBreak", "environment-key!\n", "environment-key!"},
                      VariableCase{"trailingWindowsLineBreaks", "environment-key!\r\n\r\n", "environment-key!"},
                      VariableCase{"emptyCountsAsUnset", "", "default-file-key"},
                      VariableCase{"onlyALineBreakCountsAsUnset", "\n", "default-file-key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeySettingTest, shouldPreferTheNamedFileToTheDefaultFile)
{
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    const QByteArray named = QFile::encodeName(WriteKeyFile("named.key", "named-file-key", 0600));
    ScopedEnvironment keyFile("VQ_PARAM_KEY_FILE", &named);
    EXPECT_EQ(ParamKeyFilePath(), QFile::decodeName(named));
    EXPECT_EQ(ReadParamKey().key, "named-file-key");
}

TEST_F(KeySettingTest, shouldNotFallBackWhenTheNamedFileIsRefused)
{
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    // Mode 0644 makes the named file unacceptable although a good default file exists. The error
    // must name this file; falling back would quietly use a different key from the one asked for.
    const QByteArray named = QFile::encodeName(WriteKeyFile("named.key", "named-file-key", 0644));
    ScopedEnvironment keyFile("VQ_PARAM_KEY_FILE", &named);
    ExpectRefusal(ReadParamKey(), "chmod 600", QFile::decodeName(named));
}

// A server's program keeps the installation's key in one file of the server's configuration,
// which root may give to the service's group; a variable still names another.
class ServerKeyPlaceTest : public KeySettingTest {
protected:
    // The place stays set after the test object is gone. Without the reset in TearDown later tests
    // would look for their default file under a temporary directory of this test.
    void SetUp() override { SetParamKeyPlace({m_home.filePath("etc/vqserverd/param.key"), SecretSharing::ServiceGroup}); }
    void TearDown() override { SetParamKeyPlace({}); }
};

TEST_F(ServerKeyPlaceTest, shouldReadTheServersKeyFileGivenToTheServiceGroup)
{
    // A group-readable file is taken only when root owns it, and the file belongs to whoever runs
    // the test. So root tries 0640, and another user has to be content with 0600.
    const QString path = WriteKeyFile("etc/vqserverd/param.key", "server-key-16chr\n", ::geteuid() == 0 ? 0640 : 0600);
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    EXPECT_EQ(ParamKeyFilePath(), path);
    EXPECT_EQ(ReadParamKey().key, "server-key-16chr");

    // The server's key file is still there and valid, so this shows that the variable also goes
    // before a place set by SetParamKeyPlace.
    const QByteArray named = QFile::encodeName(WriteKeyFile("named.key", "named-file-key", 0600));
    ScopedEnvironment keyFile("VQ_PARAM_KEY_FILE", &named);
    EXPECT_EQ(ReadParamKey().key, "named-file-key");
}

TEST_F(ServerKeyPlaceTest, shouldRefuseTheServersKeyFileReadableByAll)
{
    const QString path = WriteKeyFile("etc/vqserverd/param.key", SecretKey, 0644);
    // The advice differs from the 600 given for a user's own file, because this place may be
    // shared with the service's group.
    ExpectRefusal(ReadParamKey(), "chmod 640", path);
}

TEST_F(KeySettingTest, shouldReportNoKeyWhenNothingIsSet)
{
    // With nothing set, the error is that of the default file, so it tells the user where a key is
    // expected.
    ExpectRefusal(ReadParamKey(), "不存在", DefaultPathInHome());
}

} // namespace
