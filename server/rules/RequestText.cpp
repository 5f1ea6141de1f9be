#include "RequestText.h"

#include "ReplyCodes.h"

#include <charconv>
#include <string_view>
#include <unordered_set>

namespace vqserver {

namespace {

QString Name(const char* name)
{
    return QString::fromLatin1(name);
}

bool IsPlainDecimal(std::string_view text)
{
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (text.empty() || text.size() > 18)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool HasUnsafeCharacter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == '"' || u == '\'' || u == '<' || u == '>' || u == '&')
            return true;
    }
    return false;
}

// XML forbids an attribute written twice, and the parser would let the first one win, so a
// request could name one account set to a check and another to a reader of the text.
void RefuseRepeatedAttributes(pugi::xml_node element)
{
    std::unordered_set<std::string_view> seen;
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
        if (!seen.insert(attribute.name()).second)
            Refuse(ReplyCode::BadRequest,
                   QStringLiteral("请求属性 %1 出现了不止一次").arg(QString::fromUtf8(attribute.name())));
}

} // namespace

RequestText::RequestText(const QString& text, const char* rootName)
{
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result parsed =
        FDocument.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), pugi::parse_default,
                              pugi::encoding_utf8);
    if (!parsed)
        Refuse(ReplyCode::BadRequest, QStringLiteral("请求文本不是有效的XML（第%1个字符处：%2）")
                                          .arg(parsed.offset + 1)
                                          .arg(QString::fromUtf8(parsed.description())));
    FRoot = FDocument.document_element();
    if (!FRoot || std::string_view(FRoot.name()) != rootName)
        Refuse(ReplyCode::BadRequest,
               QStringLiteral("请求文本的根元素应为 <%1>").arg(QString::fromLatin1(rootName)));
    RefuseRepeatedAttributes(FRoot);
}

bool RequestText::Has(const char* name) const
{
    return !FRoot.attribute(name).empty();
}

int64_t RequestText::Integer(const char* name, int64_t minimum, int64_t maximum) const
{
    const pugi::xml_attribute attribute = FRoot.attribute(name);
    if (attribute.empty())
        Refuse(ReplyCode::BadRequest, QStringLiteral("请求缺少属性 %1").arg(Name(name)));
    const std::string_view text = attribute.value();
    int64_t value = 0;
    const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
    if (!IsPlainDecimal(text)
        || std::from_chars(begin, text.data() + text.size(), value).ec != std::errc())
        Refuse(ReplyCode::BadRequest, QStringLiteral("请求属性 %1 应为整数").arg(Name(name)));
    if (value < minimum || value > maximum)
        Refuse(ReplyCode::BadRequest,
               QStringLiteral("请求属性 %1 超出范围（%2 至 %3）").arg(Name(name)).arg(minimum).arg(maximum));
    return value;
}

QString RequestText::Text(const char* name) const
{
    if (!Has(name))
        Refuse(ReplyCode::BadRequest, QStringLiteral("请求缺少属性 %1").arg(Name(name)));
    return OptionalText(name);
}

QString RequestText::OptionalText(const char* name) const
{
    const QString value = QString::fromUtf8(FRoot.attribute(name).value());
    if (HasUnsafeCharacter(value))
        Refuse(ReplyCode::BadRequest,
               QStringLiteral("请求属性 %1 含有不允许的字符（引号、尖括号、& 或控制字符）").arg(Name(name)));
    return value;
}

} // namespace vqserver
