#pragma once
// TpsADOData: reading values out of record-set fields.
#include "HostLibExport.h"

#include "Recordset.h"
#include "Variant.h"

class VQ_HOSTLIB_EXPORT TpsADOData {
public:
    // The field's value at its record set's current row as a Variant (Null for a missing
    // value); throws EDatabaseError when the record set has no current row.
    static Variant GetFieldValue(const RecordsetField& field);
};
