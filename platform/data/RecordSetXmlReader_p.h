// Not API: the parts of the record-set XML reader: a small element tree for the document around
// the rows, the semantic reader fed by either XML scanner, and the two scanners.
#pragma once

#include "RecordSetXml.h"
#include "RowStore_p.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct XmlAttribute {
    std::string_view name;
    std::string_view value;   // entities decoded, whitespace normalised
};

// How deep elements may nest: a rowset nests five levels, and reading deeper would only use up
// the stack.
constexpr int kMaxElementDepth = 32;

// An element of the document, without text content.
struct XmlElement {
    std::string_view name;      // qualified name as written
    const char* where = nullptr;
    XmlElement* parent = nullptr;
    std::vector<XmlAttribute> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;
    // The namespaces this element declares, by prefix ("" for the default one): an open-
    // addressing table of attribute positions (plus one; 0 is empty), made on the first look-up,
    // so that resolving a prefix costs one look-up per ancestor, not a walk over all their
    // attributes. Whoever refills `attributes` clears it (SetAttributesChanged).
    mutable std::unique_ptr<std::vector<uint32_t>> declared;

    void SetAttributesChanged() { declared.reset(); }
};

// A failure found while reading: status, where, why.
struct RecordSetLoadError {
    RecordSetLoadStatus status;
    const char* where;   // a pointer into the parsed buffer, or nullptr
    QString description;
};

// Turns the events of a scanner into a record set: the root, the schema, the data element, then
// each row. Throws RecordSetLoadError.
class RowsetReader {
public:
    void Root(const XmlElement& root);
    void Schema(const XmlElement& schema);
    // The data element starts; `rowHint` rows are expected (0: unknown).
    void BeginData(const XmlElement& data, size_t rowHint);
    // Reserves room for `rows` rows in all (a scanner's estimate once it has seen some).
    void ReserveRows(size_t rows);
    void Row(const XmlElement& row);
    // An element of the root that is neither the schema nor the data.
    void OtherRootChild(const XmlElement& element);
    std::shared_ptr<Recordset> Finish();

    bool InData() const { return FInData; }

private:
    [[noreturn]] void Fail(RecordSetLoadStatus status, const char* where, const QString& description);
    void ReadColumn(const XmlElement& column);
    void ReadValue(int column, std::string_view value, int32_t row);
    void ReadDecimal(int column, std::string_view value, int32_t row);
    void ReadText(int column, std::string_view value, int32_t row);
    [[noreturn]] void BadValue(int column, std::string_view value, int32_t row, const char* why);

    std::shared_ptr<RowStore> FStore;
    bool FSeenSchema = false;
    bool FSeenData = false;
    bool FInData = false;
    std::string FRowName;
    std::string FExpectedRowName;   // the row's qualified name with the data element's prefix
    const XmlElement* FData = nullptr;
    std::vector<bool> FScaleDeclared;
    std::vector<int32_t> FSeenInRow;
    std::unordered_map<std::string_view, int> FColumnByXmlName;
    int32_t FRowCount = 0;
};

// Reads `buffer` with the fast scanner, which only reads it; false when the document holds
// anything the scanner leaves to the full parser (then `result` is untouched).
VQ_DATA_EXPORT bool ScanRecordSetXml(const char* buffer, size_t size, RecordSetLoadResult& result);
// Reads `buffer` (modified in place) with pugixml; reports every kind of failure.
VQ_DATA_EXPORT RecordSetLoadResult ParseRecordSetXml(char* buffer, size_t size);

// True when `element` is the rowset's data element.
bool IsRowsetData(const XmlElement& element);

// A fault in the characters of `text`: bytes that are not UTF-8, or a character reference to
// U+0000, a surrogate or a code beyond U+10FFFF (outside comments and CDATA sections).
std::optional<RecordSetLoadError> CheckRecordSetXmlCharacters(std::string_view text);
