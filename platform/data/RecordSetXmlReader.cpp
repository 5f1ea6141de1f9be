// Reading the persisted ADO XML rowset format into typed columns: the semantic part, shared by
// the fast scanner and the full pugixml parser.
#include "RecordSetXmlReader_p.h"

#include "ValueConversion_p.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Turns the elements and attributes of a rowset document into typed column storage, and holds the
// public entry points that read a whole text. ReadCopy checks the characters first, then tries the
// one-pass scanner, then falls back to the full parser. RowsetReader expects its calls in document
// order: the root, the schema, the data element, each row, then Finish. The schema fixes the
// columns, and each row then adds exactly one entry to every column, a value or a Null. Faults
// leave through Fail as a thrown RecordSetLoadError, so a step that returns has succeeded. Names
// are matched by the namespace their prefix is bound to, not by the prefix itself.
constexpr std::string_view kSchemaNs = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
constexpr std::string_view kDataTypeNs = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
constexpr std::string_view kRowsetNs = "urn:schemas-microsoft-com:rowset";
// A reference to the schema element by its id, which is why Schema insists on the id
// "RowsetSchema".
constexpr std::string_view kRowNs = "#RowsetSchema";

// Both parts are views into the name that was split, so they live no longer than that text.
struct QName {
    std::string_view prefix;
    std::string_view local;
};

// Splits at the first colon: "rs:data" gives "rs" and "data", and "row" gives an empty prefix and
// "row".
QName SplitName(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return {{}, text};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

// The prefix an attribute declares: "" for "xmlns", P for "xmlns:P"; false when it declares none.
bool DeclaredPrefix(std::string_view name, std::string_view& prefix)
{
    if (name == "xmlns") {
        prefix = {};
        return true;
    }
    // The length test leaves out a bare "xmlns:", which names no prefix.
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:") {
        prefix = name.substr(6);
        return true;
    }
    return false;
}

// The namespace an element declares for PREFIX (through its table, made on first use); false
// when it declares none. The first declaration of a prefix counts.
bool DeclaredNamespace(const XmlElement& element, std::string_view prefix, std::string_view& ns)
{
    // The table is an open-addressed hash of attribute positions plus one, with 0 for a free slot.
    // It is kept with the element, so the attribute list must not change once it is made.
    if (!element.declared) {
        // The size is a power of two, so that size - 1 works as a mask, and at least twice the
        // attribute count, so that free slots remain and every probe ends. With 20 attributes it
        // grows from 16 through 32 to 64.
        size_t size = 16;
        while (size < element.attributes.size() * 2) size *= 2;
        auto table = std::make_unique<std::vector<uint32_t>>(size, 0);
        for (size_t i = 0; i < element.attributes.size(); ++i) {
            std::string_view declared;
            if (!DeclaredPrefix(element.attributes[i].name, declared)) continue;
            for (size_t at = std::hash<std::string_view>()(declared) & (size - 1);; at = (at + 1) & (size - 1)) {
                uint32_t& entry = (*table)[at];
                if (entry == 0) {
                    entry = static_cast<uint32_t>(i + 1);
                    break;
                }
                std::string_view other;
                DeclaredPrefix(element.attributes[entry - 1].name, other);
                if (other == declared) break;   // declared before: that one counts
            }
        }
        element.declared = std::move(table);
    }
    const std::vector<uint32_t>& table = *element.declared;
    const size_t mask = table.size() - 1;
    // Probes from the same hash slot as the build did; the first free slot proves that the prefix
    // is not declared here.
    for (size_t at = std::hash<std::string_view>()(prefix) & mask; table[at] != 0; at = (at + 1) & mask) {
        const XmlAttribute& a = element.attributes[table[at] - 1];
        std::string_view declared;
        DeclaredPrefix(a.name, declared);
        if (declared == prefix) {
            ns = a.value;
            return true;
        }
    }
    return false;
}

// The namespace bound to `prefix` where `element` stands ("" when unbound).
std::string_view ResolvePrefix(const XmlElement* element, std::string_view prefix)
{
    // Walks from the element towards the root, so the nearest declaration hides those further out.
    for (; element; element = element->parent) {
        if (element->attributes.size() <= 16) {
            // A short list (a row, most elements) is read straight, without building a map.
            for (const XmlAttribute& a : element->attributes) {
                // An empty prefix asks for the default namespace, "xmlns". Otherwise the length is
                // compared first, so most names are dismissed without comparing text. As with the
                // table, the first match in the list counts.
                if (prefix.empty() ? a.name == "xmlns"
                                   : (a.name.size() == prefix.size() + 6 && a.name.substr(0, 6) == "xmlns:" && a.name.substr(6) == prefix))
                    return a.value;
            }
            // Nothing was declared here, so the search goes on with the parent and needs no table.
            continue;
        }
        std::string_view ns;
        if (DeclaredNamespace(*element, prefix, ns)) return ns;
    }
    return {};
}

// Compares the resolved namespace, so a document may choose its own prefixes. An unbound prefix
// resolves to "", which equals none of the namespaces above.
bool IsElement(const XmlElement& e, std::string_view ns, std::string_view local)
{
    const QName name = SplitName(e.name);
    return name.local == local && ResolvePrefix(&e, name.prefix) == ns;
}

// An attribute without a prefix has no namespace: XML does not apply the default "xmlns" to
// attributes, so the owner is not consulted for it.
std::string_view AttributeNs(const XmlElement& owner, const QName& name)
{
    return name.prefix.empty() ? std::string_view() : ResolvePrefix(&owner, name.prefix);
}

// Matches the name as written, prefix included. A missing attribute and an empty one both give "",
// so callers cannot tell them apart.
std::string_view AttributeValue(const XmlElement& e, std::string_view name)
{
    for (const XmlAttribute& a : e.attributes) {
        if (a.name == name) return a.value;
    }
    return {};
}

// Decodes UTF-8 keeping a U+FEFF at the start, which QString::fromUtf8 drops as a byte-order
// mark: in a value or a name it is a character, and offsets into text given as characters count it.
QStringDecoder TextDecoder()
{
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

// Text from UTF-8, decoded so.
QString TextOf(std::string_view utf8)
{
    QStringDecoder decoder = TextDecoder();
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// Shortens document text for use in a message. The cut is at 40 bytes, not characters, so it may
// split the last character; the result is for display only.
QString Quote(std::string_view text)
{
    const bool cut = text.size() > 40;
    return TextOf(text.substr(0, cut ? 40 : text.size())) + (cut ? QStringLiteral("...") : QString());
}

QString NameOf(const XmlElement& e) { return Quote(e.name); }

// Takes "0", "1", and "true" or "false" in any mix of case; other text gives false and leaves the
// value as it was.
bool ParseFlag(std::string_view text, bool& value)
{
    if (text.size() == 1 && (text[0] == '0' || text[0] == '1')) {
        value = text[0] == '1';
        return true;
    }
    auto is = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            // Setting bit 0x20 turns an ASCII capital into its small letter, so "TRUE" matches
            // "true".
            if ((text[i] | 0x20) != word[i]) return false;
        }
        return true;
    };
    if (is("true")) value = true;
    else if (is("false")) value = false;
    else return false;
    return true;
}

// Reads a whole decimal integer with an optional sign; blanks, trailing text and an empty string
// fail. The value is written only on success in the usual path of up to 19 digits.
bool ParseInt64(std::string_view text, int64_t& value)
{
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || end - p > 19) {
        // Text that is empty, or only a sign, ends here; what goes on has more than 19 characters
        // after the sign. from_chars takes no leading plus, so it is stepped over below.
        if (end - p <= 19 || p == end) return false;
        // More than 19 digits can only fit with leading zeros: let from_chars judge.
        const auto r = std::from_chars(text.data() + (text[0] == '+'), end, value);
        return r.ec == std::errc() && r.ptr == end;
    }
    // Nineteen digits cannot overflow an unsigned 64-bit number (the largest is
    // 9999999999999999999), so the loop needs no overflow test and the signed range is checked
    // once afterwards.
    uint64_t v = 0;
    for (; p != end; ++p) {
        // A character below '0' wraps to a huge unsigned number, so the one comparison with 9
        // refuses characters on both sides of the digits.
        const unsigned d = static_cast<unsigned char>(*p) - '0';
        if (d > 9) return false;
        v = v * 10 + d;
    }
    if (negative) {
        // The negative side reaches one further than the positive: 9223372036854775808 is accepted
        // here and becomes the smallest int64_t. Negating in unsigned arithmetic avoids signed
        // overflow for exactly that value.
        if (v > uint64_t{1} << 63) return false;
        value = static_cast<int64_t>(0 - v);
    } else {
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        value = static_cast<int64_t>(v);
    }
    return true;
}

// Both bounds are inclusive. The range is tested on the 64-bit number, before it is narrowed to
// int.
bool ParseSchemaNumber(std::string_view text, int low, int high, int& value)
{
    int64_t v = 0;
    if (!ParseInt64(text, v) || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

// Looks for an exact, case-sensitive pair of names. The second name refines the first: "number"
// alone is adNumeric, while "number" with "currency" is adCurrency. A known first name with an
// unlisted second one fails; it does not fall back to the plain type.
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

// Gathers what a column declares until all its attributes are read, since they may come in any
// order and on two elements. A scale of -1 means none was declared, which differs from a declared
// 0, and a null typeAt means no type was given.
struct ColumnAttributes {
    std::string_view dtType, dbType;
    const char* typeAt = nullptr;
    int precision = 0, scale = -1, size = 0;
    bool nullableSet = false, nullable = true, maybeNullSet = false, maybeNull = true;
    bool hidden = false, key = false, fixed = false;
};

}  // namespace

// Never returns, and callers rely on that: ReadDecimal, for one, uses its parsed value right after
// the check. The position may be null when the fault has no place in the text, as in Finish.
void RowsetReader::Fail(RecordSetLoadStatus status, const char* where, const QString& description)
{
    throw RecordSetLoadError{status, where, description};
}

void RowsetReader::Root(const XmlElement& root)
{
    if (root.name != "xml") Fail(RecordSetLoadStatus::NotARowset, root.where, QStringLiteral("the root element is not 'xml'"));
}

// Accepts the schema element once. A second one fails the test and is reported as an unexpected
// element, like anything else that is not the schema.
void RowsetReader::OtherRootChild(const XmlElement& element)
{
    if (IsElement(element, kSchemaNs, "Schema") && !FSeenSchema) return Schema(element);
    Fail(RecordSetLoadStatus::NotARowset, element.where, QStringLiteral("unexpected element '%1'").arg(NameOf(element)));
}

// Requires the fixed shape: the right id, a single ElementType child named "row", and in it only
// AttributeType and "extends" elements, the latter being skipped. The store is made only when the
// frame around the columns has proved right.
void RowsetReader::Schema(const XmlElement& schema)
{
    if (FSeenSchema) Fail(RecordSetLoadStatus::NotARowset, schema.where, QStringLiteral("a second schema"));
    FSeenSchema = true;
    if (AttributeValue(schema, "id") != "RowsetSchema")
        Fail(RecordSetLoadStatus::NotARowset, schema.where, QStringLiteral("the schema is not 'RowsetSchema'"));
    const XmlElement* elementType = nullptr;
    for (const auto& child : schema.children) {
        // Once the row type has been found, any further child is a fault, even another
        // ElementType.
        if (elementType || !IsElement(*child, kSchemaNs, "ElementType"))
            Fail(RecordSetLoadStatus::NotARowset, child->where, QStringLiteral("unexpected element '%1' in the schema").arg(NameOf(*child)));
        elementType = child.get();
    }
    if (!elementType) Fail(RecordSetLoadStatus::NotARowset, schema.where, QStringLiteral("no row type in the schema"));
    FRowName = std::string(AttributeValue(*elementType, "name"));
    if (FRowName != "row") Fail(RecordSetLoadStatus::NotARowset, elementType->where, QStringLiteral("the row type is not named 'row'"));
    FStore = std::make_shared<RowStore>();
    for (const auto& child : elementType->children) {
        if (IsElement(*child, kSchemaNs, "AttributeType")) ReadColumn(*child);
        else if (!IsElement(*child, kSchemaNs, "extends"))
            Fail(RecordSetLoadStatus::NotARowset, child->where, QStringLiteral("unexpected element '%1' in the row type").arg(NameOf(*child)));
    }
    // The name index is filled after the last column is read, so each entry is that column's final
    // position.
    for (size_t i = 0; i < FStore->schema.size(); ++i) FColumnByXmlName.emplace(FStore->schema[i].xmlName, static_cast<int>(i));
    // Row numbers start at 0, so -1 marks a column as not yet seen in any row.
    FSeenInRow.assign(FStore->schema.size(), -1);
}

// Collects attributes first, then checks them and builds the column. The schema entry, the storage
// and the scale flag are appended together, so one index serves all three lists.
void RowsetReader::ReadColumn(const XmlElement& node)
{
    ColumnSchema schema;
    ColumnAttributes c;
    std::string_view xmlName, realName;
    const char* xmlNameAt = node.where;
    // Serves both the column element and its "datatype" child, but the two names count only on the
    // column itself. Attributes that match no branch are ignored, and "number" is checked for
    // validity but not kept.
    auto readAttribute = [&](const XmlElement& owner, const XmlAttribute& a) {
        const QName name = SplitName(a.name);
        const std::string_view ns = AttributeNs(owner, name);
        auto flag = [&](bool& target) {
            if (!ParseFlag(a.value, target))
                Fail(RecordSetLoadStatus::NotARowset, a.value.data(), QStringLiteral("'%1' is not true or false").arg(Quote(a.name)));
        };
        auto number = [&](int low, int high, int& target) {
            if (!ParseSchemaNumber(a.value, low, high, target))
                Fail(RecordSetLoadStatus::NotARowset, a.value.data(), QStringLiteral("'%1' is not a valid number").arg(Quote(a.name)));
        };
        int ignored = 0;
        if (&owner == &node && name.prefix.empty() && name.local == "name") xmlName = a.value, xmlNameAt = a.value.data();
        else if (&owner == &node && ns == kRowsetNs && name.local == "name") realName = a.value;
        else if (ns == kDataTypeNs && name.local == "type") c.dtType = a.value, c.typeAt = a.value.data();
        else if (ns == kDataTypeNs && name.local == "maxLength") number(0, std::numeric_limits<int>::max(), c.size);
        else if (ns == kRowsetNs && name.local == "dbtype") c.dbType = a.value;
        else if (ns == kRowsetNs && name.local == "precision") number(0, 255, c.precision);
        else if (ns == kRowsetNs && name.local == "scale") number(0, 255, c.scale);
        else if (ns == kRowsetNs && name.local == "nullable") flag(c.nullable), c.nullableSet = true;
        else if (ns == kRowsetNs && name.local == "maybenull") flag(c.maybeNull), c.maybeNullSet = true;
        else if (ns == kRowsetNs && name.local == "hidden") flag(c.hidden);
        else if (ns == kRowsetNs && name.local == "keycolumn") flag(c.key);
        else if (ns == kRowsetNs && name.local == "fixedlength") flag(c.fixed);
        else if (ns == kRowsetNs && name.local == "number") number(1, std::numeric_limits<int>::max(), ignored);
    };
    // The column's own attributes are read before those of its children, so where both declare the
    // same thing the child's value replaces the earlier one.
    for (const XmlAttribute& a : node.attributes) readAttribute(node, a);
    for (const auto& child : node.children) {
        if (!IsElement(*child, kSchemaNs, "datatype"))
            Fail(RecordSetLoadStatus::NotARowset, child->where, QStringLiteral("unexpected element '%1' in a column").arg(NameOf(*child)));
        for (const XmlAttribute& a : child->attributes) readAttribute(*child, a);
    }
    if (xmlName.empty()) Fail(RecordSetLoadStatus::NotARowset, node.where, QStringLiteral("a column without a name"));
    schema.xmlName = std::string(xmlName);
    // The rowset "name" attribute carries the field name as users see it, and the plain "name" is
    // the attribute that rows use. Without the first, the second serves as both.
    const std::string_view shown = realName.empty() ? xmlName : realName;
    schema.name = TextOf(shown);
    // Rows carry the column as an attribute of this name, and writing it back puts it there.
    if (!IsUnprefixedXmlName(schema.xmlName) || schema.xmlName.rfind("xmlns", 0) == 0)
        Fail(RecordSetLoadStatus::NotARowset, xmlNameAt, QStringLiteral("'%1' is not a valid column attribute").arg(Quote(xmlName)));
    for (const ColumnSchema& other : FStore->schema) {
        // Field names clash regardless of case, but XML names only when identical, since XML tells
        // "a" from "A".
        if (other.name.compare(schema.name, Qt::CaseInsensitive) == 0 || other.xmlName == schema.xmlName)
            Fail(RecordSetLoadStatus::DuplicateField, xmlNameAt, QStringLiteral("duplicate field name '%1'").arg(schema.name));
    }
    if (!c.typeAt) Fail(RecordSetLoadStatus::UnknownType, xmlNameAt, QStringLiteral("field '%1' has no type").arg(schema.name));
    if (!TypeFromNames(c.dtType, c.dbType, schema.type)) {
        const std::string type = c.dbType.empty() ? std::string(c.dtType) : std::string(c.dtType) + "/" + std::string(c.dbType);
        Fail(RecordSetLoadStatus::UnknownType, c.typeAt, QStringLiteral("field '%1' has the unknown type '%2'").arg(schema.name, Quote(type)));
    }
    schema.precision = c.precision;
    if (c.scale > Bcd::MaxScale)
        Fail(RecordSetLoadStatus::NotARowset, xmlNameAt, QStringLiteral("field '%1' has a scale above %2").arg(schema.name).arg(Bcd::MaxScale));
    // Currency has four decimals whatever the document says. A numeric column without a declared
    // scale starts at 0 and is widened by ReadDecimal as values arrive.
    schema.scale = schema.type == adCurrency ? 4 : (schema.type == adNumeric ? std::max(0, c.scale) : 0);
    // False only for a numeric column without a declared scale, the one case in which ReadDecimal
    // may change the scale.
    FScaleDeclared.push_back(schema.type != adNumeric || c.scale >= 0);
    // Only text columns keep a length; ReadText takes 0 as no limit.
    schema.size = StorageOf(schema.type) == Storage::Text ? c.size : 0;
    // "nullable" outranks "maybenull" when both are given, and a column that declares neither may
    // be Null.
    schema.nullable = c.nullableSet ? c.nullable : (c.maybeNullSet ? c.maybeNull : true);
    schema.hidden = c.hidden;
    schema.keyColumn = c.key;
    schema.fixedLength = c.fixed;
    FStore->schema.push_back(std::move(schema));
    FStore->columns.emplace_back(StorageOf(FStore->schema.back().type));
}

// Must come after the schema and only once. The element's address is kept for later error
// positions, so the element has to outlive the reading of the rows.
void RowsetReader::BeginData(const XmlElement& data, size_t rowHint)
{
    if (FSeenData) Fail(RecordSetLoadStatus::NotARowset, data.where, QStringLiteral("a second data element"));
    if (!FSeenSchema) Fail(RecordSetLoadStatus::NotARowset, data.where, QStringLiteral("no schema before the data"));
    FSeenData = true;
    FInData = true;
    FData = &data;
    // Rows normally use the prefix that the document binds to the row namespace.
    std::string_view rowPrefix;
    // Looks for the prefix from the data element outwards. A binding found further out is used
    // only if it still resolves to the row namespace at the data element, because a nearer
    // declaration may have bound the same prefix to something else.
    for (const XmlElement* e = &data; e && rowPrefix.empty(); e = e->parent) {
        for (const XmlAttribute& a : e->attributes) {
            const QName name = SplitName(a.name);
            if (name.prefix == "xmlns" && a.value == kRowNs && ResolvePrefix(&data, name.local) == kRowNs) {
                rowPrefix = name.local;
                break;
            }
        }
    }
    // With the prefix "z" this is "z:row", which Row can compare as plain text. It stays empty
    // when no prefix is bound, for instance when the row namespace is the default one; Row then
    // resolves each name.
    FExpectedRowName = rowPrefix.empty() ? std::string() : std::string(rowPrefix) + ":" + FRowName;
    ReserveRows(rowHint);
}

// Makes room for an expected total of rows, not for additional ones. It adds no rows, so a wrong
// guess costs only memory or time.
void RowsetReader::ReserveRows(size_t rows)
{
    if (rows >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        Fail(RecordSetLoadStatus::TooLarge, FData ? FData->where : nullptr, QStringLiteral("more rows than a record set holds"));
    for (ColumnData& column : FStore->columns) {
        column.Reserve(rows);
        // Text length cannot be known from a row count, so it is estimated from the rows already
        // read, with 5% to spare. After 100 rows with 1000 characters, an expected 1000 rows
        // reserve about 10516.
        if (column.storage == Storage::Text && FRowCount > 0 && rows > static_cast<size_t>(FRowCount)) {
            const double perRow = static_cast<double>(column.chars.size()) / FRowCount;
            column.chars.reserve(static_cast<size_t>(perRow * static_cast<double>(rows) * 1.05) + 16);
        }
    }
}

// Appends one entry to each column: a value for every attribute present, a Null for every column
// left out. A throw partway leaves the columns with different lengths, so reading cannot go on
// after it.
void RowsetReader::Row(const XmlElement& node)
{
    const bool expected = !FExpectedRowName.empty() && node.name == FExpectedRowName;
    if (!expected && !IsElement(node, kRowNs, FRowName))
        Fail(RecordSetLoadStatus::NotARowset, node.where, QStringLiteral("unexpected element '%1' in the data").arg(NameOf(node)));
    if (!node.children.empty())
        Fail(RecordSetLoadStatus::NotARowset, node.children.front()->where, QStringLiteral("row %1 has content").arg(FRowCount + 1));
    // Stops one short of the largest int32_t, so the row count and the row number plus one in
    // messages stay in range.
    if (FRowCount == std::numeric_limits<int32_t>::max() - 1)
        Fail(RecordSetLoadStatus::TooLarge, node.where, QStringLiteral("more rows than a record set holds"));
    const int32_t row = FRowCount;
    const size_t columnCount = FStore->columns.size();
    size_t nextColumn = 0;
    for (const XmlAttribute& a : node.attributes) {
        int column = -1;
        // Attributes usually follow the column order, so the column after the last one matched is
        // tried before the index. With columns a, b, c and a row holding only a and c, a matches
        // at once, b is tried in vain for c, and the index finds c.
        if (nextColumn < columnCount && FStore->schema[nextColumn].xmlName == a.name) {
            column = static_cast<int>(nextColumn);
        } else {
            const auto found = FColumnByXmlName.find(a.name);
            if (found != FColumnByXmlName.end()) column = found->second;
        }
        if (column < 0) {
            // A row may carry namespace declarations. They cannot be mistaken for values, as
            // ReadColumn refuses column names that begin with "xmlns".
            if (a.name.substr(0, 5) == "xmlns" && (a.name.size() == 5 || a.name[5] == ':')) continue;
            Fail(RecordSetLoadStatus::UnknownAttribute, a.name.data(),
                 QStringLiteral("row %1 has the attribute '%2', which no field declares").arg(row + 1).arg(Quote(a.name)));
        }
        // Each column remembers the last row it was seen in, so nothing has to be cleared between
        // rows, and finding the current row here means the attribute came twice.
        int32_t& seen = FSeenInRow[static_cast<size_t>(column)];
        if (seen == row)
            Fail(RecordSetLoadStatus::MalformedXml, a.name.data(), QStringLiteral("row %1 has the attribute '%2' twice").arg(row + 1).arg(Quote(a.name)));
        seen = row;
        nextColumn = static_cast<size_t>(column) + 1;
        ReadValue(column, a.value, row);
    }
    for (size_t column = 0; column < columnCount; ++column) {
        if (FSeenInRow[column] != row) FStore->columns[column].AppendNull();   // an absent attribute is Null
    }
    ++FRowCount;
}

// Hands the store over, so it can be called only once and ends the use of this reader. A document
// with a schema and an empty data element gives a record set without rows.
std::shared_ptr<Recordset> RowsetReader::Finish()
{
    if (!FSeenSchema) Fail(RecordSetLoadStatus::NotARowset, nullptr, QStringLiteral("no schema element"));
    if (!FSeenData) Fail(RecordSetLoadStatus::NotARowset, nullptr, QStringLiteral("no data element"));
    FStore->rowCount = FRowCount;
    for (ColumnData& column : FStore->columns) column.ShrinkToFit();
    FStore->IndexNames();
    return std::make_shared<Recordset>(std::move(FStore));
}

// Never returns, as it ends in Fail. The row is counted from 1 in the message, and the position is
// the start of the value.
void RowsetReader::BadValue(int column, std::string_view value, int32_t row, const char* why)
{
    const ColumnSchema& schema = FStore->schema[static_cast<size_t>(column)];
    Fail(RecordSetLoadStatus::BadValue, value.data(),
         QStringLiteral("row %1, field '%2': '%3' %4").arg(row + 1).arg(schema.name, Quote(value), QString::fromLatin1(why)));
}

// Appends exactly one value to the column, or throws. The storage decides how the text is parsed,
// and the column's type narrows what is accepted.
void RowsetReader::ReadValue(int column, std::string_view text, int32_t row)
{
    ColumnData& data = FStore->columns[static_cast<size_t>(column)];
    const ColumnSchema& schema = FStore->schema[static_cast<size_t>(column)];
    switch (data.storage) {
    case Storage::Int32:
    case Storage::Int64: {
        int64_t v = 0, low = 0, high = 0;
        // The limits belong to the column's type, not to its storage, so a number that fits the
        // storage can still be refused.
        IntegerRange(schema.type, low, high);
        if (!ParseInt64(text, v)) BadValue(column, text, row, "is not an integer");
        if (v < low || v > high) BadValue(column, text, row, "is out of the field's range");
        if (data.storage == Storage::Int32) data.i32.push_back(static_cast<int32_t>(v));
        else data.i64.push_back(v);
        return;
    }
    case Storage::Double: {
        double v = 0;
        const char* begin = text.data();
        const char* end = begin + text.size();
        // from_chars accepts no leading plus. It does accept "inf" and "nan", which is why the
        // result is also tested for being finite.
        if (begin != end && *begin == '+') ++begin;
        const auto r = std::from_chars(begin, end, v);
        if (begin == end || r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) BadValue(column, text, row, "is not a finite number");
        if (schema.type == adSingle) {
            // Tested before the cast, since converting a double beyond the range of float is
            // undefined. The cast then rounds to what a single holds: 0.1 is stored as about
            // 0.100000001.
            if (std::fabs(v) > std::numeric_limits<float>::max()) BadValue(column, text, row, "is out of the field's range");
            v = static_cast<float>(v);
        }
        data.f64.push_back(v);
        return;
    }
    case Storage::DateTime: {
        double v = 0;
        if (!ParseDateTimeText(text, v)) BadValue(column, text, row, "is not a date-time yyyy-mm-ddThh:mm:ss");
        data.f64.push_back(v);
        return;
    }
    case Storage::Boolean: {
        bool v = false;
        if (!ParseFlag(text, v)) BadValue(column, text, row, "is not a Boolean");
        data.u8.push_back(v ? 1 : 0);
        return;
    }
    case Storage::Decimal:
        return ReadDecimal(column, text, row);
    case Storage::Text:
        return ReadText(column, text, row);
    }
}

// A decimal column stores bare mantissas that share the scale in its schema, so each value is
// brought to that scale before it is appended.
void RowsetReader::ReadDecimal(int column, std::string_view text, int32_t row)
{
    ColumnData& data = FStore->columns[static_cast<size_t>(column)];
    ColumnSchema& schema = FStore->schema[static_cast<size_t>(column)];
    const auto parsed = Bcd::Parse(text);
    if (!parsed) BadValue(column, text, row, "is not a plain decimal number");
    if (parsed->Scale() > schema.scale && !FScaleDeclared[static_cast<size_t>(column)]) {
        // Without a declared scale the column takes the most decimals any value has.
        BcdMantissa factor = 1;
        // Raising the scale means multiplying every mantissa stored so far. If 7 was read at scale
        // 0 and 1.5 follows, the factor is 10, 7 becomes 70, the scale becomes 1, and 1.5 is
        // stored as 15.
        for (int i = schema.scale; i < parsed->Scale(); ++i) factor *= 10;
        for (BcdMantissa& m : data.dec) {
            // Checks that the earlier value still fits at the new scale before it is multiplied.
            // The fault is reported on the new value, which forced the change.
            if (!Bcd(m, schema.scale).Rescaled(parsed->Scale())) BadValue(column, text, row, "needs more digits than a decimal holds");
            m *= factor;
        }
        schema.scale = parsed->Scale();
    }
    const auto scaled = parsed->Rescaled(schema.scale);
    if (!scaled)
        BadValue(column, text, row, parsed->Scale() > schema.scale ? "has more decimals than the field's scale" : "needs more digits than a decimal holds");
    data.dec.push_back(scaled->Mantissa());
}

// All texts of a column lie end to end in one UTF-16 buffer. The characters are added first and
// EndText then closes the entry, so an empty attribute still makes an entry of its own and is not
// a Null.
void RowsetReader::ReadText(int column, std::string_view text, int32_t row)
{
    ColumnData& data = FStore->columns[static_cast<size_t>(column)];
    const size_t before = data.chars.size();
    size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    // ASCII is widened straight; the rest goes through the UTF-8 decoder.
    data.chars.resize(before + ascii);
    // Taken after the resize, which may move the buffer.
    char16_t* out = data.chars.data() + before;
    for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    if (ascii < text.size()) {
        // Decoded in place: no UTF-8 sequence gives more UTF-16 units than it has bytes.
        const std::string_view rest = text.substr(ascii);
        QStringDecoder decoder = TextDecoder();
        // Makes room for the most the decoder may write, then trims to what it wrote. For "aé" the
        // ASCII part is 1 unit and the remaining 2 bytes become 1 more.
        data.chars.resize(before + ascii + static_cast<size_t>(decoder.requiredSpace(static_cast<qsizetype>(rest.size()))));
        QChar* const start = reinterpret_cast<QChar*>(data.chars.data() + before + ascii);
        const QChar* const end = decoder.appendToBuffer(start, QByteArrayView(rest.data(), static_cast<qsizetype>(rest.size())));
        data.chars.resize(before + ascii + static_cast<size_t>(end - start));
    }
    const size_t length = data.chars.size() - before;
    const int maxLength = FStore->schema[static_cast<size_t>(column)].size;
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    if (maxLength > 0 && length > static_cast<size_t>(maxLength)) BadValue(column, text, row, "is longer than the field's length");
    if (data.chars.size() > std::numeric_limits<uint32_t>::max())
        Fail(RecordSetLoadStatus::TooLarge, text.data(), QStringLiteral("more text than a record set holds"));
    data.EndText();
}

namespace {

// The character check comes first because both readers would pass on a changed value for such
// input. An offset is the distance from the start of the caller's text.
RecordSetLoadResult ReadCopy(std::string_view utf8)
{
    RecordSetLoadResult result;
    if (const std::optional<RecordSetLoadError> fault = CheckRecordSetXmlCharacters(utf8)) {
        result.status = fault->status;
        result.offset = fault->where - utf8.data();
        result.description = fault->description;
        return result;
    }
    // The scanner reads the common documents in one pass, straight from the text; anything it
    // leaves, and every failure, goes to the full parser, which works on a copy of its own, so
    // that its findings are the ones reported.
    if (ScanRecordSetXml(utf8.data(), utf8.size(), result)) return result;
    std::unique_ptr<char[]> buffer;
    try {
        // One byte more than the text, for the terminating zero set below. Only this allocation is
        // guarded by the catch.
        buffer.reset(new char[utf8.size() + 1]);
    } catch (const std::bad_alloc&) {
        result.status = RecordSetLoadStatus::TooLarge;
        result.description = QStringLiteral("not enough memory for the text");
        return result;
    }
    std::memcpy(buffer.get(), utf8.data(), utf8.size());
    buffer[utf8.size()] = 0;
    return ParseRecordSetXml(buffer.get(), utf8.size());
}

}  // namespace

RecordSetLoadResult ReadRecordSetXml(std::string_view utf8)
{
    return ReadCopy(utf8);
}

RecordSetLoadResult ReadRecordSetXml(const QByteArray& utf8)
{
    return ReadCopy(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// Reads a UTF-8 copy, so a fault's byte offset has to be turned back into a position in the
// caller's string.
RecordSetLoadResult ReadRecordSetXml(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    RecordSetLoadResult result = ReadCopy(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    if (!result && result.offset > 0) {
        // Offsets of text given as characters count characters.
        const qsizetype before = std::min<qsizetype>(result.offset, utf8.size());
        // Decodes the bytes before the fault and counts the UTF-16 units: if only "é" comes before
        // it, byte offset 2 becomes 1.
        result.offset = TextOf(std::string_view(utf8.constData(), static_cast<size_t>(before))).size();
    }
    return result;
}

// Tells whether an element is the one BeginData expects, whatever prefix the document uses for the
// rowset namespace.
bool IsRowsetData(const XmlElement& element)
{
    return IsElement(element, kRowsetNs, "data");
}
