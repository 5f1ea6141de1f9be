/*
 * Splits hints at the first bar and escapes tool tips that look like markup.
 */
#include "Hints.h"

#include <QTextDocument>

QString GetShortHint(const QString& hint)
{
    // Only the first bar splits: "a|b|c" gives "a" here and "b|c" in GetLongHint.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString PlainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
