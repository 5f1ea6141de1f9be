// Internal to the list frame; not API. Reading node IDs row after row in the walks of
// multi-select and find, with the look fields resolved once per walk.
#pragma once

#include "Variant.h"

#include <QString>
#include <QStringList>
#include <vector>

class Recordset;
class TBaseListFrame;
class TDataSet;
class TField;

// The look-field names a node ID is read from (one name: a single value; more: an array).
QStringList NodeIDFieldNames(const TBaseListFrame& Frame);

// Reads the node ID of the current row of a record set or of the active record of a data
// set, as TBaseListFrame::ReadNodeID does, without looking the fields up by name per row.
// Resolving a name the source does not have throws the data layer's error.
class TNodeIDReader {
public:
    TNodeIDReader(const QStringList& Names, const Recordset& Source);
    TNodeIDReader(const QStringList& Names, const TDataSet& Source);

    Variant Read() const;
    // The node ID at a 1-based position of the record set's view (record-set readers only).
    Variant ReadAt(int Position) const;

private:
    const Recordset* FRecordset = nullptr;
    std::vector<int> FColumns;
    std::vector<const TField*> FFields;
    bool FSingle = false;
};

// Whether a data set is bound, open and holds records.
bool DataSetHasRecords(const TDataSet* DataSet);
