// A failed export says why and leaves no half-written file, nor a damaged earlier one.
#include "ReportTestSupport.h"

#include "RepExportAction.h"
#include "StagedFile.h"

#include <QFileInfo>

namespace {

class ExportFailureTest : public SwitchListFixture {
protected:
    void SetUp() override
    {
        SwitchListFixture::SetUp();
        Export.SetGrid(&Grid);
        Export.SetTitle(ListCaption);
        Export.SetSheetName(ListCaption);
        Export.SetExportTitles(true);
    }
    // The message of the error that exporting to PATH raises, "" when none.
    QString FailureOf(const QString& path)
    {
        try {
            Export.ExportToFile(path);
        } catch (const EFileWriteError& error) {
            return error.Message();
        }
        return QString();
    }
    TRepExportExcel Export;
};

// Targets that cannot be written, and the reason the message gives. (Tests run as root, so a
// read-only folder is no obstacle; a path below a regular file is.)
struct BadTargetCase {
    const char* Name;
    QString Path;      // "%1" stands for the test's folder
    QString Reason;
};

void PrintTo(const BadTargetCase& row, std::ostream* os) { *os << row.Name; }

class ExportBadTargetTest : public ExportFailureTest, public ::testing::WithParamInterface<BadTargetCase> {};

TEST_P(ExportBadTargetTest, shouldSayWhyAndWriteNothing)
{
    Load(2);
    WriteFile(PathOf(QStringLiteral("x.file")), "plain");
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    const QString path = GetParam().Path.contains(QLatin1String("%1")) ? GetParam().Path.arg(Dir.path()) : GetParam().Path;

    EXPECT_EQ(FailureOf(path), QStringLiteral("无法写入文件“%1”：%2").arg(path, GetParam().Reason));
    EXPECT_EQ(FolderEntries(), (QStringList{QStringLiteral("folder.xlsx"), QStringLiteral("x.file")}));
    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("x.file"))), "plain");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ExportBadTargetTest,
    ::testing::Values(BadTargetCase{"belowARegularFile", QStringLiteral("%1/x.file/sub.xlsx"), QStringLiteral("路径中有一段不是文件夹")},
                      BadTargetCase{"inAMissingFolder", QStringLiteral("%1/missing/sub.xlsx"), QStringLiteral("文件夹不存在")},
                      BadTargetCase{"aFolderOfThatName", QStringLiteral("%1/folder.xlsx"), QStringLiteral("同名的文件夹已存在")},
                      BadTargetCase{"aDevice", QStringLiteral("/dev/full"), QStringLiteral("不是普通文件")},
                      BadTargetCase{"noName", QString(), QStringLiteral("没有给出文件名")}),
    [](const ::testing::TestParamInfo<BadTargetCase>& info) { return std::string(info.param.Name); });

TEST_F(ExportFailureTest, shouldLeaveTheDeviceAsItWas)
{
    Load(1);
    FailureOf(QStringLiteral("/dev/full"));
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")));
}

// Running out of room: with almost none left, and with room for the packed file but not for
// the writing library's own uncompressed temporary storage (which it does not notice: the
// packed file would look whole but hold a cut-off sheet).
struct FullDiskCase {
    const char* Name;
    int Rows;
    rlim_t Limit;
};

void PrintTo(const FullDiskCase& row, std::ostream* os) { *os << row.Name; }

class ExportFullDiskTest : public ExportFailureTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(ExportFullDiskTest, shouldSaySoAndKeepTheEarlierFile)
{
    Load(GetParam().Rows);
    const QString path = PathOf(QStringLiteral("list.xlsx"));
    WriteFile(path, "earlier export");
    QString failure;
    {
        ScopedFileSizeLimit full(GetParam().Limit);
        failure = FailureOf(path);
    }
    EXPECT_TRUE(failure.startsWith(QStringLiteral("无法写入文件“%1”：").arg(path))) << failure.toStdString();
    EXPECT_EQ(ReadFile(path), "earlier export");
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("list.xlsx")});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ExportFullDiskTest,
    ::testing::Values(FullDiskCase{"aFewKilobytesLeft", 50, 4 * 1024}, FullDiskCase{"roomForThePackedFileOnly", 20000, 1024 * 1024}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.Name); });

TEST_F(ExportFailureTest, shouldWriteTheSameListOnceThereIsRoomAgain)
{
    Load(20000);
    const QString path = PathOf(QStringLiteral("list.xlsx"));
    {
        ScopedFileSizeLimit full(1024 * 1024);
        EXPECT_FALSE(FailureOf(path).isEmpty());
    }
    EXPECT_EQ(FailureOf(path), QString());
    EXPECT_TRUE(XlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml")).trimmed().endsWith("</worksheet>"));
}

}  // namespace
