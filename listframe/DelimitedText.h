// Reading a delimited text into its entries, the way a string list reads its DelimitedText.
// Internal to the list frame; not API.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Splits `text` into entries:
// - an entry ends at `delimiter` and also at any blank or control character (code 32 or lower);
// - blanks and control characters before and after entries are skipped;
// - an entry that begins with `quote` runs to the closing quote and may hold blanks and
//   delimiters; the quotes are removed and a doubled quote inside stands for one; without a
//   closing quote the entry runs to the end of the text;
// - two delimiters in a row give an empty entry, as does a delimiter that ends the text;
// - a NUL character ends the text.
QStringList ReadDelimitedText(const QString& text, QChar delimiter, QChar quote = u'"');

// `text` without the blanks and control characters (code 32 or lower) at both ends.
QString TrimBlanks(const QString& text);
