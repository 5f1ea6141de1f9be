/*
 * Two switches carry this code: one turns a field type into its display name, the other turns an
 * ADO column type into the field type that stores it. The support check runs the second switch and
 * looks for ftUnknown, so a column type counts as supported exactly when it has a mapping. Neither
 * switch has a default label; values without a case fall through to the final return.
 */
#include "AdoTypes.h"
#include "FieldTypes.h"

QString FieldTypeName(TFieldType type)
{
    switch (type) {
    case ftString: return QStringLiteral("String");
    case ftSmallint: return QStringLiteral("Smallint");
    case ftInteger: return QStringLiteral("Integer");
    case ftWord: return QStringLiteral("Word");
    case ftBoolean: return QStringLiteral("Boolean");
    case ftFloat: return QStringLiteral("Float");
    case ftCurrency: return QStringLiteral("Currency");
    case ftBCD: return QStringLiteral("BCD");
    case ftDate: return QStringLiteral("Date");
    case ftTime: return QStringLiteral("Time");
    case ftDateTime: return QStringLiteral("DateTime");
    case ftWideString: return QStringLiteral("WideString");
    case ftLargeint: return QStringLiteral("Largeint");
    case ftFMTBcd: return QStringLiteral("FMTBcd");
    case ftUnknown: break;
    }
    return QStringLiteral("Unknown");
}

TFieldType FieldTypeOfDataType(DataTypeEnum type)
{
    switch (type) {
    case adTinyInt:
    case adSmallInt: return ftSmallint;
    case adUnsignedTinyInt:
    case adUnsignedSmallInt: return ftWord;
    case adInteger: return ftInteger;
    // An unsigned 32-bit value can reach 4294967295, past the 2147483647 limit of ftInteger, so it
    // takes the 64-bit type.
    case adUnsignedInt:
    case adBigInt: return ftLargeint;
    case adSingle:
    case adDouble: return ftFloat;
    // Decimals keep all their digits, so numeric and currency columns are BCD fields.
    case adCurrency:
    case adNumeric: return ftBCD;
    case adBoolean: return ftBoolean;
    case adDBDate: return ftDate;
    case adDate:
    case adDBTimeStamp: return ftDateTime;
    case adVarChar: return ftString;
    case adVarWChar: return ftWideString;
    case adEmpty: break;
    }
    return ftUnknown;
}

bool IsSupportedDataType(DataTypeEnum type)
{
    return FieldTypeOfDataType(type) != ftUnknown;
}
