#pragma once
// TXMLOperator: changing attributes of a small XML document such as a request text
// ("<Params/>" becomes "<Params FundID=\"12\" Verify=\"0\"/>").
#include "HostLibExport.h"

#include "Exception.h"

#include <QString>

#include <memory>

// Raised for a text that is no XML document, and for a path or attribute name that XML
// cannot hold.
class VQ_HOSTLIB_EXPORT EXMLOperatorError : public Exception {
public:
    using Exception::Exception;
};

class VQ_HOSTLIB_EXPORT TXMLOperator {
public:
    // Works on the document XML; throws EXMLOperatorError when it is not well-formed or has
    // no root element.
    explicit TXMLOperator(const QString& xml);
    ~TXMLOperator();
    TXMLOperator(const TXMLOperator&) = delete;
    TXMLOperator& operator=(const TXMLOperator&) = delete;

    // Sets attribute NAME of the element at PATH to VALUE (escaped as XML needs). PATH is ""
    // for the root element, or element names below the root separated by "/" ("Item/Sub"),
    // each taken as the first child of that name and created when missing. Throws
    // EXMLOperatorError for a name that is not an XML name.
    void SetElement(const QString& path, const QString& name, const QString& value);
    void SetElement(const QString& path, const QString& name, int value);
    void SetElement(const QString& path, const QString& name, const char* value) = delete;

    // The text of attribute NAME of the element at PATH, DEFAULTVALUE when either is missing.
    QString GetElement(const QString& path, const QString& name, const QString& defaultValue = {}) const;

    // The document as text, without added blanks or line breaks; a declaration is kept only
    // when the original text had one.
    QString XmlText() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};
