// TRepPrintAction: the list printed with its title, column titles on every page and page
// numbers, read back from the PDF.
#include "ReportTestSupport.h"

#include "RepPrintAction.h"
#include "StagedFile.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

namespace {

// Print is a member of the derived class, so it is destroyed before the Grid it was given, which
// belongs to the base fixture. The grid is attached while still empty, and a test that needs
// records loads them afterwards.
class PrintActionTest : public SwitchListFixture {
protected:
    void SetUp() override
    {
        SwitchListFixture::SetUp();
        Print.SetGrid(&Grid);
        Print.SetTitle(ListCaption);
    }
    TRepPrintAction Print;
};

TEST_F(PrintActionTest, shouldPrintTheTitleTheColumnTitlesAndTheShownTexts)
{
    // Rows 1 and 3 carry fund 12 and the flags of a finished switch. Row 2 supplies the unfinished
    // flag and the second maker, so three rows are enough to show both words of the flag lists.
    Load(3);
    const QString path = PathOf(QStringLiteral("list.pdf"));
    Print.PrintToPdf(path);

    EXPECT_EQ(PdfPageCount(path), 1);
    const QString text = PdfText(path);
    for (const QString& expected : {ListCaption, QStringLiteral("切换日期"), QStringLiteral("修改人"),
                                    QStringLiteral("12 基金一号"), QStringLiteral("已完成"), QStringLiteral("未完成"),
                                    QStringLiteral("张三"), QStringLiteral("2019-12-03"),
                                    QStringLiteral("2019-12-01 10:31:00"), QStringLiteral("第 1 页，共 1 页")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
    // Three rows run from 2019-12-01 to 2019-12-03, so the next day would mean a record that was
    // not loaded.
    EXPECT_FALSE(text.contains(QStringLiteral("2019-12-04")));
}

TEST_F(PrintActionTest, shouldPrintAListWiderThanAPortraitPageAcrossALandscapeOne)
{
    // The eight columns add up to 200+80+100+150+80+80+60+120 = 870, which is what makes this list
    // too wide for portrait.
    Load(1);
    const QString path = PathOf(QStringLiteral("wide.pdf"));
    Print.PrintToPdf(path);
    EXPECT_EQ(PdfPageSize(path), QStringLiteral("842 x 595"));

    // Hiding the 150 column and narrowing the first from 200 to 100 leaves 870-150-100 = 620. The
    // second print goes to the same path, so it must replace the file and choose the orientation
    // afresh.
    Grid.Columns()->Items(3)->SetVisible(false);
    Grid.Columns()->Items(0)->SetWidth(100);
    Print.PrintToPdf(path);
    EXPECT_EQ(PdfPageSize(path), QStringLiteral("595 x 842"));
}

TEST_F(PrintActionTest, shouldRepeatTheColumnTitlesAndNumberEveryPage)
{
    // Row 200 falls 199 days after 2019-12-01, on 2020-06-17, and its time is 10:30 plus 200
    // minutes, 13:50. That is the text looked for on the last page.
    Load(200);
    const QString path = PathOf(QStringLiteral("long.pdf"));
    Print.PrintToPdf(path);

    const int pages = PdfPageCount(path);
    // At least three pages guarantee a middle one, so the titles are checked on a page that is
    // neither first nor last.
    ASSERT_GE(pages, 3);
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(path, page);
        EXPECT_TRUE(text.contains(QStringLiteral("切换日期"))) << "page " << page;
        EXPECT_TRUE(text.contains(ListCaption)) << "page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages))) << "page " << page;
    }
    // The first record on the first page, the last on the last, each printed once.
    const QString last = QStringLiteral("2020-06-17 13:50:00");
    EXPECT_TRUE(PdfText(path, 1).contains(QStringLiteral("2019-12-01 10:31:00")));
    EXPECT_TRUE(PdfText(path, pages).contains(last));
    // The change time is unique to the row, so a count of one over the whole document shows that
    // no page break repeats it.
    EXPECT_EQ(PdfText(path).count(last), 1);
}

TEST_F(PrintActionTest, shouldPrintOnePageWithTheTitlesForAnEmptyList)
{
    // Load is not called, so the data set has no recordset at all; the titles come from the
    // columns.
    const QString path = PathOf(QStringLiteral("empty.pdf"));
    Print.PrintToPdf(path);
    EXPECT_EQ(PdfPageCount(path), 1);
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("切换日期")));
    EXPECT_TRUE(text.contains(QStringLiteral("第 1 页，共 1 页")));
}

// Executing: the preview when Preview is on, else the print dialog.
class PrintExecuteTest : public PrintActionTest {
protected:
    void SetUp() override
    {
        PrintActionTest::SetUp();
        Load(3);
        // Both hooks take the place of a modal dialog, which would block the test. They note their
        // name in Shown and direct the printer to the same Output file, so a test can tell which
        // way was taken and read the result.
        Print.SetPreviewHook([this](QWidget*, QPrinter& printer, const TRepPrintAction::TPaintReport& paint) {
            Shown << QStringLiteral("preview");
            PaintToPdf(printer, paint);
        });
        Print.SetPrintDialogHook([this](QWidget*, QPrinter& printer) {
            Shown << QStringLiteral("print dialog");
            // Refusing comes before the printer is given a file name, so a cancelled dialog has
            // set up no output.
            if (!Accept)
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(Output);
            return true;
        });
    }
    // What the preview does with its pages: here, print them to the test's PDF.
    void PaintToPdf(QPrinter& printer, const TRepPrintAction::TPaintReport& paint)
    {
        // The format and file name have to be set before paint starts a painter on the printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Output);
        paint(&printer);
    }
    // Evaluated while the fixture is constructed, before SetUp; this works because Dir belongs to
    // a base class and already exists.
    QString Output = PathOf(QStringLiteral("printed.pdf"));
    bool Accept = true;
    QStringList Shown;
};

TEST_F(PrintExecuteTest, shouldShowThePreviewWhenPreviewIsOn)
{
    Print.SetPreview(true);
    EXPECT_TRUE(Print.Execute());
    EXPECT_EQ(Shown, QStringList{QStringLiteral("preview")});
    EXPECT_TRUE(PdfText(Output).contains(ListCaption));
}

TEST_F(PrintExecuteTest, shouldAskForThePrinterAndPrintWhenPreviewIsOff)
{
    // Preview is not touched, so the test also fixes its default as off.
    EXPECT_TRUE(Print.Execute());
    EXPECT_EQ(Shown, QStringList{QStringLiteral("print dialog")});
    EXPECT_TRUE(PdfText(Output).contains(QStringLiteral("13 基金二号")));
}

TEST_F(PrintExecuteTest, shouldPrintNothingWhenThePrintDialogIsCancelled)
{
    Accept = false;
    // Execute answers true although nothing was printed: a cancelled dialog counts as handled,
    // unlike the missing grid, which gives false.
    EXPECT_TRUE(Print.Execute());
    EXPECT_EQ(FolderEntries(), QStringList());
}

TEST_F(PrintExecuteTest, shouldDoNothingWithoutAGrid)
{
    Print.SetGrid(nullptr);
    Print.SetPreview(true);
    EXPECT_FALSE(Print.Execute());
    EXPECT_TRUE(Shown.isEmpty());
}

// A PDF that cannot be written says so and leaves nothing behind.
struct PrintFailureCase {
    const char* Name;
    int Rows;
    rlim_t Limit;           // 0: no limit; the target is below a regular file instead
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const PrintFailureCase& row, std::ostream* os) { *os << row.Name; }

class PrintFailureTest : public PrintActionTest, public ::testing::WithParamInterface<PrintFailureCase> {};

TEST_P(PrintFailureTest, shouldSaySoAndLeaveNoFile)
{
    Load(GetParam().Rows);
    // Serves as the regular file standing where a folder is needed, and in both cases as the one
    // entry expected to remain. It is written before the size limit applies.
    WriteFile(PathOf(QStringLiteral("x.file")), "plain");
    const QString path = GetParam().Limit ? PathOf(QStringLiteral("list.pdf")) : PathOf(QStringLiteral("x.file/list.pdf"));
    QString failure;
    try {
        // Scoped to the try block, so unwinding lifts the limit before the handler builds its
        // message.
        ScopedFileSizeLimit full(GetParam().Limit ? GetParam().Limit : RLIM_INFINITY);
        Print.PrintToPdf(path);
    } catch (const EFileWriteError& error) {
        failure = error.Message();
    }
    // If nothing was thrown, failure is still empty and this fails too. The system's reason after
    // the colon is left unchecked.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("无法写入文件“%1”：").arg(path))) << failure.toStdString();
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("x.file")});
}

// The second case loads 400 rows so that the PDF outgrows 16 * 1024 = 16384 bytes and the write
// breaks off partway.
INSTANTIATE_TEST_SUITE_P(
    Failures, PrintFailureTest,
    ::testing::Values(PrintFailureCase{"belowARegularFile", 3, 0}, PrintFailureCase{"fullDisk", 400, 16 * 1024}),
    [](const ::testing::TestParamInfo<PrintFailureCase>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The preview opens over most of the screen with the pages as wide as it, not at Qt's small
// default size with the whole page shrunk into it.
TEST(PrintPreviewSize, shouldOpenOverMostOfTheScreenWithPagesAsWideAsThePreview)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintPreviewDialog dialog(&printer);
    // Taken before sizing, as the value the new width has to exceed.
    const QSize qtDefault = dialog.size();
    SizePreviewForReading(dialog, nullptr);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Multiplying before dividing keeps the integer arithmetic useful: a 1920 wide area asks for
    // at least 1536, whereas 8 / 10 alone would be 0.
    EXPECT_GE(dialog.width(), area.width() * 8 / 10);
    EXPECT_GE(dialog.height(), area.height() * 8 / 10);
    EXPECT_LE(dialog.width(), area.width());
    EXPECT_GT(dialog.width(), qtDefault.width());
    auto* pages = dialog.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->zoomMode(), QPrintPreviewWidget::FitToWidth);
}

} // namespace
