// Reading and writing record sets in the persisted ADO XML rowset format.
#pragma once

#include "DataExport.h"
#include "Recordset.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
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

// Reads record-set XML while it arrives in pieces, without keeping its text: each row goes into
// the record set as soon as it is whole, and the text read is let go. It reads the plain
// documents that writers produce, as ReadRecordSetXml's fast path does; anything else, and every
// fault, stops it, and then the text has to be read whole with ReadRecordSetXml, which takes
// every document and says exactly what is wrong. Never throws for bad input.
class VQ_DATA_EXPORT RecordSetXmlStream {
public:
    RecordSetXmlStream();
    ~RecordSetXmlStream();
    RecordSetXmlStream(const RecordSetXmlStream&) = delete;
    RecordSetXmlStream& operator=(const RecordSetXmlStream&) = delete;

    // How many rows, or how many bytes the whole text, are expected (0: unknown), so that the
    // record set takes its room at once. A hint only: any count of rows is read.
    void ExpectRows(size_t rows);
    void ExpectBytes(size_t bytes);
    // Reads the next piece; false when the reader has stopped (it reads no piece after that).
    bool Append(std::string_view piece);
    // The text is complete: true when the record set is read (TakeRecordset hands it over),
    // false when the text has to be read whole instead.
    bool Finish();
    // True once the reader has stopped: the text has to be read whole.
    bool Stopped() const;
    std::shared_ptr<Recordset> TakeRecordset();

private:
    struct State;
    std::unique_ptr<State> d;
};

// Writes the rows of `recordset`'s current view (filter and sort applied), schema first.
VQ_DATA_EXPORT QString WriteRecordSetXml(const Recordset& recordset);
// Same text as UTF-8, written straight into a byte string (for large answers).
VQ_DATA_EXPORT std::string WriteRecordSetXmlUtf8(const Recordset& recordset);
VQ_DATA_EXPORT QByteArray WriteRecordSetXmlBytes(const Recordset& recordset);
// Same text handed to TAKE in pieces of about PIECEBYTES as it is written, so that it is never
// whole in memory; true when TAKE took every piece (after a refusal nothing more is written).
VQ_DATA_EXPORT bool WriteRecordSetXmlPieces(const Recordset& recordset, size_t pieceBytes,
                                            const std::function<bool(std::string_view)>& take);

// Writes the same text in pieces from rows that come chunk by chunk: record sets of the same
// columns whose rows follow one another. The pieces make the text WriteRecordSetXml writes for
// one record set of all the chunks' rows in order, handed to TAKE in pieces of about
// PIECEBYTES; a refused piece stops the writer, and every call answers false from then on.
class VQ_DATA_EXPORT RecordSetXmlPieceWriter {
public:
    RecordSetXmlPieceWriter(size_t pieceBytes, std::function<bool(std::string_view)> take);
    ~RecordSetXmlPieceWriter();
    RecordSetXmlPieceWriter(const RecordSetXmlPieceWriter&) = delete;
    RecordSetXmlPieceWriter& operator=(const RecordSetXmlPieceWriter&) = delete;

    // Writes the rows of CHUNK's current view (filter and sort applied); the first chunk, even
    // an empty one, also writes the schema of its columns. A chunk of other columns stops the
    // writer: false.
    bool Rows(const Recordset& chunk);
    // Writes the end and hands on what is left; once only. Without a chunk there are no columns
    // to write a schema of: nothing is written, and the answer is false.
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> d;
};
