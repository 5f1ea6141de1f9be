// Reading a delimited text into its entries.
#include "DelimitedText.h"

namespace {

bool IsBlankOrControl(QChar c)
{
    // NUL is left out because it ends the text rather than separating entries.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// A quoted entry starting at text[pos] (the opening quote); moves pos past the closing quote.
QString ReadQuoted(const QString& text, qsizetype& pos, qsizetype end, QChar quote)
{
    QString entry;
    ++pos;
    while (pos < end) {
        const QChar c = text[pos];
        if (c == quote) {
            // A doubled quote is tested before the closing one, so "a""b" in quotes reads as a"b.
            if (pos + 1 < end && text[pos + 1] == quote) {
                entry += quote;
                pos += 2;
                continue;
            }
            ++pos;
            return entry;
        }
        entry += c;
        ++pos;
    }
    // Reached only without a closing quote; pos then equals end, which also stops the caller's
    // loop.
    return entry;
}

} // namespace

QStringList ReadDelimitedText(const QString& text, QChar delimiter, QChar quote)
{
    QStringList entries;
    qsizetype end = text.indexOf(QChar(u'\0'));
    if (end < 0)
        end = text.size();
    qsizetype pos = 0;
    while (pos < end && IsBlankOrControl(text[pos]))
        ++pos;
    while (pos < end) {
        if (text[pos] == quote) {
            entries << ReadQuoted(text, pos, end, quote);
        } else {
            const qsizetype start = pos;
            // An entry of no length is possible here: in a,,b the second delimiter stops the scan
            // at once and the empty entry is kept.
            while (pos < end && text[pos].unicode() > 32 && text[pos] != delimiter)
                ++pos;
            entries << text.mid(start, pos - start);
        }
        while (pos < end && IsBlankOrControl(text[pos]))
            ++pos;
        // The delimiter is optional after an entry, so "a b" gives two entries.
        if (pos < end && text[pos] == delimiter) {
            // Only a delimiter in the very last place adds an empty entry: "a," gives two entries,
            // but "a, " gives one, as the blank is skipped and the loop ends.
            if (pos + 1 >= end)
                entries << QString();
            do
                ++pos;
            while (pos < end && IsBlankOrControl(text[pos]));
        }
    }
    return entries;
}

// Unlike IsBlankOrControl, the test here has no lower limit, so NUL characters at the ends go too.
// A text of blanks alone gives an empty string.
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}
