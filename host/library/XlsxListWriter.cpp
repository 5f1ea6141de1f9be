/*
 * Turns a list snapshot into an xlsx workbook through libxlsxwriter. WriteListXlsx checks the row
 * limit, opens the workbook, prepares the formats of each column, then writes titles and rows from
 * top to bottom and closes the book. The helpers before it fit names, texts, dates and formats to
 * what Excel accepts. Rows must go in rising order, because constant-memory mode gives up a row
 * once a later one is begun. Failures come back as a text, and an empty string means success.
 */
#include "XlsxListWriter_p.h"

#include "GridSnapshot.h"
#include "StagedFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int MaxCellCharacters = 32767;
constexpr int MaxSheetNameCharacters = 31;
// Above this many cells the sheet's XML may pass the 4 GB of a plain zip entry.
constexpr qint64 Zip64Cells = 20'000'000;

// The system's errno is preferred because it tells more than the library's general error; the
// library's text is used when errno is 0.
QString ReasonOfError(lxw_error error, int errnum)
{
    if (errnum != 0)
        return TStagedFile::ReasonOfErrno(errnum);
    return QString::fromUtf8(lxw_strerror(error));
}

// Our fields' display-format letters in the form Excel reads: minutes are "nn" in ours, "mm" in Excel's.
QString ExcelDateFormat(QString format)
{
    // "hh:nn:ss" becomes "hh:mm:ss"; "NN" is matched as well.
    static const QRegularExpression minutes(QStringLiteral("nn"), QRegularExpression::CaseInsensitiveOption);
    return format.replace(minutes, QStringLiteral("mm"));
}

uint8_t ExcelAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return LXW_ALIGN_RIGHT;
    case taCenter: return LXW_ALIGN_CENTER;
    default: return LXW_ALIGN_LEFT;
    }
}

// The formats of one column's cells, made once before the rows are written.
struct ColumnFormats {
    // These pointers belong to the workbook and are valid only until it is closed or freed.
    lxw_format* Text = nullptr;
    lxw_format* Number = nullptr;
    lxw_format* Day = nullptr;        // a date-time that is a whole day
    lxw_format* DayTime = nullptr;    // a date-time with a time of day
    // Converted once per column; WriteCell picks one by the value's word index.
    std::vector<QByteArray> Words;    // the value list's words, ready to write
};

// Owns the library's workbook. Close hands it to workbook_close, while the destructor frees a book
// that was never closed, as after an error or an exception from the progress callback.
class Workbook {
public:
    Workbook(const QString& path, bool zip64)
        : FPath(QFile::encodeName(path)), FTempDir(QFile::encodeName(QDir::tempPath()))
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // Points into a member, so the buffer lasts as long as the workbook.
        options.tmpdir = FTempDir.data();
        options.use_zip64 = zip64 ? LXW_TRUE : LXW_FALSE;
        FBook = workbook_new_opt(FPath.constData(), &options);
    }
    ~Workbook()
    {
        if (FBook)
            lxw_workbook_free(FBook);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* Get() const { return FBook; }
    // Writes the file and frees the workbook.
    lxw_error Close()
    {
        lxw_workbook* book = FBook;
        // Cleared first, since workbook_close frees the book even when it fails, and the
        // destructor must not free it again.
        FBook = nullptr;
        return workbook_close(book);
    }

    lxw_format* Format(uint8_t alignment, const QString& numberFormat, bool bold = false)
    {
        // One format is made per combination of alignment, boldness and number format, so columns
        // that look alike share it. The number format is filled in last, so a "%1" inside it is
        // not taken for a placeholder.
        const QString key = QStringLiteral("%1|%2|%3").arg(alignment).arg(bold).arg(numberFormat);
        const auto known = FFormats.constFind(key);
        if (known != FFormats.cend())
            return *known;
        lxw_format* format = workbook_add_format(FBook);
        format_set_align(format, alignment);
        if (bold)
            format_set_bold(format);
        if (!numberFormat.isEmpty())
            format_set_num_format(format, numberFormat.toUtf8().constData());
        FFormats.insert(key, format);
        return format;
    }

private:
    QByteArray FPath;
    QByteArray FTempDir;
    lxw_workbook* FBook = nullptr;
    QHash<QString, lxw_format*> FFormats;
};

ColumnFormats FormatsOf(Workbook& book, const TShownColumn& column)
{
    ColumnFormats formats;
    const uint8_t alignment = ExcelAlignment(column.Alignment);
    formats.Text = book.Format(alignment, QString());
    formats.Number = book.Format(alignment, column.DisplayFormat);
    const QString own = ExcelDateFormat(column.DisplayFormat);
    // A column with its own display format uses it for whole days and for times alike; the two
    // defaults differ only for columns without one.
    formats.Day = book.Format(alignment, own.isEmpty() ? QStringLiteral("yyyy-mm-dd") : own);
    formats.DayTime = book.Format(alignment, own.isEmpty() ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : own);
    for (const QString& word : column.Words)
        formats.Words.push_back(ExcelCellText(word));
    return formats;
}

// Takes the value from the list's current row, so it is called from inside ForRows. An empty value
// writes no cell at all.
lxw_error WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const TGridSnapshot& list, int column,
                    const ColumnFormats& formats)
{
    const TShownValue value = list.Value(column);
    switch (value.Kind) {
    case TShownValueKind::Empty:
        return LXW_NO_ERROR;
    case TShownValueKind::Word:
        return worksheet_write_string(sheet, row, col, formats.Words[value.Word].constData(), formats.Text);
    case TShownValueKind::Number:
        return worksheet_write_number(sheet, row, col, value.Number, formats.Number);
    case TShownValueKind::Date: {
        double serial = 0;
        if (ExcelSerialOfOleDate(value.Number, serial)) {
            // 45000.0 is a whole day and gets the Day format; 45000.5 is noon of that day and gets
            // DayTime.
            const bool wholeDay = value.Number == std::floor(value.Number);
            return worksheet_write_number(sheet, row, col, serial, wholeDay ? formats.Day : formats.DayTime);
        }
        // A date without an Excel serial is written as the text that the list shows.
        return worksheet_write_string(sheet, row, col, ExcelCellText(list.Text(column)).constData(), formats.Text);
    }
    case TShownValueKind::Text:
        return worksheet_write_string(sheet, row, col, ExcelCellText(value.Text).constData(), formats.Text);
    }
    return LXW_NO_ERROR;
}

}  // namespace

QString ExcelSheetName(const QString& name)
{
    QString sheet = name;
    for (QChar& c : sheet)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = u'_';
    // Blanks go before the apostrophes, so that an apostrophe behind an outer blank is found too.
    // " 'Q1/Q2' " ends as "Q1_Q2".
    sheet = sheet.trimmed();
    while (sheet.startsWith(u'\''))
        sheet.remove(0, 1);
    while (sheet.endsWith(u'\''))
        sheet.chop(1);
    if (sheet.size() > MaxSheetNameCharacters) {
        // When the cut would fall inside a surrogate pair, the whole pair goes and 30 units
        // remain.
        int length = MaxSheetNameCharacters;
        if (sheet[length - 1].isHighSurrogate())
            --length;
        sheet.truncate(length);
    }
    return sheet.isEmpty() ? QStringLiteral("Sheet1") : sheet;
}

QByteArray ExcelCellText(const QString& text)
{
    QString cell = text;
    if (cell.size() > MaxCellCharacters) {
        int length = MaxCellCharacters;
        if (cell[length - 1].isHighSurrogate())
            --length;
        cell.truncate(length);
    }
    // Escaping comes after the cut, so the limit counts the characters of the text and not the
    // added escapes. "_x0041_" becomes "_x005F_x0041_", which Excel reads back as "_x0041_". The
    // plain search spares other cells the regular expression.
    if (cell.contains(QLatin1String("_x"))) {
        static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
        cell.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    }
    return cell.toUtf8();
}

bool ExcelSerialOfOleDate(double oleDate, double& serial)
{
    if (!std::isfinite(oleDate) || oleDate < 1)
        return false;
    // Up to 28 February 1900 Excel's serials are one below the OLE day numbers.
    serial = oleDate < 61 ? oleDate - 1 : oleDate;
    return true;
}

QString WriteListXlsx(const TGridSnapshot& list, const TXlsxListSettings& settings, const QString& path,
                      const std::function<void(int rowsDone)>& progress)
{
    const int firstRow = settings.Titles ? 1 : 0;
    // Added in 64 bits, so the sum cannot overflow; a title row takes one row from the limit.
    if (static_cast<qint64>(list.RowCount()) + firstRow > LXW_ROW_MAX)
        return QStringLiteral("列表有 %1 行，超出 Excel 工作表最多 %2 行的限制").arg(list.RowCount()).arg(LXW_ROW_MAX - firstRow);

    const qint64 cells = static_cast<qint64>(list.RowCount()) * list.ColumnCount();
    // Cleared so that an older failure is not reported as the reason this file could not be
    // created.
    errno = 0;
    Workbook book(path, cells > Zip64Cells);
    if (!book.Get())
        return TStagedFile::ReasonOfErrno(errno);

    const QByteArray title = settings.Title.toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.constData());
    workbook_set_properties(book.Get(), &properties);

    lxw_worksheet* sheet = workbook_add_worksheet(book.Get(), ExcelSheetName(settings.SheetName).toUtf8().constData());
    if (!sheet)
        return QStringLiteral("工作表名无效");

    std::vector<ColumnFormats> formats;
    for (int column = 0; column < list.ColumnCount(); ++column) {
        const TShownColumn& shown = list.Columns()[column];
        worksheet_set_column_pixels(sheet, column, column, static_cast<uint32_t>(shown.Width), nullptr);
        // Pushed in column order, so that formats[column] fits the list's column when the rows are
        // written.
        formats.push_back(FormatsOf(book, shown));
    }
    if (firstRow > 0 || list.FrozenCount() > 0)
        worksheet_freeze_panes(sheet, firstRow, list.FrozenCount());

    lxw_error error = LXW_NO_ERROR;
    // Titles go before the rows, since row 0 can no longer be written once a later row has begun.
    if (settings.Titles) {
        for (int column = 0; column < list.ColumnCount() && error == LXW_NO_ERROR; ++column) {
            const TShownColumn& shown = list.Columns()[column];
            lxw_format* bold = book.Format(ExcelAlignment(shown.TitleAlignment), QString(), true);
            error = worksheet_write_string(sheet, 0, column, ExcelCellText(shown.Title).constData(), bold);
        }
    }
    // The rows go in chunks, with a report of the progress between two.
    constexpr int kChunk = 2048;
    // The callback hears the rows finished before each chunk: for 5000 rows that is 0, 2048 and
    // 4096, with no final call for 5000.
    for (int first = 0; first < list.RowCount() && error == LXW_NO_ERROR; first += kChunk) {
        if (progress)
            progress(first);
        list.ForRows(first, kChunk, [&](int row) {
            const auto excelRow = static_cast<lxw_row_t>(row + firstRow);
            // After an error the rest of the chunk is still visited but writes nothing, and the
            // outer loop then stops.
            for (int column = 0; column < list.ColumnCount() && error == LXW_NO_ERROR; ++column)
                error = WriteCell(sheet, excelRow, static_cast<lxw_col_t>(column), list, column, formats[column]);
        });
    }
    if (error != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(error));

    // Cleared again, because the calls since the workbook was opened may have set it, and
    // ReasonOfError trusts a value other than 0.
    errno = 0;
    error = book.Close();
    if (error != LXW_NO_ERROR)
        return ReasonOfError(error, errno);
    return QString();
}
