// Writing record sets in the persisted ADO XML rowset format.
#include "RecordSetXml.h"

#include "OleDate.h"
#include "RowStore_p.h"

#include <charconv>

namespace {

struct TypeNames {
    const char* dtType;
    const char* dbType;   // nullptr when the type has none
};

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
void AppendEscaped(std::string& out, QStringView text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        char32_t c = *p;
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
                if (c >= 0x10) out += hex[c >> 4];
                out += hex[c & 0xF];
                out += ';';
                continue;
            }
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;   // a lone surrogate cannot be written
        }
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

void AppendEscaped(std::string& out, const QString& text) { AppendEscaped(out, QStringView(text)); }

template <typename T>
void AppendNumber(std::string& out, T value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(r.ptr - buffer));
}

void AppendAttribute(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "='";
    out += value;
    out += '\'';
}

void WriteSchema(std::string& out, const RowStore& store)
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
        out += c.xmlName;   // always a plain XML name
        out += '\'';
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
        if (StorageOf(c.type) == Storage::Decimal) {
            AppendAttribute(out, "rs:scale", std::to_string(c.scale));
            if (c.precision > 0) AppendAttribute(out, "rs:precision", std::to_string(c.precision));
        } else if (c.precision > 0) {
            AppendAttribute(out, "rs:precision", std::to_string(c.precision));
        }
        if (c.fixedLength || StorageOf(c.type) != Storage::Text) out += " rs:fixedlength='true'";
        if (!c.nullable) out += " rs:maybenull='false'";
        out += "/>\n\t\t</s:AttributeType>\n";
    }
    out += "\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n";
}

void WriteValue(std::string& out, const RowStore& store, size_t column, int64_t row)
{
    const ColumnData& c = store.columns[column];
    const size_t r = static_cast<size_t>(row);
    switch (c.storage) {
    case Storage::Int32: return AppendNumber(out, c.i32[r]);
    case Storage::Int64: return AppendNumber(out, c.i64[r]);
    case Storage::Double:
        if (store.schema[column].type == adSingle) return AppendNumber(out, static_cast<float>(c.f64[r]));
        return AppendNumber(out, c.f64[r]);
    case Storage::DateTime: {
        const size_t before = out.size();
        FormatDateTimeText(c.f64[r], out);
        // A date column shows whole days without a time.
        if (store.schema[column].type == adDBDate && out.compare(out.size() - 9, 9, "T00:00:00") == 0 && out.size() - before == 19)
            out.resize(out.size() - 9);
        return;
    }
    case Storage::Boolean: out += c.u8[r] ? "True" : "False"; return;
    case Storage::Decimal: out += Bcd(c.dec[r], store.schema[column].scale).ToStdString(); return;
    case Storage::Text: return AppendEscaped(out, c.TextAt(row));
    }
}

}  // namespace

std::string WriteRecordSetXmlUtf8(const Recordset& recordset)
{
    const RowStore& store = recordset.Store();
    std::string out;
    out.reserve(1024 + static_cast<size_t>(recordset.RecordCount()) * (16 + 24 * store.schema.size()));
    WriteSchema(out, store);
    out += "<rs:data>\n";
    const int count = recordset.RecordCount();
    for (int position = 1; position <= count; ++position) {
        const int64_t row = recordset.RowAt(position);
        out += "\t<z:row";
        for (size_t column = 0; column < store.schema.size(); ++column) {
            if (store.columns[column].IsNull(row)) continue;   // an absent attribute is Null
            out += ' ';
            out += store.schema[column].xmlName;
            out += "='";
            WriteValue(out, store, column, row);
            out += '\'';
        }
        out += "/>\n";
    }
    out += "</rs:data>\n</xml>\n";
    return out;
}

QString WriteRecordSetXml(const Recordset& recordset)
{
    const std::string utf8 = WriteRecordSetXmlUtf8(recordset);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
