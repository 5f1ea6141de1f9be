#include "RecordTable.h"

#include "Recordset.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace vqserver {

namespace {

bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3)
        || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60)
        || (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x20000 && c <= 0x3fffd);
}

QString Padded(const QString& text, int width)
{
    return text + QString(std::max(0, width - DisplayWidth(text)), u' ');
}

QString Line(const QStringList& cells, const std::vector<int>& widths)
{
    QStringList padded;
    for (qsizetype i = 0; i < cells.size(); ++i)
        padded.append(Padded(cells[i], widths[static_cast<size_t>(i)]));
    return padded.join(QStringLiteral("  ")).trimmed() + u'\n';
}

} // namespace

int DisplayWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += IsWide(c) ? 2 : 1;
    return width;
}

TextTableWriter::TextTableWriter(const QStringList& header) : FHeader(header)
{
    for (const QString& title : header)
        FWidths.push_back(DisplayWidth(title));
}

void TextTableWriter::Measure(const QStringList& row)
{
    for (size_t c = 0; c < FWidths.size() && c < static_cast<size_t>(row.size()); ++c)
        FWidths[c] = std::max(FWidths[c], DisplayWidth(row[static_cast<qsizetype>(c)]));
}

QString TextTableWriter::Header() const
{
    int ruleWidth = 0;
    for (const int width : FWidths)
        ruleWidth += width + 2;
    return Line(FHeader, FWidths) + QString(std::max(0, ruleWidth - 2), u'-') + u'\n';
}

QString TextTableWriter::Row(const QStringList& row) const
{
    return Line(row, FWidths);
}

QString TextTableWriter::End(qsizetype rows) const
{
    return QStringLiteral("(%1 行)\n").arg(rows);
}

QString FormatTextTable(const QStringList& header, const std::vector<QStringList>& rows)
{
    TextTableWriter writer(header);
    for (const QStringList& row : rows)
        writer.Measure(row);
    QString table = writer.Header();
    for (const QStringList& row : rows)
        table += writer.Row(row);
    return table + writer.End(static_cast<qsizetype>(rows.size()));
}

QString FormatRecordTable(const Recordset& recordset)
{
    const int columns = recordset.FieldCount();
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header.append(recordset.Fields().Item(c).Name());
    std::vector<QStringList> rows;
    for (int position = 1; position <= recordset.RecordCount(); ++position) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells.append(recordset.ValueAt(c, position).ToString());
        rows.push_back(cells);
    }
    return FormatTextTable(header, rows);
}

QString UnixTimeText(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace vqserver
