/*
 * Finds, reads and, when none exists, creates the parameter key. Reading and creating both look at
 * the environment text first and then at the path from ParamKeyFilePath(), so a key that
 * EnsureParamKey() writes is the one ReadParamKey() finds later under the same environment.
 * Trouble with the file or folder comes back as a ParamKey with an error text, while a failing
 * random generator throws.
 */
#include "ParamKeySetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vqserver {

namespace {

constexpr const char* KeyVariable = "VQ_PARAM_KEY";
constexpr const char* KeyFileVariable = "VQ_PARAM_KEY_FILE";
constexpr qint64 MaxKeyFileSize = 4096;
constexpr int GeneratedKeyLength = 16;

// Reads errno, so call it right after the failing system call, before anything else can overwrite
// the value.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

ParamKey Failure(const QString& error)
{
    return {QByteArray(), error};
}

// Closes the descriptor on every return path; a copy would close the same number twice.
struct ScopedFd {
    int fd;
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QByteArray WithoutTrailingLineBreaks(QByteArray text)
{
    while (!text.isEmpty() && (text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    return text;
}

// write() may take only part of the bytes, so the loop goes on from done; a zero count is treated
// as failure.
bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

} // namespace

QString ParamKeyFilePath()
{
    const QString named = qEnvironmentVariable(KeyFileVariable);
    if (!named.isEmpty())
        return named;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vqQuorvantelix/param.key");
}

ParamKey ReadParamKeyFile(const QString& path)
{
    // O_NONBLOCK below keeps open() from hanging on a FIFO without a writer; the S_ISREG check
    // then rejects it.
    const QByteArray native = QFile::encodeName(path);
    // Checked through the open descriptor, so the file checked is the file read.
    ScopedFd file{::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return Failure(errno == ENOENT ? QStringLiteral("参数密钥文件 %1 不存在").arg(path)
                                       : QStringLiteral("无法打开参数密钥文件 %1：%2").arg(path, SystemError()));
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return Failure(QStringLiteral("无法检查参数密钥文件 %1：%2").arg(path, SystemError()));
    if (!S_ISREG(status.st_mode))
        return Failure(QStringLiteral("参数密钥文件 %1 不是普通文件").arg(path));
    // One group or other bit is enough to refuse the file: 0640 & 077 is 040, while 0600 & 077 is
    // 0.
    if ((status.st_mode & 077) != 0)
        return Failure(QStringLiteral("参数密钥文件 %1 的权限为 %2，其他用户可以访问；只允许文件所有者读写"
                                      "（chmod 600 %1）")
                           .arg(path, QString::number(status.st_mode & 0777, 8)));
    QByteArray content;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failure(QStringLiteral("无法读取参数密钥文件 %1：%2").arg(path, SystemError()));
        if (got == 0)
            break;
        content.append(buffer, got);
        // Checked after each append, so exactly 4096 bytes pass and memory stays bounded even if
        // the file grows while being read.
        if (content.size() > MaxKeyFileSize)
            return Failure(QStringLiteral("参数密钥文件 %1 过大，不是密钥文件").arg(path));
    }
    QByteArray key = WithoutTrailingLineBreaks(std::move(content));
    if (key.isEmpty())
        return Failure(QStringLiteral("参数密钥文件 %1 为空").arg(path));
    return {key, QString()};
}

ParamKey ReadParamKey()
{
    const QByteArray fromEnvironment = qgetenv(KeyVariable);
    // An environment key is used as it stands, with no line breaks trimmed; an empty variable
    // counts as unset.
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment, QString()};
    return ReadParamKeyFile(ParamKeyFilePath());
}

QByteArray GenerateParamKey()
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // 62 without the terminating NUL. 256 % 62 is 8, so Limit is 248: byte 247 gives index 61,
    // '9', while 248 to 255 are dropped, which would otherwise favour A to H.
    constexpr int AlphabetSize = sizeof Alphabet - 1;
    // Bytes at or above the largest multiple of the alphabet's size are dropped, so every
    // character is equally likely.
    constexpr int Limit = 256 - 256 % AlphabetSize;
    QByteArray key;
    while (key.size() < GeneratedKeyLength) {
        unsigned char random[32];
        if (RAND_bytes(random, sizeof random) != 1)
            throw std::runtime_error("the random generator failed");
        for (const unsigned char byte : random)
            if (byte < Limit && key.size() < GeneratedKeyLength)
                key.append(Alphabet[byte % AlphabetSize]);
    }
    return key;
}

EnsuredParamKey EnsureParamKey()
{
    if (!qgetenv(KeyVariable).isEmpty())
        return {ReadParamKey(), QString()};
    const QString path = ParamKeyFilePath();
    if (QFileInfo::exists(path))
        return {ReadParamKeyFile(path), QString()};
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return {Failure(QStringLiteral("无法创建参数密钥文件夹 %1").arg(folder)), QString()};
    // The mode changes only for a folder of this name, so another folder reached through
    // VQ_PARAM_KEY_FILE keeps its own.
    if (QFileInfo(folder).isDir() && folder.endsWith(QStringLiteral("/vqQuorvantelix")))
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray key = GenerateParamKey();
    // O_EXCL: an existing file, made meanwhile by someone else, is never overwritten.
    ScopedFd file{::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (file.fd < 0)
        return {Failure(QStringLiteral("无法写入参数密钥文件 %1：%2").arg(path, SystemError())), QString()};
    // The line break is trimmed again on reading, so the key returned here equals the one read
    // later.
    if (!WriteAll(file.fd, key + '\n') || ::fsync(file.fd) != 0) {
        // Saved before unlink(), which may change errno. The partial file must go, or the next
        // start would take it for the key.
        const QString error = SystemError();
        ::unlink(QFile::encodeName(path).constData());
        return {Failure(QStringLiteral("无法写入参数密钥文件 %1：%2").arg(path, error)), QString()};
    }
    return {{key, QString()}, path};
}

} // namespace vqserver
