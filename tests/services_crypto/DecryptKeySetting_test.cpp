// The mode-2 key setting: environment variable, named key file, default key file, and the
// owner-only rule for key files.
#include "CryptoTestSupport.h"
#include "DecryptKeySetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Sets or clears one environment variable for the life of a test, then puts it back.
class ScopedEnvironment {
public:
    // Reads the old state before changing anything: the members are initialised first, then the
    // body sets the variable, or removes it when the value is a null pointer. Only the name's
    // pointer is kept, so the name must outlive the object; the string literals used here do.
    ScopedEnvironment(const char* name, const QByteArray* value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Objects for the same variable may be nested, because the inner one is destroyed first and
    // puts back what the outer one had set.
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    // Kept apart from the old value because qgetenv gives an empty array both for an unset
    // variable and for one set to nothing.
    bool m_wasSet;
    QByteArray m_old;
};

// A fresh configuration home with no key setting in the environment.
class KeySettingTest : public ::testing::Test {
protected:
    // Creates the missing parent directories, writes the content and hands back the full path. The
    // checks are EXPECT and not ASSERT because a function that returns a value cannot use ASSERT.
    QString WriteKeyFile(const QString& relativePath, const QByteArray& content, mode_t mode)
    {
        const QString path = m_home.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The mode is set explicitly after writing, so the process's umask has no part in it and a
        // file meant to be 0400 can still be filled first.
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }
    QString DefaultPathInHome() const { return m_home.filePath("vqQuorvantelix/param.key"); }

    // The order of these members matters: the directory must exist before its path is taken, and
    // the path before XDG_CONFIG_HOME is set from it. Destruction runs backwards, so the
    // environment is restored before the directory is removed.
    QTemporaryDir m_home;
    QByteArray m_homePath = QFile::encodeName(m_home.path());
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", &m_homePath};
    ScopedEnvironment m_key{"VQ_PARAM_KEY", nullptr};
    ScopedEnvironment m_keyFile{"VQ_PARAM_KEY_FILE", nullptr};
};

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
    const KeySettingResult result = ReadKeyFile(path);
    EXPECT_EQ(result.key, c.expectedKey);
    if (c.expectedMessage) {
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.expectedMessage))) << result.error.toStdString();
        // The message has to name the file, so that the user knows which one to correct.
        EXPECT_TRUE(result.error.contains(path)) << result.error.toStdString();
        EXPECT_FALSE(result.error.contains("1234567890abcdef")) << "the key must never appear in a message";
    } else {
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    }
}

// The modes isolate one permission at a time: 0640 adds reading by the group, and 0602 adds only
// writing by others, which is refused although others cannot read the key. A file holding just
// "\n" is empty once the line break is stripped, so it gives the same message as a file of no
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, KeyFileRule,
    ::testing::Values(
        KeyFileCase{"ownerReadWrite", "1234567890abcdef", 0600, "1234567890abcdef", nullptr},
        KeyFileCase{"ownerReadOnly", "1234567890abcdef", 0400, "1234567890abcdef", nullptr},
        KeyFileCase{"trailingLineBreakStripped", "1234567890abcdef\n", 0600, "1234567890abcdef", nullptr},
        KeyFileCase{"trailingWindowsLineBreakStripped", "1234567890abcdef\r\n", 0600, "1234567890abcdef", nullptr},
        KeyFileCase{"readableByAll", "1234567890abcdef", 0644, "", "chmod 600"},
        KeyFileCase{"readableByGroup", "1234567890abcdef", 0640, "", "chmod 600"},
        KeyFileCase{"writableByOthers", "1234567890abcdef", 0602, "", "chmod 600"},
        KeyFileCase{"emptyCountsAsMissing", "", 0600, "", "empty"},
        KeyFileCase{"onlyALineBreakCountsAsMissing", "\n", 0600, "", "empty"},
        KeyFileCase{"tooLargeForAKey", QByteArray(10000, 'k'), 0600, "", "too large"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeySettingTest, shouldReportAMissingKeyFile)
{
    const KeySettingResult result = ReadKeyFile(m_home.filePath("absent.key"));
    EXPECT_TRUE(result.key.isEmpty());
    EXPECT_TRUE(result.error.contains("does not exist")) << result.error.toStdString();
}

TEST_F(KeySettingTest, shouldRefuseADirectory)
{
    // With mode 0700 the directory has no permission bits for group or others, so the refusal has
    // to come from its type and not from the owner-only rule.
    QDir(m_home.path()).mkdir("keydir");
    ::chmod(QFile::encodeName(m_home.filePath("keydir")).constData(), 0700);
    const KeySettingResult result = ReadKeyFile(m_home.filePath("keydir"));
    EXPECT_TRUE(result.key.isEmpty());
    EXPECT_TRUE(result.error.contains("not a regular file")) << result.error.toStdString();
}

TEST_F(KeySettingTest, shouldReadTheDefaultFileUnderTheConfigurationHome)
{
    // The line break in the file is missing from the expected key, so the stripping is checked on
    // this route too.
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key\n", 0600);
    EXPECT_EQ(DefaultKeyFilePath(), DefaultPathInHome());
    const KeySettingResult result = ReadMode2Key();
    EXPECT_EQ(result.key, "default-file-key");
    EXPECT_TRUE(result.error.isEmpty());
}

TEST_F(KeySettingTest, shouldFallBackToTheHomeConfigurationWhenTheConfigurationHomeIsUnset)
{
    // Overrides the fixture's own setting for this test only; the temporary home comes back when
    // this object goes, before the fixture's members do.
    ScopedEnvironment noConfigHome("XDG_CONFIG_HOME", nullptr);
    // Only the path is compared, so nothing is written to the user's real home directory.
    EXPECT_EQ(DefaultKeyFilePath(), QDir::homePath() + "/.config/vqQuorvantelix/param.key");
}

TEST_F(KeySettingTest, shouldIgnoreARelativeConfigurationHome)
{
    // A relative path would depend on the working directory; the expected result is the same as
    // with the variable unset.
    const QByteArray relative = "relative/config";
    ScopedEnvironment relativeConfigHome("XDG_CONFIG_HOME", &relative);
    EXPECT_EQ(DefaultKeyFilePath(), QDir::homePath() + "/.config/vqQuorvantelix/param.key");
}

TEST_F(KeySettingTest, shouldPreferTheEnvironmentVariableToAnyFile)
{
    // All three sources are filled with different texts, so the key that comes back tells which
    // source was read.
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    const QByteArray named = QFile::encodeName(WriteKeyFile("named.key", "named-file-key", 0600));
    ScopedEnvironment keyFile("VQ_PARAM_KEY_FILE", &named);
    const QByteArray key = "environment-key!";
    ScopedEnvironment keyVariable("VQ_PARAM_KEY", &key);
    EXPECT_EQ(ReadMode2Key().key, "environment-key!");
}

TEST_F(KeySettingTest, shouldPreferTheNamedFileToTheDefaultFile)
{
    // VQ_PARAM_KEY stays cleared by the fixture, which leaves the two files to compete.
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    const QByteArray named = QFile::encodeName(WriteKeyFile("named.key", "named-file-key", 0600));
    ScopedEnvironment keyFile("VQ_PARAM_KEY_FILE", &named);
    EXPECT_EQ(ReadMode2Key().key, "named-file-key");
}

TEST_F(KeySettingTest, shouldNotFallBackWhenTheNamedFileIsRefused)
{
    // The default file is readable under the rule, so a silent fallback would return its key. The
    // empty key and the chmod message show that the refusal of the named file ends the search.
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    const QByteArray named = QFile::encodeName(WriteKeyFile("named.key", "named-file-key", 0644));
    ScopedEnvironment keyFile("VQ_PARAM_KEY_FILE", &named);
    const KeySettingResult result = ReadMode2Key();
    EXPECT_TRUE(result.key.isEmpty());
    EXPECT_TRUE(result.error.contains("chmod 600")) << result.error.toStdString();
}

TEST_F(KeySettingTest, shouldTreatAnEmptyEnvironmentVariableAsUnset)
{
    WriteKeyFile("vqQuorvantelix/param.key", "default-file-key", 0600);
    // A pointer to an empty array sets the variable to nothing, while a null pointer would remove
    // it; this test needs the first.
    const QByteArray empty;
    ScopedEnvironment keyVariable("VQ_PARAM_KEY", &empty);
    EXPECT_EQ(ReadMode2Key().key, "default-file-key");
}

TEST_F(KeySettingTest, shouldReportNoKeyWhenNothingIsSet)
{
    const KeySettingResult result = ReadMode2Key();
    EXPECT_TRUE(result.key.isEmpty());
    // No file was created, yet the message still names the place where one would be looked for.
    EXPECT_TRUE(result.error.contains(DefaultPathInHome())) << result.error.toStdString();
}

} // namespace
