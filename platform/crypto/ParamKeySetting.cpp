#include "ParamKeySetting.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Closes a file descriptor when it goes out of scope.
struct ScopedFd {
    int fd;
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Why a key file may not be used, or nothing when it may.
QString RefusalOf(const struct stat& status, const QString& path)
{
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("参数密钥文件 %1 不是普通文件").arg(path);
    // Somebody else's file could have been put there to make us use a key of their choice.
    if (status.st_uid != ::geteuid())
        return QStringLiteral("参数密钥文件 %1 不属于运行本程序的用户（其所有者的 uid 为 %2）；"
                              "密钥文件须归本用户所有（chown）")
            .arg(path, QString::number(status.st_uid));
    if ((status.st_mode & 077) != 0)
        return QStringLiteral("参数密钥文件 %1 的权限为 %2，其他用户可以访问；只允许文件所有者读写"
                              "（chmod 600 %1）")
            .arg(path, QString::number(status.st_mode & 0777, 8));
    return QString();
}

ParamKey ReadOpenKeyFile(int fd, const QString& path)
{
    QByteArray content;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failure(QStringLiteral("无法读取参数密钥文件 %1：%2").arg(path, SystemError(errno)));
        if (got == 0)
            break;
        content.append(buffer, got);
        if (content.size() > MaxKeyFileSize)
            return Failure(QStringLiteral("参数密钥文件 %1 过大，不是密钥文件").arg(path));
    }
    QByteArray key = ParamKeyText(std::move(content));
    if (key.isEmpty())
        return Failure(QStringLiteral("参数密钥文件 %1 为空").arg(path));
    return {key, QString()};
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
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory convention says.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vqQuorvantelix/param.key");
}

ParamKey ReadParamKeyFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Opened first and checked through the descriptor, so that the file checked is the file
    // read; non-blocking so that a pipe in its place cannot stall the caller.
    ScopedFd file{::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        if (errno == ENOENT)
            return Failure(QStringLiteral("参数密钥文件 %1 不存在").arg(path));
        return Failure(QStringLiteral("无法打开参数密钥文件 %1：%2").arg(path, SystemError(errno)));
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return Failure(QStringLiteral("无法检查参数密钥文件 %1：%2").arg(path, SystemError(errno)));
    const QString refusal = RefusalOf(status, path);
    if (!refusal.isEmpty())
        return Failure(refusal);
    return ReadOpenKeyFile(file.fd, path);
}

ParamKey ReadParamKey()
{
    const QByteArray fromEnvironment = ParamKeyText(qgetenv(KeyVariable));
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment, QString()};
    return ReadParamKeyFile(ParamKeyFilePath());
}
