// Reading and writing single values of the host's ini files.
#include "Vqiniutils.h"

#include "Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

class IniFile : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("host.ini")); }
    void Given(const QByteArray& content) const
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray Content() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    std::optional<int> ReadInt(const QString& section, const QString& key) const
    {
        int value = 12345;
        if (!ReadIniValue(Path(), section, key, value)) {
            EXPECT_EQ(value, 12345) << "a failed read must leave the caller's value";
            return std::nullopt;
        }
        return value;
    }
    QTemporaryDir dir;
};

// ---- Reading integers ----

struct ReadCase {
    const char* name;
    std::optional<QByteArray> content;   // nullopt: no file
    const char* section;
    const char* key;
    std::optional<int> expected;
};

class IniReadInt : public IniFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadInt, shouldAnswerTheValueOrNotRead)
{
    const ReadCase& row = GetParam();
    if (row.content)
        Given(*row.content);
    EXPECT_EQ(ReadInt(QString::fromUtf8(row.section), QString::fromUtf8(row.key)), row.expected);
}

const char garbledBytes[] = "\x00\xff\xfe[Sys\x01Info\n\x9c=\x80\x80\n=\n[]]\n";
const QByteArray garbled(garbledBytes, sizeof(garbledBytes) - 1);

INSTANTIATE_TEST_SUITE_P(
    Table, IniReadInt,
    ::testing::Values(
        ReadCase{"MissingFile", std::nullopt, "SysInfo", "AccountDateStep", std::nullopt},
        ReadCase{"EmptyFile", QByteArray(), "SysInfo", "AccountDateStep", std::nullopt},
        ReadCase{"GarbledFile", garbled, "SysInfo", "AccountDateStep", std::nullopt},
        ReadCase{"Present", "[SysInfo]\nAccountDateStep=-1\n", "SysInfo", "AccountDateStep", -1},
        ReadCase{"SpacesAroundEquals", "[SysInfo]\n  AccountDateStep =  3  \n", "SysInfo", "AccountDateStep", 3},
        ReadCase{"PlusSign", "[SysInfo]\nAccountDateStep=+2\n", "SysInfo", "AccountDateStep", 2},
        ReadCase{"NamesIgnoreCase", "[sysinfo]\naccountdatestep=4\n", "SysInfo", "AccountDateStep", 4},
        ReadCase{"KeyMissing", "[SysInfo]\nOther=1\n", "SysInfo", "AccountDateStep", std::nullopt},
        ReadCase{"KeyInOtherSection", "[Other]\nAccountDateStep=1\n[SysInfo]\n", "SysInfo", "AccountDateStep",
                 std::nullopt},
        ReadCase{"KeyBeforeAnySection", "AccountDateStep=1\n[SysInfo]\n", "SysInfo", "AccountDateStep",
                 std::nullopt},
        ReadCase{"NotANumber", "[SysInfo]\nAccountDateStep=abc\n", "SysInfo", "AccountDateStep", std::nullopt},
        ReadCase{"EmptyValue", "[SysInfo]\nAccountDateStep=\n", "SysInfo", "AccountDateStep", std::nullopt},
        ReadCase{"CommentedOut", "[SysInfo]\n;AccountDateStep=5\n", "SysInfo", "AccountDateStep", std::nullopt},
        ReadCase{"HashCommentedOut", "[SysInfo]\n#AccountDateStep=5\n", "SysInfo", "AccountDateStep",
                 std::nullopt},
        ReadCase{"CommentIsNoKeyOfItsOwn", "[SysInfo]\n;AccountDateStep=5\n", "SysInfo", ";AccountDateStep",
                 std::nullopt},
        ReadCase{"UnclosedBracketIsNoKey", "[A]\n[=5\n", "A", "[", std::nullopt},
        ReadCase{"ByteOrderMarkOpeningALine", "[A]\n\xEF\xBB\xBFx=3\n", "A", "x", 3},
        ReadCase{"FirstOfTwoKeys", "[SysInfo]\nAccountDateStep=1\nAccountDateStep=2\n", "SysInfo",
                 "AccountDateStep", 1},
        ReadCase{"CrLfLines", "[SysInfo]\r\nAccountDateStep=6\r\n", "SysInfo", "AccountDateStep", 6},
        ReadCase{"Utf8Bom", "\xEF\xBB\xBF[SysInfo]\nAccountDateStep=8\n", "SysInfo", "AccountDateStep", 8},
        ReadCase{"ChineseSection", "[切换界面]\n数量=9\n", "切换界面", "数量", 9}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Reading Booleans ----

struct BoolCase {
    const char* name;
    const char* stored;
    std::optional<bool> expected;
};

class IniReadBool : public IniFile, public ::testing::WithParamInterface<BoolCase> {};

TEST_P(IniReadBool, shouldReadIntegersAndTrueFalse)
{
    Given(QByteArray("[Form]\nSelectOption=") + GetParam().stored + "\n");
    bool value = true;
    const bool read = ReadIniValue(Path(), QStringLiteral("Form"), QStringLiteral("SelectOption"), value);
    EXPECT_EQ(read ? std::optional<bool>(value) : std::nullopt, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, IniReadBool,
                         ::testing::Values(BoolCase{"One", "1", true}, BoolCase{"Zero", "0", false},
                                           BoolCase{"OtherInteger", "2", true},
                                           BoolCase{"TrueWord", "True", true},
                                           BoolCase{"FalseWord", "FALSE", false},
                                           BoolCase{"OtherWord", "yes", std::nullopt},
                                           BoolCase{"Empty", "", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Writing ----

struct WriteCase {
    const char* name;
    std::optional<QByteArray> before;   // nullopt: no file
    const char* section;
    const char* key;
    int value;
    QByteArray after;
};

class IniWrite : public IniFile, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWrite, shouldChangeOnlyTheOneKey)
{
    const WriteCase& row = GetParam();
    if (row.before)
        Given(*row.before);
    ASSERT_TRUE(WriteIniValue(Path(), QString::fromUtf8(row.section), QString::fromUtf8(row.key), row.value));
    EXPECT_EQ(Content(), row.after);
    EXPECT_EQ(ReadInt(QString::fromUtf8(row.section), QString::fromUtf8(row.key)), row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniWrite,
    ::testing::Values(
        WriteCase{"CreatesMissingFile", std::nullopt, "SysInfo", "Step", 1, "[SysInfo]\nStep=1\n"},
        WriteCase{"FillsEmptyFile", QByteArray(), "SysInfo", "Step", 1, "[SysInfo]\nStep=1\n"},
        WriteCase{"ReplacesValueKeepingItsSpacing", "[A]\n  Step = 5 ; old\nx=1\n", "A", "Step", 7,
                  "[A]\n  Step = 7\nx=1\n"},
        WriteCase{"ReplacesInSectionNamedInOtherCase", "[a]\nstep=5\n", "A", "Step", 6, "[a]\nstep=6\n"},
        WriteCase{"AddsKeyAfterSectionsLastKey", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "Step", 3,
                  "[A]\nx=1\nStep=3\n\n; about B\n[B]\ny=2\n"},
        WriteCase{"AddsKeyToEmptySection", "[A]\n[B]\ny=2\n", "A", "Step", 3, "[A]\nStep=3\n[B]\ny=2\n"},
        WriteCase{"AddsSectionAtEnd", "; top\n[A]\nx=1\n; trailing comment\n", "B", "Step", 4,
                  "; top\n[A]\nx=1\n; trailing comment\n\n[B]\nStep=4\n"},
        WriteCase{"KeepsLinesThatAreNoEntries", "[A]\njunk line\nx=1\n[[odd\n", "A", "x", 2,
                  "[A]\njunk line\nx=2\n[[odd\n"},
        WriteCase{"KeepsGarbledBytes", "\xff\xfe\x01\n[A]\nx=1\n\x80\x81\n", "A", "x", 0,
                  "\xff\xfe\x01\n[A]\nx=0\n\x80\x81\n"},
        WriteCase{"KeepsCrLf", "[A]\r\nx=1\r\n", "A", "y", 2, "[A]\r\nx=1\r\ny=2\r\n"},
        WriteCase{"AddsAfterLastLineWithoutNewline", "[A]\nx=1", "A", "y", 2, "[A]\nx=1\ny=2\n"},
        WriteCase{"KeepsMissingFinalNewlineElsewhere", "[A]\nx=1\n[B]\nz=1", "A", "x", 5, "[A]\nx=5\n[B]\nz=1"},
        WriteCase{"KeepsUtf8Bom", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", 2, "\xEF\xBB\xBF[A]\nx=2\n"},
        WriteCase{"AddsKeyBesideCommentedOutOne", "[SysInfo]\n;AccountDateStep=5\n", "SysInfo",
                  "AccountDateStep", 2, "[SysInfo]\nAccountDateStep=2\n;AccountDateStep=5\n"},
        WriteCase{"ReplacesInLineOpeningWithByteOrderMark", "[A]\n\xEF\xBB\xBFx=1\n", "A", "x", 2,
                  "[A]\n\xEF\xBB\xBFx=2\n"},
        WriteCase{"SectionOpeningWithBracket", "[A]\nx=1\n", "[B", "k", 1, "[A]\nx=1\n\n[[B]\nk=1\n"},
        WriteCase{"SectionOpeningWithSemicolon", "[A]\nx=1\n", ";B", "k", 1, "[A]\nx=1\n\n[;B]\nk=1\n"},
        WriteCase{"SectionWithEquals", "[A]\nx=1\n", "B=C", "k", 1, "[A]\nx=1\n\n[B=C]\nk=1\n"},
        WriteCase{"KeyWithSemicolonInside", "[A]\nx=1\n", "A", "k;1", 1, "[A]\nx=1\nk;1=1\n"},
        WriteCase{"ChineseSectionStaysText", "[A]\nx=1\n", "切换界面", "数量", 9,
                  "[A]\nx=1\n\n[切换界面]\n数量=9\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFile, shouldWriteBooleansAsOneAndZero)
{
    ASSERT_TRUE(WriteIniValue(Path(), QStringLiteral("Form"), QStringLiteral("SelectOption"), false));
    EXPECT_EQ(Content(), QByteArray("[Form]\nSelectOption=0\n"));
    ASSERT_TRUE(WriteIniValue(Path(), QStringLiteral("Form"), QStringLiteral("SelectOption"), true));
    bool value = false;
    ASSERT_TRUE(ReadIniValue(Path(), QStringLiteral("Form"), QStringLiteral("SelectOption"), value));
    EXPECT_TRUE(value);
}

TEST_F(IniFile, shouldLeaveNoTemporaryFileBehind)
{
    Given("[A]\nx=1\n");
    ASSERT_TRUE(WriteIniValue(Path(), QStringLiteral("A"), QStringLiteral("x"), 2));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("host.ini")});
}

// ---- Something else than a regular file in the ini's place ----

enum class NotAFile { NamedPipe, Folder, Device };

struct NotAFileCase {
    const char* name;
    NotAFile kind;
    const char* said;   // what the error calls it
};

class IniNotAFile : public IniFile, public ::testing::WithParamInterface<NotAFileCase> {
protected:
    // The ini's path, with the thing in its place.
    QString Arrange()
    {
        switch (GetParam().kind) {
        case NotAFile::NamedPipe:
            EXPECT_EQ(::mkfifo(QFile::encodeName(Path()).constData(), 0600), 0);
            return Path();
        case NotAFile::Folder:
            EXPECT_TRUE(QDir().mkpath(Path()));
            return Path();
        case NotAFile::Device:
            return QStringLiteral("/dev/null");
        }
        return Path();
    }
    void ExpectRefused(const std::function<void()>& call, const QString& path, const char* doing)
    {
        try {
            call();
            ADD_FAILURE() << "no error raised";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(GetParam().said))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(doing))) << e.Message().toStdString();
        }
    }
};

TEST_P(IniNotAFile, shouldRaiseAClearErrorAtOnceForReadsAndWrites)
{
    const QString path = Arrange();
    int number = 7;
    bool flag = true;
    ExpectRefused([&] { ReadIniValue(path, QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), number); },
                  path, "无法读取");
    ExpectRefused([&] { ReadIniValue(path, QStringLiteral("Form"), QStringLiteral("SelectOption"), flag); }, path,
                  "无法读取");
    ExpectRefused([&] { WriteIniValue(path, QStringLiteral("Form"), QStringLiteral("SelectOption"), false); }, path,
                  "无法写入");
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(flag);
    const QFileInfo after(path);
    EXPECT_FALSE(after.isFile()) << "what stood there is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Places, IniNotAFile,
    ::testing::Values(NotAFileCase{"namedPipe", NotAFile::NamedPipe, "命名管道"},
                      NotAFileCase{"folder", NotAFile::Folder, "文件夹"},
                      NotAFileCase{"device", NotAFile::Device, "设备"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFile, shouldFailWhenTheFolderIsMissing)
{
    EXPECT_FALSE(WriteIniValue(dir.filePath(QStringLiteral("no/such/host.ini")), QStringLiteral("A"),
                               QStringLiteral("x"), 1));
}

struct BadNameCase {
    const char* name;
    QString section;
    QString key;
};

class IniWriteBadName : public IniFile, public ::testing::WithParamInterface<BadNameCase> {};

TEST_P(IniWriteBadName, shouldRefuseNamesThatWouldNotReadBack)
{
    Given("[A]\nx=1\n");
    EXPECT_FALSE(WriteIniValue(Path(), GetParam().section, GetParam().key, 1));
    EXPECT_EQ(Content(), QByteArray("[A]\nx=1\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniWriteBadName,
    ::testing::Values(BadNameCase{"EmptyKey", QStringLiteral("A"), QString()},
                      BadNameCase{"KeyWithEquals", QStringLiteral("A"), QStringLiteral("x=2")},
                      BadNameCase{"KeyWithLineBreak", QStringLiteral("A"), QStringLiteral("x\n[B]")},
                      BadNameCase{"SectionWithBracket", QStringLiteral("A]x"), QStringLiteral("k")},
                      BadNameCase{"SectionWithLineBreak", QStringLiteral("A\ny=3"), QStringLiteral("k")},
                      BadNameCase{"SectionWithCarriageReturn", QStringLiteral("A\r"), QStringLiteral("k")},
                      BadNameCase{"SectionWithBlanksAround", QStringLiteral(" A "), QStringLiteral("k")},
                      BadNameCase{"BlankKey", QStringLiteral("A"), QStringLiteral("  ")},
                      BadNameCase{"KeyWithBlanksAround", QStringLiteral("A"), QStringLiteral(" x")},
                      BadNameCase{"KeyEndingInIdeographicSpace", QStringLiteral("A"), QStringLiteral("x\u3000")},
                      BadNameCase{"KeyWithCarriageReturn", QStringLiteral("A"), QStringLiteral("x\ry")},
                      BadNameCase{"KeyLikeSemicolonComment", QStringLiteral("A"), QStringLiteral(";x")},
                      BadNameCase{"KeyLikeHashComment", QStringLiteral("A"), QStringLiteral("#x")},
                      BadNameCase{"KeyOpeningWithBracket", QStringLiteral("A"), QStringLiteral("[")},
                      BadNameCase{"KeyLikeSection", QStringLiteral("A"), QStringLiteral("[B]")},
                      BadNameCase{"KeyOfByteOrderMarkAlone", QStringLiteral("A"), QStringLiteral("\uFEFF")},
                      BadNameCase{"KeyOpeningWithByteOrderMark", QStringLiteral("A"), QStringLiteral("\uFEFFx")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Where the ini files are ----

struct NameCase {
    const char* name;
    const char* executable;
    const char* ini;
};

class IniNameFor : public ::testing::TestWithParam<NameCase> {};

TEST_P(IniNameFor, shouldReplaceOrAppendTheSuffix)
{
    EXPECT_EQ(IniFilenameFor(QString::fromUtf8(GetParam().executable)), QString::fromUtf8(GetParam().ini));
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniNameFor,
    ::testing::Values(NameCase{"NoSuffix", "/opt/vq/vqhost", "/opt/vq/vqhost.ini"},
                      NameCase{"WindowsSuffix", "C:/vq/vqhost.exe", "C:/vq/vqhost.ini"},
                      NameCase{"OnlyLastSuffix", "/opt/vq/vq.host.bin", "/opt/vq/vq.host.ini"},
                      NameCase{"DotInFolderOnly", "/opt/vq.d/vqhost", "/opt/vq.d/vqhost.ini"},
                      NameCase{"HiddenFile", "/opt/vq/.vqhost", "/opt/vq/.vqhost.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniLocation, shouldDefaultToTheExecutablesIniAndBeReplaceable)
{
    const QString own = IniFilenameFor(QCoreApplication::applicationFilePath());
    EXPECT_EQ(IniFilename(), own);
    SetIniFilename(QStringLiteral("/tmp/other.ini"));
    EXPECT_EQ(IniFilename(), QStringLiteral("/tmp/other.ini"));
    SetHostExecutablePath(QStringLiteral("/opt/vq/vqhost"));
    EXPECT_EQ(HostExecutablePath(), QStringLiteral("/opt/vq/vqhost"));
    SetIniFilename(QString());
    EXPECT_EQ(IniFilename(), QStringLiteral("/opt/vq/vqhost.ini"));
    SetHostExecutablePath(QString());
    EXPECT_EQ(IniFilename(), own);
}

}  // namespace
