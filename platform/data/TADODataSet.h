// TCustomADODataSet and TADODataSet: data sets over an ADO-style Recordset.
#pragma once

#include "DataExport.h"
#include "RecordSetXml.h"
#include "Recordset.h"
#include "TDataSet.h"

#include <QByteArray>
#include <memory>

// A data set whose rows, order and position are those of its Recordset: RecNo is the record
// set's AbsolutePosition, and a sort or filter set on the record set shows in the data set.
class VQ_DATA_EXPORT TCustomADODataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TCustomADODataSet(QObject* parent = nullptr);
    ~TCustomADODataSet() override;

    // The record set the data set is open on (nullptr when closed); its rows, view and cursor
    // are the data set's.
    const std::shared_ptr<::Recordset>& Recordset() const { return Cursor(); }

    // Sort text of the record set ("" when none or closed); setting it on a closed data set
    // does nothing. Throws EDatabaseError for a field the record set does not have.
    QString Sort() const;
    void SetSort(const QString& sort);
    // Filter text of the record set ("" when none); same forms as Recordset::SetFilter.
    QString Filter() const;
    void SetFilter(const QString& filter);

protected:
    // Binds `recordset` and opens on its first record; nullptr closes and unbinds.
    void AssignRecordset(std::shared_ptr<::Recordset> recordset);
};

// The ADO data set component: gets its rows by SetRecordset or LoadFromXml.
class VQ_DATA_EXPORT TADODataSet : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADODataSet(QObject* parent = nullptr);
    ~TADODataSet() override;

    // Binds `recordset` (its rows, view and cursor) and opens; nullptr closes and unbinds.
    void SetRecordset(std::shared_ptr<::Recordset> recordset);
    // Reads record-set XML and binds the result; on failure keeps the record set it had and
    // returns the reason.
    RecordSetLoadResult LoadFromXml(const QByteArray& xml);
    RecordSetLoadResult LoadFromXml(const QString& xml);
};
