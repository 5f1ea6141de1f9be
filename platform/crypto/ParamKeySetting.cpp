#include "ParamKeySetting.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

constexpr const char* KeyVariable = "VQ_PARAM_KEY";
constexpr const char* KeyFileVariable = "VQ_PARAM_KEY_FILE";
// A key text is 16 characters; anything much longer is not a key file.
constexpr qint64 MaxKeyFileSize = 4096;

ParamKey Failure(const QString& error)
{
    return {QByteArray(), error};
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where this program looks when no variable names the key file, and which files it takes.
ParamKeyPlace& Place()
{
    static ParamKeyPlace place;
    return place;
}

// Why a key file may not be used, in the words the accountant is shown.
QString RefusalOf(const SecretFile& file, const QString& path)
{
    switch (file.fault) {
    case SecretFileFault::None:
        return QString();
    case SecretFileFault::Missing:
        return QStringLiteral("参数密钥文件 %1 不存在").arg(path);
    case SecretFileFault::Unreadable:
        return QStringLiteral("无法读取参数密钥文件 %1：%2").arg(path, SystemError(file.systemError));
    case SecretFileFault::NotRegularFile:
        return QStringLiteral("参数密钥文件 %1 不是普通文件").arg(path);
    case SecretFileFault::OtherOwner:
        return QStringLiteral("参数密钥文件 %1 不属于运行本程序的用户（其所有者的 uid 为 %2）；"
                              "密钥文件须归本用户所有（chown）")
            .arg(path, QString::number(file.owner));
    case SecretFileFault::OpenToOthers:
        if (Place().sharing == SecretSharing::ServiceGroup)
            return QStringLiteral("参数密钥文件 %1 的权限为 %2，其他用户可以访问；只允许文件所有者读写"
                                  "（chmod 600 %1），或归 root 所有、只给服务的组读（chmod 640 %1）")
                .arg(path, QString::number(file.mode, 8));
        return QStringLiteral("参数密钥文件 %1 的权限为 %2，其他用户可以访问；只允许文件所有者读写"
                              "（chmod 600 %1）")
            .arg(path, QString::number(file.mode, 8));
    case SecretFileFault::TooLarge:
        return QStringLiteral("参数密钥文件 %1 过大，不是密钥文件").arg(path);
    }
    return QString();
}

} // namespace

QByteArray ParamKeyText(QByteArray raw)
{
    while (!raw.isEmpty() && (raw.back() == '\n' || raw.back() == '\r'))
        raw.chop(1);
    return raw;
}

QString ParamKeyFilePath()
{
    const QString named = qEnvironmentVariable(KeyFileVariable);
    if (!named.isEmpty())
        return named;
    if (!Place().defaultFile.isEmpty())
        return Place().defaultFile;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory convention says.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vqQuorvantelix/param.key");
}

ParamKey ReadParamKeyFile(const QString& path)
{
    const SecretFile file = ReadSecretFile(path, Place().sharing, MaxKeyFileSize);
    if (!file.Ok())
        return Failure(RefusalOf(file, path));
    QByteArray key = ParamKeyText(file.content);
    if (key.isEmpty())
        return Failure(QStringLiteral("参数密钥文件 %1 为空").arg(path));
    return {key, QString()};
}

void SetParamKeyPlace(const ParamKeyPlace& place)
{
    Place() = place;
}

const ParamKeyPlace& CurrentParamKeyPlace()
{
    return Place();
}

ParamKey ReadParamKey()
{
    const QByteArray fromEnvironment = ParamKeyText(qgetenv(KeyVariable));
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment, QString()};
    return ReadParamKeyFile(ParamKeyFilePath());
}
