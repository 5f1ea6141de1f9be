/*
 * Tests the fields of requests and answers the reason for a refusal as text for the caller, or an
 * empty string. Lengths are tested before contents, so the scans and the UTF-8 decoding run on
 * input of bounded size. User and dictionary names share one check.
 */
#include "RequestChecks.h"

#include <QStringDecoder>

#include <cctype>

namespace vqserverd {

namespace {

constexpr size_t MaxNameBytes = 256;
constexpr size_t MaxPasswordBytes = 1024;

QString CheckName(const std::string& name, const char* what)
{
    if (name.empty() || name.size() > MaxNameBytes)
        return QStringLiteral("%1的长度不对").arg(QString::fromUtf8(what));
    if (!IsUtf8(name))
        return QStringLiteral("%1不是 UTF-8 文本").arg(QString::fromUtf8(what));
    // Unsigned, so that the bytes of multi-byte characters, 0x80 and up, do not compare as
    // negative and pass for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return QStringLiteral("%1含控制字符").arg(QString::fromUtf8(what));
    return QString();
}

} // namespace

bool IsUtf8(const std::string& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on the conversion to QString; without it hasError would have nothing to
    // report.
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

QString CheckLogin(const vqnet::LoginRequest& request)
{
    const QString name = CheckName(request.user_name(), "用户名");
    if (!name.isEmpty())
        return name;
    if (request.password().empty() || request.password().size() > MaxPasswordBytes)
        return QStringLiteral("密码的长度不对");
    return QString();
}

QString CheckCall(const vqnet::CallRequest& request)
{
    const std::string& method = request.method();
    if (method.empty() || method.size() > 64)
        return QStringLiteral("业务方法名的长度不对");
    for (unsigned char c : method)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return QStringLiteral("业务方法名只能含字母、数字和下划线");
    if (request.request().size() > MaxRequestTextBytes)
        return QStringLiteral("请求文本超过 %1 字节").arg(MaxRequestTextBytes);
    if (!IsUtf8(request.request()))
        return QStringLiteral("请求文本不是 UTF-8 文本");
    return QString();
}

QString CheckDictionary(const vqnet::DictionaryRequest& request)
{
    return CheckName(request.name(), "字典名");
}

QString CheckBookGrant(const vqnet::BookGrantRequest& request)
{
    if (request.account_set_id() < 1)
        return QStringLiteral("账套编号须为正整数");
    return QString();
}

QString CheckRevokeSessions(const vqnet::RevokeSessionsRequest& request)
{
    return CheckName(request.user_name(), "用户名");
}

std::string BearerToken(const std::string& authorization)
{
    static const std::string prefix = "Bearer ";
    // "Bearer abc" gives "abc"; the prefix with nothing after it counts as no token.
    if (authorization.size() <= prefix.size() || authorization.compare(0, prefix.size(), prefix) != 0)
        return std::string();
    return authorization.substr(prefix.size());
}

} // namespace vqserverd
