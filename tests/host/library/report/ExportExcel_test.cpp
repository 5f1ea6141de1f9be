// TRepExportExcel: the list as shown, written as a real .xlsx and read back from its XML.
#include "ReportTestSupport.h"

#include "RepExportAction.h"
#include "StagedFile.h"

#include "ScriptedMessageBoxes.h"
#include "TApplication.h"

#include "RecordsetBuilder.h"

#include <QFileInfo>
#include <QMap>

#include <pugixml.hpp>

#include <cmath>

namespace {

// A written workbook read back: its sheet's cells flattened to short texts.
class XlsxBook {
public:
    // Parses three parts of the package up front; the accessors then query these trees, so a later
    // change to the file does not show. Just the first worksheet is read. A part that does not
    // parse fails the test through Load but does not stop it.
    explicit XlsxBook(const QString& path) : FPath(path)
    {
        FSheetXml = XlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        Load(FSheet, FSheetXml);
        Load(FStyles, XlsxPart(path, QStringLiteral("xl/styles.xml")));
        Load(FWorkbook, XlsxPart(path, QStringLiteral("xl/workbook.xml")));
    }

    const QByteArray& SheetXml() const { return FSheetXml; }
    // The name is taken from the workbook part, since a worksheet's own XML does not hold it.
    QString SheetName() const
    {
        return QString::fromUtf8(FWorkbook.select_node("//sheet").node().attribute("name").value());
    }
    // The frozen pane as "xSplit ySplit state" ("" when none).
    QString Pane() const
    {
        const pugi::xml_node pane = FSheet.select_node("//pane").node();
        if (!pane)
            return QString();
        // A missing attribute reads as "", so a pane without ySplit gives two blanks in a row, as
        // in "2  frozen".
        return QStringLiteral("%1 %2 %3")
            .arg(pane.attribute("xSplit").value(), pane.attribute("ySplit").value(), pane.attribute("state").value());
    }
    // Widths of the columns as "min-max:width" in order.
    QString Cols() const
    {
        QStringList cols;
        // One col element may span several columns, which is why min and max are both shown.
        for (const pugi::xpath_node& col : FSheet.select_nodes("//col"))
            cols << QStringLiteral("%1-%2:%3")
                        .arg(col.node().attribute("min").value(), col.node().attribute("max").value(),
                             col.node().attribute("width").value());
        return cols.join(u',');
    }
    // The cells of row N (1-based): "s:text" for strings, "n:value" or "n:value@format" for
    // numbers, "f:formula" for formulas; joined by "|".
    QString Row(int n) const
    {
        // Looks the row up by its own number and not by its position, since a sheet may leave rows
        // out.
        const std::string query = "//row[@r='" + std::to_string(n) + "']";
        const pugi::xml_node row = FSheet.select_node(query.c_str()).node();
        // Tells a missing row from one that has no cells, which would give "".
        if (!row)
            return QStringLiteral("(no row)");
        QStringList cells;
        // The cell's reference is kept, as in "B2=...", so a skipped or shifted cell shows up in
        // the comparison.
        for (const pugi::xml_node& c : row.children("c"))
            cells << QString::fromUtf8(c.attribute("r").value()) + u'=' + Cell(c);
        return cells.join(u'|');
    }
    // Counts the rows present in the sheet data, the title row included.
    int RowCount() const { return static_cast<int>(FSheet.select_nodes("//sheetData/row").size()); }
    bool HasFormula() const { return !FSheet.select_nodes("//f").empty(); }

private:
    static void Load(pugi::xml_document& document, const QByteArray& xml)
    {
        const pugi::xml_parse_result parsed = document.load_buffer(xml.constData(), xml.size());
        EXPECT_TRUE(parsed) << parsed.description();
    }

    QString Cell(const pugi::xml_node& c) const
    {
        // The formula is tested first because a formula cell can also carry a type and a cached
        // value, and would otherwise pass for a text or number.
        if (c.child("f"))
            return QStringLiteral("f:") + QString::fromUtf8(c.child("f").text().get());
        const QString type = QString::fromUtf8(c.attribute("t").value());
        if (type == QLatin1String("inlineStr"))
            return QStringLiteral("s:") + QString::fromUtf8(c.child("is").child("t").text().get());
        // These types are not decoded: "s" is just an index into a shared string part that is not
        // loaded here. The "?" makes a comparison with an expected "s:" text fail visibly.
        if (type == QLatin1String("s") || type == QLatin1String("str"))
            return QStringLiteral("?") + type;
        // A cell without a type is a number by default. Without a style attribute as_int gives 0,
        // the first cell style.
        const QString format = NumberFormatOfStyle(c.attribute("s").as_int());
        return QStringLiteral("n:") + QString::fromUtf8(c.child("v").text().get()) +
               (format.isEmpty() ? QString() : u'@' + format);
    }

    // The number format of cell style INDEX, "" for the general format.
    QString NumberFormatOfStyle(int index) const
    {
        // A cell's style is a 0-based index into cellXfs; the entry there names a number format
        // id, which is then looked up among the file's own formats.
        const pugi::xpath_node_set xfs = FStyles.select_nodes("//cellXfs/xf");
        if (index < 0 || index >= static_cast<int>(xfs.size()))
            return QString();
        const int id = xfs[index].node().attribute("numFmtId").as_int();
        if (id == 0)
            return QString();
        for (const pugi::xpath_node& format : FStyles.select_nodes("//numFmts/numFmt"))
            if (format.node().attribute("numFmtId").as_int() == id)
                return QString::fromUtf8(format.node().attribute("formatCode").value());
        // An id the file does not define belongs to the formats built into the standard, so just
        // the number can be shown.
        return QStringLiteral("builtin%1").arg(id);
    }

    QString FPath;
    QByteArray FSheetXml;
    // The nodes used above are handles into these documents, which must outlive them. A pugixml
    // document cannot be copied, so neither can a book.
    pugi::xml_document FSheet, FStyles, FWorkbook;
};

// The width Excel stores for a column of PIXELS pixels in its default font (a digit is 7
// pixels wide): the pixels in digits, truncated to 1/256.
QString ExcelWidth(int pixels)
{
    // For 200 pixels: 200 / 7 * 256 is 7314.28, cut to 7314, and 7314 / 256 gives 28.5703125. A
    // multiple of 1/256 has at most eight decimals, so 12 digits print widths below 10000 exactly.
    return QString::number(std::floor(pixels / 7.0 * 256) / 256, 'g', 12);
}

class ExportExcelTest : public SwitchListFixture {
protected:
    void SetUp() override
    {
        SwitchListFixture::SetUp();
        // The exporter reads the grid when it exports, so tests may load rows or change columns
        // after this point.
        Export.SetGrid(&Grid);
        Export.SetTitle(ListCaption);
        Export.SetSheetName(ListCaption);
        Export.SetExportTitles(true);
    }
    TRepExportExcel Export;
};

TEST_F(ExportExcelTest, shouldWriteTheSheetWithTitlesWidthsAndTheFrozenPane)
{
    Load(3);
    const QString path = PathOf(QStringLiteral("list.xlsx"));
    Export.ExportToFile(path);

    const XlsxBook book(path);
    EXPECT_EQ(book.SheetName(), ListCaption);
    EXPECT_EQ(book.Row(1), QStringLiteral("A1=s:账套|B1=s:切换日期|C1=s:当日财务完成|D1=s:理财产品切换凭证是否做完|"
                                          "E1=s:切换完成|F1=s:撤销完成|G1=s:修改人|H1=s:修改时间"));
    // Two frozen grid columns and the one title row.
    EXPECT_EQ(book.Pane(), QStringLiteral("2 1 frozen"));
    // Columns 2, 5 and 6 share %2, as all three are 80 pixels wide; one arg call fills every place
    // with the same marker.
    EXPECT_EQ(book.Cols(), QStringLiteral("1-1:%1,2-2:%2,3-3:%3,4-4:%4,5-5:%2,6-6:%2,7-7:%5,8-8:%6")
                               .arg(ExcelWidth(200))
                               .arg(ExcelWidth(80))
                               .arg(ExcelWidth(100))
                               .arg(ExcelWidth(150))
                               .arg(ExcelWidth(60))
                               .arg(ExcelWidth(120)));
    // The title row plus three records.
    EXPECT_EQ(book.RowCount(), 4);
    EXPECT_TRUE(XlsxPart(path, QStringLiteral("docProps/core.xml")).contains(ListCaption.toUtf8()));
}

TEST_F(ExportExcelTest, shouldWriteWordsOfValueListsAndDatesWithADateFormat)
{
    Load(2);
    const QString path = PathOf(QStringLiteral("list.xlsx"));
    Export.ExportToFile(path);

    const XlsxBook book(path);
    // 2019-12-01 10:31, written with the 16 digits the library writes.
    const QString changed = QString::asprintf("%.16G", FirstSwitchDate + (10 * 60 + 31) / 1440.0);
    // Columns with a value list are written as their words, not their codes. Both dates are stored
    // as numbers and differ in format: B2 shows the day alone, H2 also the time, where 10:31 is
    // 631 of 1440 minutes.
    EXPECT_EQ(book.Row(2), QStringLiteral("A2=s:12 基金一号|B2=n:43800@yyyy-mm-dd|C2=s:已完成|D2=s:已完成|E2=s:已完成|"
                                          "F2=s:未完成|G2=s:管理员|H2=n:%1@yyyy-mm-dd hh:mm:ss")
                               .arg(changed));
    EXPECT_EQ(book.Row(3).section(u'|', 0, 1), QStringLiteral("A3=s:13 基金二号|B3=n:43801@yyyy-mm-dd"));
}

TEST_F(ExportExcelTest, shouldStoreTextsAsTextsNeverAsFormulas)
{
    // Given texts that look like formulas or like the format's own escapes.
    RecordsetBuilder builder;
    builder.AddField("VC_MAKER", adVarWChar);
    for (const char* text : {"=SUM(A1:A9)", "_x0041_ & <b>", "+1-2"})
        builder.AppendRow({Variant(QString::fromUtf8(text))});
    DataSet.SetRecordset(builder.Finish());
    // The fixture's columns would come first, so they are removed to put the text column in A.
    Grid.Columns()->Clear();
    Grid.Columns()->Add()->SetFieldName(QStringLiteral("VC_MAKER"));

    const QString path = PathOf(QStringLiteral("texts.xlsx"));
    Export.ExportToFile(path);
    const XlsxBook book(path);
    EXPECT_EQ(book.Row(2), QStringLiteral("A2=s:=SUM(A1:A9)"));
    // In this file format "_x0041_" inside a text stands for the character "A". To keep it literal
    // its first underscore is written as "_x005F_". The "&" and "<b>" appear plain here because
    // the XML parser has already undone their escapes.
    EXPECT_EQ(book.Row(3), QStringLiteral("A3=s:_x005F_x0041_ & <b>"));
    EXPECT_EQ(book.Row(4), QStringLiteral("A4=s:+1-2"));
    EXPECT_FALSE(book.HasFormula());
}

TEST_F(ExportExcelTest, shouldFollowTheShownOrderAndColumns)
{
    // Given a filtered list sorted by date descending, with the account set hidden.
    Load(6);
    DataSet.SetFilter(QStringLiteral("l_qhwc = 1"));
    DataSet.SetSort(QStringLiteral("d_qhrq DESC"));
    Column("l_ztbh")->SetVisible(false);
    const QString path = PathOf(QStringLiteral("sorted.xlsx"));
    Export.ExportToFile(path);

    const XlsxBook book(path);
    // Three of the six records pass the filter; the title row makes four.
    EXPECT_EQ(book.RowCount(), 4);
    EXPECT_EQ(book.Row(2).section(u'|', 0, 0), QStringLiteral("A2=n:43804@yyyy-mm-dd"));
    EXPECT_EQ(book.Row(4).section(u'|', 0, 0), QStringLiteral("A4=n:43800@yyyy-mm-dd"));
    // One of the two frozen columns is hidden, so the pane freezes just the one still shown. For
    // the same reason the date has moved to column A.
    EXPECT_EQ(book.Pane(), QStringLiteral("1 1 frozen"));
}

TEST_F(ExportExcelTest, shouldWriteNoTitleRowWhenTitlesAreOff)
{
    Load(1);
    Export.SetExportTitles(false);
    const QString path = PathOf(QStringLiteral("plain.xlsx"));
    Export.ExportToFile(path);

    const XlsxBook book(path);
    EXPECT_EQ(book.Row(1).section(u'|', 0, 0), QStringLiteral("A1=s:12 基金一号"));
    // With no title row there is nothing to freeze at the top, so ySplit is absent and its place
    // stays empty.
    EXPECT_EQ(book.Pane(), QStringLiteral("2  frozen"));
}

TEST_F(ExportExcelTest, shouldWriteOnlyTheTitlesOfAnEmptyOrClosedList)
{
    const QString path = PathOf(QStringLiteral("empty.xlsx"));
    // No Load came before this, so the data set is closed; the titles come from the grid's columns
    // and need no data.
    Export.ExportToFile(path);
    const XlsxBook book(path);
    EXPECT_EQ(book.RowCount(), 1);
    EXPECT_EQ(book.Row(1).section(u'|', 0, 0), QStringLiteral("A1=s:账套"));
}

TEST_F(ExportExcelTest, shouldReplaceAnEarlierFileOfTheSameName)
{
    Load(1);
    const QString path = PathOf(QStringLiteral("list.xlsx"));
    WriteFile(path, "old");
    Export.ExportToFile(path);
    // An .xlsx is a ZIP archive, which begins with "PK"; the old content is gone.
    EXPECT_TRUE(ReadFile(path).startsWith("PK"));
    // Also shows that no temporary file stays beside the target.
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("list.xlsx")});
}

struct SheetNameCase {
    const char* Name;
    QString Given;
    QString Written;
};

// GoogleTest finds this through the argument's type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SheetNameCase& row, std::ostream* os) { *os << row.Name; }

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from Test
// and a second Test base would make it ambiguous.
class ExportSheetNameTest : public ExportExcelTest, public ::testing::WithParamInterface<SheetNameCase> {};

TEST_P(ExportSheetNameTest, shouldMakeTheSheetNameFitForExcel)
{
    Load(1);
    Export.SetSheetName(GetParam().Given);
    const QString path = PathOf(QStringLiteral("named.xlsx"));
    Export.ExportToFile(path);
    EXPECT_EQ(XlsxBook(path).SheetName(), GetParam().Written);
}

// Forbidden characters are replaced one for one, so the closing "]*?\" gives four underscores,
// while apostrophes at the ends are dropped. Excel allows 31 characters, hence the cut from 40. An
// empty name falls back to Sheet1.
INSTANTIATE_TEST_SUITE_P(
    SheetNames, ExportSheetNameTest,
    ::testing::Values(SheetNameCase{"asGiven", QStringLiteral("切换记录"), QStringLiteral("切换记录")},
                      SheetNameCase{"forbiddenCharacters", QStringLiteral("a/b:c[1]*?\\"), QStringLiteral("a_b_c_1____")},
                      SheetNameCase{"apostrophesAtTheEnds", QStringLiteral("'记录'"), QStringLiteral("记录")},
                      SheetNameCase{"empty", QString(), QStringLiteral("Sheet1")},
                      SheetNameCase{"tooLong", QString(40, u'长'), QString(31, u'长')}),
    [](const ::testing::TestParamInfo<SheetNameCase>& info) { return std::string(info.param.Name); });

// Executing: the file chooser, the suffix, opening the file, cancelling.
class ExportExecuteTest : public ExportExcelTest {
protected:
    void SetUp() override
    {
        ExportExcelTest::SetUp();
        Load(2);
        // Stands in for the file dialog: it notes what was asked and returns Answer. Of the
        // suggested path just the file name is noted, so its folder is not compared.
        Export.SetSaveFileNameHook([this](QWidget*, const QString& caption, const QString& suggested, const QString& filter) {
            Asked << caption + u'|' + QFileInfo(suggested).fileName() + u'|' + filter;
            return Answer;
        });
        // Records the path instead of starting a program.
        Export.SetOpenFileHook([this](const QString& path) { Opened << path; });
        Export.SetCaption(QStringLiteral("导出"));
    }
    // Read when the hook runs, so a test sets it before Execute; empty means the user cancelled.
    QString Answer;
    QStringList Asked;
    QStringList Opened;
};

TEST_F(ExportExecuteTest, shouldAskForTheFileSuggestingTheTitleAndExportIt)
{
    Answer = PathOf(QStringLiteral("chosen.xlsx"));
    EXPECT_TRUE(Export.Execute());
    EXPECT_EQ(Asked, QStringList{QStringLiteral("导出|%1.xlsx|Excel 文件 (*.xlsx)").arg(ListCaption)});
    EXPECT_EQ(XlsxBook(Answer).RowCount(), 3);
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(ExportExecuteTest, shouldAddTheSuffixAndOpenTheFileWhenAsked)
{
    Export.SetOpenAfterExport(true);
    Answer = PathOf(QStringLiteral("chosen"));
    EXPECT_TRUE(Export.Execute());
    EXPECT_EQ(Opened, QStringList{PathOf(QStringLiteral("chosen.xlsx"))});
    // value(0) gives an empty path if nothing was opened, where an index would run past the end of
    // the list.
    EXPECT_EQ(XlsxBook(Opened.value(0)).RowCount(), 3);
}

TEST_F(ExportExecuteTest, shouldWriteNothingWhenTheUserCancels)
{
    Export.SetOpenAfterExport(true);
    Answer.clear();
    // Cancelling still counts as handled and answers true; false is the answer without a grid,
    // tested below.
    EXPECT_TRUE(Export.Execute());
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_TRUE(FolderEntries().isEmpty());
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(ExportExecuteTest, shouldDoNothingWithoutAGrid)
{
    Export.SetGrid(nullptr);
    EXPECT_FALSE(Export.Execute());
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_F(ExportExecuteTest, shouldReportAFailedWriteThroughTheDefaultErrorReportAndOpenNothing)
{
    // Given a chosen path below a regular file, executed as a tool button does.
    Export.SetOpenAfterExport(true);
    WriteFile(PathOf(QStringLiteral("x.file")), "plain");
    Answer = PathOf(QStringLiteral("x.file/sub.xlsx"));
    ScriptedMessageBoxes boxes;
    TScopedMessageBoxService scoped(&boxes);
    // SafeCall catches the error, shows it in a message box and answers false, so the scripted
    // service has to be installed by now.
    EXPECT_FALSE(SafeCall([this] { Export.Execute(); }));
    // ASSERT ends the test here if no box was shown, before Last() is asked for one.
    ASSERT_EQ(boxes.Count(), 1);
    // Just the start is compared; the reason after the colon is left open.
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("无法写入文件“%1”：").arg(Answer)))
        << boxes.Last().Text.toStdString();
    EXPECT_EQ(boxes.Last().Flags, MB_ICONERROR);
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("x.file")});
}

}  // namespace
