// The ADO constants record sets use: data types, field attributes, lock types, positions.
#pragma once

#include "DataExport.h"
#include "FieldTypes.h"

#include <QString>

// Column data types of a record set (ADO DataTypeEnum values).
enum DataTypeEnum : int {
    adEmpty = 0,
    adTinyInt = 16,
    adSmallInt = 2,
    adInteger = 3,
    adBigInt = 20,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adNumeric = 131,
    adDBDate = 133,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adVarWChar = 202
};

// Field attribute bits (ADO FieldAttributeEnum values, plus adFldHidden for rs:hidden columns).
enum FieldAttributeEnum : int {
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldKeyColumn = 0x8000,
    adFldHidden = 0x01000000   // the record set hides the column (rs:hidden)
};

// Lock types (ADO LockTypeEnum values).
enum LockTypeEnum : int {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};

// AbsolutePosition when there is no current record (ADO PositionEnum values).
enum PositionEnum : int {
    adPosUnknown = -1,
    adPosBOF = -2,
    adPosEOF = -3
};

// Filter constant meaning "no filter" (ADO FilterGroupEnum).
constexpr int adFilterNone = 0;

// The data-set field type that shows a column of record-set type `type`.
VQ_DATA_EXPORT TFieldType FieldTypeOfDataType(DataTypeEnum type);
// True for the record-set types this layer stores.
VQ_DATA_EXPORT bool IsSupportedDataType(DataTypeEnum type);
