/*
 * Lays out rows of text as an aligned table, measuring in terminal columns rather than in
 * characters. TextTableWriter keeps one width per header title: Measure widens them, FitTo may
 * narrow them, and Header and Row then only read them. All measuring and fitting must therefore
 * come before the first output, or lines written earlier would not align with later ones.
 * FormatRecordTable and FormatTextTable run that sequence for rows already held in memory.
 */
#include "RecordTable.h"

#include "Recordset.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace vqserver {

namespace {

// Takes a whole code point, since the last range lies beyond what one UTF-16 unit can hold.
bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3)
        || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60)
        || (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x20000 && c <= 0x3fffd);
}

// QString's own padding counts UTF-16 units, so the spaces are worked out from the display width.
// Text wider than `width` is left uncut.
QString Padded(const QString& text, int width)
{
    return text + QString(std::max(0, width - DisplayWidth(text)), u' ');
}

// `widths` must have an entry for each cell, as it is indexed without a check.
QString Line(const QStringList& cells, const std::vector<int>& widths)
{
    QStringList padded;
    for (qsizetype i = 0; i < cells.size(); ++i)
        padded.append(Padded(cells[i], widths[static_cast<size_t>(i)]));
    // Only the end is trimmed: a continuation line of wrapped cells starts with empty ones.
    QString line = padded.join(QStringLiteral("  "));
    while (line.endsWith(u' '))
        line.chop(1);
    return line + u'\n';
}

// Splits a word wider than `width` into pieces that fit, the last one left in `rest`.
QStringList SplitWord(const QString& word, int width, QString* rest)
{
    QStringList pieces;
    QString piece;
    for (const char32_t c : word.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        // The test for an empty piece lets a character wider than `width` stand alone instead of
        // producing empty pieces. With width 5 and three wide characters, two fill 4 columns, the
        // third would make 6, so it starts the next piece.
        if (!piece.isEmpty() && DisplayWidth(piece) + DisplayWidth(character) > width) {
            pieces.append(piece);
            piece.clear();
        }
        piece += character;
    }
    *rest = piece;
    return pieces;
}

} // namespace

int DisplayWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += IsWide(c) ? 2 : 1;
    return width;
}

QStringList WrapToWidth(const QString& text, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ')) {
        const QString joined = line.isEmpty() ? word : line + u' ' + word;
        if (DisplayWidth(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        if (DisplayWidth(word) <= width) {
            line = word;
            continue;
        }
        // The tail of the split word stays in `line`, so the following words can still join it.
        lines.append(SplitWord(word, width, &line));
    }
    // Appended even when empty, which gives empty text its one line.
    lines.append(line);
    return lines;
}

TextTableWriter::TextTableWriter(const QStringList& header) : FHeader(header)
{
    for (const QString& title : header)
        FWidths.push_back(DisplayWidth(title));
}

void TextTableWriter::Measure(const QStringList& row)
{
    // Cells beyond the header's columns are ignored, and a short row leaves the remaining widths
    // as they are.
    for (size_t c = 0; c < FWidths.size() && c < static_cast<size_t>(row.size()); ++c)
        FWidths[c] = std::max(FWidths[c], DisplayWidth(row[static_cast<qsizetype>(c)]));
}

void TextTableWriter::FitTo(int lineWidth, const std::vector<int>& wrappable)
{
    const auto lineLength = [this] {
        // Line puts two spaces between columns, so ten columns need 18 for the gaps.
        int length = 2 * (static_cast<int>(FWidths.size()) - 1);
        for (const int width : FWidths)
            length += width;
        return length;
    };
    // The widest wrappable column gives a column at a time, so they end alike wide.
    while (lineLength() > lineWidth) {
        int* widest = nullptr;
        for (const int column : wrappable) {
            int& width = FWidths[static_cast<size_t>(column)];
            // The title must still fit its column, because Header writes it on one line without
            // wrapping.
            const int floor = std::max(MinimumWrapWidth, DisplayWidth(FHeader[column]));
            // On a tie the column listed first gives way. Widths 40, 30 and 20 that are 15 over
            // the limit shrink to 30, 30, 20 and then to 27, 28, 20, if their floors allow.
            if (width > floor && (!widest || width > *widest))
                widest = &width;
        }
        // Every wrappable column is at its floor, so the table stays wider than the line. Without
        // this return the loop would not end.
        if (!widest)
            return;
        --*widest;
    }
}

QString TextTableWriter::Header() const
{
    int ruleWidth = 0;
    // Each column adds its gap and the last gap is taken off below: widths 4 and 6 give 14 - 2 =
    // 12, the full width of a line.
    for (const int width : FWidths)
        ruleWidth += width + 2;
    return Line(FHeader, FWidths) + QString(std::max(0, ruleWidth - 2), u'-') + u'\n';
}

QString TextTableWriter::Row(const QStringList& row) const
{
    std::vector<QStringList> wrapped;
    qsizetype lines = 1;
    for (qsizetype c = 0; c < row.size(); ++c) {
        const int width = static_cast<size_t>(c) < FWidths.size() ? FWidths[static_cast<size_t>(c)] : 0;
        // Only a cell too wide for its column is wrapped; the tallest cell decides how many lines
        // the row takes.
        wrapped.push_back(DisplayWidth(row[c]) > width ? WrapToWidth(row[c], width) : QStringList{row[c]});
        lines = std::max(lines, wrapped.back().size());
    }
    QString text;
    for (qsizetype line = 0; line < lines; ++line) {
        QStringList cells;
        // Cells with no text left on this line become empty ones, which keeps the columns after
        // them in place.
        for (const QStringList& cell : wrapped)
            cells.append(line < cell.size() ? cell[line] : QString());
        text += Line(cells, FWidths);
    }
    return text;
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
    // Record positions count from 1, while field indexes count from 0.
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
