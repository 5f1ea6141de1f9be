#pragma once
// Small helpers of the host library: choosing between two values and splitting a text.
#include "HostLibExport.h"

#include <QString>
#include <QStringList>

// A when CONDITION holds, else B (both are evaluated by the caller, as with any function).
template <typename T>
T IIF(bool condition, const T& a, const T& b)
{
    return condition ? a : b;
}

// The pieces of TEXT between the separators, in order and untrimmed; empty pieces are kept
// ("显示|" gives "显示" and ""), an empty text gives no pieces, an empty separator the whole
// text.
VQ_HOSTLIB_EXPORT QStringList StrToArray(const QString& text, const QString& separator);
