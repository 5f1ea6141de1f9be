// Writing record sets in the persisted ADO XML rowset format.
#include "RecordSetXml.h"

#include "OleDate.h"
#include "RowStore_p.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The pair of names that describes a column's type in its `s:datatype` element: the first is
// written for each column, the second only where it is needed to tell apart types that share the
// first.
struct TypeNames {
    const char* dtType;
    const char* dbType;   // nullptr when the type has none
};

// Currency and numeric both give "number", and plain dates and timestamps both give "dateTime";
// the second name keeps each pair distinct. A type not listed is written as a plain string.
TypeNames NamesOf(DataTypeEnum type)
{
    switch (type) {
    case adInteger: return {"int", nullptr};
    case adSmallInt: return {"i2", nullptr};
    case adTinyInt: return {"i1", nullptr};
    case adBigInt: return {"i8", nullptr};
    case adUnsignedTinyInt: return {"ui1", nullptr};
    case adUnsignedSmallInt: return {"ui2", nullptr};
    case adUnsignedInt: return {"ui4", nullptr};
    case adSingle: return {"r4", nullptr};
    case adDouble: return {"float", nullptr};
    case adCurrency: return {"number", "currency"};
    case adNumeric: return {"number", "numeric"};
    case adBoolean: return {"boolean", nullptr};
    case adDate: return {"dateTime", nullptr};
    case adDBTimeStamp: return {"dateTime", "timestamp"};
    case adDBDate: return {"date", nullptr};
    case adVarChar: return {"string", "str"};
    default: return {"string", nullptr};
    }
}

// Appends UTF-16 text as UTF-8, escaped for an attribute value in single or double quotes.
template <typename Out>
void AppendEscaped(Out& out, QStringView text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        char32_t c = *p;
        // Each `continue` inside the switch goes on with the outer loop, so an escaped character
        // never reaches the plain append below.
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '\'': out += "&apos;"; continue;
            case '"': out += "&quot;"; continue;
            default: break;
            }
            if (c < 0x20) {
                // Control characters would be lost to attribute normalisation: write them as references.
                static const char hex[] = "0123456789ABCDEF";
                out += "&#x";
                // The leading digit is left out when it would be zero: a line feed becomes
                // `&#xA;`, while 0x1F becomes `&#x1F;`.
                if (c >= 0x10) out += hex[c >> 4];
                out += hex[c & 0xF];
                out += ';';
                continue;
            }
            out += static_cast<char>(c);
            continue;
        }
        // A surrogate pair is joined into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The check of `p + 1` keeps a high surrogate at the very end of the text
        // from reading past it; that one falls to the branch for lone surrogates.
        if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;   // a lone surrogate cannot be written
        }
        // The branches write all bytes but the last, which has the same form for two, three and
        // four byte sequences and is added after them. U+20AC takes the middle branch: E2, 82,
        // then AC from the shared line.
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

template <typename Out>
void AppendEscaped(Out& out, const QString& text) { AppendEscaped(out, QStringView(text)); }

template <typename Out>
void AppendText(Out& out, const std::string& text)
{
    // The cast fits the length to the size type of the output, which is signed for QByteArray and
    // unsigned for std::string.
    out.append(text.data(), static_cast<decltype(out.size())>(text.size()));
}

// The value goes out as it stands, without escaping, so it must hold no quote, `&` or `<`. The
// callers here pass numbers and the fixed type names.
template <typename Out>
void AppendAttribute(Out& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "='";
    AppendText(out, value);
    out += '\'';
}

// Writes the root's start tag and the whole schema. The root stays open for the data element;
// WriteRecordSetInto closes it.
template <typename Out>
void WriteSchema(Out& out, const RowStore& store)
{
    out += "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
           "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
           "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
           "\txmlns:z='#RowsetSchema'>\n"
           "<s:Schema id='RowsetSchema'>\n"
           "\t<s:ElementType name='row' content='eltOnly'>\n";
    for (size_t i = 0; i < store.schema.size(); ++i) {
        const ColumnSchema& c = store.schema[i];
        out += "\t\t<s:AttributeType name='";
        AppendText(out, c.xmlName);   // always a plain XML name
        out += '\'';
        // The rows carry `xmlName` as their attribute name, so the column's real name is recorded
        // here only when the two differ.
        if (QString::fromStdString(c.xmlName) != c.name) {
            out += " rs:name='";
            AppendEscaped(out, c.name);
            out += '\'';
        }
        AppendAttribute(out, "rs:number", std::to_string(i + 1));
        if (c.nullable) out += " rs:nullable='true'";
        if (c.hidden) out += " rs:hidden='true'";
        if (c.keyColumn) out += " rs:keycolumn='true'";
        out += ">\n\t\t\t<s:datatype";
        const TypeNames names = NamesOf(c.type);
        AppendAttribute(out, "dt:type", names.dtType);
        if (names.dbType) AppendAttribute(out, "rs:dbtype", names.dbType);
        const int size = c.DefinedSize();
        if (size > 0) AppendAttribute(out, "dt:maxLength", std::to_string(size));
        // A decimal column states its scale even when that is zero; other columns give only a
        // precision, and only a positive one.
        if (StorageOf(c.type) == Storage::Decimal) {
            AppendAttribute(out, "rs:scale", std::to_string(c.scale));
            if (c.precision > 0) AppendAttribute(out, "rs:precision", std::to_string(c.precision));
        } else if (c.precision > 0) {
            AppendAttribute(out, "rs:precision", std::to_string(c.precision));
        }
        // Only text can vary in length, so a column of any other storage is marked fixed whatever
        // its own flag says.
        if (c.fixedLength || StorageOf(c.type) != Storage::Text) out += " rs:fixedlength='true'";
        if (!c.nullable) out += " rs:maybenull='false'";
        out += "/>\n\t\t</s:AttributeType>\n";
    }
    out += "\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n";
}

// Gathers the short pieces of a row (names, numbers, dates) in a small buffer and hands them to
// the output in one append: a row is a few dozen pieces, and appending each one costs more
// than writing it. Out is a byte string: std::string or QByteArray.
template <typename Out>
class RowWriter {
public:
    // The most a caller of Room may write: a number or a date-time.
    static constexpr size_t MaxPiece = 64;

    // There is no destructor that flushes: whoever uses the writer must call Flush at the end, or
    // the last pieces are lost. The output must outlive the writer.
    explicit RowWriter(Out& out) : FOut(out) {}

    void Append(const char* text, size_t length)
    {
        if (length > sizeof FBuffer - FUsed) {
            Flush();
            if (length > sizeof FBuffer) return void(FOut.append(text, static_cast<decltype(FOut.size())>(length)));
        }
        std::memcpy(FBuffer + FUsed, text, length);
        FUsed += length;
    }
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    // The most a caller of Room(length) may ask for.
    static constexpr size_t MaxRoom = 1024;

    // Space for up to MaxPiece bytes at the end, or LENGTH (at most MaxRoom); Commit says how
    // many were written.
    char* Room(size_t length = MaxPiece)
    {
        if (length > sizeof FBuffer - FUsed) Flush();
        return FBuffer + FUsed;
    }
    void Commit(size_t length) { FUsed += length; }
    void Flush()
    {
        FOut.append(FBuffer, static_cast<decltype(FOut.size())>(FUsed));
        FUsed = 0;
    }

private:
    Out& FOut;
    char FBuffer[MaxRoom];
    size_t FUsed = 0;
};

template <typename Out, typename T>
void WriteNumber(RowWriter<Out>& out, T value)
{
    char* at = out.Room();
    // `to_chars` ignores the locale and gives floating-point values their shortest text that reads
    // back the same. It writes no terminating NUL; the length comes from the end pointer.
    const auto r = std::to_chars(at, at + RowWriter<Out>::MaxPiece, value);
    out.Commit(static_cast<size_t>(r.ptr - at));
}

template <typename Out>
void WriteDateTime(RowWriter<Out>& out, double dayNumber, DataTypeEnum type)
{
    static_assert(MaxDateTimeText <= RowWriter<Out>::MaxPiece);
    char* at = out.Room();
    // 19 bytes are ten of date and nine of "T00:00:00". Cutting the length to 10 is enough,
    // because bytes that are not committed are simply overwritten by the next piece.
    size_t length = FormatDateTimeText(dayNumber, at);
    // A date column shows whole days without a time.
    if (type == adDBDate && length == 19 && std::memcmp(at + 10, "T00:00:00", 9) == 0) length = 10;
    out.Commit(length);
}

// Bytes written at a place known to have room for them: what AppendEscaped writes into.
struct RoomOut {
    char* at;

    RoomOut& operator+=(char c)
    {
        *at++ = c;
        return *this;
    }
    RoomOut& operator+=(const char* text)
    {
        const size_t length = std::strlen(text);
        std::memcpy(at, text, length);
        at += length;
        return *this;
    }
};

// A text value, escaped straight into the row's buffer a stretch at a time.
template <typename Out>
void WriteText(RowWriter<Out>& out, QStringView text)
{
    // A UTF-16 unit writes at most six bytes ("&quot;", "&#x1F;"), a surrogate pair four.
    constexpr qsizetype Stretch = static_cast<qsizetype>(RowWriter<Out>::MaxRoom / 6);
    while (!text.isEmpty()) {
        qsizetype length = std::min(text.size(), Stretch);
        // A pair is never cut: its halves alone would be written as U+FFFD.
        if (length < text.size() && text[length - 1].isHighSurrogate()) --length;
        RoomOut room{out.Room(static_cast<size_t>(length) * 6)};
        char* const start = room.at;
        AppendEscaped(room, text.first(length));
        out.Commit(static_cast<size_t>(room.at - start));
        text = text.sliced(length);
    }
}

template <typename Out>
void WriteValue(RowWriter<Out>& out, const RowStore& store, size_t column, int64_t row)
{
    const ColumnData& c = store.columns[column];
    const size_t r = static_cast<size_t>(row);
    switch (c.storage) {
    case Storage::Int32: return WriteNumber(out, c.i32[r]);
    case Storage::Int64: return WriteNumber(out, c.i64[r]);
    case Storage::Double:
        if (store.schema[column].type == adSingle) return WriteNumber(out, static_cast<float>(c.f64[r]));
        return WriteNumber(out, c.f64[r]);
    case Storage::DateTime: return WriteDateTime(out, c.f64[r], store.schema[column].type);
    case Storage::Boolean: return out.Append(c.u8[r] ? std::string_view("True") : std::string_view("False"));
    case Storage::Decimal: return out.Append(std::string_view(Bcd(c.dec[r], store.schema[column].scale).ToStdString()));
    case Storage::Text: return WriteText(out, c.TextAt(row));
    }
}

// What opens each attribute of a row: " name='".
std::vector<std::string> AttributeOpenings(const RowStore& store)
{
    std::vector<std::string> openings;
    openings.reserve(store.schema.size());
    for (const ColumnSchema& column : store.schema) openings.push_back(' ' + column.xmlName + "='");
    return openings;
}

template <typename Out>
void WriteHead(Out& out, const RowStore& store)
{
    WriteSchema(out, store);
    out += "<rs:data>\n";
}

template <typename Out>
void WriteRows(Out& out, const Recordset& recordset, const std::vector<std::string>& openings)
{
    const RowStore& store = recordset.Store();
    RowWriter<Out> writer(out);
    const int count = recordset.RecordCount();
    for (int position = 1; position <= count; ++position) {
        const int64_t row = recordset.RowAt(position);
        writer.Append("\t<z:row");
        for (size_t column = 0; column < store.schema.size(); ++column) {
            if (store.columns[column].IsNull(row)) continue;   // an absent attribute is Null
            writer.Append(openings[column]);
            WriteValue(writer, store, column, row);
            writer.Append("'");
        }
        writer.Append("/>\n");
    }
    writer.Flush();
}

template <typename Out>
void WriteTail(Out& out)
{
    out += "</rs:data>\n</xml>\n";
}

template <typename Out>
void WriteRecordSetInto(Out& out, const Recordset& recordset)
{
    const RowStore& store = recordset.Store();
    out.reserve(static_cast<decltype(out.size())>(1024 + static_cast<size_t>(recordset.RecordCount()) * (16 + 24 * store.schema.size())));
    WriteHead(out, store);
    WriteRows(out, recordset, AttributeOpenings(store));
    WriteTail(out);
}

template <typename Out>
Out WriteRecordSet(const Recordset& recordset)
{
    Out out;
    WriteRecordSetInto(out, recordset);
    return out;
}

// Thrown when a piece is refused: nothing more is written.
struct PieceRefused {};

// Output that hands itself on in pieces of about a given size and starts again empty.
class PieceOut {
public:
    PieceOut(size_t pieceBytes, std::function<bool(std::string_view)> take)
        : FPieceBytes(std::max<size_t>(pieceBytes, 1)), FTake(std::move(take))
    {
        FPiece.reserve(FPieceBytes + 2048);
    }

    size_t size() const { return FPiece.size(); }
    // Does nothing on purpose: the estimate is for the whole document, which is never held here at
    // once.
    void reserve(size_t) {}
    PieceOut& operator+=(char c)
    {
        FPiece += c;
        return Handed();
    }
    PieceOut& operator+=(const char* text)
    {
        FPiece += text;
        return Handed();
    }
    PieceOut& operator+=(const std::string& text)
    {
        FPiece += text;
        return Handed();
    }
    void append(const char* bytes, size_t size)
    {
        FPiece.append(bytes, size);
        Handed();
    }
    // Hands on what is left.
    void Finish()
    {
        // Needed after the last append, since a remainder below the piece size is not handed on by
        // itself.
        if (!FPiece.empty()) Hand();
    }

private:
    PieceOut& Handed()
    {
        // Checked after every append, even of a single byte, so a piece can end inside a tag or
        // between the bytes of one UTF-8 character. A long append is not split and makes a larger
        // piece.
        if (FPiece.size() >= FPieceBytes) Hand();
        return *this;
    }
    void Hand()
    {
        // The receiver gets a view of the buffer, which is cleared right after; it must copy what
        // it wants to keep. The exception leaves all the nested writing calls at once.
        if (!FTake(FPiece)) throw PieceRefused();
        FPiece.clear();
    }

    size_t FPieceBytes;
    std::function<bool(std::string_view)> FTake;
    std::string FPiece;
};

}  // namespace

struct RecordSetXmlPieceWriter::State {
    State(size_t pieceBytes, std::function<bool(std::string_view)> take) : out(pieceBytes, std::move(take)) {}

    PieceOut out;
    std::vector<ColumnSchema> columns;      // the first chunk's: every chunk must have them
    std::vector<std::string> openings;
    bool begun = false;     // the schema is written
    bool stopped = false;   // refused, finished, or given a chunk of other columns

    // Runs one step of writing; a refused piece stops the writer.
    template <typename Step>
    bool Write(Step step)
    {
        try {
            step();
        } catch (const PieceRefused&) {
            stopped = true;
        }
        return !stopped;
    }
};

RecordSetXmlPieceWriter::RecordSetXmlPieceWriter(size_t pieceBytes, std::function<bool(std::string_view)> take)
    : d(std::make_unique<State>(pieceBytes, std::move(take)))
{
}

RecordSetXmlPieceWriter::~RecordSetXmlPieceWriter() = default;

bool RecordSetXmlPieceWriter::Rows(const Recordset& chunk)
{
    if (d->stopped) return false;
    const RowStore& store = chunk.Store();
    if (!d->begun) {
        d->begun = true;
        d->columns = store.schema;
        d->openings = AttributeOpenings(store);
        if (!d->Write([&] { WriteHead(d->out, store); })) return false;
    } else if (store.schema != d->columns) {
        // Its rows would not read back under the schema already written.
        d->stopped = true;
        return false;
    }
    return d->Write([&] { WriteRows(d->out, chunk, d->openings); });
}

bool RecordSetXmlPieceWriter::Finish()
{
    if (d->stopped || !d->begun) {
        d->stopped = true;
        return false;
    }
    const bool written = d->Write([&] {
        WriteTail(d->out);
        d->out.Finish();
    });
    d->stopped = true;
    return written;
}

bool WriteRecordSetXmlPieces(const Recordset& recordset, size_t pieceBytes, const std::function<bool(std::string_view)>& take)
{
    RecordSetXmlPieceWriter writer(pieceBytes, take);
    return writer.Rows(recordset) && writer.Finish();
}

std::string WriteRecordSetXmlUtf8(const Recordset& recordset)
{
    return WriteRecordSet<std::string>(recordset);
}

QByteArray WriteRecordSetXmlBytes(const Recordset& recordset)
{
    return WriteRecordSet<QByteArray>(recordset);
}

QString WriteRecordSetXml(const Recordset& recordset)
{
    // The UTF-8 form is built whole and then converted, so both copies are in memory for a while.
    const QByteArray utf8 = WriteRecordSetXmlBytes(recordset);
    return QString::fromUtf8(utf8);
}
