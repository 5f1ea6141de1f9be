/*
 * Reads a field by asking the field itself for its value.
 */
#include "psADOData.h"

Variant TpsADOData::GetFieldValue(const RecordsetField& field)
{
    return field.Value();
}
