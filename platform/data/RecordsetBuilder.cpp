/*
 * Fills a RowStore with columns and then rows, and hands it over as a Recordset. AddField grows
 * the schema and the column data side by side, and is refused once a row is stored or open. Rows
 * enter the store through AppendRow; BeginRow, SetValue and EndRow collect values in a pending row
 * that EndRow passes on to it. Finish moves the store out and swaps in a fresh state, so the same
 * builder can start again from its first column.
 */
#include "RecordsetBuilder.h"

#include "DataErrors.h"
#include "RowStore_p.h"
#include "ValueConversion_p.h"

#include <limits>

struct RecordsetBuilder::Impl {
    std::shared_ptr<RowStore> store = std::make_shared<RowStore>();
    std::vector<Variant> pending;   // values of the row between BeginRow and EndRow
    std::vector<KeyPart> converted; // the row being appended, kept to spare an allocation per row
    bool inRow = false;
};

RecordsetBuilder::RecordsetBuilder() : d(std::make_unique<Impl>()) {}
RecordsetBuilder::~RecordsetBuilder() = default;

int RecordsetBuilder::AddField(const RecordsetColumn& column)
{
    RowStore& store = *d->store;
    // Stored rows would have no value for a new column, and an open row was sized from the schema
    // as BeginRow found it.
    if (store.rowCount > 0 || d->inRow) throw EDatabaseError(QStringLiteral("Fields cannot be added once rows were added"));
    if (column.name.isEmpty()) throw EDatabaseError(QStringLiteral("A field needs a name"));
    if (!IsSupportedDataType(column.type))
        throw EDatabaseError(QStringLiteral("Field '%1' has an unsupported type %2").arg(column.name).arg(column.type));
    // Case is ignored because RowStore::FindColumn falls back to case-folded names: after "Id", a
    // field "ID" is refused.
    for (const ColumnSchema& s : store.schema) {
        if (s.name.compare(column.name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(column.name));
    }
    ColumnSchema schema;
    schema.name = column.name;
    schema.type = column.type;
    schema.precision = column.precision;
    // Currency has four decimals whatever the caller asked for. A scale given for, say, an integer
    // column is dropped without an error.
    schema.scale = column.type == adCurrency ? 4 : (column.type == adNumeric ? column.scale : 0);
    if (schema.scale < 0 || schema.scale > Bcd::MaxScale)
        throw EDatabaseError(QStringLiteral("Field '%1' has an invalid scale %2").arg(column.name).arg(column.scale));
    schema.size = column.size;
    schema.nullable = column.nullable;
    schema.hidden = column.hidden;
    schema.keyColumn = column.keyColumn;
    store.schema.push_back(schema);
    // One index addresses both schema and columns, so each schema entry needs its column data at
    // the same position.
    store.columns.emplace_back(StorageOf(column.type));
    return store.ColumnCount() - 1;
}

int RecordsetBuilder::AddField(const QString& name, DataTypeEnum type, int scale, int precision, int size, bool nullable,
                               bool hidden)
{
    RecordsetColumn column;
    column.name = name;
    column.type = type;
    column.scale = scale;
    column.precision = precision;
    column.size = size;
    column.nullable = nullable;
    column.hidden = hidden;
    return AddField(column);
}

void RecordsetBuilder::AppendRow(const std::vector<Variant>& values)
{
    RowStore& store = *d->store;
    if (values.size() != store.schema.size())
        throw EDatabaseError(QStringLiteral("A row needs %1 values, not %2").arg(store.schema.size()).arg(values.size()));
    // Row numbers are int32_t and the integer key table stores row + 1, so the count must stay
    // below the type's maximum.
    if (store.rowCount == std::numeric_limits<int32_t>::max() - 1) throw EDatabaseError(QStringLiteral("Too many rows"));
    // Convert every value first, so that a bad one leaves no half-written row.
    std::vector<KeyPart>& converted = d->converted;
    converted.clear();
    QString reason;
    for (size_t i = 0; i < values.size(); ++i) {
        auto part = ConvertForColumn(store.schema[i], store.columns[i].storage, values[i], reason);
        if (!part) throw EDatabaseError(reason);
        if (part->isNull && !store.schema[i].nullable)
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(store.schema[i].name));
        converted.push_back(std::move(*part));
    }
    // All checks are behind us here. Each column gets exactly one value, which keeps every column
    // as long as rowCount says.
    for (size_t i = 0; i < converted.size(); ++i) AppendConverted(store.columns[i], converted[i]);
    ++store.rowCount;
}

void RecordsetBuilder::BeginRow()
{
    // A row begun earlier and not ended is discarded, since assign overwrites what it had
    // collected.
    d->pending.assign(d->store->schema.size(), Variant::Null());
    d->inRow = true;
}

void RecordsetBuilder::SetValue(int column, const Variant& value)
{
    if (!d->inRow) throw EDatabaseError(QStringLiteral("SetValue needs BeginRow"));
    if (column < 0 || column >= static_cast<int>(d->pending.size()))
        throw EDatabaseError(QStringLiteral("No field at index %1").arg(column));
    d->pending[static_cast<size_t>(column)] = value;
}

void RecordsetBuilder::EndRow()
{
    if (!d->inRow) throw EDatabaseError(QStringLiteral("EndRow needs BeginRow"));
    // Cleared before the append, so a row that AppendRow rejects counts as closed; the caller has
    // to start over with BeginRow.
    d->inRow = false;
    AppendRow(d->pending);
}

int RecordsetBuilder::RowCount() const { return d->store->rowCount; }

std::shared_ptr<Recordset> RecordsetBuilder::Finish()
{
    // The move leaves a null store in the old state, which is why a new Impl takes its place at
    // once.
    std::shared_ptr<RowStore> store = std::move(d->store);
    d = std::make_unique<Impl>();
    for (ColumnData& column : store->columns) column.ShrinkToFit();
    AssignXmlNames(store->schema);
    // AddField does not maintain the name index, so it is built here, when the last column is
    // known.
    store->IndexNames();
    return std::make_shared<Recordset>(std::move(store));
}
