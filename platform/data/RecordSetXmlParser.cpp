// The full reader of record-set XML: pugixml's parser, for every document the fast scanner
// leaves to it, and for the findings reported on bad input.
#include "RecordSetXmlReader_p.h"

#include <pugixml.hpp>

namespace {

// Comments and processing instructions are not asked for, so they make no nodes; CDATA sections
// do, as nodes that are not elements.
constexpr unsigned kParseOptions = pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_cdata;

// Replaces the whole content except parent and children, so one element can be filled again for
// row after row. The place is the name's address, which lies in the parsed buffer and later yields
// the error offset.
void CopyAttributes(pugi::xml_node node, XmlElement& element)
{
    element.name = node.name();
    element.where = node.name();
    element.attributes.clear();
    element.SetAttributesChanged();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) element.attributes.push_back({a.name(), a.value()});
}

// Copies `node` at `depth` (the root's children are at 2) and the elements in it.
std::unique_ptr<XmlElement> CopyTree(pugi::xml_node node, XmlElement* parent, int depth)
{
    // Checked before the copy goes deeper, so the limit also bounds this function's recursion; an
    // element exactly at the limit is still accepted.
    if (depth > kMaxElementDepth)
        throw RecordSetLoadError{RecordSetLoadStatus::NotARowset, node.name(),
                                 QStringLiteral("elements nested deeper than %1 levels").arg(kMaxElementDepth)};
    auto element = std::make_unique<XmlElement>();
    CopyAttributes(node, *element);
    // A plain back pointer: the parent owns its children, and it stays at its heap address when
    // its unique_ptr is moved.
    element->parent = parent;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) element->children.push_back(CopyTree(child, element.get(), depth + 1));
    }
    return element;
}

void ReadRows(pugi::xml_node data, XmlElement& dataElement, RowsetReader& reader)
{
    size_t rows = 0;
    // Each comparison adds 0 or 1, so text between rows is not counted and BeginData gets the
    // number of Row calls that follow.
    for (pugi::xml_node node = data.first_child(); node; node = node.next_sibling()) rows += node.type() == pugi::node_element;
    reader.BeginData(dataElement, rows);
    // One element serves all rows. The next turn overwrites it, so what Row needs from it must be
    // taken before Row returns.
    XmlElement row;
    row.parent = &dataElement;
    for (pugi::xml_node node = data.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        CopyAttributes(node, row);
        row.children.clear();
        // Only the first child element is passed on, by name and place, without its attributes or
        // content: a row with three child elements still gets one marker.
        const pugi::xml_node content = node.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
        if (content) {
            auto marker = std::make_unique<XmlElement>();
            marker->name = content.name();
            marker->where = content.name();
            row.children.push_back(std::move(marker));
        }
        reader.Row(row);
    }
}

}  // namespace

// The buffer is parsed in place, so its text is altered, and it must outlive the call because the
// nodes' names and values point into it.
RecordSetLoadResult ParseRecordSetXml(char* buffer, size_t size)
{
    RecordSetLoadResult result;
    pugi::xml_document document;
    // Naming UTF-8 outright avoids encoding detection and a converted copy, so node addresses stay
    // comparable with the buffer.
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(buffer, size, kParseOptions, pugi::encoding_utf8);
    if (!parsed) {
        result.status = RecordSetLoadStatus::MalformedXml;
        result.offset = parsed.offset;
        result.description = QString::fromLatin1(parsed.description());
        return result;
    }
    try {
        pugi::xml_node rootNode;
        for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            if (rootNode) throw RecordSetLoadError{RecordSetLoadStatus::MalformedXml, node.name(), QStringLiteral("more than one root element")};
            rootNode = node;
        }
        if (!rootNode) throw RecordSetLoadError{RecordSetLoadStatus::MalformedXml, nullptr, QStringLiteral("no root element")};
        RowsetReader reader;
        XmlElement root;
        CopyAttributes(rootNode, root);
        reader.Root(root);
        for (pugi::xml_node node = rootNode.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            // A copy without children is enough to tell the data element apart. Its rows then go
            // to the reader one at a time, while other root children are copied as full trees.
            auto shallow = std::make_unique<XmlElement>();
            CopyAttributes(node, *shallow);
            shallow->parent = &root;
            if (IsRowsetData(*shallow)) {
                // The reference is taken before the move; only the pointer changes hands, so it
                // stays valid.
                XmlElement& data = *shallow;
                root.children.push_back(std::move(shallow));
                ReadRows(node, data, reader);
            } else {
                root.children.push_back(CopyTree(node, &root, 2));
                reader.OtherRootChild(*root.children.back());
            }
        }
        result.recordset = reader.Finish();
    } catch (const RecordSetLoadError& error) {
        result.status = error.status;
        // A place 120 bytes into the buffer gives offset 120. A null place, or one outside the
        // buffer such as the library's own empty name, gives 0.
        result.offset = error.where && error.where >= buffer && error.where <= buffer + size ? error.where - buffer : 0;
        result.description = error.description;
        result.recordset = nullptr;
    } catch (const std::bad_alloc&) {
        result.status = RecordSetLoadStatus::TooLarge;
        result.description = QStringLiteral("not enough memory for the record set");
        result.recordset = nullptr;
    }
    return result;
}
