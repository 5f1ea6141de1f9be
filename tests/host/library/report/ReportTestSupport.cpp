/*
 * Builds the grid and the records that the report tests print or export, and reads the resulting
 * files back. SetUp creates the columns and links grid, source and data set but loads no rows, so
 * Load comes after it and hands over a newly built recordset. Printed and exported files are
 * examined by running pdfinfo, pdftotext and unzip through RunTool, so these programs must be on
 * the path; a failing one marks the test as failed and yields empty output. ScopedFileSizeLimit
 * changes settings of the whole process and puts them back when it goes out of scope.
 */
#include "ReportTestSupport.h"

#include "RecordsetBuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

std::shared_ptr<Recordset> BuildSwitchRecords(int count)
{
    RecordsetBuilder builder;
    builder.AddField("l_id", adInteger);
    builder.AddField("l_ztbh", adInteger);
    builder.AddField("d_qhrq", adDate);
    builder.AddField("l_drzwwc", adInteger);
    builder.AddField("l_lccpqhpzwc", adInteger);
    builder.AddField("l_qhwc", adInteger);
    builder.AddField("l_cxwc", adInteger);
    builder.AddField("VC_MAKER", adVarWChar);
    builder.AddField("d_sjc", adDate);
    for (int row = 1; row <= count; ++row) {
        // A whole day number; the time of day is added as a fraction of 1440 minutes. Row 1 gives
        // 631 / 1440, which is 10:31. From row 810 on, 630 + row reaches 1440 and the change time
        // moves into the following day.
        const double day = FirstSwitchDate + row - 1;
        // The values follow the order of the AddField calls above, so a new field has to be added
        // at the same position in both.
        builder.AppendRow({Variant(row), Variant(row % 2 ? 12 : 13), Variant::FromDateTime(day), Variant(1),
                           Variant(row % 2), Variant(row % 2), Variant(0),
                           Variant(row % 2 ? QStringLiteral("admin") : QStringLiteral("zhang")),
                           Variant::FromDateTime(day + (10 * 60 + 30 + row) / 1440.0)});
    }
    return builder.Finish();
}

void SwitchListFixture::SetUp()
{
    // A failure leaves this function alone, so a derived SetUp carries on after the call;
    // GoogleTest then skips the test body.
    ASSERT_TRUE(Dir.isValid());
    struct Spec {
        const char* Field;
        int Width;
        const char* Title;
        TAlignment Alignment;
    };
    // The print tests depend on these widths: their sum of 870 needs a landscape page.
    const Spec specs[] = {
        {"l_ztbh", 200, "账套", taLeftJustify},
        {"d_qhrq", 80, "切换日期", taCenter},
        {"l_drzwwc", 100, "当日财务完成", taCenter},
        {"l_lccpqhpzwc", 150, "理财产品切换凭证是否做完", taCenter},
        {"l_qhwc", 80, "切换完成", taCenter},
        {"l_cxwc", 80, "撤销完成", taCenter},
        {"VC_MAKER", 60, "修改人", taLeftJustify},
        {"d_sjc", 120, "修改时间", taLeftJustify},
    };
    // Keys and words are paired by position, so "0" shows the first word and "1" the second.
    const QStringList flagKeys{QStringLiteral("0"), QStringLiteral("1")};
    const QStringList flagWords{QStringLiteral("未完成"), QStringLiteral("已完成")};
    for (const Spec& spec : specs) {
        TColumnEh* column = Grid.Columns()->Add();
        column->SetFieldName(QString::fromUtf8(spec.Field));
        column->Title()->SetAlignment(taCenter);
        column->Title()->SetCaption(QString::fromUtf8(spec.Title));
        column->SetWidth(spec.Width);
        column->SetAlignment(spec.Alignment);
        // The four flag columns share one list. The account column also starts with l_ but holds
        // 12 or 13, so it gets its own list below.
        if (QByteArray(spec.Field).startsWith("l_") && QByteArray(spec.Field) != "l_ztbh") {
            column->SetKeyList(flagKeys);
            column->SetPickList(flagWords);
        }
    }
    Column("l_ztbh")->SetKeyList({QStringLiteral("12"), QStringLiteral("13")});
    Column("l_ztbh")->SetPickList({QStringLiteral("12 基金一号"), QStringLiteral("13 基金二号")});
    Column("VC_MAKER")->SetKeyList({QStringLiteral("admin"), QStringLiteral("zhang")});
    Column("VC_MAKER")->SetPickList({QStringLiteral("管理员"), QStringLiteral("张三")});
    Grid.SetFrozenCols(2);
    Grid.SetDataSource(&Source);
    Source.SetDataSet(&DataSet);
}

void SwitchListFixture::Load(int rows)
{
    DataSet.SetRecordset(BuildSwitchRecords(rows));
}

TColumnEh* SwitchListFixture::Column(const QString& fieldName) const
{
    // The comparison is case-sensitive, so a name has to be spelt as in the table, such as
    // VC_MAKER.
    for (int i = 0; i < Grid.Columns()->Count(); ++i)
        if (Grid.Columns()->Items(i)->FieldName() == fieldName)
            return Grid.Columns()->Items(i);
    ADD_FAILURE() << "no column " << fieldName.toStdString();
    return nullptr;
}

QString SwitchListFixture::PathOf(const QString& name) const
{
    return Dir.filePath(name);
}

QStringList SwitchListFixture::FolderEntries() const
{
    return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program could not be started. The exit status is tested before
    // the exit code because the code means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

int PdfPageCount(const QString& path)
{
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {path}));
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // -1 matches no real page count, so a comparison with an expected number fails when the line
    // is missing.
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

QString PdfText(const QString& path, int page)
{
    QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash sends the text to standard output; without it pdftotext would write a text file
    // beside the PDF.
    arguments << path << QStringLiteral("-");
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), arguments));
}

QString PdfPageSize(const QString& path)
{
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {path}));
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    if (!size.hasMatch())
        return QString();
    // A4 is about 595.28 by 841.89 points, so rounding gives "595 x 842" however many decimals
    // pdfinfo prints.
    return QStringLiteral("%1 x %2").arg(qRound(size.captured(1).toDouble())).arg(qRound(size.captured(2).toDouble()));
}

QByteArray XlsxPart(const QString& path, const QString& part)
{
    return RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, part});
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes)
{
    // Must come before the limit is set: the default action of SIGXFSZ ends the process, while an
    // ignored signal lets the write fail with an error code.
    FSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &FSaved);
    rlimit limit = FSaved;
    // Lowering the soft limit alone leaves the hard one in place, so the destructor may raise it
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    // Undone in reverse, so the signal stays ignored until the limit is lifted.
    setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FSavedHandler);
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
