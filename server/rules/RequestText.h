#pragma once
// A business method's request: one XML element ("<Param l_ztbh="12" d_rq="43800"/>") whose
// attributes carry the arguments. Every getter checks its value and refuses with
// ReplyCode::BadRequest and a message naming the attribute.
#include <QString>

#include <pugixml.hpp>

#include <cstdint>

namespace vqserver {

class RequestText {
public:
    // Parses `text`; its root element must be named `rootName`. Refuses malformed XML.
    RequestText(const QString& text, const char* rootName);

    // A required whole number in [minimum, maximum], written as plain decimal digits.
    int64_t Integer(const char* name, int64_t minimum, int64_t maximum) const;
    // A required text; refuses quotes, markup characters and control characters.
    QString Text(const char* name) const;
    // The same, empty when the attribute is missing.
    QString OptionalText(const char* name) const;
    bool Has(const char* name) const;

private:
    pugi::xml_document FDocument;
    pugi::xml_node FRoot;
};

} // namespace vqserver
