#pragma once
// A record set as a plain text table for the terminal: a header of field names, one line per
// row, columns padded to their widest cell (CJK characters count as two).
#include <QString>

class Recordset;

namespace vqserver {

QString FormatRecordTable(const Recordset& recordset);
// The terminal width of a text: East Asian wide characters take two columns.
int DisplayWidth(const QString& text);

} // namespace vqserver
