// "Get_Account_SysParam" and "Get_SysParam_Encrypt": account parameters and the table of
// parameters kept enciphered.
#include "BusinessMethods_p.h"
#include "RequestText.h"

#include "RecordsetBuilder.h"

#include <QRegularExpression>

#include <limits>

namespace vqserver {

namespace {

// Parameter codes are identifiers; the host sends them with a to z upper-cased.
QString ParameterCode(const QString& name)
{
    static const QRegularExpression identifier(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]{1,64}")));
    if (!identifier.match(name).hasMatch())
        Refuse(ReplyCode::BadRequest, QStringLiteral("参数名“%1”无效：只能由字母、数字和下划线组成").arg(name));
    return name.toUpper();
}

} // namespace

void GetAccountSysParam(MethodContext& context)
{
    const RequestText request(context.request, "Param");
    const int64_t accountSetId = request.Integer("FundID", 1, std::numeric_limits<int32_t>::max());
    const QString code = ParameterCode(request.Text("Param"));
    const QString defaultValue = request.Text("Default");
    if (defaultValue.size() > MaxParamValueLength)
        Refuse(ReplyCode::BadRequest, QStringLiteral("请求属性 Default 过长：%1 个字符，最多 %2 个")
                                          .arg(defaultValue.size())
                                          .arg(MaxParamValueLength));
    request.OptionalText("Desc");
    context.directory.RequireVisible(context.userId, accountSetId);

    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSZ"), adVarWChar, 0, 0, MaxStoredParamLength);
    builder.AppendRow({Variant(context.params.ValueFor(accountSetId, code, defaultValue, context.userId))});
    context.reply.records = builder.Finish();
}

void GetSysParamEncrypt(MethodContext& context)
{
    // The method takes no arguments; its request text is not read.
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSDM"), adVarWChar, 0, 0, MaxParamCodeLength);
    builder.AddField(QStringLiteral("L_JMFS"), adInteger);
    for (const EncryptedParam& entry : context.params.EncryptionTable())
        builder.AppendRow({Variant(entry.code), Variant(entry.mode)});
    context.reply.records = builder.Finish();
}

} // namespace vqserver
