/*
 * Passes sort and filter text straight to the bound cursor and keeps no copy here, so the getters
 * report whatever the current cursor holds. Every new record set, parsed or handed in, reaches the
 * base class through AssignRecordset.
 */
#include "TADODataSet.h"

TCustomADODataSet::TCustomADODataSet(QObject* parent) : TDataSet(parent) {}
TCustomADODataSet::~TCustomADODataSet() = default;

QString TCustomADODataSet::Sort() const { return Cursor() ? Cursor()->Sort() : QString(); }

void TCustomADODataSet::SetSort(const QString& sort)
{
    if (Cursor()) Cursor()->SetSort(sort);
}

QString TCustomADODataSet::Filter() const
{
    if (!Cursor()) return QString();
    const Variant filter = Cursor()->Filter();
    // A filter held as anything but a string also reads as empty, so an empty result does not
    // prove that no filter is set.
    return filter.Type() == VarType::String ? filter.AsStringUnchecked() : QString();
}

void TCustomADODataSet::SetFilter(const QString& filter)
{
    // Without a cursor the text is dropped, not kept for a later binding.
    if (Cursor()) Cursor()->SetFilter(filter);
}

void TCustomADODataSet::AssignRecordset(std::shared_ptr<::Recordset> recordset)
{
    BindCursor(std::move(recordset));
}

TADODataSet::TADODataSet(QObject* parent) : TCustomADODataSet(parent) {}
TADODataSet::~TADODataSet() = default;

void TADODataSet::SetRecordset(std::shared_ptr<::Recordset> recordset)
{
    AssignRecordset(std::move(recordset));
}

RecordSetLoadResult TADODataSet::LoadFromXml(const QByteArray& xml)
{
    RecordSetLoadResult result = ReadRecordSetXml(xml);
    // Copied, not moved: the returned result still holds the record set and shares it with the
    // data set.
    if (result) SetRecordset(result.recordset);
    return result;
}

RecordSetLoadResult TADODataSet::LoadFromXml(const QString& xml)
{
    RecordSetLoadResult result = ReadRecordSetXml(xml);
    if (result) SetRecordset(result.recordset);
    return result;
}
