/*
 * Splits text at a case-sensitive separator, settling empty text first because split would give
 * one empty piece.
 */
#include "vqStrUtils.h"

QStringList StrToArray(const QString& text, const QString& separator)
{
    if (text.isEmpty())
        return {};
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}
