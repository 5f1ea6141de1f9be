/*
 * Edits and reads attributes in a pugixml document held behind a private class, so that users of
 * the header need not include pugixml. The constructor parses the text, and SetElement and
 * GetElement walk from the root along a path, the first creating missing elements and the second
 * giving up with the default. XmlText writes out whatever the tree then holds.
 */
#include "XMLOperator.h"

#include <pugixml.hpp>

#include <QRegularExpression>

#include <sstream>

namespace {

bool IsXmlName(const QString& name)
{
    // Names as request documents use them: a letter or "_" first, then letters, digits,
    // "_", "-" and "." (ASCII or not); no ":" so that no namespace can be smuggled in.
    // Anchored as a whole: "$" alone would let a name end in a line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\p{L}_][\\p{L}\\p{N}_.\\-]*")));
    return pattern.match(name).hasMatch();
}

void CheckName(const QString& name)
{
    if (!IsXmlName(name))
        throw EXMLOperatorError(QStringLiteral("“%1”不是合法的XML名称").arg(name));
}

// Empty parts are dropped, so "/Item//Sub/" gives Item and Sub, and "" gives no parts, which means
// the root itself.
QStringList PathParts(const QString& path)
{
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

}  // namespace

class TXMLOperator::Private {
public:
    pugi::xml_document document;

    // Answers a null node as soon as one part is missing; GetElement turns that into its default.
    pugi::xml_node FindElement(const QString& path) const
    {
        pugi::xml_node node = document.document_element();
        for (const QString& part : PathParts(path)) {
            node = node.child(part.toUtf8().constData());
            if (!node)
                break;
        }
        return node;
    }

    pugi::xml_node FindOrAddElement(const QString& path)
    {
        const QStringList parts = PathParts(path);
        // All names are checked before an element is added, so "Item/1x" throws without leaving a
        // new Item behind.
        for (const QString& part : parts)
            CheckName(part);
        pugi::xml_node node = document.document_element();
        for (const QString& part : parts) {
            const QByteArray name = part.toUtf8();
            pugi::xml_node child = node.child(name.constData());
            node = child ? child : node.append_child(name.constData());
        }
        return node;
    }
};

TXMLOperator::TXMLOperator(const QString& xml) : d(std::make_unique<Private>())
{
    const QByteArray utf8 = xml.toUtf8();
    // pugixml's default options drop the declaration, comments and processing instructions; the
    // added flags keep them for XmlText.
    const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;
    const pugi::xml_parse_result result =
        d->document.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), options, pugi::encoding_utf8);
    if (!result || !d->document.document_element())
        throw EXMLOperatorError(QStringLiteral("XML文本有误（位置 %1）：%2")
                                    .arg(result.offset)
                                    .arg(QString::fromUtf8(result.description())));
}

TXMLOperator::~TXMLOperator() = default;

void TXMLOperator::SetElement(const QString& path, const QString& name, const QString& value)
{
    // Checked before the path is walked, so that a bad attribute name creates no elements.
    CheckName(name);
    pugi::xml_node element = d->FindOrAddElement(path);
    const QByteArray attributeName = name.toUtf8();
    pugi::xml_attribute attribute = element.attribute(attributeName.constData());
    if (!attribute)
        attribute = element.append_attribute(attributeName.constData());
    attribute.set_value(value.toUtf8().constData());
}

void TXMLOperator::SetElement(const QString& path, const QString& name, int value)
{
    SetElement(path, name, QString::number(value));
}

QString TXMLOperator::GetElement(const QString& path, const QString& name, const QString& defaultValue) const
{
    const pugi::xml_node element = d->FindElement(path);
    if (!element)
        return defaultValue;
    const pugi::xml_attribute attribute = element.attribute(name.toUtf8().constData());
    return attribute ? QString::fromUtf8(attribute.value()) : defaultValue;
}

QString TXMLOperator::XmlText() const
{
    std::ostringstream out;
    // The flag only stops pugixml from adding a declaration of its own; one that was parsed is a
    // node of the tree and is still written.
    d->document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}
