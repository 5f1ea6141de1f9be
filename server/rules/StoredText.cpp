/*
 * Guards text on both sides of the database. Require stops a bad text before it is stored and
 * blames the request, while RequireReadable stops one already stored and blames the data, through
 * RefuseDamaged. Both find the offending position with FirstUncarriable, which works on UTF-16
 * units, and report it counted from 1 with its code in U+ form. No state is kept between calls.
 */
#include "StoredText.h"

#include "ReplyCodes.h"

namespace vqserver::StoredText {

namespace {

bool IsCarriable(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QString CodePoint(char32_t c)
{
    // Pads to four hexadecimal digits: 0x1 gives "U+0001" and 0xFFFE gives "U+FFFE".
    return QStringLiteral("U+%1").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
}

} // namespace

qsizetype FirstUncarriable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A high surrogate directly followed by a low one is stepped over as a unit, since such a
        // pair stands for U+10000 to U+10FFFF, which XML can carry. Positions still count units:
        // for "a", a pair and U+0001 the result is 3.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || !IsCarriable(u))
            return i;
    }
    return -1;
}

void Require(QStringView text, const QString& what, qsizetype maxLength, bool required)
{
    // Trimming serves this test only, so a required text of blanks is refused, while the checks
    // below see the text with its outer blanks.
    if (required && text.trimmed().isEmpty())
        Refuse(ReplyCode::BadRequest, QStringLiteral("%1不能为空").arg(what));
    // The size is in UTF-16 units, so a character written as a surrogate pair uses up two of
    // maxLength.
    if (maxLength > 0 && text.size() > maxLength)
        Refuse(ReplyCode::BadRequest,
               QStringLiteral("%1过长：%2 个字符，最多 %3 个").arg(what).arg(text.size()).arg(maxLength));
    const qsizetype bad = FirstUncarriable(text);
    if (bad >= 0)
        Refuse(ReplyCode::BadRequest, QStringLiteral("%1的第 %2 个字符（%3）无法保存：XML 无法携带零字符、控制字符和不成对的代理字符")
                                          .arg(what)
                                          .arg(bad + 1)
                                          .arg(CodePoint(text[bad].unicode())));
}

void RefuseDamaged(const char* table, const QString& row, const char* field, const QString& why)
{
    // `why` continues the sentence after the field name, so callers pass a predicate and not a
    // whole sentence.
    Refuse(ReplyCode::ServerFault, QStringLiteral("数据库中的值已损坏：表 %1 的行 %2 的字段 %3 %4；本次操作未作任何修改")
                                       .arg(QString::fromLatin1(table), row, QString::fromLatin1(field), why));
}

void RequireReadable(QStringView text, const char* table, const QString& row, const char* field, qsizetype maxLength)
{
    // Characters are checked before the length here, so a stored text that fails both is reported
    // for its character.
    const qsizetype bad = FirstUncarriable(text);
    if (bad >= 0)
        RefuseDamaged(table, row, field,
                      QStringLiteral("的第 %1 个字符（%2）无法在应答中传送").arg(bad + 1).arg(CodePoint(text[bad].unicode())));
    if (maxLength > 0 && text.size() > maxLength)
        RefuseDamaged(table, row, field, QStringLiteral("长 %1 个字符，超过应答字段的 %2 个").arg(text.size()).arg(maxLength));
}

} // namespace vqserver::StoredText
