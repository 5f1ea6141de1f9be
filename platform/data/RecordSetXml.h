// Reading and writing record sets in the persisted ADO XML rowset format.
#pragma once

#include "DataExport.h"
#include "Recordset.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Outcome of reading record-set XML.
enum class RecordSetLoadStatus {
    Ok,
    MalformedXml,       // not well-formed XML, or truncated
    NotARowset,         // well-formed, but not the rowset format (root, namespaces, schema)
    UnknownType,        // a column type this layer does not store
    DuplicateField,     // two columns with the same name (case-insensitive)
    UnknownAttribute,   // a row carries an attribute no column declares
    BadValue,           // a value that does not parse as its column's type, or out of range
    TooLarge            // more rows or text than a record set holds
};

// The result of a load: status, where the problem was found, one-line description, and the
// record set (only when Ok).
struct VQ_DATA_EXPORT RecordSetLoadResult {
    RecordSetLoadStatus status = RecordSetLoadStatus::Ok;
    // Where the problem was found: byte offset in UTF-8 input, character offset in QString input.
    std::ptrdiff_t offset = 0;
    QString description;               // empty when Ok
    std::shared_ptr<Recordset> recordset;

    explicit operator bool() const { return status == RecordSetLoadStatus::Ok; }
    bool Ok() const { return status == RecordSetLoadStatus::Ok; }
};

// Reads a record set; never throws for bad input.
VQ_DATA_EXPORT RecordSetLoadResult ReadRecordSetXml(std::string_view utf8);
VQ_DATA_EXPORT RecordSetLoadResult ReadRecordSetXml(const QByteArray& utf8);
VQ_DATA_EXPORT RecordSetLoadResult ReadRecordSetXml(const QString& text);

// Writes the rows of `recordset`'s current view (filter and sort applied), schema first.
VQ_DATA_EXPORT QString WriteRecordSetXml(const Recordset& recordset);
// Same text as UTF-8, written straight into a byte string (for large answers).
VQ_DATA_EXPORT std::string WriteRecordSetXmlUtf8(const Recordset& recordset);
VQ_DATA_EXPORT QByteArray WriteRecordSetXmlBytes(const Recordset& recordset);
