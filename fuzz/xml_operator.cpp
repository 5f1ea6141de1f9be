// Fuzz target: TXMLOperator. The bytes are four texts separated by zero bytes: a document, a
// path, an attribute name and a value (UTF-8). The document is refused, or: an attribute set
// reads back as its value, the text of the changed document is a document again in which the
// attribute reads the same, and a name refused changes nothing.
#include "FuzzSupport.h"

#include "XMLOperator.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace {

// What an attribute reads back as: the value's UTF-8 text up to its first zero character.
QString Stored(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    const qsizetype end = utf8.indexOf('\0');
    return QString::fromUtf8(end < 0 ? utf8 : utf8.left(end));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    while (parts.size() < 4)
        parts.append(QByteArray());
    const QString document = QString::fromUtf8(parts[0]);
    const QString path = QString::fromUtf8(parts[1]);
    const QString name = QString::fromUtf8(parts[2]);
    const QString value = QString::fromUtf8(parts[3]);

    std::unique_ptr<TXMLOperator> xml;
    try {
        xml = std::make_unique<TXMLOperator>(document);
    } catch (const EXMLOperatorError& error) {
        FUZZ_CHECK(!error.Message().isEmpty(), "a refused document says why");
        return 0;
    }
    const QString before = xml->XmlText();
    try {
        xml->SetElement(path, name, value);
    } catch (const EXMLOperatorError& error) {
        FUZZ_CHECK(!error.Message().isEmpty(), "a refused name says why");
        FUZZ_CHECK(xml->XmlText() == before, "a refused name changes nothing");
        return 0;
    }
    const QString unset = QStringLiteral("\u0001unset");
    FUZZ_CHECK(xml->GetElement(path, name, unset) == Stored(value), "an attribute set reads back as its value");
    std::unique_ptr<TXMLOperator> again;
    try {
        again = std::make_unique<TXMLOperator>(xml->XmlText());
    } catch (const EXMLOperatorError&) {
        FUZZ_CHECK(false, "the text of a changed document is a document");
    }
    FUZZ_CHECK(again->GetElement(path, name, unset) == Stored(value), "the attribute reads the same from the text");
    return 0;
}
