/*
 * Gathers column declarations and rows in a RowStore and hands that store to a new Recordset.
 * Fields come first: AddField refuses once a row exists or is begun. Rows arrive by two paths.
 * AppendRow, which EndRow also calls for the values set since BeginRow, converts Variants to the
 * columns' storage; the Put calls check plain values one at a time and EndPutRow writes them. Both
 * paths check a whole row before touching a column, so the columns stay equally long. Finish gives
 * the store away and leaves an empty builder.
 */
#include "RecordsetBuilder.h"

#include "DataErrors.h"
#include "OleDate.h"
#include "RowStore_p.h"
#include "ValueConversion_p.h"

#include <limits>

// A value given by a Put call, kept until its row ends.
struct PutValue {
    bool isNull = false;
    int64_t integer = 0;
    double real = 0;
    // Not a copy: the characters stay with the caller and are read in EndPutRow.
    QStringView text;
};

struct RecordsetBuilder::Impl {
    std::shared_ptr<RowStore> store = std::make_shared<RowStore>();
    std::vector<PutValue> put;      // the row being put, value by value
    std::vector<Variant> pending;   // values of the row between BeginRow and EndRow
    std::vector<KeyPart> converted; // the row being appended, kept to spare an allocation per row
    bool inRow = false;
};

RecordsetBuilder::RecordsetBuilder() : d(std::make_unique<Impl>()) {}
RecordsetBuilder::~RecordsetBuilder() = default;

int RecordsetBuilder::AddField(const RecordsetColumn& column)
{
    RowStore& store = *d->store;
    // Existing rows would have no value in the new column, and a row in progress was measured
    // against the old column count.
    if (store.rowCount > 0 || d->inRow || !d->put.empty()) throw EDatabaseError(QStringLiteral("Fields cannot be added once rows were added"));
    if (column.name.isEmpty()) throw EDatabaseError(QStringLiteral("A field needs a name"));
    if (!IsSupportedDataType(column.type))
        throw EDatabaseError(QStringLiteral("Field '%1' has an unsupported type %2").arg(column.name).arg(column.type));
    for (const ColumnSchema& s : store.schema) {
        if (s.name.compare(column.name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(column.name));
    }
    ColumnSchema schema;
    schema.name = column.name;
    schema.type = column.type;
    schema.precision = column.precision;
    // Currency gets four decimals whatever the caller asks, numeric takes the caller's scale and
    // other types get 0, so a scale of 2 on an adInteger column is stored as 0. The range check
    // below looks at this result.
    schema.scale = column.type == adCurrency ? 4 : (column.type == adNumeric ? column.scale : 0);
    if (schema.scale < 0 || schema.scale > Bcd::MaxScale)
        throw EDatabaseError(QStringLiteral("Field '%1' has an invalid scale %2").arg(column.name).arg(column.scale));
    schema.size = column.size;
    schema.nullable = column.nullable;
    schema.hidden = column.hidden;
    schema.keyColumn = column.keyColumn;
    // Both vectors grow together: entry i of schema describes entry i of columns.
    store.schema.push_back(schema);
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
    // The count stops at 2147483646, so that the count plus one still fits an int32_t.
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
    // Nothing before this point changed the store; from here on each column gains one slot.
    for (size_t i = 0; i < converted.size(); ++i) AppendConverted(store.columns[i], converted[i]);
    ++store.rowCount;
}

void RecordsetBuilder::BeginRow()
{
    // Fields without a SetValue call stay Null, and EndRow refuses the row if one of them is not
    // nullable. A second BeginRow drops the values set so far.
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
    // Cleared before AppendRow, which may throw: a refused row is over, and the caller starts
    // again with BeginRow.
    d->inRow = false;
    AppendRow(d->pending);
}

namespace {

// Gives the row up, so that nothing of it is written, and throws.
[[noreturn]] void Refuse(std::vector<PutValue>& put, const EDatabaseError& error)
{
    // The next Put call fills column 0 again, so after a refusal the caller has to give the whole
    // row anew.
    put.clear();
    throw error;
}

// The column the next Put fills; refuses the row when it is full already.
size_t NextPutColumn(const RowStore& store, std::vector<PutValue>& put)
{
    // The number of values put so far is the index of the next column: with three fields the third
    // call gets 2 and a fourth is refused.
    if (put.size() >= store.schema.size())
        Refuse(put, EDatabaseError(QStringLiteral("A row needs %1 values, not more").arg(store.schema.size())));
    return put.size();
}

EDatabaseError WrongKind(const ColumnSchema& column, const char* kind)
{
    return EDatabaseError(QStringLiteral("Field '%1' does not take %2").arg(column.name, QLatin1StringView(kind)));
}

} // namespace

void RecordsetBuilder::PutInteger(int64_t value)
{
    const RowStore& store = *d->store;
    const size_t column = NextPutColumn(store, d->put);
    const ColumnSchema& schema = store.schema[column];
    const Storage storage = store.columns[column].storage;
    if (storage == Storage::Boolean) {
        // Boolean columns take any integer and keep 0 or 1, so 5 is stored as 1.
        d->put.push_back({false, value != 0 ? 1 : 0});
        return;
    }
    int64_t low = 0, high = 0;
    // IntegerRange also fills low and high, so it has to run before the comparison below.
    if ((storage != Storage::Int32 && storage != Storage::Int64) || !IntegerRange(schema.type, low, high))
        Refuse(d->put, WrongKind(schema, "an integer"));
    if (value < low || value > high)
        Refuse(d->put, EDatabaseError(QStringLiteral("%1 is out of the range of field '%2'").arg(value).arg(schema.name)));
    d->put.push_back({false, value});
}

void RecordsetBuilder::PutDate(double dayNumber)
{
    const RowStore& store = *d->store;
    const size_t column = NextPutColumn(store, d->put);
    if (store.columns[column].storage != Storage::DateTime)
        Refuse(d->put, WrongKind(store.schema[column], "a date"));
    if (!IsOleDateInRange(dayNumber))
        Refuse(d->put, EDatabaseError(QStringLiteral("%1 is no date field '%2' can hold").arg(dayNumber).arg(store.schema[column].name)));
    d->put.push_back({false, 0, dayNumber});
}

void RecordsetBuilder::PutText(QStringView value)
{
    const RowStore& store = *d->store;
    const size_t column = NextPutColumn(store, d->put);
    const ColumnSchema& schema = store.schema[column];
    if (store.columns[column].storage != Storage::Text)
        Refuse(d->put, WrongKind(schema, "a text"));
    // A size of 0 means unlimited. The length counts UTF-16 units, so a character outside the
    // basic plane takes two.
    if (schema.size > 0 && value.size() > schema.size)
        Refuse(d->put, EDatabaseError(QStringLiteral("text of %1 characters is longer than field '%2' allows (%3)")
                                 .arg(value.size())
                                 .arg(schema.name)
                                 .arg(schema.size)));
    d->put.push_back({false, 0, 0, value});
}

void RecordsetBuilder::PutNull()
{
    const RowStore& store = *d->store;
    const size_t column = NextPutColumn(store, d->put);
    if (!store.schema[column].nullable)
        Refuse(d->put, EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(store.schema[column].name)));
    d->put.push_back({true});
}

void RecordsetBuilder::EndPutRow()
{
    RowStore& store = *d->store;
    std::vector<PutValue>& put = d->put;
    if (put.size() != store.schema.size()) {
        const size_t given = put.size();
        put.clear();
        throw EDatabaseError(QStringLiteral("A row needs %1 values, not %2").arg(store.schema.size()).arg(given));
    }
    if (store.rowCount == std::numeric_limits<int32_t>::max() - 1) {
        put.clear();
        throw EDatabaseError(QStringLiteral("Too many rows"));
    }
    for (size_t i = 0; i < put.size(); ++i) {
        ColumnData& column = store.columns[i];
        const PutValue& value = put[i];
        if (value.isNull) {
            column.AppendNull();
            continue;
        }
        // The column's storage decides which member holds the value. The default branch serves
        // Int32, Int64 and Boolean; Double and Decimal columns accept nothing but PutNull, which
        // was handled above.
        switch (column.storage) {
        case Storage::Text: column.AppendText(value.text); break;
        case Storage::DateTime: column.AppendDouble(value.real); break;
        default: column.AppendInt(value.integer); break;
        }
    }
    put.clear();
    ++store.rowCount;
}

int RecordsetBuilder::RowCount() const { return d->store->rowCount; }

std::shared_ptr<Recordset> RecordsetBuilder::Finish()
{
    std::shared_ptr<RowStore> store = std::move(d->store);
    // A fresh Impl drops a row left unfinished and lets the builder start over with new fields.
    d = std::make_unique<Impl>();
    // These steps change the store, which record sets share as immutable, so they come before it
    // is handed over. The names are indexed once the schema is complete.
    for (ColumnData& column : store->columns) column.ShrinkToFit();
    AssignXmlNames(store->schema);
    store->IndexNames();
    return std::make_shared<Recordset>(std::move(store));
}
