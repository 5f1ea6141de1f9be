// Field data types and field-definition attributes of data sets.
#pragma once

#include "DataExport.h"

#include <QString>
#include <cstdint>

// The data type of a data-set field.
enum TFieldType : uint8_t {
    ftUnknown,
    ftString,       // 8-bit text column
    ftSmallint,     // 16-bit integer
    ftInteger,      // 32-bit integer
    ftWord,         // unsigned 8- or 16-bit integer
    ftBoolean,
    ftFloat,        // double (and single) precision
    ftCurrency,
    ftBCD,          // exact decimal (numeric and currency columns); TFieldDef::Size is the scale
    ftDate,
    ftTime,
    ftDateTime,
    ftWideString,   // Unicode text column
    ftLargeint,     // 64-bit integer
    ftFMTBcd        // exact decimal of high precision (accepted; the record-set reader makes ftBCD)
};

// True for the types shown by TNumericField: integers, floats and decimals.
constexpr bool IsNumericFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint:
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

constexpr bool IsIntegerFieldType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftLargeint;
}

constexpr bool IsDecimalFieldType(TFieldType type)
{
    return type == ftBCD || type == ftFMTBcd || type == ftCurrency;
}

constexpr bool IsTextFieldType(TFieldType type) { return type == ftString || type == ftWideString; }

constexpr bool IsDateTimeFieldType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

// The type's name as shown in messages ("Integer", "BCD", ...).
VQ_DATA_EXPORT QString FieldTypeName(TFieldType type);

// Attributes of a field definition (a set of bits).
enum TFieldAttribute : uint8_t {
    faHiddenCol = 0x01,   // the record set hides the column: no TField is created for it
    faReadonly = 0x02,
    faRequired = 0x04,    // not nullable
    faLink = 0x08,
    faUnNamed = 0x10,
    faFixed = 0x20
};
using TFieldAttributes = uint8_t;
