// Long exports and prints show their progress; cancelling there leaves no file behind.
#include "ReportTestSupport.h"

#include "RepExportAction.h"
#include "RepPrintAction.h"
#include "WorkProgress.h"

#include <QProgressDialog>
#include <QPushButton>

namespace {

// The progress dialogs of a test: each one shown from the start (no delay), and cancelled on
// its CANCELATSTEP-th report when that is given.
class ProgressTest : public SwitchListFixture {
protected:
    void SetUp() override
    {
        SwitchListFixture::SetUp();
        // The delay and the hook are static, so they outlast this fixture and TearDown has to put
        // them back.
        TWorkProgress::SetShowDelay(0);
        TWorkProgress::SetShownHook([this](QProgressDialog& dialog) {
            // Counting before the comparison makes CancelAtStep 1-based; at 0 the dialog is not
            // cancelled.
            ++Reports;
            Labels.append(dialog.labelText());
            if (CancelAtStep > 0 && Reports == CancelAtStep)
                dialog.cancel();
        });
        Export.SetGrid(&Grid);
        Export.SetTitle(ListCaption);
        Export.SetExportTitles(true);
        Print.SetGrid(&Grid);
        Print.SetTitle(ListCaption);
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture and must be gone before the fixture is
        // destroyed, or a later test's progress would call into it.
        TWorkProgress::SetShownHook({});
        TWorkProgress::SetShowDelay(1000);
    }

    int CancelAtStep = 0;
    int Reports = 0;
    QStringList Labels;
    TRepExportExcel Export;
    TRepPrintAction Print;
};

TEST_F(ProgressTest, cancellingAnExportLeavesNoFileAndTheEarlierOneAsItWas)
{
    Load(10000);   // five chunks of rows
    const QString path = PathOf(QStringLiteral("list.xlsx"));
    WriteFile(path, "earlier");
    // The second report comes before row 2048, so the export is stopped after a first chunk has
    // gone through.
    CancelAtStep = 2;

    EXPECT_THROW(Export.ExportToFile(path), EWorkCancelled);

    EXPECT_EQ(Reports, 2);
    EXPECT_EQ(Labels.value(0), QStringLiteral("正在导出“%1”").arg(ListCaption));
    // Hidden entries are listed too, so a leftover temporary file would show up here.
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("list.xlsx")});
    EXPECT_EQ(ReadFile(path), "earlier");
}

TEST_F(ProgressTest, cancellingTheExportActionEndsQuietlyWithoutAFile)
{
    Load(10000);
    const QString path = PathOf(QStringLiteral("list.xlsx"));
    Export.SetSaveFileNameHook([&](QWidget*, const QString&, const QString&, const QString&) { return path; });
    CancelAtStep = 1;

    // ExportToFile lets EWorkCancelled out, whereas Execute has to absorb it, since cancelling is
    // the user's choice and not an error.
    EXPECT_NO_THROW(Export.Execute());

    EXPECT_EQ(Reports, 1);
    EXPECT_TRUE(FolderEntries().isEmpty()) << FolderEntries().join(u',').toStdString();
}

TEST_F(ProgressTest, anExportThatRunsOnReportsEachChunkAndWritesTheFile)
{
    Load(5000);
    const QString path = PathOf(QStringLiteral("list.xlsx"));

    Export.ExportToFile(path);

    EXPECT_EQ(Reports, 3);   // before rows 0, 2048 and 4096
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("list.xlsx")});
    // The titles take sheet row 1, so record 5000 lands in row 5001.
    EXPECT_TRUE(XlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml")).contains("<row r=\"5001\""));
}

TEST_F(ProgressTest, shortWorkShowsNoDialog)
{
    // Replaces the zero delay from SetUp. The same 5000 rows that give three reports there finish
    // here long before a minute has passed.
    TWorkProgress::SetShowDelay(60000);
    Load(5000);
    Export.ExportToFile(PathOf(QStringLiteral("list.xlsx")));
    EXPECT_EQ(Reports, 0);
}

TEST_F(ProgressTest, cancellingAPdfPrintLeavesNoFile)
{
    Load(400);   // several pages
    // Cancelling at the second report stops the print between pages, when the PDF has already been
    // begun.
    CancelAtStep = 2;

    EXPECT_THROW(Print.PrintToPdf(PathOf(QStringLiteral("list.pdf"))), EWorkCancelled);

    EXPECT_EQ(Labels.value(0), QStringLiteral("正在打印“%1”").arg(ListCaption));
    EXPECT_TRUE(FolderEntries().isEmpty()) << FolderEntries().join(u',').toStdString();
}

TEST_F(ProgressTest, aPrintReportsEachPage)
{
    Load(400);
    const QString path = PathOf(QStringLiteral("list.pdf"));
    Print.PrintToPdf(path);
    EXPECT_EQ(Reports, PdfPageCount(path));
    // Keeps the equality from passing on a one-page print, and shows that a cancel at step 2 falls
    // inside a print of 400 rows.
    EXPECT_GT(Reports, 2);
}

}  // namespace
