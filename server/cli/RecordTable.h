#pragma once
// A record set as a plain text table for the terminal: a header of field names, one line per
// row, columns padded to their widest cell (CJK characters count as two).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class Recordset;

namespace vqserver {

QString FormatRecordTable(const Recordset& recordset);

// The same table written a row at a time, for rows too many to hold: the widths are measured
// in a first pass over the rows (Measure), then the header, each row and the end are written.
// FitTo narrows the wrappable columns so that a line fits; their wider cells then wrap onto
// further lines of the row, at spaces where they can.
class TextTableWriter {
public:
    explicit TextTableWriter(const QStringList& header);
    void Measure(const QStringList& row);
    // After Measure: no column of `wrappable` narrower than its title or MinimumWrapWidth.
    void FitTo(int lineWidth, const std::vector<int>& wrappable);
    QString Header() const;
    QString Row(const QStringList& row) const;
    QString End(qsizetype rows) const;

    static constexpr int MinimumWrapWidth = 12;

private:
    QStringList FHeader;
    std::vector<int> FWidths;
};
// The same for rows of texts under a header.
QString FormatTextTable(const QStringList& header, const std::vector<QStringList>& rows);
// The terminal width of a text: East Asian wide characters take two columns.
int DisplayWidth(const QString& text);
// The text in lines of at most `width` columns, broken at spaces, or inside a word longer
// than a line; one line, perhaps empty, at least.
QStringList WrapToWidth(const QString& text, int width);
// A moment in Unix seconds as the local "yyyy-MM-dd HH:mm:ss".
QString UnixTimeText(int64_t seconds);

} // namespace vqserver
