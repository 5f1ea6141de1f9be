// TMemoryDataSet: a plain (non-ADO) data set over a record set's rows.
#pragma once

#include "DataExport.h"
#include "Recordset.h"
#include "TDataSet.h"

#include <memory>

// A data set that is not an ADO data set: the code paths that walk "any other data set"
// (bookmark, controls disabled, record numbers) use it.
class VQ_DATA_EXPORT TMemoryDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TMemoryDataSet(QObject* parent = nullptr);
    ~TMemoryDataSet() override;

    // Reads the rows of `recordset` through a clone of it (its own cursor) and opens; nullptr closes.
    void SetRows(const std::shared_ptr<Recordset>& recordset);
};
