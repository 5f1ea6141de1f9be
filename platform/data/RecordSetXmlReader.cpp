// Reading the persisted ADO XML rowset format into typed columns.
#include "RecordSetXml.h"

#include "RowStore_p.h"
#include "ValueConversion_p.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

constexpr std::string_view kSchemaNs = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
constexpr std::string_view kDataTypeNs = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
constexpr std::string_view kRowsetNs = "urn:schemas-microsoft-com:rowset";
constexpr std::string_view kRowNs = "#RowsetSchema";

// A failure found while reading: status, where, why.
struct LoadError {
    RecordSetLoadStatus status;
    const char* where;   // a pointer into the parsed buffer, or nullptr
    QString description;
};

struct QName {
    std::string_view prefix;
    std::string_view local;
};

QName SplitName(const char* name)
{
    const std::string_view text(name);
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return {{}, text};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

// The namespace bound to `prefix` where `node` stands ("" when unbound).
std::string_view ResolvePrefix(pugi::xml_node node, std::string_view prefix)
{
    std::string declaration = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (; node; node = node.parent()) {
        if (node.type() != pugi::node_element) continue;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            if (declaration == a.name()) return a.value();
        }
    }
    return {};
}

bool IsElement(pugi::xml_node node, std::string_view ns, std::string_view local)
{
    const QName name = SplitName(node.name());
    return name.local == local && ResolvePrefix(node, name.prefix) == ns;
}

// The namespace of an attribute (unprefixed attributes have none).
std::string_view AttributeNs(pugi::xml_node owner, const QName& name)
{
    return name.prefix.empty() ? std::string_view() : ResolvePrefix(owner, name.prefix);
}

QString Quote(std::string_view text)
{
    const bool cut = text.size() > 40;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(cut ? 40 : text.size())) + (cut ? QStringLiteral("...") : QString());
}

bool ParseFlag(std::string_view text, bool& value)
{
    if (text.size() == 1 && (text[0] == '0' || text[0] == '1')) {
        value = text[0] == '1';
        return true;
    }
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (t.compare(u"true", Qt::CaseInsensitive) == 0) value = true;
    else if (t.compare(u"false", Qt::CaseInsensitive) == 0) value = false;
    else return false;
    return true;
}

bool ParseInt64(std::string_view text, int64_t& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end || (*begin == '-' && begin + 1 == end)) return false;
    const auto r = std::from_chars(begin, end, value);
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseSchemaNumber(std::string_view text, int low, int high, int& value)
{
    int64_t v = 0;
    if (!ParseInt64(text, v) || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

bool TypeFromNames(std::string_view dtType, std::string_view dbType, DataTypeEnum& type)
{
    struct Entry {
        std::string_view dt, db;
        DataTypeEnum type;
    };
    static const Entry kTypes[] = {
        {"int", "", adInteger},          {"i4", "", adInteger},          {"i2", "", adSmallInt},
        {"i1", "", adTinyInt},           {"i8", "", adBigInt},           {"ui1", "", adUnsignedTinyInt},
        {"ui2", "", adUnsignedSmallInt}, {"ui4", "", adUnsignedInt},     {"r4", "", adSingle},
        {"float", "", adDouble},         {"r8", "", adDouble},           {"number", "", adNumeric},
        {"number", "numeric", adNumeric}, {"number", "decimal", adNumeric}, {"number", "currency", adCurrency},
        {"fixed.14.4", "", adCurrency},  {"string", "", adVarWChar},     {"string", "wstr", adVarWChar},
        {"string", "str", adVarChar},    {"boolean", "", adBoolean},     {"dateTime", "", adDate},
        {"dateTime", "timestamp", adDBTimeStamp}, {"dateTime", "date", adDate}, {"date", "", adDBDate},
        {"date", "date", adDBDate},
    };
    for (const Entry& e : kTypes) {
        if (e.dt == dtType && e.db == dbType) {
            type = e.type;
            return true;
        }
    }
    return false;
}

// Reads the schema and rows of one document.
class Reader {
public:
    Reader(const char* buffer, size_t size) : FBuffer(buffer), FSize(size) {}

    RecordSetLoadResult Run(pugi::xml_document& document)
    {
        RecordSetLoadResult result;
        try {
            ReadDocument(document);
            for (ColumnData& column : FStore->columns) column.ShrinkToFit();
            FStore->IndexNames();
            result.recordset = std::make_shared<Recordset>(std::move(FStore));
        } catch (const LoadError& error) {
            result.status = error.status;
            result.offset = error.where && error.where >= FBuffer && error.where <= FBuffer + FSize ? error.where - FBuffer : 0;
            result.description = error.description;
        } catch (const std::bad_alloc&) {
            result.status = RecordSetLoadStatus::TooLarge;
            result.description = QStringLiteral("not enough memory for the record set");
        }
        return result;
    }

private:
    [[noreturn]] void Fail(RecordSetLoadStatus status, const char* where, const QString& description)
    {
        throw LoadError{status, where, description};
    }

    void ReadDocument(pugi::xml_document& document)
    {
        pugi::xml_node root;
        for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            if (root) Fail(RecordSetLoadStatus::MalformedXml, node.name(), QStringLiteral("more than one root element"));
            root = node;
        }
        if (!root || std::strcmp(root.name(), "xml") != 0)
            Fail(RecordSetLoadStatus::NotARowset, root ? root.name() : nullptr, QStringLiteral("the root element is not 'xml'"));
        pugi::xml_node schema, data;
        for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            if (IsElement(node, kSchemaNs, "Schema") && !schema) schema = node;
            else if (IsElement(node, kRowsetNs, "data") && !data) data = node;
            else Fail(RecordSetLoadStatus::NotARowset, node.name(), QStringLiteral("unexpected element '%1'").arg(node.name()));
        }
        if (!schema) Fail(RecordSetLoadStatus::NotARowset, root.name(), QStringLiteral("no schema element"));
        if (!data) Fail(RecordSetLoadStatus::NotARowset, root.name(), QStringLiteral("no data element"));
        ReadSchema(schema);
        ReadRows(data);
    }

    void ReadSchema(pugi::xml_node schema)
    {
        if (std::string_view(schema.attribute("id").value()) != "RowsetSchema")
            Fail(RecordSetLoadStatus::NotARowset, schema.name(), QStringLiteral("the schema is not 'RowsetSchema'"));
        pugi::xml_node elementType;
        for (pugi::xml_node node = schema.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            if (elementType || !IsElement(node, kSchemaNs, "ElementType"))
                Fail(RecordSetLoadStatus::NotARowset, node.name(), QStringLiteral("unexpected element '%1' in the schema").arg(node.name()));
            elementType = node;
        }
        if (!elementType) Fail(RecordSetLoadStatus::NotARowset, schema.name(), QStringLiteral("no row type in the schema"));
        FRowName = elementType.attribute("name").value();
        if (FRowName != "row")
            Fail(RecordSetLoadStatus::NotARowset, elementType.name(), QStringLiteral("the row type is not named 'row'"));
        FStore = std::make_shared<RowStore>();
        for (pugi::xml_node node = elementType.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            if (IsElement(node, kSchemaNs, "AttributeType")) ReadColumn(node);
            else if (!IsElement(node, kSchemaNs, "extends"))
                Fail(RecordSetLoadStatus::NotARowset, node.name(), QStringLiteral("unexpected element '%1' in the row type").arg(node.name()));
        }
        for (size_t i = 0; i < FStore->schema.size(); ++i) FColumnByXmlName.emplace(FStore->schema[i].xmlName, static_cast<int>(i));
    }

    struct ColumnAttributes {
        std::string_view dtType, dbType;
        const char* typeAt = nullptr;
        int precision = 0, scale = -1, size = 0;
        bool nullableSet = false, nullable = true, maybeNullSet = false, maybeNull = true;
        bool hidden = false, key = false, fixed = false;
    };

    void ReadColumnAttribute(pugi::xml_node owner, pugi::xml_attribute a, ColumnAttributes& c)
    {
        const QName name = SplitName(a.name());
        const std::string_view ns = AttributeNs(owner, name);
        const std::string_view value = a.value();
        auto flag = [&](bool& target) {
            if (!ParseFlag(value, target))
                Fail(RecordSetLoadStatus::NotARowset, a.value(), QStringLiteral("'%1' is not true or false").arg(a.name()));
        };
        auto number = [&](int low, int high, int& target) {
            if (!ParseSchemaNumber(value, low, high, target))
                Fail(RecordSetLoadStatus::NotARowset, a.value(), QStringLiteral("'%1' is not a valid number").arg(a.name()));
        };
        int ignored = 0;
        if (ns == kDataTypeNs && name.local == "type") c.dtType = value, c.typeAt = a.value();
        else if (ns == kDataTypeNs && name.local == "maxLength") number(0, std::numeric_limits<int>::max(), c.size);
        else if (ns == kRowsetNs && name.local == "dbtype") c.dbType = value;
        else if (ns == kRowsetNs && name.local == "precision") number(0, 255, c.precision);
        else if (ns == kRowsetNs && name.local == "scale") number(0, 255, c.scale);
        else if (ns == kRowsetNs && name.local == "nullable") flag(c.nullable), c.nullableSet = true;
        else if (ns == kRowsetNs && name.local == "maybenull") flag(c.maybeNull), c.maybeNullSet = true;
        else if (ns == kRowsetNs && name.local == "hidden") flag(c.hidden);
        else if (ns == kRowsetNs && name.local == "keycolumn") flag(c.key);
        else if (ns == kRowsetNs && name.local == "fixedlength") flag(c.fixed);
        else if (ns == kRowsetNs && name.local == "number") number(1, std::numeric_limits<int>::max(), ignored);
    }

    void ReadColumn(pugi::xml_node node)
    {
        ColumnSchema schema;
        ColumnAttributes c;
        const char* xmlName = nullptr;
        const char* realName = nullptr;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const QName name = SplitName(a.name());
            if (name.prefix.empty() && name.local == "name") xmlName = a.value();
            else if (name.local == "name" && AttributeNs(node, name) == kRowsetNs) realName = a.value();
            else ReadColumnAttribute(node, a, c);
        }
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            if (!IsElement(child, kSchemaNs, "datatype"))
                Fail(RecordSetLoadStatus::NotARowset, child.name(), QStringLiteral("unexpected element '%1' in a column").arg(child.name()));
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) ReadColumnAttribute(child, a, c);
        }
        if (!xmlName || !*xmlName) Fail(RecordSetLoadStatus::NotARowset, node.name(), QStringLiteral("a column without a name"));
        schema.xmlName = xmlName;
        schema.name = QString::fromUtf8(realName && *realName ? realName : xmlName);
        if (schema.xmlName.find(':') != std::string::npos)
            Fail(RecordSetLoadStatus::NotARowset, xmlName, QStringLiteral("'%1' is not a valid attribute name").arg(Quote(xmlName)));
        for (const ColumnSchema& other : FStore->schema) {
            if (other.name.compare(schema.name, Qt::CaseInsensitive) == 0 || other.xmlName == schema.xmlName)
                Fail(RecordSetLoadStatus::DuplicateField, xmlName, QStringLiteral("duplicate field name '%1'").arg(schema.name));
        }
        if (!c.typeAt) Fail(RecordSetLoadStatus::UnknownType, xmlName, QStringLiteral("field '%1' has no type").arg(schema.name));
        if (!TypeFromNames(c.dtType, c.dbType, schema.type))
            Fail(RecordSetLoadStatus::UnknownType, c.typeAt,
                 QStringLiteral("field '%1' has the unknown type '%2'")
                     .arg(schema.name, Quote(c.dbType.empty() ? std::string(c.dtType) : std::string(c.dtType) + "/" + std::string(c.dbType))));
        schema.precision = c.precision;
        if (c.scale > Bcd::MaxScale)
            Fail(RecordSetLoadStatus::NotARowset, xmlName, QStringLiteral("field '%1' has a scale above %2").arg(schema.name).arg(Bcd::MaxScale));
        schema.scale = schema.type == adCurrency ? 4 : (schema.type == adNumeric ? std::max(0, c.scale) : 0);
        FScaleDeclared.push_back(schema.type != adNumeric || c.scale >= 0);
        schema.size = StorageOf(schema.type) == Storage::Text ? c.size : 0;
        schema.nullable = c.nullableSet ? c.nullable : (c.maybeNullSet ? c.maybeNull : true);
        schema.hidden = c.hidden;
        schema.keyColumn = c.key;
        schema.fixedLength = c.fixed;
        FStore->schema.push_back(std::move(schema));
        FStore->columns.emplace_back(StorageOf(FStore->schema.back().type));
    }

    void ReadRows(pugi::xml_node data)
    {
        const std::string_view rowPrefix = [&] {
            // The prefix bound to the row namespace where the rows stand (rows normally use it).
            for (pugi::xml_node n = data; n; n = n.parent()) {
                for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                    const QName name = SplitName(a.name());
                    if (name.prefix == "xmlns" && std::string_view(a.value()) == kRowNs) return name.local;
                }
            }
            return std::string_view();
        }();
        const std::string expectedName = rowPrefix.empty() ? std::string() : std::string(rowPrefix) + ":" + FRowName;
        size_t rowCount = 0;
        for (pugi::xml_node node = data.first_child(); node; node = node.next_sibling()) rowCount += node.type() == pugi::node_element;
        if (rowCount >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            Fail(RecordSetLoadStatus::TooLarge, data.name(), QStringLiteral("more rows than a record set holds"));
        for (ColumnData& column : FStore->columns) column.Reserve(rowCount);
        const size_t columnCount = FStore->columns.size();
        std::vector<int32_t> seenInRow(columnCount, -1);
        int32_t row = 0;
        for (pugi::xml_node node = data.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            bool declaresNamespaces = false;
            const bool expected = !expectedName.empty() && expectedName == node.name();
            if (!expected && !IsElement(node, kRowNs, FRowName))
                Fail(RecordSetLoadStatus::NotARowset, node.name(), QStringLiteral("unexpected element '%1' in the data").arg(node.name()));
            size_t nextColumn = 0;
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                const char* name = a.name();
                int column = -1;
                if (nextColumn < columnCount && FStore->schema[nextColumn].xmlName == name) {
                    column = static_cast<int>(nextColumn);
                } else {
                    const auto found = FColumnByXmlName.find(std::string_view(name));
                    if (found != FColumnByXmlName.end()) column = found->second;
                }
                if (column < 0) {
                    if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == 0 || name[5] == ':')) {
                        declaresNamespaces = true;
                        continue;
                    }
                    Fail(RecordSetLoadStatus::UnknownAttribute, name,
                         QStringLiteral("row %1 has the attribute '%2', which no field declares").arg(row + 1).arg(Quote(name)));
                }
                if (seenInRow[static_cast<size_t>(column)] == row)
                    Fail(RecordSetLoadStatus::MalformedXml, name, QStringLiteral("row %1 has the attribute '%2' twice").arg(row + 1).arg(Quote(name)));
                seenInRow[static_cast<size_t>(column)] = row;
                nextColumn = static_cast<size_t>(column) + 1;
                ReadValue(column, a.value(), row);
            }
            if (declaresNamespaces && !IsElement(node, kRowNs, FRowName))
                Fail(RecordSetLoadStatus::NotARowset, node.name(), QStringLiteral("unexpected element '%1' in the data").arg(node.name()));
            for (size_t column = 0; column < columnCount; ++column) {
                if (seenInRow[column] != row) FStore->columns[column].AppendNull();   // an absent attribute is Null
            }
            ++row;
        }
        FStore->rowCount = row;
    }

    [[noreturn]] void BadValue(int column, const char* value, int32_t row, const char* why)
    {
        const ColumnSchema& schema = FStore->schema[static_cast<size_t>(column)];
        Fail(RecordSetLoadStatus::BadValue, value,
             QStringLiteral("row %1, field '%2': '%3' %4").arg(row + 1).arg(schema.name, Quote(value), QString::fromLatin1(why)));
    }

    void ReadValue(int column, const char* value, int32_t row)
    {
        ColumnData& data = FStore->columns[static_cast<size_t>(column)];
        const ColumnSchema& schema = FStore->schema[static_cast<size_t>(column)];
        const std::string_view text(value);
        switch (data.storage) {
        case Storage::Int32:
        case Storage::Int64: {
            int64_t v = 0, low = 0, high = 0;
            IntegerRange(schema.type, low, high);
            if (!ParseInt64(text, v)) BadValue(column, value, row, "is not an integer");
            if (v < low || v > high) BadValue(column, value, row, "is out of the field's range");
            if (data.storage == Storage::Int32) data.i32.push_back(static_cast<int32_t>(v));
            else data.i64.push_back(v);
            return;
        }
        case Storage::Double: {
            double v = 0;
            const char* begin = text.data();
            const char* end = begin + text.size();
            if (begin != end && *begin == '+') ++begin;
            const auto r = std::from_chars(begin, end, v);
            if (begin == end || r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
                BadValue(column, value, row, "is not a finite number");
            if (schema.type == adSingle) {
                if (std::fabs(v) > std::numeric_limits<float>::max()) BadValue(column, value, row, "is out of the field's range");
                v = static_cast<float>(v);
            }
            data.f64.push_back(v);
            return;
        }
        case Storage::DateTime: {
            double v = 0;
            if (!ParseDateTimeText(text, v)) BadValue(column, value, row, "is not a date-time yyyy-mm-ddThh:mm:ss");
            data.f64.push_back(v);
            return;
        }
        case Storage::Boolean: {
            bool v = false;
            if (!ParseFlag(text, v)) BadValue(column, value, row, "is not a Boolean");
            data.u8.push_back(v ? 1 : 0);
            return;
        }
        case Storage::Decimal:
            return ReadDecimal(column, value, row);
        case Storage::Text:
            return ReadText(column, value, row);
        }
    }

    void ReadDecimal(int column, const char* value, int32_t row)
    {
        ColumnData& data = FStore->columns[static_cast<size_t>(column)];
        ColumnSchema& schema = FStore->schema[static_cast<size_t>(column)];
        const auto parsed = Bcd::Parse(std::string_view(value));
        if (!parsed) BadValue(column, value, row, "is not a plain decimal number");
        if (parsed->Scale() > schema.scale) {
            if (!FScaleDeclared[static_cast<size_t>(column)]) {
                // Without a declared scale the column takes the most decimals any value has.
                BcdMantissa factor = 1;
                for (int i = schema.scale; i < parsed->Scale(); ++i) factor *= 10;
                for (BcdMantissa& m : data.dec) {
                    if (!Bcd(m, schema.scale).Rescaled(parsed->Scale())) BadValue(column, value, row, "needs more digits than a decimal holds");
                    m *= factor;
                }
                schema.scale = parsed->Scale();
            }
        }
        const auto scaled = parsed->Rescaled(schema.scale);
        if (!scaled) BadValue(column, value, row, parsed->Scale() > schema.scale ? "has more decimals than the field's scale" : "needs more digits than a decimal holds");
        data.dec.push_back(scaled->Mantissa());
    }

    void ReadText(int column, const char* value, int32_t row)
    {
        ColumnData& data = FStore->columns[static_cast<size_t>(column)];
        const size_t before = data.chars.size();
        const unsigned char* p = reinterpret_cast<const unsigned char*>(value);
        // ASCII is copied straight; anything else goes through the UTF-8 decoder.
        while (*p && *p < 0x80) data.chars.push_back(static_cast<char16_t>(*p++));
        if (*p) {
            const QString rest = QString::fromUtf8(reinterpret_cast<const char*>(p));
            data.chars.insert(data.chars.end(), reinterpret_cast<const char16_t*>(rest.utf16()),
                              reinterpret_cast<const char16_t*>(rest.utf16()) + rest.size());
        }
        const size_t length = data.chars.size() - before;
        const int maxLength = FStore->schema[static_cast<size_t>(column)].size;
        if (maxLength > 0 && length > static_cast<size_t>(maxLength)) BadValue(column, value, row, "is longer than the field's length");
        if (data.chars.size() > std::numeric_limits<uint32_t>::max())
            Fail(RecordSetLoadStatus::TooLarge, value, QStringLiteral("more text than a record set holds"));
        data.EndText();
    }

    const char* FBuffer;
    size_t FSize;
    std::shared_ptr<RowStore> FStore;
    std::string FRowName;
    std::vector<bool> FScaleDeclared;
    std::unordered_map<std::string_view, int> FColumnByXmlName;
};

constexpr unsigned kParseOptions = pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_cdata;

RecordSetLoadResult ReadInPlace(char* buffer, size_t size)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(buffer, size, kParseOptions, pugi::encoding_utf8);
    if (!parsed) {
        RecordSetLoadResult result;
        result.status = RecordSetLoadStatus::MalformedXml;
        result.offset = parsed.offset;
        result.description = QString::fromLatin1(parsed.description());
        return result;
    }
    return Reader(buffer, size).Run(document);
}

}  // namespace

RecordSetLoadResult ReadRecordSetXml(std::string_view utf8)
{
    std::unique_ptr<char[]> buffer;
    try {
        buffer.reset(new char[utf8.size() + 1]);
    } catch (const std::bad_alloc&) {
        RecordSetLoadResult result;
        result.status = RecordSetLoadStatus::TooLarge;
        result.description = QStringLiteral("not enough memory for the text");
        return result;
    }
    std::memcpy(buffer.get(), utf8.data(), utf8.size());
    return ReadInPlace(buffer.get(), utf8.size());
}

RecordSetLoadResult ReadRecordSetXml(const QByteArray& utf8)
{
    return ReadRecordSetXml(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

RecordSetLoadResult ReadRecordSetXml(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    const qsizetype size = utf8.size();
    RecordSetLoadResult result = ReadInPlace(utf8.data(), static_cast<size_t>(size));
    if (!result && result.offset > 0) {
        // Offsets of text given as characters count characters.
        const QByteArray original = text.toUtf8();
        result.offset = QString::fromUtf8(original.constData(), std::min<qsizetype>(result.offset, original.size())).size();
    }
    return result;
}
