/*
 * Feeds the data set from a read-only clone of a record set, or from none.
 */
#include "TMemoryDataSet.h"

TMemoryDataSet::TMemoryDataSet(QObject* parent) : TDataSet(parent) {}
TMemoryDataSet::~TMemoryDataSet() = default;

void TMemoryDataSet::SetRows(const std::shared_ptr<Recordset>& recordset)
{
    BindCursor(recordset ? recordset->Clone(adLockReadOnly) : nullptr);
}
