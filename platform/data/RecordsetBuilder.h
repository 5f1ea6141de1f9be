// RecordsetBuilder: makes a record set column by column and row by row (for servers and tests).
#pragma once

#include "AdoTypes.h"
#include "DataExport.h"
#include "Recordset.h"
#include "Variant.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

// Declaration of one column of a record set to build.
struct VQ_DATA_EXPORT RecordsetColumn {
    QString name;
    DataTypeEnum type = adInteger;
    int precision = 0;       // numeric: significant digits (0: 38 / as the type has)
    int scale = 0;           // numeric and currency: decimals
    int size = 0;            // text: maximum length (0: unlimited)
    bool nullable = true;
    bool hidden = false;
    bool keyColumn = false;
};

// Builds a record set: declare columns, then append rows. Values are converted to the column's
// type; a value that does not convert throws EDatabaseError and leaves the row unwritten.
class VQ_DATA_EXPORT RecordsetBuilder {
public:
    RecordsetBuilder();
    ~RecordsetBuilder();
    RecordsetBuilder(const RecordsetBuilder&) = delete;
    RecordsetBuilder& operator=(const RecordsetBuilder&) = delete;

    // Adds a column and returns its index; throws EDatabaseError for a duplicate name, an
    // unsupported type or once rows were added.
    int AddField(const RecordsetColumn& column);
    int AddField(const QString& name, DataTypeEnum type, int scale = 0, int precision = 0, int size = 0,
                 bool nullable = true, bool hidden = false);

    // Appends a row of one value per column (Null or Unassigned: Null).
    void AppendRow(const std::vector<Variant>& values);
    // Or value by value: BeginRow, SetValue for some columns (the others stay Null), EndRow.
    void BeginRow();
    void SetValue(int column, const Variant& value);
    void EndRow();

    // Or, for many rows, value by value in column order, each in its column's own kind with no
    // conversion: PutInteger for integer and boolean columns, PutDate for date and time columns
    // (a day number), PutText for text columns, PutNull for any; then EndPutRow. A value of
    // another kind or out of its column's range, a Null where a value is needed, or a row of
    // too few or too many values throws EDatabaseError and writes nothing of the row. A text
    // is read when the row ends: it must live until then.
    void PutInteger(int64_t value);
    void PutDate(double dayNumber);
    void PutText(QStringView value);
    void PutNull();
    void EndPutRow();

    int RowCount() const;
    // The record set, positioned on its first row; the builder is empty afterwards.
    std::shared_ptr<Recordset> Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
