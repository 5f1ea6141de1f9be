// Reading node IDs in the walks of the list frame.
#include "ListFrameWalk_p.h"

#include "Base_ListFrame.h"
#include "Recordset.h"
#include "TDataSet.h"
#include "TField.h"
#include "psADOData.h"

QStringList NodeIDFieldNames(const TBaseListFrame& Frame)
{
    return Frame.LookFields();
}

// Keeps a pointer to the record set and the column numbers found now, so the record set must
// outlive the reader and keep its column order.
TNodeIDReader::TNodeIDReader(const QStringList& Names, const Recordset& Source)
    : FRecordset(&Source), FSingle(Names.size() == 1)
{
    FColumns.reserve(static_cast<size_t>(Names.size()));
    for (const QString& name : Names)
        FColumns.push_back(Source.Fields().Item(name).Index());
}

// FRecordset stays null here, and Read goes by that to choose between the two kinds of source. The
// field pointers belong to the data set and must stay valid as long as the reader is used.
TNodeIDReader::TNodeIDReader(const QStringList& Names, const TDataSet& Source) : FSingle(Names.size() == 1)
{
    FFields.reserve(static_cast<size_t>(Names.size()));
    for (const QString& name : Names)
        FFields.push_back(Source.FieldByName(name));
}

Variant TNodeIDReader::Read() const
{
    const auto valueAt = [this](size_t i) {
        return FRecordset ? TpsADOData::GetFieldValue(RecordsetField(FRecordset, FColumns[i])) : FFields[i]->Value();
    };
    const size_t count = FRecordset ? FColumns.size() : FFields.size();
    // One look field gives the bare value, not an array of one element, so IDs compare equal only
    // when read with the same list of names.
    if (FSingle)
        return valueAt(0);
    std::vector<Variant> elements;
    elements.reserve(count);
    for (size_t i = 0; i < count; ++i)
        elements.push_back(valueAt(i));
    return VarArrayOf(std::move(elements));
}

// Takes the row from Position instead of the current row. FRecordset is used without a null test,
// so a reader made from a data set must not come here.
Variant TNodeIDReader::ReadAt(int Position) const
{
    if (FSingle)
        return FRecordset->ValueAt(FColumns[0], Position);
    std::vector<Variant> elements;
    elements.reserve(FColumns.size());
    for (const int column : FColumns)
        elements.push_back(FRecordset->ValueAt(column, Position));
    return VarArrayOf(std::move(elements));
}

bool DataSetHasRecords(const TDataSet* DataSet)
{
    // The order matters: the pointer is tested before it is used, and emptiness is asked only of
    // an open data set.
    return DataSet && DataSet->Active() && !DataSet->IsEmpty();
}
